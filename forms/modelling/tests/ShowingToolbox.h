#pragma once
// The modelling toolbox showing one form (not owned), installed as the application shell's for
// the life of a ToolboxShell: what the job's Undo and Redo and the sweep selector tool look at
// to find the form shown.

#include <memory>
#include <string_view>

#include "document/KorvaneAppShell.h"
#include "foundation/services/utTaskPanelDlg.h"

namespace modellingtest {

class ShowingToolbox : public KorvaneAppToolbox {
public:
    explicit ShowingToolbox(utTaskPanelDlg* shown) : form(shown) {}
    void ShowForm(std::unique_ptr<utToolboxForm>, int, int, int) override {}
    void RemoveForm() override { form = nullptr; }
    void RemoveAll() override { form = nullptr; }
    bool HasForm() const override { return form != nullptr; }
    bool ShowsFormOf(std::string_view className) const override { return form && form->IsFormOf(className); }
    utToolboxForm* GetForm() const override { return form; }
    utTaskPanelDlg* form;
};

class ToolboxShell : public IKorvaneAppShell {
public:
    explicit ToolboxShell(KorvaneAppToolbox* modelling) : m_modelling(modelling), m_saved(InstallAppShell(this)) {}
    ~ToolboxShell() override { InstallAppShell(m_saved); }
    KorvaneAppToolbox* GetToolbox(Toolbox which) override
    {
        return which == Toolbox::Modelling ? m_modelling : nullptr;
    }

private:
    KorvaneAppToolbox* m_modelling;
    IKorvaneAppShell* m_saved;
};

} // namespace modellingtest

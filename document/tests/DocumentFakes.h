#pragma once
// Recording stand-ins for what the job document asks of the shell, the 2D and 3D views, and the
// forms above it; each records what it was asked, in order, and answers what the test sets.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "document/KorvaneAppShell.h"
#include "document/k3dDocumentView.h"
#include "document/kcCadView.h"
#include "document/kcDrawingAids.h"
#include "platform/Archive.h"
#include "testsupport/RecordingGraphicsView.h"

namespace documenttest {

// A form that tells when it is deleted.
struct FakeForm : utToolboxForm {
    explicit FakeForm(bool* deleted = nullptr) : m_deleted(deleted) {}
    ~FakeForm() override
    {
        if (m_deleted)
            *m_deleted = true;
    }
    bool* m_deleted;
};

class RecordingToolbox : public KorvaneAppToolbox {
public:
    struct Shown {
        int groupId, captionId, iconId;
    };
    void ShowForm(std::unique_ptr<utToolboxForm> form, int groupId, int captionId, int iconId) override
    {
        m_form = std::move(form);
        shown.push_back({groupId, captionId, iconId});
    }
    void RemoveForm() override
    {
        m_form.reset();
        formClasses.clear();
    }
    void RemoveAll() override
    {
        RemoveForm();
        ++removeAllCount;
    }
    bool HasForm() const override { return m_form != nullptr || !formClasses.empty(); }
    bool ShowsFormOf(std::string_view className) const override
    {
        return formClasses.count(std::string(className)) != 0;
    }

    // The classes the shown form is of (its own and its bases).
    std::set<std::string> formClasses;
    std::vector<Shown> shown;
    int removeAllCount = 0;
    std::unique_ptr<utToolboxForm> m_form;
};

class RecordingAppShell : public IKorvaneAppShell {
public:
    RecordingAppShell() : m_saved(InstallAppShell(this)) {}
    ~RecordingAppShell() override { InstallAppShell(m_saved); }
    RecordingAppShell(const RecordingAppShell&) = delete;
    RecordingAppShell& operator=(const RecordingAppShell&) = delete;

    bool HasMainFrame() const override { return mainFrame; }
    KorvaneAppToolbox* GetToolbox(Toolbox which) override
    {
        switch (which) {
        case Toolbox::StartPage: return &startPage;
        case Toolbox::Modelling: return &modelling;
        default: return &drawing;
        }
    }
    void PrepareStartPageToolbox() override { calls.push_back("prepare start page"); }
    void AddToRecentFiles(const std::string& path) override { calls.push_back("recent " + path); }
    void SetAcceptDroppedFiles(bool accept) override { calls.push_back(accept ? "drops on" : "drops off"); }
    void RefreshSelectionPanes() override { calls.push_back("selection panes"); }
    void RefreshSelectionStatus() override { calls.push_back("selection status"); }
    std::optional<KorvaneNewJobDescription> TakeNewJobDescription() override { return std::exchange(prepared, {}); }
    bool SaveDocument(KorvaneCadDoc*) override
    {
        calls.push_back("save");
        return saveSucceeds;
    }
    void OnJobDestroyed() override { calls.push_back("job destroyed"); }

    bool mainFrame = false;
    bool saveSucceeds = true;
    std::optional<KorvaneNewJobDescription> prepared;
    RecordingToolbox startPage, drawing, modelling;
    std::vector<std::string> calls;

private:
    IKorvaneAppShell* m_saved;
};

// The 2D view: the recording view with a visible area.
struct RecordingCadView : testsupport::RecordingGraphicsViewOf<kcICadView> {
    geBox2 box;
    geBox2 GetVisibleBox() override { return box; }
};

struct Recording3dView : k3dIDocumentView {
    void Activate() override { calls.push_back("activate"); }
    void Invalidate() override { calls.push_back("invalidate"); }
    void SetRotaryDisplay(bool rotary) override { calls.push_back(rotary ? "rotary" : "flat"); }
    void OnViewTop() override { calls.push_back("top"); }
    void OnZoomAll() override { calls.push_back("zoom all"); }
    int GetRotaryDisplayMode() const override { return mode; }
    double GetWrapCircumference() const override { return circumference; }
    int mode = 0;
    double circumference = 0.0;
    std::vector<std::string> calls;
};

// The guide lines and snap grid of a program without the 2D view's library: fakes registered
// (RegisterDrawingAidFakes) under the class names the document makes them by. Each draws its
// name into the view and stores one int32, its mark.
struct FakeDrawingAid : SerialObject {
    void Serialize(Archive& ar) override
    {
        if (ar.IsStoring())
            ar << mark;
        else
            ar >> mark;
    }
    int32_t mark = 0;
};

struct FakeSnapGrid : FakeDrawingAid, kcISnapGrid {
    static SerialObject* Create() { return new FakeSnapGrid; }
    static const RuntimeClass& Class()
    {
        static const RuntimeClass cls = {"kcSnapGrid", 1, &Create, CALVORA_CLASS(SerialObject)};
        return cls;
    }
    const RuntimeClass* GetRuntimeClass() const override { return &Class(); }
    void Draw(IKorvaneGraphicsView* view) override { view->DrawText("grid", 0, 0, nullptr, nullptr, false, 0, 0); }
};

struct FakeGuides : FakeDrawingAid, kcIGuideLines {
    static SerialObject* Create() { return new FakeGuides; }
    static const RuntimeClass& Class()
    {
        static const RuntimeClass cls = {"kcGuideLineManager", 1, &Create, CALVORA_CLASS(SerialObject)};
        return cls;
    }
    const RuntimeClass* GetRuntimeClass() const override { return &Class(); }
    void Draw(IKorvaneGraphicsView* view) override { view->DrawText("guides", 0, 0, nullptr, nullptr, false, 0, 0); }
    bool AreVisible() const override { return true; }
};

inline void RegisterDrawingAidFakes()
{
    RuntimeClass::Register(&FakeSnapGrid::Class());
    RuntimeClass::Register(&FakeGuides::Class());
}

} // namespace documenttest

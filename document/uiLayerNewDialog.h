#pragma once
// uiLayerNewDialog: the modal dialog that makes one layer (template 420) from a name (at first the
// manager's next free default name), a colour (black), a visible option and a make-active option.
// Its OK runs Create: the layer manager makes the layer at the end of the list and the creation
// record goes to the job's history; when the manager refuses (an empty name, a name in use, white;
// it shows its own message) the dialog stays open with the entries as they are, so the modal loop
// ends with OK only once Create has answered true.

#include <cstdint>
#include <string>

#include "foundation/services/utModalDialog.h"

class KorvaneCadDoc;
class kcCadLayer;

class uiLayerNewDialog : public utModalDialog {
public:
    static constexpr int TemplateId = 420;
    int GetTemplateId() const override { return TemplateId; }

    uiLayerNewDialog(KorvaneCadDoc* document, bool makeActive);
    int DoModal() { return RunModalDialog(*this); }

    KorvaneCadDoc* GetDocument() const { return m_document; }
    const std::string& GetName() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    std::int32_t GetColour() const { return m_colour; }
    void SetColour(std::int32_t colour) { m_colour = colour; }
    bool GetVisible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }
    bool GetInitialMakeActive() const { return m_initialMakeActive; }
    bool GetMakeActive() const { return m_makeActive; }
    void SetMakeActive(bool makeActive) { m_makeActive = makeActive; }

    // The OK button: makes the layer; false (nothing made) when the manager refuses it.
    bool Create();
    // The layer made, or none.
    kcCadLayer* GetCreatedLayer() const { return m_created; }

private:
    KorvaneCadDoc* m_document;
    std::string m_name;
    std::int32_t m_colour = 0;
    bool m_visible = true;
    bool m_initialMakeActive;
    bool m_makeActive;
    kcCadLayer* m_created = nullptr;
};

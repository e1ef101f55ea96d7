#pragma once
// uiLayerNewDialog: the modal dialog that makes one layer (template 420) from a name (at first the
// manager's next free default name), a colour (black), a visible option and a make-active option.
// After OK the dialog makes the layer (Create): the layer manager makes it at the end of the list
// and the creation record goes to the job's history. When the manager refuses (an empty name, a
// name in use, white; it shows its own message) the dialog opens again with the entries as they
// were, until a layer is made or the user cancels.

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
    // IDOK once a layer was made; the modal loop's answer when the user cancelled.
    int DoModal();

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

    // Makes the layer from the entries; false (nothing made) when the manager refuses it.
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

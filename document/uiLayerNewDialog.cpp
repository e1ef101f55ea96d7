#include "document/uiLayerNewDialog.h"

#include <memory>

#include "cad/kcCadLayerManager.h"
#include "document/KorvaneCadDoc.h"
#include "foundation/services/umUndoRedoState.h"
#include "platform/MessageBox.h"

uiLayerNewDialog::uiLayerNewDialog(KorvaneCadDoc* document, bool makeActive)
    : m_document(document), m_initialMakeActive(makeActive), m_makeActive(makeActive)
{
    if (m_document)
        m_name = m_document->GetLayers().NextNewLayerName();
}

int uiLayerNewDialog::DoModal()
{
    for (;;) {
        const int answer = RunModalDialog(*this);
        if (answer != IDOK || !m_document)
            return answer == IDOK ? IDCANCEL : answer;
        if (Create())
            return IDOK;
    }
}

bool uiLayerNewDialog::Create()
{
    if (!m_document)
        return false;
    umUndoList created;
    kcCadLayer* layer =
        m_document->GetLayers().CreateLayer(m_name, -1, m_colour, m_makeActive, m_visible, false, &created);
    if (!layer)
        return false;
    m_created = layer;
    for (std::unique_ptr<umUndoRedoState>& record : created.Release())
        m_document->AddUndoState(std::move(record));
    return true;
}

/*
 * Settles at construction whether the editor works on a clone of one tool or on the list loaded
 * from the database file, and later uses that choice to decide what is written back and which tool
 * is handed out.
 */
#include "forms/toolpath/mcToolDatabaseEditState.h"

#include "forms/toolpath/mcToolDatabaseTree.h"
#include "foundation/text/utStringTable.h"

namespace {

constexpr unsigned kWrongKindText = 260;

} // namespace

mcToolDatabaseEditState::mcToolDatabaseEditState(const mcToolDatabaseEditorParams& params, std::filesystem::path path,
                                                 bool canEdit)
    : m_path(std::move(path)), m_preselected(params.preselected), m_readOnly(!canEdit)
{
    // A list holding nothing but -1 ends up empty, which the tree functions take as every kind
    // allowed.
    for (int kind : params.allowedKinds)
        if (kind != -1)
            m_allowed.push_back(kind);
    m_wrongKindText = params.wrongKindText.empty() ? LoadStringId(kWrongKindText) : params.wrongKindText;
    if (params.toolToEdit) {
        m_singleTool = params.toolToEdit->Clone(params.toolToEdit->IsMetric());
        return;
    }
    m_loadRefused = DatabaseLoadRefused(m_path, LoadFile(m_path));
    if (m_loadRefused) {
        // What a damaged file held before the damage may itself be wrong: the editor shows none
        // of it, and never writes over the file.
        GetTools().clear();
        m_readOnly = true;
    }
}

int mcToolDatabaseEditState::OpeningIndex() const
{
    if (IsSingleTool())
        return -1;
    const std::optional<size_t> index = InitialEntry(GetTools(), m_preselected, m_allowed);
    return index ? int(*index) : -1;
}

bool mcToolDatabaseEditState::SaveOnOk()
{
    // True here means that nothing failed, not that a file was written.
    if (IsSingleTool() || m_readOnly)
        return true;
    return SaveFile(m_path);
}

std::unique_ptr<mcTool> mcToolDatabaseEditState::CloneSelectedTool() const
{
    const mcToolList& tools = GetTools();
    if (m_currentIndex >= 0 && size_t(m_currentIndex) < tools.size())
        return tools[size_t(m_currentIndex)]->Clone(tools[size_t(m_currentIndex)]->IsMetric());
    // Only a negative index falls back to the single tool; an index past the end of the list gives
    // null.
    if (m_currentIndex < 0 && m_singleTool)
        return m_singleTool->Clone(m_singleTool->IsMetric());
    return nullptr;
}

#pragma once
// What the tool database editor keeps besides its windows: the database it edits (or the one tool
// it edits alone), whether it may write the file back, the entry shown, and the tool handed back.
// A database that exists but could not be read whole, or was written by a later version, is
// opened empty and read-only: writing back what was read would destroy what was not.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tools/mcToolDatabase.h"

struct mcToolDatabaseEditorParams {
    const mcTool* toolToEdit = nullptr; // single-tool mode when given (not owned)
    std::vector<int> allowedKinds;      // -1 entries are dropped
    const mcTool* preselected = nullptr;
    std::string wrongKindText; // empty: text 260
    bool kindChangeable = true;
    bool showStepdown = true;
};

class mcToolDatabaseEditState : public mcToolDatabase {
public:
    // Loads the database at path unless a tool to edit is given; canEdit is the machine's word.
    mcToolDatabaseEditState(const mcToolDatabaseEditorParams& params, std::filesystem::path path, bool canEdit);

    bool IsSingleTool() const { return m_singleTool != nullptr; }
    bool IsReadOnly() const { return m_readOnly; }
    // The database file exists and was refused on loading.
    bool LoadRefused() const { return m_loadRefused; }
    const std::vector<int>& AllowedKinds() const { return m_allowed; }
    const std::string& WrongKindText() const { return m_wrongKindText; }

    // The entry shown when the editor opens (-1 for none).
    int OpeningIndex() const;
    int m_currentIndex = -1;

    // OK: writes the database back in database mode when it may. False when the write failed.
    bool SaveOnOk();
    // A clone, in its own units, of the entry at the current index, else of the single tool.
    std::unique_ptr<mcTool> CloneSelectedTool() const;
    mcTool* GetSingleTool() const { return m_singleTool.get(); }
    void SetSingleTool(std::unique_ptr<mcTool> tool) { m_singleTool = std::move(tool); }

private:
    std::filesystem::path m_path;
    std::unique_ptr<mcTool> m_singleTool;
    std::vector<int> m_allowed;
    const mcTool* m_preselected;
    std::string m_wrongKindText;
    bool m_readOnly = false;
    bool m_loadRefused = false;
};

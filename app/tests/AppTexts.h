#pragma once
// The texts the shell's tests read, as one small table in place of the program's; the English
// table comes back at the end of each test.

#include <string>
#include <unordered_map>

#include "foundation/text/utStringTable.h"

namespace apptest {

inline void UseTexts(std::unordered_map<unsigned, std::string> extra = {})
{
    std::unordered_map<unsigned, std::string> texts{
        {111, "3D View"},
        {125, "mm"},
        {126, "inches"},
        {152, "Save changes to %s?"},
        {158, "Job Setup"},
        {314, "Undo"},
        {315, "Redo"},
        {316, "Undo %s"},
        {317, "Redo %s"},
        {318, "Layer 1"},
        {406, "TOOLBOX_TAB_WIDTH=245"},
        {635, "Untitled"},
        {9001, "move"},
    };
    for (auto& [id, text] : extra)
        texts[id] = text;
    SetStringTable(std::move(texts));
}

inline void UseEnglishTexts()
{
    for (const auto& file : StringTableCandidates("ENU"))
        if (LoadStringTableFile(file))
            return;
    SetStringTable({});
}

} // namespace apptest

// Tool database files (".tool_db", ".tool"): the file form read as the database reader reads it,
// tool records of every kind with their cutting data and profile blocks, and drill bank heads,
// which every program that links the toolpaths knows.
#include <memory>
#include <vector>

#include "calc/creation/mcDrillBankTemplate.h"
#include "fuzz/FuzzSupport.h"
#include "output/OutputClasses.h"
#include "platform/Archive.h"
#include "tools/mcToolDatabase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (RegisterOutputClasses(), true);
    (void)registered;
    MemoryArchiveStream stream(std::vector<uint8_t>(data, data + size));
    Archive ar(stream, Archive::Load);
    mcToolList tools;
    try {
        mcToolDatabase::ReadTools(ar, tools);
    } catch (const std::exception&) {
    }
    // What a loaded tool is asked first: its names, sizes and copies.
    for (const std::unique_ptr<mcTool>& tool : tools) {
        (void)tool->GetSizeText();
        (void)tool->GetName();
        if (tool->IsUsable()) {
            (void)tool->GetProfileHeight(tool->GetRadius(true) / 2, true);
            (void)tool->GetRadiusAtHeight(tool->GetHeight() / 2, false);
            (void)tool->Clone(!tool->IsMetric());
        }
        // A head read back: where its spindles sit and which holes it takes.
        if (const auto* head = dynamic_cast<const mcDrillBankTemplate*>(tool.get())) {
            (void)head->IsValid();
            for (const mcDrillBankSpindle& spindle : head->GetSpindles()) {
                double diameter = 0.0;
                (void)head->GetSpindlePosition(spindle.Number, {0.0, 0.0}, diameter);
                (void)head->HasDiameter(spindle.Diameter);
            }
        }
    }
    return 0;
}

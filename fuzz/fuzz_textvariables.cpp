// Text variables, their positions and lists, and plate production's text data and lines, from
// arbitrary archive bytes. The first byte chooses what the rest holds: 0 class-tagged objects (up
// to four), 1 a position, 2 a variable, 3 a variable list, 4 text data, 5 a text line, each as
// its record alone. What was read is then used as plate production would.
#include <memory>
#include <vector>

#include "platform/Archive.h"
#include "text/TextClasses.h"
#include "text/plTextData.h"
#include "text/txtPosition.h"
#include "text/txtVariable.h"

namespace {

void Use(SerialObject& object)
{
    if (auto* variable = dynamic_cast<txtVariable*>(&object)) {
        variable->SetNumber(variable->GetCurrentValue());
        variable->Increment();
        variable->SetValueFromText(variable->GetValueText());
    } else if (auto* list = dynamic_cast<txtVariableList*>(&object)) {
        for (int i = 0; i < list->GetCount(); ++i)
            list->FindByName(list->GetAt(i)->GetName());
    } else if (auto* text = dynamic_cast<plTextData*>(&object)) {
        int largest = 0, smallest = 0;
        text->GetFieldCountRange(largest, smallest);
        for (int row = -1; row <= text->GetRowCount() && row < 64; ++row)
            for (int column = -1; column <= largest && column < 64; ++column)
                text->GetField(row, column);
        text->GetAllText();
        int32_t separator = 0, custom = 0;
        text->GetSeparator(separator, custom);
        text->SetSeparator(separator, custom);
    } else if (auto* line = dynamic_cast<plTextLine*>(&object)) {
        for (int i = -1; i <= line->GetFieldCount() && i < 64; ++i)
            line->GetField(i);
    }
}

std::unique_ptr<SerialObject> Inline(uint8_t kind)
{
    switch (kind) {
    case 1: return std::make_unique<txtPosition>();
    case 2: return std::make_unique<txtVariable>();
    case 3: return std::make_unique<txtVariableList>();
    case 4: return std::make_unique<plTextData>();
    case 5: return std::make_unique<plTextLine>();
    default: return nullptr;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (RegisterTextClasses(), true);
    (void)registered;
    if (size == 0)
        return 0;
    MemoryArchiveStream stream(std::vector<uint8_t>(data + 1, data + size));
    Archive ar(stream, Archive::Load);
    std::vector<std::unique_ptr<SerialObject>> owned;
    try {
        if (std::unique_ptr<SerialObject> record = Inline(data[0])) {
            record->Serialize(ar);
            owned.push_back(std::move(record));
        } else if (data[0] == 0) {
            for (int i = 0; i < 4; ++i) {
                SerialObject* object = ar.ReadObject();
                if (object && ar.LastReadWasNew())
                    owned.emplace_back(object);
            }
        }
    } catch (const std::exception&) {
    }
    for (const auto& object : owned)
        Use(*object);
    return 0;
}

// Plate production's outside texts: the first byte chooses what the rest is. 0: the bytes of a data
// file, made into the data text, then split into rows at each of the separators, and every field
// read; 1: a "_ppd_FieldData" record read into two variables, which then format a value.
#include <string>
#include <string_view>

#include "forms/toolpath/uiPlateProductionRules.h"
#include "text/TextClasses.h"
#include "text/plTextData.h"
#include "text/txtVariable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (RegisterTextClasses(), true);
    (void)registered;
    if (size == 0)
        return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] == 0) {
        const std::string text = PlateDataTextFromBytes(rest);
        for (int32_t separator : {plTextData::Comma, plTextData::Tab, plTextData::Semicolon, plTextData::Space}) {
            plTextData rows;
            (void)rows.SetSeparator(separator, '|');
            rows.SetFirstLineIsHeadings(separator == plTextData::Comma);
            const int count = SetPlateDataText(rows, text);
            (void)PlateSourceEntries(rows);
            int largest = 0, smallest = 0;
            rows.GetFieldCountRange(largest, smallest);
            for (int row = 0; row < count && row < 64; ++row)
                for (int column = 0; column < largest && column < 64; ++column)
                    (void)rows.GetField(row, column);
        }
    } else if (data[0] == 1) {
        txtVariableList variables(true);
        (void)variables.Add(new txtVariable("Name", GUID{}, txtPosition(), txtPosition()));
        (void)variables.Add(new txtVariable("No", GUID{}, txtPosition(), txtPosition(), txtVariable::Counter));
        (void)ReadFieldData(rest, variables);
        for (int i = 0; i < variables.GetCount(); ++i) {
            variables.GetAt(i)->SetValueFromText("12.5");
            variables.GetAt(i)->Increment();
        }
        (void)WriteFieldData(variables);
    }
    return 0;
}

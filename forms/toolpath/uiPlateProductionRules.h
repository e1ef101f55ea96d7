#pragma once
// The rules of the plate production dialog as plain code: counting the plates a sheet holds, the
// layout check, the source choices of a variable, the variables' field record and reading a data
// file. The dialog calls them with the values of its fields; nothing here shows a window.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/plPlateLayout.h"

class plTextData;
class utParameterObject;
class txtVariable;
class txtVariableList;

// The largest n for which n plates of the size with the spacing between them fit the usable
// length; 0 when one does not fit, 1 when the plate size is not above 0. A length that is no
// number, and a spacing at or below minus the plate size (plates that never advance), count 0.
int CountPlatesAlong(double usable, double plateSize, double spacing);
// Plates across and down from the sheet, the margins, the plates and the spacings.
void CountPlates(plPlateLayout& layout);

// The message ids of the layout check, in order: 441 for a sheet size not above 0, 442 for a
// plate size not above 0, 443 (only when neither came before) for a plate that does not fit
// inside the margins. A sheet or plate size that is no finite number counts as not above 0; a
// margin or spacing that is none, or a spacing at or below minus the plate size, gives 443 as
// well. Empty when it passes.
std::vector<unsigned> CheckPlateLayout(const plPlateLayout& layout);

// The name of sheet layer n of a production run, and whether a layer's name is one of them for
// any n from 1 on (earlier runs may have made more than a hundred).
std::string PlateSheetLayerName(int sheet);
bool IsPlateSheetLayerName(std::string_view name);

// The entries of the source combo: "no source", "counter", then one a column (the longest row's
// field count), each column's heading when the first line holds headings, else "Column n".
std::vector<std::string> PlateSourceEntries(const plTextData& data);
// The choice kept after the entries change: the previous one while its entry is still there (the
// two fixed entries and one a column), else 0.
int KeepSourceChoice(int previous, int columnCount);
// The combo entry that shows a variable: 1 for a counter, 0 without a data column, else column
// + 2; -1 (no entry) for a column beyond the entries.
int SourceEntryOf(const txtVariable& variable, int entryCount);
// The variable after choosing entry: 0 no column; 1 no column and a counter; k >= 2 column k - 2,
// a counter turning into text.
void ApplySourceEntry(txtVariable& variable, int entry);

// "_ppd_FieldData": one line a variable in list order, "1|name|column|type|digits|decimals|start|
// increment|" with the start and increment as "%4.5f", each ended by "\n".
std::string WriteFieldData(const txtVariableList& variables);
// Reads the lines back into the variables of exactly the line's name (the first such); a line
// that is not complete (six values), names no variable, or holds values out of their range (a
// column below -1, a type other than 0-2, digits or decimals outside 0-99, a start or increment
// that is not finite) is passed over and leaves its variable as it was. A last piece without
// "\n" is passed over. Answers the number of variables set.
int ReadFieldData(std::string_view text, txtVariableList& variables);

// Where plate r of a run goes: its sheet (from 1), and its column and row on the sheet (from 0),
// a sheet filling its bottom row from left to right, then the row above. False for fewer than one
// plate across or down, which would heap every plate into one endless row of the first sheet.
struct PlatePlace {
    int sheet = 1;
    int column = 0;
    int row = 0;
};
bool PlacePlate(int plate, int across, int down, PlatePlace& place);
// The sheet count of a run of rows plates.
int PlateSheetCount(int rows, int across, int down);

// The token a template text holds for a variable: "!!" + name + "!!".
std::string PlateVariableToken(const std::string& name);
// A plate's text from its template text: each variable in list order whose token the text holds
// replaces every occurrence; one with a data column by the field of data row plate in it (empty
// without one), a counter without a column by its value and then advances, any other by nothing.
enum class PlateText { Unchanged, Filled, Dropped };
// Unchanged when no token was found; Dropped when nothing is left of the text.
PlateText FillPlateText(std::string& text, txtVariableList& variables, const plTextData& data, int plate);

// The field text (one row a line, LF or CR LF) into the data, the rows held before cleared:
// every line that is not empty, cut to 999 characters, split at the data's separator. Answers the
// data rows (less the headings line).
int SetPlateDataText(plTextData& data, std::string_view text);

// The choices a run stores in the job beside the layout, the data and the field record.
struct PlateProductionChoices {
    int32_t platesAcross = 1;
    int32_t platesDown = 1;
    bool autoCount = true;
    bool linkMargins = true;
    bool createToolpaths = false;
};
// "_ppd_Version" (1), "_ppd_NumPlatesX", "_ppd_NumPlatesY", "_ppd_AutoCalcNumPlates",
// "_ppd_LinkMargins", "_ppd_CreateToolpaths", the layout's and the data's keys and
// "_ppd_FieldData".
void SavePlateProduction(utParameterObject& job, const PlateProductionChoices& choices, const plPlateLayout& layout,
                         const plTextData& data, const txtVariableList& variables);
// False, nothing read, for a job without "_ppd_Version"; else each choice with the present one as
// its default (added when missing), then the layout, the data's rows and the variables' fields.
bool LoadPlateProduction(utParameterObject& job, PlateProductionChoices& choices, plPlateLayout& layout,
                         plTextData& data, txtVariableList& variables);

// Section "PlateLayoutDialog": "uippdVersion" (1), "uippdLinkMargins", "uippdCreateToolpaths",
// the layout's keys (converted between units) and the data's settings (no rows). Reading takes
// the link-margins and create-toolpaths choices, defaults true and false.
void SavePlateProductionSettings(const PlateProductionChoices& choices, const plPlateLayout& layout,
                                 const plTextData& data);
void LoadPlateProductionSettings(PlateProductionChoices& choices, plPlateLayout& layout, plTextData& data);

// The data text of a file: UTF-8, or Windows-1252 when it is not valid UTF-8; lines end at LF or
// CR LF; a line longer than 998 characters goes on as the next; trailing white space is cut and
// empty lines dropped; the lines kept are joined with "\r\n", and reading stops after 1001 lines.
std::string PlateDataTextFromBytes(std::string_view bytes);
// 0 with the text, 474 when the file cannot be read, 475 when it holds no text.
unsigned ReadPlateDataFile(const std::string& path, std::string& text);

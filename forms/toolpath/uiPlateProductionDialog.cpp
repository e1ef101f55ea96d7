/*
 * Keeps the fields of the plate dialog and its data in step: sheet and plate sizes, the table
 * text, and the variables filled from its columns. The constructor takes the document's selection
 * as the template, loads stored values, lays measured sizes over them and maps the controls to
 * handlers. DoDataExchange carries counts, options and variable fields both ways, but lengths come
 * back only through ReadLayoutFields. Table text is parsed into m_data, whose columns fill the
 * source combo from which a variable takes its column. The variable fields serve one variable at a
 * time, so they are read back before another is chosen.
 */
#include "forms/toolpath/uiPlateProductionDialog.h"

#include <algorithm>
#include <cstdio>

#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadObject.h"
#include "document/KorvaneCadDoc.h"
#include "forms/toolpath/uiMachiningTemplateDialog.h"
#include "foundation/ge/geBox.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppOpenFileDialog.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/text/NumberText.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"
#include "text/txtBlock.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathAssociationData.h"
#include "toolpaths/mcToolpathManager.h"

namespace {

constexpr unsigned kInfo = 128;
constexpr unsigned kTextTemplateOnSheets = 485, kTextFileFilter = 472, kTextFileTitle = 473;
constexpr unsigned kTextKindText = 447, kTextKindNumber = 448, kTextKindCounter = 449;
// The position in this array is the separator number that m_data takes and gives, so the order of
// the entries must stay as it is.
constexpr int kSeparators[] = {uiPlateProductionDialog::SeparatorComma, uiPlateProductionDialog::SeparatorTab,
                               uiPlateProductionDialog::SeparatorSemicolon, uiPlateProductionDialog::SeparatorSpace};

std::string KindText(const txtVariable& variable)
{
    // A text or number variable without a data column has nothing to fill it and shows dashes. A
    // counter makes its own values and needs no column.
    if (variable.GetDataColumn() < 0 && variable.GetKind() != txtVariable::Counter)
        return "----";
    switch (variable.GetKind()) {
    case txtVariable::Text: return LoadStringId(kTextKindText);
    case txtVariable::Number: return LoadStringId(kTextKindNumber);
    case txtVariable::Counter: return LoadStringId(kTextKindCounter);
    default: return "???";
    }
}

std::string IntText(int value) { return std::to_string(value); }

// The field is read as a double and its fraction cut off, so 3.7 gives 3. The range is tested
// before the cast, which is undefined for a value that doesn't fit an int; 3000000000 is refused
// and value stays as it was.
bool ReadIntField(utIDialogWindow& w, int id, int& value)
{
    double read = 0.0;
    if (!ReadNumberField(w, id, read) || read < -2147483648.0 || read > 2147483647.0)
        return false;
    value = static_cast<int>(read);
    return true;
}

} // namespace

uiPlateProductionDialog::uiPlateProductionDialog(KorvaneCadDoc& document) : m_document(document)
{
    // A modal dialog in the system's face colour, not a toolbox's.
    SetBackgroundColour(0xF0F0F0);
    for (kcCadObject* object : document.GetSelection())
        m_template.AddTail(object);
    // The general settings come first, so that what the document has stored can replace them. The
    // variables are gathered from the template's text blocks in between, because
    // LoadPlateProduction is handed that list as well.
    LoadPlateProductionSettings(m_choices, m_layout, m_data);
    for (kcCadObject* object : m_template)
        if (auto* block = dynamic_cast<txtBlock*>(object))
            (void)block->FindVariables(&m_variables);
    (void)LoadPlateProduction(document, m_choices, m_layout, m_data, m_variables);
    // Measured sizes win over stored ones: the material gives the sheet and the template's common
    // extents give the plate. Where either is unset, the loaded size stays.
    geBox2 material;
    if (document.GetMaterialExtents(material) && !material.isUnset()) {
        m_layout.sheetWidth = material.max.x - material.min.x;
        m_layout.sheetHeight = material.max.y - material.min.y;
    }
    geBox2 extents;
    for (kcCadObject* object : m_template) {
        const geBox2& box = object->GetExtents();
        if (!box.isUnset()) {
            extents.extend(box.min.x, box.min.y);
            extents.extend(box.max.x, box.max.y);
        }
    }
    if (!extents.isUnset()) {
        m_layout.plateWidth = extents.max.x - extents.min.x;
        m_layout.plateHeight = extents.max.y - extents.min.y;
    }
    // Toolpaths made from template objects, one of each calculation group.
    if (!m_template.IsEmpty()) {
        std::vector<mcToolpathObjectRecord> records;
        for (kcCadObject* object : m_template)
            records.push_back({object->GetId(), {0, 0, 0}});
        mcToolpathManager& manager = document.GetToolpathManager();
        std::vector<mcToolpath*> taken;
        for (int i = 0; i < manager.GetCount(); ++i) {
            mcToolpath* toolpath = manager.GetToolpath(i);
            // A toolpath is passed over only when its group already has a member in the list. A
            // member that doesn't use the template is not taken, so a later one of the same group
            // can still stand for it.
            if (!toolpath || (toolpath->HasGroupId() && IsInGroup(taken, toolpath->GetGroupId())))
                continue;
            if (mcToolpathAssociationData(*toolpath, records).HasEntries())
                taken.push_back(toolpath);
        }
        for (const mcToolpath* toolpath : taken)
            m_associationIds.push_back(toolpath->GetId());
        // Toolpaths on the template switch the option on whatever was stored. Without any the
        // stored choice stays, but the box is disabled and OnCreate makes no toolpaths.
        if (!m_associationIds.empty())
            m_choices.createToolpaths = true;
    }

    MapCommand(CreateButton, [this] { (void)OnCreate(); });
    MapCommand(CloseButton, [this] {
        if (HasWindow())
            Window().EndDialog(2);
    });
    MapCommand(LinkMargins, [this] {
        CountFromFields();
        UpdateControls();
    });
    // A recount follows only a layout that passed the check.
    MapCommand(CheckLayout, [this] {
        if (CheckLayoutCommand())
            CountFromFields();
    });
    MapCommand(AutoCount, [this] {
        (void)UpdateData(true);
        UpdateControls();
    });
    // The type decides which of the digit fields can be used, so the controls are set again after
    // the variable has taken it.
    MapCommand(VariableType, utNotify::SelChange, [this] {
        (void)UpdateData(true);
        UpdateControls();
    });
    // The saving exchange reaches ReadSeparator, which finds the checked button and splits the
    // rows again.
    for (int id : kSeparators)
        MapCommand(id, [this] { (void)UpdateData(true); });
    MapCommand(HeadingsLine, [this] {
        (void)UpdateData(true);
        FillSourceCombo();
    });
    // Each edit of a length counts anew. CountFromFields writes only the two plate count fields,
    // which are not in this list, so it doesn't set itself off again.
    for (int id : {SheetWidth, SheetHeight, PlateWidth, PlateHeight, MarginLeft, MarginRight, MarginTop, MarginBottom,
                   SpacingX, SpacingY})
        MapCommand(id, utNotify::EditChange, [this] { CountFromFields(); });
    MapCommand(DataText, utNotify::EditChange, [this] { ParseDataText(); });
    MapCommand(LoadData, [this] { LoadDataFile(); });
    MapCommand(VariableSource, utNotify::SelChange, [this] { OnSourceChange(); });
    MapCommand(VariableList, utNotify::SelChange, [this] { ChooseVariable(); });
}

uiPlateProductionDialog::~uiPlateProductionDialog() = default;

// -- The window

bool uiPlateProductionDialog::OnInitDialog()
{
    if (!utTaskPanelDlg::OnInitDialog())
        return false;
    utIDialogWindow& w = Window();
    const std::string units = GetUnitsName();
    for (int id = UnitsFirst; id <= UnitsLast; ++id)
        w.SetControlText(id, units);
    // The stored text goes into the field and is parsed from there, so that the rows, the source
    // combo and the row count all come from what the user sees.
    w.SetControlText(DataText, m_data.GetAllText());
    ParseDataText();
    FillVariableList();
    w.ResetContent(VariableType);
    w.AddString(VariableType, LoadStringId(kTextKindText));
    w.AddString(VariableType, LoadStringId(kTextKindNumber));
    CountFromFields();
    UpdateControls();
    // The close command is posted, not run at once, so that the dialog finishes its setup before
    // it ends.
    if (!CheckPlateLayers())
        w.PostCommand(CloseButton);
    return true;
}

void uiPlateProductionDialog::DoDataExchange(utDataExchange& dx)
{
    utTaskPanelDlg::DoDataExchange(dx);
    if (!HasWindow())
        return;
    utIDialogWindow& w = Window();
    // When not saving, the members go out to the controls; when saving, the controls are read
    // back.
    if (!dx.IsSaving()) {
        // With linked margins all four fields show the left one. Only the display is changed here;
        // the stored right, top and bottom margins keep their values.
        const plMargins& m = m_layout.margins;
        const bool link = m_choices.linkMargins;
        const std::pair<int, double> lengths[] = {{SheetWidth, m_layout.sheetWidth},
                                                  {SheetHeight, m_layout.sheetHeight},
                                                  {PlateWidth, m_layout.plateWidth},
                                                  {PlateHeight, m_layout.plateHeight},
                                                  {MarginLeft, m.left},
                                                  {MarginRight, link ? m.left : m.right},
                                                  {MarginTop, link ? m.left : m.top},
                                                  {MarginBottom, link ? m.left : m.bottom},
                                                  {SpacingX, m.xSpacing},
                                                  {SpacingY, m.ySpacing}};
        for (const auto& [id, value] : lengths)
            w.SetControlText(id, FormatLength(value));
        w.SetControlText(PlatesX, IntText(m_choices.platesAcross));
        w.SetControlText(PlatesY, IntText(m_choices.platesDown));
        w.SetCheck(LinkMargins, link ? 1 : 0);
        w.SetCheck(AutoCount, m_choices.autoCount ? 1 : 0);
        w.SetCheck(CreateToolpaths, m_choices.createToolpaths ? 1 : 0);
        int32_t separator = 0, custom = 0;
        m_data.GetSeparator(separator, custom);
        for (int i = 0; i < 4; ++i)
            w.SetCheck(kSeparators[i], i == separator ? 1 : 0);
        w.SetCheck(HeadingsLine, m_data.GetFirstLineIsHeadings() ? 1 : 0);
        WriteVariableFields();
        return;
    }
    (void)ReadIntField(w, PlatesX, m_choices.platesAcross);
    (void)ReadIntField(w, PlatesY, m_choices.platesDown);
    m_choices.autoCount = w.GetCheck(AutoCount) == 1;
    m_choices.createToolpaths = w.GetCheck(CreateToolpaths) == 1;
    // The separator is read before the variable fields, since a change of it fills the source
    // combo again and ReadVariableFields takes the column from that combo.
    ReadSeparator();
    ReadVariableFields();
}

void uiPlateProductionDialog::ReadSeparator()
{
    utIDialogWindow& w = Window();
    int32_t separator = 0, custom = 0;
    m_data.GetSeparator(separator, custom);
    // The present separator is the starting point, so it stays when none of the four buttons is
    // checked.
    int chosen = separator;
    for (int i = 0; i < 4; ++i)
        if (w.GetCheck(kSeparators[i]) == 1)
            chosen = i;
    const bool headings = w.GetCheck(HeadingsLine) == 1;
    const bool changed = chosen != separator || headings != m_data.GetFirstLineIsHeadings();
    if (chosen != separator)
        (void)m_data.SetSeparator(chosen, custom); // every row split again
    m_data.SetFirstLineIsHeadings(headings);
    // Splitting the rows differently or using the first line as headings can change both the
    // column entries and the number of rows, so both are shown anew.
    if (changed) {
        FillSourceCombo();
        w.SetControlText(RowCount, IntText(m_data.GetRowCount()));
    }
}

bool uiPlateProductionDialog::UpdateControls()
{
    if (!HasWindow())
        return true;
    utIDialogWindow& w = Window();
    for (int id : {MarginRight, MarginTop, MarginBottom})
        w.EnableControl(id, !m_choices.linkMargins);
    w.SetReadOnly(PlatesX, m_choices.autoCount);
    w.SetReadOnly(PlatesY, m_choices.autoCount);
    w.EnableControl(CreateToolpaths, !m_associationIds.empty());
    const txtVariable* variable = Selected();
    w.EnableControl(VariableName, variable != nullptr);
    w.EnableControl(VariableSource, variable != nullptr);
    const bool counter = variable && variable->GetKind() == txtVariable::Counter;
    // Only a variable fed from a column can switch between text and number; a counter's kind is
    // fixed.
    w.EnableControl(VariableType, variable && !counter && variable->GetDataColumn() >= 0);
    // Digits and decimals apply to a counter in any case, but to a number only while it has a data
    // column.
    const bool number =
        variable && (counter || (variable->GetKind() == txtVariable::Number && variable->GetDataColumn() >= 0));
    w.EnableControl(MinimumDigits, number);
    w.EnableControl(Decimals, number);
    w.EnableControl(CounterStart, counter);
    w.EnableControl(CounterIncrement, counter);
    return true;
}

// -- The layout

bool uiPlateProductionDialog::ReadLayoutFields()
{
    utIDialogWindow& w = Window();
    m_choices.linkMargins = w.GetCheck(LinkMargins) == 1;
    // The values are gathered in a copy, and m_layout is set from it in one go at the end, whether
    // or not every field could be read. The result tells the caller if one could not.
    plPlateLayout read = m_layout;
    plMargins& m = read.margins;
    bool ok = true;
    // The read stands before the && so that a field that fails doesn't keep the ones after it from
    // being read.
    for (const auto& [id, value] : {std::pair<int, double*>{SheetWidth, &read.sheetWidth},
                                    {SheetHeight, &read.sheetHeight},
                                    {PlateWidth, &read.plateWidth},
                                    {PlateHeight, &read.plateHeight},
                                    {MarginLeft, &m.left},
                                    {SpacingX, &m.xSpacing},
                                    {SpacingY, &m.ySpacing}})
        ok = ReadNumberField(w, id, *value) && ok;
    // The right, top and bottom fields are not read while linked: a left margin of 5 makes all
    // four 5.
    if (m_choices.linkMargins) {
        m.right = m.top = m.bottom = m.left;
    } else {
        for (const auto& [id, value] :
             {std::pair<int, double*>{MarginRight, &m.right}, {MarginTop, &m.top}, {MarginBottom, &m.bottom}})
            ok = ReadNumberField(w, id, *value) && ok;
    }
    m_layout = read;
    return ok;
}

// Does nothing unless the auto count box is checked, so counts typed by hand are not overwritten.
// Otherwise the lengths are read first, then CountPlates puts the counts into m_layout, and they
// are copied to m_choices, which OnCreate uses.
void uiPlateProductionDialog::CountFromFields()
{
    if (!HasWindow())
        return;
    // The box is asked directly because this also runs from edit handlers that make no full data
    // exchange.
    m_choices.autoCount = Window().GetCheck(AutoCount) == 1;
    if (!m_choices.autoCount)
        return;
    (void)ReadLayoutFields();
    CountPlates(m_layout);
    m_choices.platesAcross = m_layout.platesAcross;
    m_choices.platesDown = m_layout.platesDown;
    Window().SetControlText(PlatesX, IntText(m_choices.platesAcross));
    Window().SetControlText(PlatesY, IntText(m_choices.platesDown));
    UpdateControls();
}

bool uiPlateProductionDialog::CheckLayoutCommand()
{
    (void)UpdateData(true);
    // The fields as they stand, also with auto count off.
    const bool numbers = ReadLayoutFields();
    std::vector<unsigned> failed = CheckPlateLayout(m_layout);
    // The check sees only the values in m_layout and can pass although a field was unreadable.
    // This entry makes sure that such a layout is still reported as failed.
    if (!numbers && failed.empty())
        failed.push_back(443);
    if (failed.empty())
        return true;
    std::string text;
    for (unsigned id : failed)
        text += LoadStringId(id) + "\r\n";
    ShowMessage(text, kInfo);
    return false;
}

// Create deletes everything on the sheet layers before it copies the template, so a template
// object on such a layer would be destroyed before its first copy. Such objects are therefore
// taken out of the template and the selection, and false makes OnInitDialog close the dialog.
bool uiPlateProductionDialog::CheckPlateLayers()
{
    kcCadLayerManager& layers = m_document.GetLayers();
    // The objects are gathered first, since removing them changes the list being walked.
    std::vector<kcCadObject*> onSheets;
    for (kcCadObject* object : m_template) {
        const kcCadLayer* layer = layers.FindLayerById(object->GetLayerId());
        if (layer && IsPlateSheetLayerName(layer->GetName()))
            onSheets.push_back(object);
    }
    if (onSheets.empty())
        return true;
    for (kcCadObject* object : onSheets) {
        for (auto it = m_template.Begin(); it != m_template.End(); ++it)
            if (*it == object) {
                (void)m_template.RemoveAt(it);
                // The search ends with the removal because the iterator is no longer good after
                // it.
                break;
            }
        (void)m_document.GetSelection().Remove(object, false);
    }
    ShowMessageId(kTextTemplateOnSheets, kInfo);
    m_document.InvalidateCadView(true);
    return false;
}

// -- The data

void uiPlateProductionDialog::ParseDataText()
{
    if (!HasWindow())
        return;
    // The field is the source of the data: m_data is filled from its text, and the combo is built
    // after that because its entries come from m_data.
    const int rows = SetPlateDataText(m_data, Window().GetControlText(DataText));
    FillSourceCombo();
    Window().SetControlText(RowCount, IntText(rows));
}

void uiPlateProductionDialog::LoadDataFile()
{
    utOpenFileDialogRequest request;
    request.defaultExtension = "txt";
    request.filter = LoadStringId(kTextFileFilter);
    request.title = LoadStringId(kTextFileTitle);
    request.overwritePrompt = true;
    const std::optional<std::string> path = ShowOpenFileDialog(request);
    // A cancelled dialog leaves the present data as it is.
    if (!path)
        return;
    std::string text;
    if (const unsigned message = ReadPlateDataFile(*path, text)) {
        ShowMessageId(message, kInfo);
        // Message 475 is shown, but the text is still taken over. Any other message ends the load
        // with the old data in place.
        if (message != 475)
            return;
    }
    m_data.RemoveAll();
    if (!HasWindow())
        return;
    Window().SetControlText(DataText, text);
    ParseDataText();
}

void uiPlateProductionDialog::FillSourceCombo()
{
    if (!HasWindow())
        return;
    utIDialogWindow& w = Window();
    // The choice must be read before ResetContent, which empties the combo and its selection with
    // it.
    const int previous = w.GetCurSel(VariableSource);
    const std::vector<std::string> entries = PlateSourceEntries(m_data);
    w.ResetContent(VariableSource);
    for (const std::string& entry : entries)
        w.AddString(VariableSource, entry);
    w.SetCurSel(VariableSource, KeepSourceChoice(previous, static_cast<int>(entries.size()) - 2));
}

// -- The variables

void uiPlateProductionDialog::FillVariableList()
{
    utIDialogWindow& w = Window();
    w.ResetContent(VariableList);
    // Rows are added in the order of m_variables, so a row number is also a variable's index.
    // ChooseVariable and RefreshVariableItem rely on that.
    for (int i = 0; i < m_variables.GetCount(); ++i) {
        const int row = w.AddString(VariableList, m_variables.GetAt(i)->GetName());
        w.SetItemText(VariableList, row, 1, KindText(*m_variables.GetAt(i)));
    }
}

void uiPlateProductionDialog::RefreshVariableItem(int index)
{
    // An index without a variable, such as the -1 of an empty selection, is passed over.
    if (HasWindow() && m_variables.GetAt(index))
        Window().SetItemText(VariableList, index, 1, KindText(*m_variables.GetAt(index)));
}

void uiPlateProductionDialog::WriteVariableFields()
{
    utIDialogWindow& w = Window();
    const txtVariable* variable = Selected();
    if (!variable) {
        w.SetControlText(VariableName, "");
        for (int id : {MinimumDigits, Decimals, CounterStart, CounterIncrement})
            w.SetControlText(id, "0");
        return;
    }
    w.SetControlText(VariableName, variable->GetName());
    // The entry is looked up against what the combo holds now, so the combo must be filled before
    // this runs. A variable whose column is no longer on offer loses it here: writing the fields
    // can change the variable too.
    const int entry = SourceEntryOf(*variable, w.GetCount(VariableSource));
    if (entry < 0) {
        m_variables.GetAt(m_selectedVariable)->SetDataColumn(-1);
        w.SetCurSel(VariableSource, -1);
    } else {
        w.SetCurSel(VariableSource, entry);
    }
    const bool counter = variable->GetKind() == txtVariable::Counter;
    const bool number = variable->GetKind() == txtVariable::Number;
    w.SetCurSel(VariableType, number ? 1 : 0);
    // Values shown for a kind that doesn't use them are only placeholders. ReadVariableFields
    // skips the digits of a text variable and the start and increment of anything but a counter.
    w.SetControlText(MinimumDigits, IntText(counter || number ? variable->GetMinimumDigits() : 0));
    w.SetControlText(Decimals, IntText(counter || number ? variable->GetDecimals() : 0));
    if (counter) {
        w.SetControlText(CounterStart, FormatDouble(variable->GetStartValue(), 0, 2, 0));
        w.SetControlText(CounterIncrement, FormatDouble(variable->GetIncrement(), 0, 2, 0));
    } else {
        w.SetControlText(CounterStart, "1");
        w.SetControlText(CounterIncrement, "1");
    }
}

void uiPlateProductionDialog::ReadVariableFields()
{
    txtVariable* variable = Selected();
    if (!variable)
        return;
    utIDialogWindow& w = Window();
    const int entry = w.GetCurSel(VariableSource);
    // The source is applied first; each step below then tests the kind the variable has after it.
    if (entry >= 0)
        ApplySourceEntry(*variable, entry);
    if (variable->GetKind() != txtVariable::Counter) {
        // The type combo holds text as entry 0 and number as entry 1, so no selection counts as
        // text. Counters are kept out because the combo has no entry for them.
        const int kind = w.GetCurSel(VariableType) == 1 ? txtVariable::Number : txtVariable::Text;
        if (kind != variable->GetKind())
            variable->SetKind(kind);
    }
    if (variable->GetKind() != txtVariable::Text) {
        // The present values are the starting point, and only 0 to 99 is accepted: 12 is taken,
        // while 100 or an unreadable field leaves the old setting.
        int digits = variable->GetMinimumDigits(), decimals = variable->GetDecimals();
        if (ReadIntField(w, MinimumDigits, digits) && digits >= 0 && digits <= 99)
            variable->SetMinimumDigits(digits);
        if (ReadIntField(w, Decimals, decimals) && decimals >= 0 && decimals <= 99)
            variable->SetDecimals(decimals);
    }
    if (variable->GetKind() == txtVariable::Counter) {
        double start = variable->GetStartValue(), increment = variable->GetIncrement();
        // Start and increment are set as a pair: if either can't be read, neither changes.
        if (ReadNumberField(w, CounterStart, start) && ReadNumberField(w, CounterIncrement, increment))
            variable->SetStartAndIncrement(start, increment);
    }
    RefreshVariableItem(m_selectedVariable);
}

void uiPlateProductionDialog::ChooseVariable()
{
    const int chosen = Window().GetCurSel(VariableList);
    if (chosen == m_selectedVariable)
        return;
    // The fields still show the variable chosen before, so they are read into it while
    // m_selectedVariable points there. Moving the index first would write its values into the new
    // variable.
    ReadVariableFields();
    // A row without a variable becomes -1, for which the fields are cleared and disabled.
    m_selectedVariable = m_variables.GetAt(chosen) ? chosen : -1;
    WriteVariableFields();
    UpdateControls();
}

void uiPlateProductionDialog::OnSourceChange()
{
    txtVariable* variable = Selected();
    if (!variable)
        return;
    ApplySourceEntry(*variable, Window().GetCurSel(VariableSource));
    RefreshVariableItem(m_selectedVariable);
    // The other fields are read before WriteVariableFields fills them again, so that what was
    // typed but not yet stored isn't lost by choosing a source.
    ReadVariableFields();
    WriteVariableFields();
    UpdateControls();
}

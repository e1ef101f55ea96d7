#pragma once
// The plate production dialog (modal, template 406): the sheet and plate layout with the plate
// count, the data text split into rows, and the variables of the template's text blocks with the
// source each takes its value from. The rules are the plain functions of uiPlateProductionRules.h;
// this class wires them to the window.

#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadObjectList.h"
#include "forms/toolpath/uiPlateProductionRules.h"
#include "foundation/services/utTaskPanelDlg.h"
#include "platform/Guid.h"
#include "text/plPlateLayout.h"
#include "text/plTextData.h"
#include "text/txtVariable.h"

class KorvaneCadDoc;
class kcCadLayer;
class kcCadObject;
struct utDialogTemplate;

class uiPlateProductionDialog : public utTaskPanelDlg {
public:
    static constexpr int kTemplateId = 406;
    enum : int {
        CreateButton = 1,
        CloseButton = 2,
        CreateToolpaths = 1000,
        SeparatorComma = 1001,
        SeparatorTab = 1002,
        SeparatorSemicolon = 1003,
        SeparatorSpace = 1004,
        DataText = 1005,
        MarginLeft = 1006,
        MarginRight = 1007,
        MarginTop = 1008,
        MarginBottom = 1009,
        SpacingX = 1010,
        SpacingY = 1011,
        PlatesX = 1012,
        PlatesY = 1013,
        SheetHeight = 1015,
        CounterStart = 1016,
        CounterIncrement = 1017,
        Decimals = 1018,
        MinimumDigits = 1019,
        SheetWidth = 1020,
        LoadData = 1026,
        LinkMargins = 1360,
        CheckLayout = 1361,
        HeadingsLine = 1362,
        VariableList = 1363,
        VariableSource = 1364,
        VariableType = 1365,
        PlateWidth = 1369,
        PlateHeight = 1370,
        UnitsFirst = 1373,
        UnitsLast = 1377,
        VariableName = 1386,
        AutoCount = 1396,
        RowCount = 1413,
    };

    // The template is the document's selection; the settings, then the job's stored choices, then
    // the material's and the selection's sizes.
    explicit uiPlateProductionDialog(KorvaneCadDoc& document);
    ~uiPlateProductionDialog() override;

    int GetTemplateId() const override { return kTemplateId; }
    bool OnInitDialog() override;
    void DoDataExchange(utDataExchange& dx) override;
    bool UpdateControls() override;

    // Reads the layout from its fields (also with auto count off, so that what the check and a
    // run use is what the fields show); false when a field holds no number.
    bool ReadLayoutFields();
    // Plate counting while auto count is on: the layout read, plates across and down written.
    void CountFromFields();
    // Command 1361: the texts of the failed checks in one box; false then.
    bool CheckLayoutCommand();
    // The data field parsed into rows; the source combo refilled and the row count shown.
    void ParseDataText();
    // Command 1026: 474 when the file cannot be read, 475 when it holds no text.
    void LoadDataFile();
    // The template objects on sheet layers of an earlier run leave the template and the
    // selection; 485 and false when there were any.
    bool CheckPlateLayers();

    // Create (command 1): one plate a data row on sheet layers, the texts filled from the rows,
    // the template's toolpaths copied onto each sheet when asked; one undo step. A second Create
    // first takes the first back. False, nothing changed, without rows or template objects (452).
    bool OnCreate();

    static utDialogTemplate Template();

    plPlateLayout m_layout;
    plTextData m_data;
    PlateProductionChoices m_choices;
    txtVariableList m_variables{true};
    int m_selectedVariable = -1;

private:
    void FillSourceCombo();
    void FillVariableList();
    void RefreshVariableItem(int index);
    void WriteVariableFields();
    void ReadVariableFields();
    void ChooseVariable();
    void OnSourceChange();
    void ReadSeparator();
    // A text block's plate copy: none when it stays as it is (drop set when it leaves the plate).
    std::unique_ptr<kcCadObject> PlateTextFor(kcCadObject& block, int plate, bool& drop);
    void SheetToolpaths(kcCadLayer& layer, int sheet);
    txtVariable* Selected() const { return m_variables.GetAt(m_selectedVariable); }

    KorvaneCadDoc& m_document;
    kcCadObjectList m_template{false};
    std::vector<GUID> m_associationIds; // toolpaths made from template objects, one a group
    bool m_created = false;
    GUID m_runStep = GUID::Null(); // the undo step of this dialog's last run
};

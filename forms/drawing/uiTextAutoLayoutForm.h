#pragma once
// uiTextAutoLayoutForm: creates a text block in the 2D drawing and edits the texts made with it
// (the document's commands 32831 and 33055). Its mode is fixed when it is made: plain text (0,
// template 344) placed at an anchor with a text height, which a click of the text entry tool sets;
// or auto layout (1, template 279) fitted into a box. The settings travel with the text it makes
// (txtAutoLayoutData), so selecting that text later loads them back, and the next Create replaces
// it in one undo step (365) keeping its GUID and layer; a new text is undo step 366.
//
// Settings, section "CreateText": "FontName", "FontIndex", "KorvaneFontIndex", "UseTT_Font",
// "Justification" (the button index), "Spacing", "TextHeight" (plain mode), and "FontBold" and
// "FontItalic", which are written but never read: bold and italic start off each time.

#include <string>
#include <vector>

#include "cad/kcSelectionList.h"
#include "cad/txtAutoLayoutData.h"
#include "forms/common/uiDrawingPanelDialog.h"
#include "platform/Guid.h"
#include "view2d/kcTextFormLink.h"

class KorvaneCadDoc;
class kcCadObject;
struct utDialogTemplate;

class uiTextAutoLayoutForm : public uiDrawingPanelDialog, public kcSelectionMonitor, public kcITextFormLink {
public:
    enum Mode : int { PlainMode = 0, AutoLayoutMode = 1 };
    enum Control : int {
        CreateButton = 1,
        CloseButton = 2,
        TextEdit = 1000,
        LargeEditButton = 1252,
        TrueTypeRadio = 1035,
        EngravingRadio = 1287,
        TrueTypeList = 1246,
        EngravingList = 1254,
        BoldCheck = 1202,
        ItalicCheck = 1203,
        JustifyFirst = 1021, // buttons 1021, 1022, 1023
        HeightField = 1074,
        HeightUnits = 1201,
        WidthField = 1073,
        WidthUnits = 1200,
        SpacingFirst = 1004, // buttons 1004, 1005, 1006
        VerticalList = 1247,
        HorizontalList = 1248,
        AnchorX = 1075,
        AnchorY = 1076,
    };
    static constexpr int kPlainTemplateId = 344, kAutoTemplateId = 279;
    static constexpr int kReloadCommand = 33055;
    static constexpr unsigned kEmptyTextMessage = 364, kReplaceUndoName = 365, kCreateUndoName = 366,
                              kMissingFontMessage = 854;
    static constexpr unsigned kMessageStyle = 128;
    static constexpr const char* kSection = "CreateText";
    static constexpr const char* kToolName = "kcTxtEntryTool";
    static constexpr const char* kFallbackTrueType = "Times New Roman";
    static constexpr const char* kFallbackEngraving = "Century";
    static utDialogTemplate PlainTemplate();
    static utDialogTemplate AutoTemplate();

    uiTextAutoLayoutForm(KorvaneCadDoc* document, int mode);
    ~uiTextAutoLayoutForm() override;

    int GetTemplateId() const override { return IsAutoLayout() ? kAutoTemplateId : kPlainTemplateId; }
    bool OnInitDialog() override;
    void DoDataExchange(utDataExchange& dx) override;
    bool UpdateControls() override;

    // -- What the text entry tool calls (kcITextFormLink).
    bool IsAutoLayout() const override { return m_mode == AutoLayoutMode; }
    geBox2 GetTextBox() const override { return m_data.textBox; }
    void PlaceTextAt(double x, double y) override;

    // Builds the text from the form and adds it, or replaces the text being edited.
    void Create();
    void Close();

    // The record and text of a text block: its layout settings, else the parameters of earlier
    // versions. The edited text becomes the object's GUID; false (and none edited) for anything
    // but a text block or settings that do not load.
    bool LoadTextLayoutFromObject(kcCadObject* object, txtAutoLayoutData& data, std::string& text);

    const txtAutoLayoutData& GetData() const { return m_data; }
    const std::string& GetText() const { return m_text; }
    bool IsBusy() const { return m_busy; }
    // The values kept for as long as the program runs, shared by every form.
    static GUID& EditedTextId();
    static int& KeptTrueTypeIndex();
    static int& KeptEngravingIndex();
    static bool& MissingFontWarning();
    // The faces the TrueType list is given when the window leaves it empty: the ones set here
    // (tests give a fixed list), else the system's families but the vertical ("@") ones.
    static std::vector<std::string>& OfferedFaces();
    static std::vector<std::string> FacesToOffer();
    // The face a TrueType list starts on where it lacks the fallback face: a plain sans family
    // (the common ones first, then any family named "... Sans" with no style word of a variant:
    // mono, condensed, light, bold and the like); -1 when the list holds none.
    static int PlainSansFace(const std::vector<std::string>& faces);
    // Tests: the kept values as at program start.
    static void ResetKeptValues();

    // The justification code of a button index (0, 1, 2 give 0, 2, 1) and back; others give 0.
    static int JustificationOfButton(int button);
    static int ButtonOfJustification(int code);

protected:
    void Changed() override;
    void Transformed() override;
    void Cleared() override;

private:
    void ReadSettings();
    void WriteSettings() const;
    // The remembered settings, one row a key, walked by a utSettingsLoad or a utSettingsSave.
    template <class Self, class Walk> static void WalkSettings(Self& self, Walk& walk);
    void ShowLoaded();
    void SelectTrueTypeFont();
    void SelectEngravingFont();
    void FillEngravingList();
    void OnFontKind(bool trueType);
    void OnLargeEdit();
    void OnTextChanged();
    // The one selected text block, or none.
    kcCadObject* SelectedText() const;
    // The height field's value; false when it holds no finite number.
    bool ReadHeight(double& height) const;

    KorvaneCadDoc* m_document;
    int m_mode;
    txtAutoLayoutData m_data;
    std::string m_text;
    bool m_busy = false;
};

#pragma once
// uiDimensioningForm: the drawing-toolbox form of the dimensioning tool (the document's command
// 33613, template 963, caption 924). Its mode buttons give the tool a new dimension mode (aligned,
// horizontal, vertical, arc, angle; aligned when it opens), and it holds the look of the
// dimensions: text font and height, decimal places, text offset, arrow proportions and the layer
// that receives them. The modes read these values at each preview and build, through
// kcIDimensioningFormLook. It has no Create button and does not follow the selection: opening it
// clears the selection.
//
// Refused without a message: a text height or offset that is not above 0, not a number, a formula
// that does not evaluate, or not finite (the field shows the value kept); decimal places outside
// 0 to 6 (the field shows the value kept). Characters typed into the decimal places field other
// than digits and control characters are swallowed as they arrive: the field's text is written
// back without them.
//
// Settings, section "CreateDimensions", read when the form is made and written when it goes:
// "UseTrueType", "FontName", "FontIndex", "KorvaneFontIndex", "TextHeight", "DecimalPlacesMM",
// "DecimalPlacesInches", "Offset", "ArrowWidthRatio", "ArrowHeightRatio", "UseNamedLayer",
// "LayerName". A stored value out of its range reads as the default.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cad/txtAutoLayoutData.h"
#include "forms/common/uiDrawingPanelDialog.h"
#include "view2d/kcDimensioningTool.h"

class KorvaneCadDoc;
struct utDialogTemplate;

class uiDimensioningForm : public uiDrawingPanelDialog, public kcIDimensioningFormLook {
public:
    enum Control : int {
        CloseButton = 2,
        Heading = 1007,
        TrueTypeRadio = 1035,
        TextHeight = 1074,
        HeightUnits = 1201,
        EngravingRadio = 1287,
        Offset = 1468,
        AlignedButton = 2109,
        HorizontalButton = 2110,
        VerticalButton = 2111,
        ArcButton = 2112,
        AngleButton = 2113,
        TrueTypeList = 2146,
        EngravingList = 2147,
        DecimalPlaces = 2164,
        OffsetUnits = 2165,
        UseNamedLayer = 2189,
        LayerName = 2190,
        FontBox = 2191,
        LayerBox = 2192,
        // Posted to the form itself: the close asked for while the tools were switching.
        DeferredClose = 30963,
    };
    static constexpr int kTemplateId = 963;
    static constexpr const char* kToolName = "kcDimensioningTool";
    static constexpr const char* kSection = "CreateDimensions";
    // The named layer's default name.
    static constexpr unsigned kLayerNameText = 957;
    static constexpr int kMaxDecimalPlaces = 6;
    static constexpr int kFontPreviewHeight = 25;
    static constexpr const char* kTrueTypeFallback = "Times New Roman";
    static constexpr const char* kEngravingFallback = "Century";
    static utDialogTemplate Template();

    // The names the two font lists are filled with: the system's TrueType families and the
    // engraving fonts of the program's catalogue. Tests install fixed lists.
    struct FontSources {
        std::function<std::vector<std::string>()> trueType;
        std::function<std::vector<std::string>()> engraving;
    };
    // Replaces the sources (an empty member restores the program's) and answers the old ones.
    static FontSources ReplaceFontSources(FontSources sources);

    explicit uiDimensioningForm(KorvaneCadDoc* document);
    ~uiDimensioningForm() override;

    bool OnInitDialog() override;

    // -- What the modes read (kcIDimensioningFormLook).
    const txtAutoLayoutData& GetTextSettings() const override { return m_text; }
    // Decimal places mm in millimetre jobs, decimal places inches in inch jobs.
    int GetDecimalPlaces() const override;
    double GetOffset() const override { return m_offset; }
    // Arrow width ratio x text height.
    double GetArrowWidth() const override;
    // Arrow width x arrow height ratio.
    double GetArrowLength() const override;
    // The layer name while the named layer is used, else empty.
    std::string GetLayerName() const override;
    void PostClose() override;

    // Hands the mode to the dimensioning tool while it is the active tool, deleting the previous
    // mode; with any other tool the mode is deleted and nothing changes.
    void SetMode(std::unique_ptr<kcDimensioningMode> mode);
    kcDimensioningMode* GetMode() const { return m_mode.get(); }

    int GetFontIndex() const { return m_fontIndex; }
    int GetEngravingFontIndex() const { return m_engravingFontIndex; }
    bool GetUseNamedLayer() const { return m_useNamedLayer; }
    double GetArrowWidthRatio() const { return m_arrowWidthRatio; }
    double GetArrowHeightRatio() const { return m_arrowHeightRatio; }

private:
    void OnModeButton(int id);
    // The TrueType or engraving list chosen (1035, 1287).
    void OnFontKind(bool trueType);
    void OnFontSelected(bool trueType);
    void OnHeightDone();
    void OnOffsetDone();
    void OnDecimalsDone();
    void OnDecimalsEdited();
    void OnUseNamedLayer();
    void OnLayerNameDone();
    void FillFontLists();
    int& DecimalsForUnits();
    void ReadSettings();
    void WriteSettings() const;
    // The remembered settings, one row a key, walked by a utSettingsLoad or a utSettingsSave.
    template <class Self, class Walk> static void WalkSettings(Self& self, Walk& walk);

    KorvaneCadDoc* m_document;
    txtAutoLayoutData m_text;
    int m_fontIndex = -1;
    int m_engravingFontIndex = -1;
    int m_decimalsMM = 3;
    int m_decimalsInches = 4;
    double m_offset = 0.1;
    double m_arrowWidthRatio = 0.5;
    double m_arrowHeightRatio = 1.618;
    bool m_useNamedLayer = false;
    std::string m_layerName;
    std::unique_ptr<kcDimensioningMode> m_mode;
    bool m_closePosted = false;
    utXPGroupBox m_fontBox;
    utXPGroupBox m_layerBox;
};

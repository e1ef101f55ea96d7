// The dimensioning form over its strict window and a 2D view: the mode it gives the tool, the
// look the modes read (decimals, arrows, layer), the refused field values, the font lists and
// their fallbacks, its settings, and its close after the tool switch.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadDimensioningObject.h"
#include "cad/txtAutoLayoutData.h"
#include "forms/drawing/tests/ViewedFormFixture.h"
#include "forms/drawing/uiDimensioningForm.h"
#include "foundation/settings/utProfile.h"
#include "view2d/kcDimensioningModes.h"
#include "view2d/tests/DimensionParts.h"

namespace {

using Form = uiDimensioningForm;
using dimensionparts::ValueText;
using drawingformtest::ViewedFormTest;

class DimensioningForm : public ViewedFormTest {
protected:
    void SetUp() override
    {
        ViewedFormTest::SetUp();
        savedFonts = Form::ReplaceFontSources({[this] { return trueTypeFonts; }, [this] { return engravingFonts; }});
    }
    void TearDown() override
    {
        ViewedFormTest::TearDown();
        Form::ReplaceFontSources(savedFonts);
    }
    Form* OpenForm()
    {
        Form* form = Open<Form>("uiDimensioningForm");
        EXPECT_NE(form, nullptr);
        return form;
    }
    kcDimensioningTool* Tool() { return dynamic_cast<kcDimensioningTool*>(document->GetActiveTool()); }
    // A typed value and the focus leaving the field.
    void Enter(Form& form, int id, const std::string& text)
    {
        window->SetControlText(id, text);
        form.OnCommand(id, utNotify::KillFocus);
    }
    std::vector<kcCadDimensioningObject*> Dimensions(kcCadLayer& layer) { return dimensionparts::DimensionsOf(layer); }
    // A horizontal dimension from the three clicks, unsnapped.
    void PlaceHorizontal(gePoint2 first, gePoint2 second, gePoint2 text)
    {
        Tool()->SetSnapping(false);
        for (gePoint2 p : {first, second, text})
            Click(p);
    }

    std::vector<std::string> trueTypeFonts{"Arial", "DejaVu Sans"};
    std::vector<std::string> engravingFonts{"Block", "Century Gothic"};
    Form::FontSources savedFonts;
    testsupport::ScopedTextBlockMaker standIn{txtBlockMaker()};
};

// Opening with a vector selected clears the selection, activates the tool with the aligned mode
// and checks its button; the units show beside the fields and the layer name waits disabled.
TEST_F(DimensioningForm, OpensInTheAlignedModeWithNothingSelected)
{
    auto line = std::make_unique<kcCadPolyline>();
    line->AddLineTo({0, 0});
    line->AddLineTo({10, 0});
    Select(Add(std::move(line)));
    Form* form = OpenForm();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(document->GetSelection().IsEmpty());
    ASSERT_NE(Tool(), nullptr);
    auto* mode = dynamic_cast<kcLinearDimensioningMode*>(form->GetMode());
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->GetOrientation(), kcCadLinearDimensioningObject::Aligned);
    EXPECT_EQ(Tool()->GetMode(), mode);
    EXPECT_EQ(window->GetCheck(Form::AlignedButton), 1);
    EXPECT_EQ(Text(Form::HeightUnits), "mm");
    EXPECT_EQ(Text(Form::TextHeight), "0.2");
    EXPECT_EQ(Text(Form::Offset), "0.1");
    EXPECT_EQ(Text(Form::DecimalPlaces), "3");
    EXPECT_EQ(Text(Form::LayerName), "Dimensions");
    EXPECT_FALSE(window->IsControlEnabled(Form::LayerName));
}

// Each button hands the tool its mode; while another tool is active a button changes nothing.
TEST_F(DimensioningForm, ModeButtonsGiveTheToolItsMode)
{
    using Kind = kcCadLinearDimensioningObject;
    Form* form = OpenForm();
    ASSERT_NE(form, nullptr);
    struct Case {
        int button;
        int orientation; // -1: the arc mode, -2: the angle mode
    } cases[] = {{Form::HorizontalButton, Kind::Horizontal},
                 {Form::VerticalButton, Kind::Vertical},
                 {Form::ArcButton, -1},
                 {Form::AngleButton, -2},
                 {Form::AlignedButton, Kind::Aligned}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        form->OnCommand(c.button);
        kcDimensioningMode* mode = form->GetMode();
        ASSERT_NE(mode, nullptr);
        EXPECT_EQ(Tool()->GetMode(), mode);
        if (c.orientation >= 0) {
            auto* linear = dynamic_cast<kcLinearDimensioningMode*>(mode);
            ASSERT_NE(linear, nullptr);
            EXPECT_EQ(linear->GetOrientation(), c.orientation);
        } else if (c.orientation == -1) {
            EXPECT_NE(dynamic_cast<kcArcDimensioningMode*>(mode), nullptr);
        } else {
            EXPECT_NE(dynamic_cast<kcAngleDimensioningMode*>(mode), nullptr);
        }
    }
    kcDimensioningMode* kept = form->GetMode();
    ASSERT_TRUE(document->ActivateTool("kcMeasureTool"));
    form->OnCommand(Form::ArcButton);
    EXPECT_EQ(form->GetMode(), kept);
}

// Two decimals in a millimetre job: 12.5 shows "12.5" and 12 shows "12.0", read at each build.
TEST_F(DimensioningForm, DimensionsTakeTheDecimalPlacesOfTheJobUnits)
{
    Form* form = OpenForm();
    ASSERT_NE(form, nullptr);
    Enter(*form, Form::DecimalPlaces, "2");
    EXPECT_EQ(form->GetDecimalPlaces(), 2);
    form->OnCommand(Form::HorizontalButton);
    PlaceHorizontal({10, 10}, {22.5, 10}, {15, 30});
    PlaceHorizontal({10, 40}, {22, 40}, {15, 45});
    const std::vector<kcCadDimensioningObject*> made = Dimensions(Layer());
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(ValueText(*made[0]), "12.5");
    EXPECT_EQ(ValueText(*made[1]), "12.0");
}

// In an inch job the field shows the inch decimals; 7 brings the stored value back, letters are
// swallowed as they are typed, and the millimetre value is left alone.
TEST_F(DimensioningForm, DecimalPlacesStayWithinTheirRange)
{
    testsupport::ScopedUnits inches{false};
    Form* form = OpenForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Text(Form::DecimalPlaces), "4");
    Enter(*form, Form::DecimalPlaces, "7");
    EXPECT_EQ(Text(Form::DecimalPlaces), "4");
    EXPECT_EQ(form->GetDecimalPlaces(), 4);
    Type(*form, Form::DecimalPlaces, "2a");
    EXPECT_EQ(Text(Form::DecimalPlaces), "2");
    Type(*form, Form::DecimalPlaces, "-x1");
    EXPECT_EQ(Text(Form::DecimalPlaces), "1");
    form->OnCommand(Form::DecimalPlaces, utNotify::KillFocus);
    EXPECT_EQ(form->GetDecimalPlaces(), 1);
    Enter(*form, Form::DecimalPlaces, "");
    EXPECT_EQ(Text(Form::DecimalPlaces), "1") << "an empty field keeps the value";
    shell.drawing.RemoveForm();
    EXPECT_EQ(ProfileGetInt(Form::kSection, "DecimalPlacesInches", -1), 1);
    EXPECT_EQ(ProfileGetInt(Form::kSection, "DecimalPlacesMM", -1), 3);
}

// Text height and offset refuse what is not above 0 or no finite number, showing the value kept;
// the arrows follow the height.
TEST_F(DimensioningForm, HeightAndOffsetRefuseBadValues)
{
    Form* form = OpenForm();
    ASSERT_NE(form, nullptr);
    EXPECT_NEAR(form->GetArrowWidth(), 0.1, 1e-12);
    EXPECT_NEAR(form->GetArrowLength(), 0.1618, 1e-12);
    for (int field : {Form::TextHeight, Form::Offset}) {
        const std::string kept = Text(field);
        for (const char* typed : {"0", "-1", "abc", "1/0", "nan", "1e999", "", "2*"}) {
            SCOPED_TRACE(testing::Message() << field << " '" << typed << "'");
            Enter(*form, field, typed);
            EXPECT_EQ(Text(field), kept);
        }
    }
    EXPECT_EQ(form->GetTextSettings().height, 0.2);
    EXPECT_EQ(form->GetOffset(), 0.1);
    Enter(*form, Form::TextHeight, "2*0.5");
    Enter(*form, Form::Offset, "0.25");
    EXPECT_EQ(form->GetTextSettings().height, 1);
    EXPECT_EQ(form->GetOffset(), 0.25);
    EXPECT_NEAR(form->GetArrowWidth(), 0.5, 1e-12);
    EXPECT_NEAR(form->GetArrowLength(), 0.809, 1e-12);
}

// The named layer receives the dimensions while it is checked; an empty name (blanks trimmed)
// means the active layer.
TEST_F(DimensioningForm, TheNamedLayerReceivesTheDimensions)
{
    Form* form = OpenForm();
    ASSERT_NE(form, nullptr);
    form->OnCommand(Form::HorizontalButton);
    window->SetCheck(Form::UseNamedLayer, 1);
    form->OnCommand(Form::UseNamedLayer);
    EXPECT_TRUE(window->IsControlEnabled(Form::LayerName));
    Enter(*form, Form::LayerName, "  Dims ");
    EXPECT_EQ(Text(Form::LayerName), "Dims");
    EXPECT_EQ(form->GetLayerName(), "Dims");
    PlaceHorizontal({10, 10}, {30, 10}, {20, 20});
    kcCadLayer* dims = document->GetLayerManager()->FindLayerByName("Dims");
    ASSERT_NE(dims, nullptr);
    EXPECT_EQ(Dimensions(*dims).size(), 1u);

    Enter(*form, Form::LayerName, "   ");
    EXPECT_EQ(form->GetLayerName(), "");
    kcCadLayer& active = Layer();
    const size_t before = Dimensions(active).size();
    PlaceHorizontal({10, 40}, {30, 40}, {20, 45});
    EXPECT_EQ(Dimensions(active).size(), before + 1) << "an empty name: the active layer";
    window->SetCheck(Form::UseNamedLayer, 0);
    form->OnCommand(Form::UseNamedLayer);
    EXPECT_FALSE(window->IsControlEnabled(Form::LayerName));
}

// The font chosen from each list: the stored name by its prefix, else "Times New Roman" or
// "Century", else (TrueType) a face standing in for it or the first text face, else the first
// font; switching lists looks the current name up in the other.
TEST_F(DimensioningForm, FontsFallBackThroughTheirLists)
{
    struct Case {
        std::vector<std::string> trueType, engraving;
        const char* storedName;
        const char* trueTypeFont;  // after opening
        const char* engravingFont; // after switching to the engraving list
    } cases[] = {
        {{"Arial", "DejaVu Sans"}, {"Block", "Century Gothic"}, "", "Arial", "Century Gothic"},
        {{"Arial", "Times New Roman"}, {"Block"}, "", "Times New Roman", "Block"},
        {{"Arial", "DejaVu Sans"}, {"Block", "DejaVu Sans Mono"}, "dejavu", "DejaVu Sans", "DejaVu Sans Mono"},
        {{"Arial", "DejaVu Sans"}, {}, "Missing", "Arial", ""},
        {{}, {"Block"}, "Arial", "", "Block"},
        // Without "Times New Roman": a face that stands in for it, else the first that writes
        // letters, never a symbol or mathematical face.
        {{"Arial", "DejaVu Serif", "Liberation Serif"}, {"Block"}, "", "Liberation Serif", "Block"},
        {{"cmex10", "cmsy10", "DejaVu Math TeX Gyre", "DejaVu Sans"}, {"Block"}, "", "DejaVu Sans", "Block"},
        {{"Standard Symbols PS", "Webdings"}, {"Block"}, "", "Standard Symbols PS", "Block"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.storedName);
        trueTypeFonts = c.trueType;
        engravingFonts = c.engraving;
        ProfileSetString(Form::kSection, "FontName", c.storedName);
        ProfileSetBool(Form::kSection, "UseTrueType", true);
        ProfileSetInt(Form::kSection, "FontIndex", -1);
        ProfileSetInt(Form::kSection, "KorvaneFontIndex", -1);
        Form* form = OpenForm();
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(window->IsControlVisible(Form::TrueTypeList));
        EXPECT_FALSE(window->IsControlVisible(Form::EngravingList));
        EXPECT_EQ(form->GetTextSettings().fontName, c.trueTypeFont);
        EXPECT_TRUE(form->GetTextSettings().trueType);
        window->SetCheck(Form::EngravingRadio, 1);
        form->OnCommand(Form::EngravingRadio);
        EXPECT_FALSE(form->GetTextSettings().trueType);
        EXPECT_FALSE(window->IsControlVisible(Form::TrueTypeList));
        EXPECT_EQ(form->GetTextSettings().fontName, c.engravingFont);
        if (!c.engraving.empty()) {
            EXPECT_EQ(window->GetItemText(Form::EngravingList, window->GetCurSel(Form::EngravingList)),
                      c.engravingFont);
        }
        shell.drawing.RemoveForm();
    }
}

// A choice from a list becomes the font; the settings come back when the form opens again, and
// values out of range in the profile read as the defaults.
TEST_F(DimensioningForm, SettingsComeBackAndBadOnesReadAsDefaults)
{
    Form* form = OpenForm();
    ASSERT_NE(form, nullptr);
    window->SetCurSel(Form::TrueTypeList, 1);
    form->OnCommand(Form::TrueTypeList, utNotify::SelChange);
    EXPECT_EQ(form->GetTextSettings().fontName, "DejaVu Sans");
    Enter(*form, Form::TextHeight, "3");
    Enter(*form, Form::DecimalPlaces, "1");
    window->SetCheck(Form::UseNamedLayer, 1);
    form->OnCommand(Form::UseNamedLayer);
    shell.drawing.RemoveForm();
    form = OpenForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetTextSettings().fontName, "DejaVu Sans");
    EXPECT_EQ(form->GetFontIndex(), 1);
    EXPECT_EQ(form->GetTextSettings().height, 3);
    EXPECT_EQ(form->GetDecimalPlaces(), 1);
    EXPECT_EQ(form->GetLayerName(), "Dimensions");
    EXPECT_EQ(window->GetCheck(Form::UseNamedLayer), 1);
    shell.drawing.RemoveForm();

    const char* section = Form::kSection;
    ProfileSetString(section, "FontName", "");
    ProfileSetInt(section, "FontIndex", 50);
    ProfileSetDouble(section, "TextHeight", -1);
    ProfileSetInt(section, "DecimalPlacesMM", 9);
    ProfileSetDouble(section, "Offset", 0);
    ProfileSetDouble(section, "ArrowWidthRatio", -2);
    ProfileSetString(section, "ArrowHeightRatio", "nan");
    form = OpenForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetFontIndex(), 0) << "an index beyond the list: the first font";
    EXPECT_EQ(form->GetTextSettings().fontName, "Arial");
    EXPECT_EQ(form->GetTextSettings().height, 0.2);
    EXPECT_EQ(form->GetDecimalPlaces(), 3);
    EXPECT_EQ(form->GetOffset(), 0.1);
    EXPECT_EQ(form->GetArrowWidthRatio(), 0.5);
    EXPECT_EQ(form->GetArrowHeightRatio(), 1.618);
}

// Picking another tool posts the close: the form stays through the switch, then goes and the
// picked tool stays. The Close button ends with the select tool.
TEST_F(DimensioningForm, ClosesAfterTheToolSwitch)
{
    Form* form = OpenForm();
    ASSERT_NE(form, nullptr);
    Click({10, 10}); // the mode holds a point
    ASSERT_TRUE(document->ActivateTool("kcMeasureTool"));
    EXPECT_TRUE(shell.drawing.HasForm()) << "not inside the switch";
    ASSERT_EQ(window->posted, std::vector<int>{Form::DeferredClose});
    window->DeliverPosted(*form);
    EXPECT_FALSE(shell.drawing.HasForm());
    EXPECT_TRUE(document->IsToolActive("kcMeasureTool"));

    form = OpenForm();
    ASSERT_NE(form, nullptr);
    kcDimensioningTool* tool = Tool();
    ASSERT_NE(tool, nullptr);
    form->OnCommand(Form::CloseButton);
    EXPECT_FALSE(shell.drawing.HasForm());
    EXPECT_TRUE(document->IsToolActive("kcSelectTool"));
    EXPECT_EQ(tool->GetReceiver(), nullptr);
    EXPECT_TRUE(window->posted.empty()) << "the form's own close posts nothing";
}

} // namespace

// The text form: opening in the mode of the selected text, Create and its one-step replacement of
// the edited text, the text entry tool's click, the settings of earlier versions, the fonts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cad/txtAutoLayoutData.h"
#include "document/umUndoRedoManager.h"
#include "forms/drawing/tests/ViewedFormFixture.h"
#include "forms/drawing/uiTextAutoLayoutForm.h"
#include "foundation/settings/utProfile.h"
#include "foundation/text/utStringTable.h"
#include "testsupport/RecordBytes.h"
#include "testsupport/TestEnvironment.h"
#include "text/tests/TextFixtures.h"
#include "text/txtBlock.h"

using namespace drawingformtest;

namespace {

using Form = uiTextAutoLayoutForm;

// Runs the form in a fake window with a fixed list of faces, so that apart from the test that
// clears the list, the results do not depend on the fonts installed.
class TextForm : public ViewedFormTest {
protected:
    // The stored font is one of the offered faces, so opening the form reports no missing font;
    // the messages are cleared last, and each test counts only its own.
    void SetUp() override
    {
        ViewedFormTest::SetUp();
        Form::ResetKeptValues();
        Form::OfferedFaces() = {"DejaVu Sans", "DejaVu Serif"};
        ProfileSetString(Form::kSection, "FontName", "DejaVu Sans");
        testsupport::Messages().Clear();
    }
    // The kept values and the offered faces are static and would reach the next test. They are
    // reset after the base teardown, so whatever that leaves in them is wiped too.
    void TearDown() override
    {
        ViewedFormTest::TearDown();
        Form::OfferedFaces().clear();
        Form::ResetKeptValues();
    }
    // The mode also picks the template the fake window is made for: 0 is the plain form, and other
    // values are the auto-layout form.
    Form* OpenForm(int mode)
    {
        return Open<Form>("uiTextAutoLayoutForm", mode, mode ? Form::kAutoTemplateId : Form::kPlainTemplateId);
    }
    // Null when no form is open, and also when the open form is of another class.
    Form* Shown() const { return dynamic_cast<Form*>(shell.drawing.GetForm()); }
    // A plain text made by the form, selected.
    txtBlock* MakePlainText(Form& form, const std::string& text, double height, gePoint2 at)
    {
        Type(form, Form::TextEdit, text);
        Type(form, Form::HeightField, std::to_string(height));
        // The anchor fields are only filled, without telling the form; it reads them when it
        // handles Create.
        window->SetControlText(Form::AnchorX, std::to_string(at.x));
        window->SetControlText(Form::AnchorY, std::to_string(at.y));
        form.OnCommand(Form::CreateButton);
        // Create leaves the new text selected, so the head of the selection is the text just made;
        // the result is null if nothing is selected or the head is not a txtBlock.
        return dynamic_cast<txtBlock*>(document->GetSelection().GetHead());
    }
    std::vector<std::string> MessageTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& box : testsupport::Messages().Boxes())
            texts.push_back(box.text);
        return texts;
    }
    size_t Undos() const { return document->GetUndoManager().GetUndoCount(); }
    // State 0 is the newest undo step; -1 stands for an empty undo list.
    int LastUndoName() const
    {
        const umUndoRedoState* state = document->GetUndoManager().GetUndoState(0);
        return state ? state->GetNameId() : -1;
    }
    // Commands the form posts are only recorded here and not carried out, so a request to reload
    // leaves the form open. Declared before the hooks, whose lambda writes to it.
    std::vector<int> posted;
    testsupport::ScopedWindowHooks windowHooks{
        {[] { return reinterpret_cast<WindowHandle>(1); }, {}, [this](int command) { posted.push_back(command); }}};
};

TEST_F(TextForm, TheCommandsOpenTheFormOfTheSelectedTextsKind)
{
    Form* form = OpenForm(Form::PlainMode);
    txtBlock* plain = MakePlainText(*form, "AB", 5, {0, 0});
    ASSERT_NE(plain, nullptr);
    // With the form closed, the command below has to open one itself, and what Shown() returns
    // cannot be left over from before.
    form->OnCommand(Form::CloseButton);
    ASSERT_EQ(Shown(), nullptr);

    Select(plain);
    document->OnAutoLayoutTextForm(); // 33055 with one plain text: the plain form
    ASSERT_NE(Shown(), nullptr);
    EXPECT_FALSE(Shown()->IsAutoLayout());
    EXPECT_EQ(Shown()->GetTemplateId(), Form::kPlainTemplateId);

    txtAutoLayoutData automatic;
    automatic.autoLayout = true;
    automatic.fontName = "DejaVu Sans";
    automatic.textBox = geBox2({0, 0}, {60, 20});
    std::unique_ptr<kcCadObject> made = automatic.CreateTextBlock("Box");
    ASSERT_NE(made, nullptr);
    kcCadObject* boxed = Add(std::move(made));
    Select(boxed);
    document->OnTextForm(); // 32831 with one auto-layout text: the auto-layout form
    ASSERT_NE(Shown(), nullptr);
    EXPECT_TRUE(Shown()->IsAutoLayout());
    EXPECT_EQ(Shown()->GetTemplateId(), Form::kAutoTemplateId);
}

TEST_F(TextForm, SelectingAPlainTextWhileTheBoxFormIsOpenAsksOnceForThePlainForm)
{
    Form* plainForm = OpenForm(Form::PlainMode);
    txtBlock* plain = MakePlainText(*plainForm, "AB", 5, {0, 0});
    ASSERT_NE(plain, nullptr);
    // Create left the plain text selected. Clearing lets the box form open with no selection and
    // makes the later Select a real change.
    document->ClearSelection();
    Form* form = OpenForm(Form::AutoLayoutMode);
    // Drops anything posted while the forms opened, so the comparison below proves exactly one
    // request.
    posted.clear();
    Select(plain);
    EXPECT_EQ(posted, std::vector<int>{Form::kReloadCommand});
    EXPECT_TRUE(form->IsAutoLayout()) << "keeps its own mode";
}

TEST_F(TextForm, CreateRefusesAnEmptyTextAndAPlainHeightOf0)
{
    Form* form = OpenForm(Form::PlainMode);
    // An empty text is answered with a message at Create, whereas a bad height, further down,
    // disables the button as soon as it is typed.
    form->OnCommand(Form::CreateButton);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{LoadStringId(Form::kEmptyTextMessage)});
    EXPECT_TRUE(Objects().empty());

    Type(*form, Form::TextEdit, "AB");
    Type(*form, Form::HeightField, "5");
    EXPECT_TRUE(window->IsControlEnabled(Form::CreateButton));
    // 0 and -3 are not above zero, 1/0 and nan are not finite numbers, and 2*( is no complete
    // formula.
    for (const char* refused : {"0", "1/0", "nan", "2*(", "-3"}) {
        Type(*form, Form::HeightField, refused);
        EXPECT_FALSE(window->IsControlEnabled(Form::CreateButton)) << refused;
    }
    Type(*form, Form::HeightField, "2+3");
    EXPECT_TRUE(window->IsControlEnabled(Form::CreateButton)) << "a formula";
}

TEST_F(TextForm, CreateAfterSelectingItsTextReplacesItInOneStepKeepingGuidAndLayer)
{
    Form* form = OpenForm(Form::PlainMode);
    txtBlock* first = MakePlainText(*form, "AB", 5, {10, 20});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(LastUndoName(), static_cast<int>(Form::kCreateUndoName));
    // Kept before the second layer is made, so that it can be made active again if the new layer
    // has taken its place.
    kcCadLayer* active = &Layer();
    kcCadLayer* other = document->GetLayerManager()->CreateDefaultLayer();
    ASSERT_NE(other, nullptr);
    document->GetLayerManager()->SetActiveLayer(active);
    ASSERT_NE(other, &Layer());
    // The text moves to another layer; a new active layer does not take the replacement.
    std::unique_ptr<kcCadObject> held = document->GetLayerManager()->RemoveObject(first);
    ASSERT_TRUE(other->AddObject(std::move(held), false));
    // Copied now because first may no longer exist once it is replaced. The record below is also
    // taken after the move, so the undo is compared with the text as it stood on its new layer.
    const GUID id = first->GetId();
    const std::vector<uint8_t> firstRecord = testsupport::StoredRecord(*first);

    // The form takes up a text for editing when it becomes selected; clearing first makes sure
    // that the Select is a change.
    document->ClearSelection();
    Select(first);
    EXPECT_EQ(form->GetText(), "AB");
    const size_t undos = Undos();
    Type(*form, Form::TextEdit, "ABC");
    form->OnCommand(Form::CreateButton);
    // Looked up by the old GUID: finding a text proves that the replacement took the identity
    // over.
    auto* second = dynamic_cast<txtBlock*>(document->GetLayerManager()->FindObjectById(id));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetLayerId(), other->GetId());
    EXPECT_EQ(Undos(), undos + 1) << "one step";
    EXPECT_EQ(LastUndoName(), static_cast<int>(Form::kReplaceUndoName));
    // Just one object on the layer, so the old text went in the same step that added the new one.
    EXPECT_EQ(other->GetObjects().GetCount(), 1u);

    ASSERT_TRUE(document->GetUndoManager().Undo(document.get()));
    auto* back = dynamic_cast<txtBlock*>(document->GetLayerManager()->FindObjectById(id));
    ASSERT_NE(back, nullptr);
    // The stored bytes are compared, so the undo must bring back everything the record holds, not
    // only the wording.
    EXPECT_EQ(testsupport::StoredRecord(*back), firstRecord);

    // The edited text deleted meanwhile: Create adds a new one.
    Select(back);
    document->ClearSelection();
    Select(back);
    // Deleted while the form still has it as the text being edited. Its GUID then finds nothing,
    // so Create makes a new text with a GUID of its own.
    document->OnEditDelete();
    ASSERT_EQ(document->GetLayerManager()->FindObjectById(id), nullptr);
    Type(*form, Form::TextEdit, "XY");
    form->OnCommand(Form::CreateButton);
    EXPECT_EQ(LastUndoName(), static_cast<int>(Form::kCreateUndoName));
    ASSERT_NE(document->GetSelection().GetHead(), nullptr);
    EXPECT_NE(document->GetSelection().GetHead()->GetId(), id);
}

TEST_F(TextForm, AHiddenTargetLayerIsShown)
{
    Form* form = OpenForm(Form::PlainMode);
    // Layer() is where the new text goes; without being shown again, it would take a text the user
    // could not see.
    Layer().SetVisible(false);
    ASSERT_NE(MakePlainText(*form, "AB", 5, {0, 0}), nullptr);
    EXPECT_TRUE(Layer().IsVisible());
}

TEST_F(TextForm, AClickOfTheEntryToolWithNothingSelectedMakesTheTextThere)
{
    Form* form = OpenForm(Form::PlainMode);
    ASSERT_TRUE(document->IsToolActive(Form::kToolName));
    Type(*form, Form::TextEdit, "AB");
    Type(*form, Form::HeightField, "5");
    // The click supplies the anchor, so the anchor fields are not filled here.
    Click({10, 20});
    ASSERT_EQ(Objects().size(), 1u);
    EXPECT_EQ(Undos(), 1u);
    EXPECT_EQ(LastUndoName(), static_cast<int>(Form::kCreateUndoName));
    txtAutoLayoutData data;
    std::string text;
    // Reads the values back from the object itself, which shows that they were stored with the
    // text and not just held by the form.
    ASSERT_TRUE(data.LoadFromObject(Objects()[0], text));
    EXPECT_EQ(text, "AB");
    EXPECT_NEAR(data.anchor.x, 10, 1e-9);
    EXPECT_NEAR(data.anchor.y, 20, 1e-9);
    EXPECT_NEAR(data.height, 5, 1e-9);
}

TEST_F(TextForm, AnEarlierTextStoredInMillimetresShowsItsHeightInInches)
{
    testsupport::ScopedUnits inches{false};
    auto old = text_test::MakeBlock("Old", 10);
    old->SetBoolParameter("altdAutoLayout", false);
    old->SetBoolParameter("altdUnitsInMM", true);
    // 25.4 mm is 1 inch and the anchor's 254 mm is 10 inches, the values expected in a job in
    // inches.
    old->SetDoubleParameter("altdTextHeight", 25.4);
    old->SetDoubleParameter("altdAnchorPoint_X", 254.0);
    old->SetStringParameter("altdText", "Old");
    old->SetIntParameter("altdJustifyRadioIndex", 7); // out of range: left
    Select(Add(std::move(old)));
    Form* form = OpenForm(Form::PlainMode);
    EXPECT_NEAR(form->GetData().height, 1.0, 1e-9);
    EXPECT_NEAR(form->GetData().anchor.x, 10.0, 1e-9);
    EXPECT_EQ(Text(Form::TextEdit), "Old");
    // Compared as a number, so the test does not depend on how many decimals the field shows.
    EXPECT_EQ(std::stod(Text(Form::HeightField)), 1.0);
    EXPECT_EQ(form->GetData().justification, txtAutoLayoutData::JustifyLeft);
}

TEST_F(TextForm, BoldIsOffWhenTheFormNextOpens)
{
    Form* form = OpenForm(Form::PlainMode);
    window->SetCheck(Form::BoldCheck, 1);
    ASSERT_NE(MakePlainText(*form, "AB", 5, {0, 0}), nullptr);
    // Create does store the bold choice, so the clear box at the end shows that opening ignores
    // the stored value.
    EXPECT_TRUE(ProfileGetBool(Form::kSection, "FontBold", false));
    form->OnCommand(Form::CloseButton);
    document->ClearSelection();
    OpenForm(Form::PlainMode);
    EXPECT_EQ(window->GetCheck(Form::BoldCheck), 0);
}

TEST_F(TextForm, AFontNoListHoldsIsReportedOnceThenTheFallbackOrTheFirstFaceIsSelected)
{
    for (bool withFallback : {true, false}) {
        SCOPED_TRACE(withFallback);
        // Each pass must start as if no font had been chosen or reported, or the second would
        // inherit the outcome of the first.
        Form::ResetKeptValues();
        testsupport::Messages().Clear();
        Form::OfferedFaces() = {"DejaVu Sans"};
        if (withFallback)
            Form::OfferedFaces().push_back(Form::kFallbackTrueType);
        ProfileSetString(Form::kSection, "FontName", "No Such Face");
        Form* form = OpenForm(Form::PlainMode);
        ASSERT_EQ(MessageTexts().size(), 1u);
        EXPECT_NE(MessageTexts()[0].find("No Such Face"), std::string::npos);
        // The fallback was appended after DejaVu Sans and so has index 1; without it only index 0
        // is left.
        EXPECT_EQ(window->GetCurSel(Form::TrueTypeList), withFallback ? 1 : 0);
        // Switching the font kind back and forth says nothing more.
        window->SetCheck(Form::EngravingRadio, 1);
        form->OnCommand(Form::EngravingRadio);
        window->SetCheck(Form::TrueTypeRadio, 1);
        form->OnCommand(Form::TrueTypeRadio);
        EXPECT_EQ(MessageTexts().size(), 1u);
        // Closed so that the next pass opens a new form, which fills its list from the changed
        // faces.
        form->OnCommand(Form::CloseButton);
    }
}

TEST_F(TextForm, WithoutAFixedListTheSystemsFamiliesAreOffered)
{
    // An empty list means no fixed list, so the form asks the system. The test therefore needs
    // DejaVu Sans, the name SetUp stored, to be installed.
    Form::OfferedFaces().clear();
    OpenForm(Form::PlainMode);
    const int selected = window->GetCurSel(Form::TrueTypeList);
    ASSERT_GE(selected, 0);
    EXPECT_EQ(window->GetItemText(Form::TrueTypeList, selected), "DejaVu Sans");
    EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(TextForm, StoredChoicesOutOfRangeReadAsTheirDefaults)
{
    ProfileSetInt(Form::kSection, "Justification", 9);
    ProfileSetInt(Form::kSection, "Spacing", 7);
    Form* form = OpenForm(Form::AutoLayoutMode);
    EXPECT_EQ(form->GetData().justification, txtAutoLayoutData::JustifyLeft);
    // The stored 7 is out of range and reads as margin code 1, whose button is the second of the
    // spacing group, hence SpacingFirst + 1.
    EXPECT_EQ(form->GetData().marginCode, 1);
    EXPECT_EQ(window->GetCheck(Form::JustifyFirst), 1);
    EXPECT_EQ(window->GetCheck(Form::SpacingFirst + 1), 1);
}

TEST(TextFormJustification, ButtonsAndCodesMapBothWays)
{
    // The second and third buttons are swapped against the codes: button 1 is code 2 and button 2
    // is code 1. Values outside the range, such as 7 and -1, give 0 both ways.
    const int codes[] = {0, 2, 1};
    for (int button = 0; button < 3; ++button) {
        EXPECT_EQ(Form::JustificationOfButton(button), codes[button]);
        EXPECT_EQ(Form::ButtonOfJustification(codes[button]), button);
    }
    EXPECT_EQ(Form::JustificationOfButton(7), 0);
    EXPECT_EQ(Form::ButtonOfJustification(-1), 0);
}

} // namespace

namespace {

TEST_F(TextForm, OnASystemWithoutTheFallbackFaceTheFirstTrueTypeFaceIsChosenAndCreateMakesText)
{
    // C059 is an outline face of another kind (OpenType with PostScript outlines), which the list
    // shows but no text is built from.
    Form::OfferedFaces() = {"C059", "DejaVu Sans"};
    ProfileSetString(Form::kSection, "FontName", "");
    Form* form = OpenForm(Form::PlainMode);
    const int selected = window->GetCurSel(Form::TrueTypeList);
    ASSERT_GE(selected, 0) << "a face chosen as the form opens";
    // The list has C059 at index 0, so the choice must pass over it and land on index 1.
    EXPECT_EQ(window->GetItemText(Form::TrueTypeList, selected), "DejaVu Sans");
    txtBlock* text = MakePlainText(*form, "Oak", 10, {20, 30});
    ASSERT_TRUE(text) << "Create made no text";
    EXPECT_TRUE(MessageTexts().empty()) << MessageTexts().front();
}

TEST_F(TextForm, OnASystemWithoutTheFallbackFaceAPlainSansFaceIsChosenAndCreateMakesText)
{
    // The families as such a system lists them, sorted: a mathematical face first.
    Form::OfferedFaces() = {"DejaVu Math TeX Gyre", "DejaVu Sans Mono", "DejaVu Sans", "DejaVu Serif"};
    ProfileSetString(Form::kSection, "FontName", "");
    Form* form = OpenForm(Form::PlainMode);
    // Index 0 is the mathematical face and index 1 the monospaced one; both are passed over
    // although they come first.
    EXPECT_EQ(window->GetCurSel(Form::TrueTypeList), 2) << "a plain sans face chosen as the form opens";
    EXPECT_EQ(form->GetData().fontName, "DejaVu Sans");
    txtBlock* text = MakePlainText(*form, "Oak", 10, {20, 30});
    ASSERT_TRUE(text) << "Create made no text";
    EXPECT_TRUE(MessageTexts().empty()) << MessageTexts().front();
}

TEST(TextFormFaces, APlainSansFaceIsTheCommonOneElseAFamilyNamedSansWithoutAVariantWord)
{
    // In the first row Liberation Sans wins at index 3 although DejaVu Sans stands before it. In
    // the third, Fallback, Mono, Symbols and Condensed rule out four families and leave Fira Sans
    // at index 4. In the fourth, open-sans counts despite its small letters and hyphen. Sansation
    // does not hold Sans as a word of its own, so the fifth row gives -1, as an empty list does.
    const struct {
        std::vector<std::string> faces;
        int expected;
    } cases[] = {
        {{"Cantarell", "DejaVu Math TeX Gyre", "DejaVu Sans", "Liberation Sans"}, 3},
        {{"DejaVu Math TeX Gyre", "DejaVu Sans Mono", "DejaVu Sans"}, 2},
        {{"Droid Sans Fallback", "Noto Sans Mono", "Noto Sans Symbols", "Fira Sans Condensed", "Fira Sans"}, 4},
        {{"Open Sans Light", "open-sans"}, 1},
        {{"Sansation", "DejaVu Serif", "Noto Mono"}, -1},
        {{}, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Form::PlainSansFace(c.faces), c.expected) << c.faces.size() << " faces";
}

} // namespace

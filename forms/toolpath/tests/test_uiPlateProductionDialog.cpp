// The plate production dialog on the strict fake window: plate counting from its fields, the
// layout check reading the fields also with auto count off, the data text and its source combo,
// a variable's source, the template objects on sheet layers of an earlier run, and data files
// that cannot be read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/keEntityGroup.h"
#include "cad/txtAutoLayoutData.h"
#include "cad/umVectorUndoRedoState.h"
#include "document/KorvaneCadDoc.h"
#include "forms/toolpath/ToolpathForms.h"
#include "forms/toolpath/tests/ToolpathFormTest.h"
#include "forms/toolpath/uiPlateProductionDialog.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/services/AppOpenFileDialog.h"
#include "foundation/text/utStringTable.h"
#include "geometry/kdContour.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeDialogWindow.h"
#include "testsupport/TestEnvironment.h"
#include "text/txtAutoLayout.h"
#include "text/txtBlock.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"
#include "toolpaths/mcToolpathPosData.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcTool.h"

namespace {

using D = uiPlateProductionDialog;

// A 300 x 200 block; the template one circle of radius 10 on the given layer, selected.
class PlateDialog : public ::testing::Test, public formtest::FormJob {
protected:
    // Prepares the job without opening the dialog, because the template objects have to be in the
    // document and selected before the dialog is constructed.
    void SetUp() override
    {
        RegisterToolpathForms();
        // Short texts under the ids the dialog looks up, so a test can tell from a message box
        // which case was reported. The formats with a number also make the names of sheet layers
        // and copied toolpaths.
        SetStringTable({{441, "sheet"},
                        {442, "plate"},
                        {443, "fit"},
                        {451, "None"},
                        {476, "Counter"},
                        {450, "Column %d"},
                        {470, "Sheet %d"},
                        {474, "cannot open"},
                        {475, "empty"},
                        {485, "on sheets"},
                        {452, "nothing"},
                        {477, "Sheet %d - "}});
        ASSERT_TRUE(block.SetBlock(true, 300, 200, 10, 0, {0, 0}, 0));
        document = std::make_unique<KorvaneCadDoc>(&manager);
    }
    // The dialog goes first, while the document it refers to and the window it is attached to
    // still exist. The toolpaths and the global string table are cleared after it.
    void TearDown() override
    {
        dialog.reset();
        manager.RemoveAll();
        SetStringTable({});
    }
    // Adds a circle around (50, 50) with radius 10, so its box runs from 40 to 60 both ways, and
    // selects it as part of the template. The layer takes over ownership, so the plain pointer is
    // fetched before the move and is good as long as the object stays in the document.
    kcCadObject* AddCircle(kcCadLayer* layer)
    {
        auto object = std::make_unique<kcCadContour>(CreateCircleContour(50, 50, 10, 0.001, 0.0));
        kcCadObject* drawn = object.get();
        layer->AddObject(std::move(object), false);
        document->AddToSelection(drawn);
        return drawn;
    }
    // Constructs the dialog on the current selection, then attaches a new window and initialises
    // it. Assigning the dialog before the window also destroys an earlier dialog while its own
    // window is still there.
    D& Open()
    {
        dialog = std::make_unique<D>(*document);
        window = std::make_unique<testsupport::FakeDialogWindow>(D::Template());
        dialog->Attach(window.get());
        EXPECT_TRUE(dialog->OnInitDialog());
        return *dialog;
    }
    // Sets the text and sends the change notification, as typing would. Tests that call
    // SetControlText directly leave the notification out on purpose.
    void Type(int id, const std::string& text)
    {
        window->SetControlText(id, text);
        (void)dialog->OnCommand(id, utNotify::EditChange);
    }
    // Sends the command alone. For a check box the test sets the new state with SetCheck
    // beforehand, since the handler reads the state from the window.
    void Click(int id) { (void)dialog->OnCommand(id); }
    // Copies a combo's or list's entries in their order, so a test can compare them in one go.
    std::vector<std::string> Entries(int id) const
    {
        std::vector<std::string> entries;
        for (int i = 0; i < window->GetCount(id); ++i)
            entries.push_back(window->GetItemText(id, i));
        return entries;
    }

    std::unique_ptr<D> dialog;
    std::unique_ptr<testsupport::FakeDialogWindow> window;
};

TEST_F(PlateDialog, CountsThePlatesFromItsFields)
{
    AddCircle(document->GetLayers().GetActiveLayer());
    Open();
    // The sheet is the material's, the plate the template's box.
    EXPECT_EQ(dialog->m_layout.sheetWidth, 300.0);
    EXPECT_NEAR(dialog->m_layout.plateWidth, 20.0, 0.01);
    // No command follows the check mark; the link takes effect when the left margin is typed in
    // the loop below.
    window->SetCheck(D::LinkMargins, 1);
    struct Case {
        const char* plateWidth;
        const char* expectedX;
    };
    // With margins of 10 the sheet of 300 leaves 280. Plates of 50 with a spacing of 5 give (280 +
    // 5) / (50 + 5) = 5.18, so 5 fit. A plate of 281 is just too wide and gives 0, while a width
    // of 0 is expected to give 1.
    const Case cases[] = {{"50", "5"}, {"281", "0"}, {"0", "1"}};
    for (const Case& c : cases) {
        Type(D::MarginLeft, "10");
        Type(D::SpacingX, "5");
        Type(D::SpacingY, "5");
        Type(D::PlateHeight, "30");
        // The width is typed last, so the counts read next belong to the complete set of fields.
        Type(D::PlateWidth, c.plateWidth);
        EXPECT_EQ(window->GetControlText(D::PlatesX), c.expectedX) << c.plateWidth;
        // The height leaves 180, and (180 + 5) / (30 + 5) = 5.28 gives 5 rows. The count down the
        // sheet does not depend on the one across, even when that is 0.
        EXPECT_EQ(window->GetControlText(D::PlatesY), "5") << c.plateWidth;
    }
    // Linked margins: the other three follow the left one and are disabled.
    EXPECT_EQ(dialog->m_layout.margins.bottom, 10.0);
    EXPECT_FALSE(window->IsControlEnabled(D::MarginTop));
}

TEST_F(PlateDialog, TheLayoutCheckReadsTheFieldsAlsoWithAutoCountOff)
{
    AddCircle(document->GetLayers().GetActiveLayer());
    Open();
    // The check mark is changed first and the command sent after it, so from here on typing no
    // longer triggers a count.
    window->SetCheck(D::AutoCount, 0);
    Click(D::AutoCount);
    // A plate wider than the sheet, typed while nothing counts: the check sees it.
    Type(D::PlateWidth, "400");
    // Drops boxes from the steps before, so the number checked below belongs to this one call.
    messages.Clear();
    EXPECT_FALSE(dialog->CheckLayoutCommand());
    ASSERT_EQ(messages.Boxes().size(), 1u);
    EXPECT_EQ(messages.Boxes()[0].text, "fit\r\n");
    // The check itself carried the typed width into the layout, as no count ran in between.
    EXPECT_EQ(dialog->m_layout.plateWidth, 400.0);
    // A field that is no number fails the check too.
    Type(D::PlateWidth, "20");
    Type(D::SpacingX, "abc");
    messages.Clear();
    EXPECT_FALSE(dialog->CheckLayoutCommand());
    EXPECT_EQ(messages.Boxes().size(), 1u);
    Type(D::SpacingX, "5");
    // Both fields hold usable numbers again, so the earlier failures have left nothing behind that
    // would block the check.
    EXPECT_TRUE(dialog->CheckLayoutCommand());
}

TEST_F(PlateDialog, TheDataTextFillsTheSourceComboAndAVariableTakesItsSource)
{
    AddCircle(document->GetLayers().GetActiveLayer());
    // Open is not used here because the variable has to be in the list before OnInitDialog fills
    // the controls from it.
    dialog = std::make_unique<D>(*document);
    ASSERT_TRUE(dialog->m_variables.Add(new txtVariable("Name", GUID{}, txtPosition(), txtPosition())));
    window = std::make_unique<testsupport::FakeDialogWindow>(D::Template());
    dialog->Attach(window.get());
    ASSERT_TRUE(dialog->OnInitDialog());
    window->SetCheck(D::HeadingsLine, 1);
    Click(D::HeadingsLine);
    Type(D::DataText, "Name,Number,Size\r\nAnna,1,L\r\nBen,2,M\r\n");
    // The two fixed entries come first and the columns after them, named by the heading line. That
    // line is not data, so three lines of text make two rows.
    EXPECT_EQ(Entries(D::VariableSource), (std::vector<std::string>{"None", "Counter", "Name", "Number", "Size"}));
    EXPECT_EQ(window->GetControlText(D::RowCount), "2");
    // Semicolon: every row split again at once, one column now.
    window->SetCheck(D::SeparatorComma, 0);
    window->SetCheck(D::SeparatorSemicolon, 1);
    Click(D::SeparatorSemicolon);
    // No line holds a semicolon, so each is one column: None, Counter and that column make 3
    // entries. Going back to the comma has to restore all five from the unchanged text.
    EXPECT_EQ(window->GetCount(D::VariableSource), 3);
    window->SetCheck(D::SeparatorSemicolon, 0);
    window->SetCheck(D::SeparatorComma, 1);
    Click(D::SeparatorComma);
    ASSERT_EQ(window->GetCount(D::VariableSource), 5);

    window->SetCurSel(D::VariableList, 0);
    (void)dialog->OnCommand(D::VariableList, utNotify::SelChange);
    EXPECT_EQ(window->GetControlText(D::VariableName), "Name");
    // The dialog changes this same variable, so the reference shows the effect of each choice in
    // the loop.
    txtVariable& name = *dialog->m_variables.GetAt(0);
    struct Step {
        int entry;
        int column;
        int kind;
    };
    // Two fixed entries stand before the columns, so entry 4 is column 2 and entry 3 is column 1.
    // The counter has no column, hence -1. Placing it between the two columns shows that the kind
    // goes to Counter and also comes back to Text.
    const Step steps[] = {{4, 2, txtVariable::Text}, {1, -1, txtVariable::Counter}, {3, 1, txtVariable::Text}};
    for (const Step& s : steps) {
        window->SetCurSel(D::VariableSource, s.entry);
        (void)dialog->OnCommand(D::VariableSource, utNotify::SelChange);
        EXPECT_EQ(name.GetDataColumn(), s.column) << s.entry;
        EXPECT_EQ(name.GetKind(), s.kind) << s.entry;
    }
    // Checked with a data column as the source, which is where the last step leaves the variable.
    EXPECT_TRUE(window->IsControlEnabled(D::VariableType));
}

TEST_F(PlateDialog, TemplateObjectsOnSheetLayersOfAnEarlierRunAreLeftOut)
{
    AddCircle(document->GetLayers().GetActiveLayer());
    // More than a hundred sheets: layer 101 is one of them too.
    auto sheet = std::make_unique<kcCadLayer>("Sheet 101");
    kcCadLayer* layer = sheet.get();
    document->GetLayers().AddLayer(std::move(sheet), -1);
    // The second circle is selected like the first, so at this point the template holds an object
    // on a sheet layer.
    AddCircle(layer);
    ASSERT_EQ(document->GetSelection().GetCount(), 2u);
    Open();
    ASSERT_EQ(messages.Boxes().size(), 1u);
    EXPECT_EQ(messages.Boxes()[0].text, "on sheets");
    // Opening reports the object and takes it out of the selection; the circle on the active layer
    // remains as the template.
    EXPECT_EQ(document->GetSelection().GetCount(), 1u);
}

TEST_F(PlateDialog, ADataFileThatCannotBeReadOrIsEmptySaysSo)
{
    AddCircle(document->GetLayers().GetActiveLayer());
    Open();
    const std::filesystem::path empty = testsupport::FreshFolder("plate_empty") / "calvora_plate_empty.txt";
    {
        // The temporary stream closes the file at the end of the statement, before the dialog
        // reads it. Blanks and line ends alone have to count as empty.
        std::ofstream(empty) << "  \r\n\r\n";
    }
    std::string chosen;
    // The lambda returns whatever chosen holds at the time of the call, so the loop switches files
    // without installing it again. The previous function is kept to be put back at the end.
    utOpenFileDialog saved = InstallOpenFileDialog([&chosen](const utOpenFileDialogRequest&) { return chosen; });
    Type(D::DataText, "A,1\r\n");
    struct Case {
        std::string path;
        const char* message;
        const char* text;
    };
    // The order of the cases matters. A file that cannot be opened leaves the typed text alone, so
    // the second case still starts with text in the field and can show that an empty file clears
    // it.
    const Case cases[] = {{(empty.parent_path() / "calvora_no_such_file.txt").string(), "cannot open", "A,1\r\n"},
                          {empty.string(), "empty", ""}};
    for (const Case& c : cases) {
        chosen = c.path;
        messages.Clear();
        Click(D::LoadData);
        ASSERT_EQ(messages.Boxes().size(), 1u) << c.path;
        EXPECT_EQ(messages.Boxes()[0].text, c.message);
        EXPECT_EQ(window->GetControlText(D::DataText), c.text);
    }
    // The installed lambda refers to a local string of this test, so it must not stay in place
    // after the test returns.
    InstallOpenFileDialog(saved);
    std::filesystem::remove(empty);
}

// A two-object template: a circle and a text holding the counter's token.
class PlateRun : public PlateDialog {
protected:
    // Builds on the base fixture's job and leaves the dialog open, ready for Create: plates of 5
    // by 2 and twelve rows of data, which is one full sheet and two plates on the next.
    void SetUp() override
    {
        PlateDialog::SetUp();
        // The stand-in text blocks, which need no font.
        savedMaker = InstallTextBlockMaker({});
        kcCadLayer* layer = document->GetLayers().GetActiveLayer();
        AddCircle(layer);
        txtAutoLayoutData settings;
        settings.anchor = {45, 45};
        settings.height = 5;
        std::unique_ptr<kcCadObject> text = settings.CreateTextBlock("!!No!!");
        ASSERT_TRUE(text);
        // Stores the layout settings and the text with its token on the object. They are what
        // LoadFromObject reads back from the copies further down.
        ASSERT_TRUE(settings.SaveToObject(text.get(), "!!No!!"));
        kcCadObject* drawn = text.get();
        layer->AddObject(std::move(text), false);
        document->AddToSelection(drawn);
        // As the counter has to be known before OnInitDialog, the opening steps are written out
        // here instead of calling Open.
        dialog = std::make_unique<D>(*document);
        auto* counter = new txtVariable("No", GUID{}, txtPosition(), txtPosition(), txtVariable::Counter);
        // Plates are numbered from 100 in steps of 5, so the number of plate n, counted from 0, is
        // 100 + 5 * n.
        counter->SetStartAndIncrement(100, 5);
        ASSERT_TRUE(dialog->m_variables.Add(counter));
        window = std::make_unique<testsupport::FakeDialogWindow>(D::Template());
        dialog->Attach(window.get());
        ASSERT_TRUE(dialog->OnInitDialog());
        // With auto count left on, the dialog could replace the 5 and the 2 below by its own
        // count.
        window->SetCheck(D::AutoCount, 0);
        Click(D::AutoCount);
        window->SetControlText(D::PlatesX, "5");
        window->SetControlText(D::PlatesY, "2");
        std::string rows;
        for (int r = 0; r < 12; ++r)
            rows += "row" + std::to_string(r) + "\r\n";
        Type(D::DataText, rows);
    }
    // The base destroys the dialog first; the earlier text block maker is put back after that.
    void TearDown() override
    {
        PlateDialog::TearDown();
        InstallTextBlockMaker(savedMaker);
    }
    txtBlockMaker savedMaker;
    // The texts of the layer's text blocks, in the layer's order.
    static std::vector<std::string> Texts(kcCadLayer& layer)
    {
        std::vector<std::string> texts;
        for (kcCadObject* object : layer.GetObjects()) {
            txtAutoLayoutData settings;
            std::string text;
            // Loading fails for objects without stored text settings, such as the circles, and
            // that is how they are skipped.
            if (settings.LoadFromObject(object, text))
                texts.push_back(text);
        }
        return texts;
    }
};

TEST_F(PlateRun, TwelveRowsOnFiveByTwoMakeTwoSheetsNumberedByTheCounter)
{
    kcCadLayerManager& layers = document->GetLayers();
    // Counted before the run, so the test does not depend on how many layers a new document starts
    // with.
    const size_t layersBefore = layers.GetLayerCount();
    ASSERT_TRUE(dialog->OnCreate());
    kcCadLayer* first = layers.FindLayerByName("Sheet 1");
    kcCadLayer* second = layers.FindLayerByName("Sheet 2");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(layers.GetLayerCount(), layersBefore + 2);
    // A plate is a circle and a text, so ten plates make 20 objects, and the two left over from
    // twelve rows make 4.
    EXPECT_EQ(first->GetObjects().GetCount(), 20u);
    EXPECT_EQ(second->GetObjects().GetCount(), 4u);
    // Just the first sheet is left visible, and it becomes the active layer.
    EXPECT_TRUE(first->IsVisible());
    EXPECT_FALSE(second->IsVisible());
    EXPECT_EQ(layers.GetActiveLayer(), first);
    const std::vector<std::string> texts = Texts(*first);
    ASSERT_EQ(texts.size(), 10u);
    EXPECT_EQ(texts[0], "100");
    EXPECT_EQ(texts[1], "105");
    EXPECT_EQ(texts[2], "110");
    // The counter runs on across sheets: the eleventh plate gets 100 + 5 * 10 = 150 and the
    // twelfth 155.
    EXPECT_EQ(Texts(*second), (std::vector<std::string>{"150", "155"}));
    // Bottom row first, left to right: the sixth plate starts the row above.
    const geBox2 a = first->GetObjects().GetHead()->GetExtents();
    auto it = first->GetObjects().begin();
    // Five plates of two objects fill the bottom row, so index 10 is the first object of the sixth
    // plate, a circle like the one at the head. The two boxes can therefore be compared directly.
    std::advance(it, 10);
    const geBox2 sixth = (*it)->GetExtents();
    EXPECT_NEAR(sixth.min.x, a.min.x, 1e-6);
    // The row above is one plate height and one spacing higher. The circle's height serves as the
    // plate's height here.
    EXPECT_NEAR(sixth.min.y - a.min.y, (a.max.y - a.min.y) + dialog->m_layout.margins.ySpacing, 1e-6);
    // Every copy knows the template object it came from.
    for (kcCadObject* object : first->GetObjects())
        EXPECT_TRUE(object->HasParameter("_template_uuid", utParameter::Guid));
}

TEST_F(PlateRun, CreateTwiceLeavesOneSetAndOneUndoTakesTheRunBack)
{
    kcCadLayerManager& layers = document->GetLayers();
    const size_t layersBefore = layers.GetLayerCount();
    // Fetched before the first run, because a run makes its first sheet the active layer.
    kcCadLayer* original = layers.GetActiveLayer();
    ASSERT_TRUE(dialog->OnCreate());
    ASSERT_TRUE(dialog->OnCreate());
    // The second run replaces the sheets of the first: two layers more than before, not four.
    EXPECT_EQ(layers.GetLayerCount(), layersBefore + 2);
    EXPECT_EQ(layers.FindLayerByName("Sheet 1")->GetObjects().GetCount(), 20u);
    EXPECT_FALSE(original->IsVisible());
    // A single undo has to remove both sheets and also show the template's layer again, which the
    // run had hidden. The template's two objects are still on it.
    document->OnEditUndo();
    EXPECT_EQ(layers.GetLayerCount(), layersBefore);
    EXPECT_FALSE(layers.FindLayerByName("Sheet 1"));
    EXPECT_TRUE(original->IsVisible());
    EXPECT_EQ(original->GetObjects().GetCount(), 2u);
}

// Emptying the text takes the rows away again. Create then reports it with one message and returns
// false before a sheet layer exists.
TEST_F(PlateRun, NoRowsMakeNothing)
{
    Type(D::DataText, "");
    messages.Clear();
    EXPECT_FALSE(dialog->OnCreate());
    ASSERT_EQ(messages.Boxes().size(), 1u);
    EXPECT_EQ(messages.Boxes()[0].text, "nothing");
    EXPECT_FALSE(document->GetLayers().FindLayerByName("Sheet 1"));
}

TEST_F(PlateRun, ATemplateToolpathIsCopiedOntoEverySheetWithTheSheetsObjects)
{
    // A toolpath made from the template's circle, known before the dialog opens.
    kcCadObject* circle = document->GetSelection().GetHead();
    auto vectors = std::make_unique<keEntityGroup>();
    // The group refers to the circle by its id, so the copies of the toolpath need groups with the
    // ids of the copied circles.
    vectors->AddGuid(circle->GetId());
    ASSERT_TRUE(manager.Add(std::make_unique<mcToolpath>("Profile 1", std::make_unique<mcTool>(1, mcToolData()),
                                                         mcToolpathPosData(), std::move(vectors))));
    // The dialog from SetUp was opened before the toolpath existed, so a new one is opened on the
    // same selection. It replaces the old dialog before the old window is destroyed.
    dialog = std::make_unique<D>(*document);
    window = std::make_unique<testsupport::FakeDialogWindow>(D::Template());
    dialog->Attach(window.get());
    ASSERT_TRUE(dialog->OnInitDialog());
    // With a toolpath on the template the option starts both available and switched on, so the
    // test does not have to set it.
    EXPECT_EQ(window->GetCheck(D::CreateToolpaths), 1);
    EXPECT_TRUE(window->IsControlEnabled(D::CreateToolpaths));
    window->SetCheck(D::AutoCount, 0);
    Click(D::AutoCount);
    window->SetControlText(D::PlatesX, "5");
    window->SetControlText(D::PlatesY, "2");
    Type(D::DataText, "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh\r\ni\r\nj\r\nk\r\nl\r\n");
    ASSERT_TRUE(dialog->OnCreate());
    // The original and one copy for each of the two sheets.
    ASSERT_EQ(manager.GetCount(), 3);
    for (int sheet : {1, 2}) {
        // The copy's name is the sheet prefix from the string table followed by the original's
        // name.
        const std::string name = "Sheet " + std::to_string(sheet) + " - Profile 1";
        mcToolpath* copy = nullptr;
        for (int i = 0; i < manager.GetCount(); ++i)
            if (manager.GetToolpath(i)->GetName() == name)
                copy = manager.GetToolpath(i);
        ASSERT_TRUE(copy) << name;
        // Its vectors are the circles of that sheet, one a plate.
        kcCadLayer* layer = document->GetLayers().FindLayerByName("Sheet " + std::to_string(sheet));
        ASSERT_TRUE(layer && copy->GetEntityGroup());
        EXPECT_EQ(copy->GetEntityGroup()->GetCount(), sheet == 1 ? 10u : 2u);
        // Matching counts would not be enough, since the group could still name the template's
        // circle. Each id is therefore looked up among the objects of that copy's own sheet.
        for (size_t i = 0; i < copy->GetEntityGroup()->GetCount(); ++i) {
            bool onSheet = false;
            for (kcCadObject* object : layer->GetObjects())
                onSheet = onSheet || object->GetId() == copy->GetEntityGroup()->GetGuid(i);
            EXPECT_TRUE(onSheet) << name << " " << i;
        }
    }
    // One undo takes the copies back with the plates.
    document->OnEditUndo();
    EXPECT_EQ(manager.GetCount(), 1);
}

// Guards the way a repeated Create clears the previous run: once the user has undone that run, the
// newest undo step is the user's own and has to stay.
TEST_F(PlateRun, ASecondCreateAfterAnUndoByHandTakesNothingElseBack)
{
    // An earlier step of the user's: one more circle.
    kcCadLayer* layer = document->GetLayers().GetActiveLayer();
    auto object = std::make_unique<kcCadContour>(CreateCircleContour(150, 150, 5, 0.001, 0.0));
    // The undo state takes the plain pointer, so it is made before the object is moved into the
    // layer.
    document->AddUndoState(std::make_unique<umVectorCreateState>(1, object.get()));
    layer->AddObject(std::move(object), false);
    ASSERT_TRUE(dialog->OnCreate());
    // Takes back the whole run, which leaves the extra circle's step on top of the undo list when
    // Create runs again.
    document->OnEditUndo();
    ASSERT_TRUE(dialog->OnCreate());
    // The template's circle and text and the extra circle. That circle was not selected, so it is
    // not part of the template and the sheet still gets 20 objects.
    EXPECT_EQ(layer->GetObjects().GetCount(), 3u);
    EXPECT_EQ(document->GetLayers().FindLayerByName("Sheet 1")->GetObjects().GetCount(), 20u);
}

TEST_F(PlateDialog, ATextMovedAfterItsLayoutIsRebuiltWhereItStandsOnEachPlate)
{
    // Real text blocks: the template's text was laid out, then moved as a whole.
    const txtBlockMaker saved = InstallTextBlockMaker([](const txtAutoLayoutData& s, const std::string& text) {
        return std::unique_ptr<kcCadObject>(txtMakeTextBlock(s, text));
    });
    struct Case {
        const char* what;
        bool box; // a layout box, else an anchor
    } const cases[] = {{"box", true}, {"anchor", false}};
    // Large against the size of the template, so a text rebuilt at its old place would miss the
    // expected position clearly.
    const gePoint2 moveBy{100, -40};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The dialog refers to the document, so it has to go before the document is replaced for
        // the next case.
        dialog.reset();
        document = std::make_unique<KorvaneCadDoc>(&manager);
        kcCadLayer* layer = document->GetLayers().GetActiveLayer();
        // The box of the unmoved template circle, kept as the reference for how far each plate was
        // shifted.
        const geBox2 circle = AddCircle(layer)->GetExtents();
        txtAutoLayoutData settings;
        settings.fontName = "DejaVu Sans";
        // The two ways a text can be placed: fitted into a box of 40 by 10, or written from an
        // anchor with a fixed height.
        if (c.box) {
            settings.autoLayout = true;
            settings.textBox = geBox2({30, 65}, {70, 75});
        } else {
            settings.anchor = {35, 65};
            settings.height = 5;
        }
        std::unique_ptr<kcCadObject> text = settings.CreateTextBlock("!!Name!!");
        // Makes sure the real maker was used, as the measurements below need a true text block.
        ASSERT_TRUE(dynamic_cast<txtBlock*>(text.get()));
        // The block moves, but the local settings keep the box or anchor from before the move. The
        // expected positions are worked out from that old place plus the shift.
        text->Transform(geMatrix3::translation(moveBy));
        kcCadObject* drawn = text.get();
        layer->AddObject(std::move(text), false);
        document->AddToSelection(drawn);

        // The dialog finds the text's field; it takes the first column.
        dialog = std::make_unique<D>(*document);
        // Already true before OnInitDialog, so the constructor has read the token from the
        // selected text.
        ASSERT_EQ(dialog->m_variables.GetCount(), 1);
        ASSERT_EQ(dialog->m_variables.GetAt(0)->GetName(), "Name");
        // There is no heading line, so column 0 of the two data lines gives Anna and Ben.
        dialog->m_variables.GetAt(0)->SetDataColumn(0);
        window = std::make_unique<testsupport::FakeDialogWindow>(D::Template());
        dialog->Attach(window.get());
        ASSERT_TRUE(dialog->OnInitDialog());
        window->SetCheck(D::AutoCount, 0);
        Click(D::AutoCount);
        window->SetControlText(D::PlatesX, "2");
        window->SetControlText(D::PlatesY, "1");
        Type(D::DataText, "Anna\r\nBen\r\n");
        ASSERT_TRUE(dialog->OnCreate());

        kcCadLayer* sheet = document->GetLayers().FindLayerByName("Sheet 1");
        ASSERT_TRUE(sheet);
        std::vector<kcCadObject*> circles, texts;
        // Both lists keep the layer's order, so entry p of one belongs to the same plate as entry
        // p of the other.
        for (kcCadObject* object : sheet->GetObjects())
            (dynamic_cast<txtBlock*>(object) ? texts : circles).push_back(object);
        ASSERT_EQ(circles.size(), 2u);
        ASSERT_EQ(texts.size(), 2u);
        const char* const rows[] = {"Anna", "Ben"};
        for (size_t p = 0; p < 2; ++p) {
            SCOPED_TRACE(rows[p]);
            txtAutoLayoutData made;
            std::string written;
            ASSERT_TRUE(made.LoadFromObject(texts[p], written));
            EXPECT_EQ(written, rows[p]);
            // Where the plate's circle went, the moved text goes too.
            const gePoint2 plate = circles[p]->GetExtents().min - circle.min + moveBy;
            const geBox2 shown = texts[p]->GetExtents();
            // A fitted text may be smaller than its box, so it is just required to stay inside the
            // shifted box. An anchored one is compared with its starting point, with some room for
            // the shape of the letters.
            if (c.box) {
                const geBox2 box(settings.textBox.min + plate, settings.textBox.max + plate);
                EXPECT_GE(shown.min.x, box.min.x - 1e-6);
                EXPECT_GE(shown.min.y, box.min.y - 1e-6);
                EXPECT_LE(shown.max.x, box.max.x + 1e-6);
                EXPECT_LE(shown.max.y, box.max.y + 1e-6);
            } else {
                // The first baseline starts at the anchor; these letters have no descenders.
                EXPECT_NEAR(shown.min.x, settings.anchor.x + plate.x, 1.0);
                EXPECT_NEAR(shown.min.y, settings.anchor.y + plate.y, 0.5);
            }
        }
    }
    // The maker is global, so the previous one is put back for later tests.
    InstallTextBlockMaker(saved);
}

} // namespace

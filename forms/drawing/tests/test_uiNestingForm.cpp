// The nesting form over a recording nesting kit that lays out every copy the form asks for: one nest
// one undo step, nesting again replacing the last nest, the refusals leaving the job as it was, the
// roll-back of a failed or cancelled run, the sheets of a nest over several sheets, and the error
// panel with its numbers on the 2D view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/KorvaneIdentity.h"
#include "cad/kcCadContour.h"
#include "components/KorvaneModelManager.h"
#include "components/cmGroupNode.h"
#include "components/cmInstanceNode.h"
#include "components/cmObjectNode.h"
#include "components/rlfDrawableRelief.h"
#include "document/kcClipboard.h"
#include "document/umUndoRedoManager.h"
#include "forms/drawing/NestingParts.h"
#include "forms/drawing/tests/CopyFormFixture.h"
#include "forms/drawing/uiNestingErrorsDialog.h"
#include "forms/drawing/uiNestingForm.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/settings/utProfile.h"
#include "foundation/text/mcKeyedTexts.h"
#include "foundation/text/utStringTable.h"
#include "platform/MessageBox.h"
#include "testsupport/RecordBytes.h"
#include "view2d/kcShapeBuilders.h"
#include "view2d/tests/RecordingNestKit.h"

namespace {

using Form = uiNestingForm;
using testsupport::RecordingNestKit;

// Runs the nesting form against a recording kit and checks what each nest leaves in the document:
// objects, sheets, components, undo steps and the stored bytes of the layers. The form lists its
// parts to the kit, AskedParts reads that list back from the recorded calls, and LayOut turns it
// into placements handed over one sheet at a time. The fixture installs LayOut as the kit's
// script. A test that wants several sheets, a failure or reported errors changes perSheet or the
// script before it presses the nest button.
struct AskedPart {
    std::string id;
    int quantity = 0;
};

// The parts the last job listed, from the kit's calls.
std::vector<AskedPart> AskedParts(const RecordingNestKit& kit)
{
    std::vector<AskedPart> parts;
    const std::string call = "NAddPartInfo(";
    // The kit keeps the calls of earlier runs too. Opening the library marks a new job, so the
    // list starts over there and ends up holding the last job's parts alone.
    for (const std::string& line : kit.calls) {
        if (line.rfind("NOpenNestLib(", 0) == 0)
            parts.clear();
        if (line.rfind(call, 0) == 0) {
            // The id runs from the bracket to the first ", ", and the number after it is the
            // quantity: "NAddPartInfo(A, 3, ..." gives A and 3. atoi stops at the next comma, so
            // the rest of the call needs no parsing.
            const std::size_t comma = line.find(", ", call.size());
            parts.push_back({line.substr(call.size(), comma - call.size()), std::atoi(line.c_str() + comma + 2)});
        }
    }
    return parts;
}

// The kit's run: every copy reported placed, then laid out `perSheet` copies a sheet in a row 30
// apart from (10, 10); stops when the progress answers 0.
void LayOut(RecordingNestKit& kit, int perSheet)
{
    // One placed copy: the index of its part in the asked list, its sheet counted from 0, and its
    // x on that sheet.
    struct Copy {
        std::size_t part;
        int sheet;
        double x;
    };
    const std::vector<AskedPart> parts = AskedParts(kit);
    std::vector<Copy> copies;
    int placed = 0;
    // placed runs on across the parts, so copies of different parts share a sheet and a row.
    for (std::size_t p = 0; p < parts.size(); ++p)
        for (int q = 0; q < parts[p].quantity; ++q, ++placed) {
            // Progress is asked once before each copy. A 0 leaves before any sheet result has been
            // handed over, so a cancelled run delivers no placements.
            if (kit.progress(1, "") == 0)
                return;
            // With two copies a sheet, copies 0 to 3 land on sheets 0, 0, 1, 1 at x = 10, 40, 10,
            // 40.
            copies.push_back({p, placed / perSheet, 10.0 + 30.0 * (placed % perSheet)});
        }
    // Rounds up: six copies at two a sheet give 5 / 2 + 1 = 3. Zero copies need their own case,
    // because -1 / 100 is 0 in integer division and would give one empty sheet.
    const int sheets = placed == 0 ? 0 : (placed - 1) / perSheet + 1;
    for (int sheet = 0; sheet < sheets; ++sheet) {
        // The kit has one sheet buffer for all results, so it is emptied before each sheet;
        // otherwise earlier copies would be delivered again.
        kit.sheet.clear();
        for (std::size_t p = 0; p < parts.size(); ++p) {
            RecordingNestKit::NestedType type{parts[p].id, {}};
            for (const Copy& copy : copies)
                if (copy.part == p && copy.sheet == sheet)
                    type.instances.push_back(RecordingNestKit::Placement(copy.x, 10));
            // A part with no copy on this sheet is left out rather than listed with an empty set
            // of placements.
            if (!type.instances.empty())
                kit.sheet.push_back(type);
        }
        kit.sheetResult(1);
    }
}

// The drawing toolbox of the fixture, and a modal loop that plays the user.
class ModalShell : public drawingformtest::ToolboxShell {
public:
    explicit ModalShell(drawingformtest::HoldingToolbox& toolbox) : m_toolbox(toolbox) {}
    KorvaneAppToolbox* GetToolbox(Toolbox) override { return &m_toolbox; }
    // Stands in for the modal loop: it initialises the dialog on a fake window, lets play inspect
    // or operate it, and gives play's result as the dialog's answer. Without a play function the
    // answer is IDOK.
    int RunModalDialog(utTaskPanelDlg& dialog) override
    {
        ++shown;
        testsupport::FakeDialogWindow window(dialog.GetTemplateId());
        dialog.Attach(&window);
        dialog.OnInitDialog();
        int answer = IDOK;
        if (play)
            answer = play(window);
        // The window is local to this call while the dialog belongs to the caller, so the dialog
        // must let go of it before the return.
        dialog.Attach(nullptr);
        return answer;
    }
    std::function<int(testsupport::FakeDialogWindow&)> play;
    int shown = 0;

private:
    drawingformtest::HoldingToolbox& m_toolbox;
};

class NestingFormTest : public copyformtest::CopyFormTest {
protected:
    void SetUp() override
    {
        CopyFormTest::SetUp();
        // perSheet is read when the kit runs, not here, so a test can still change it after the
        // set-up.
        kit.script = [this](RecordingNestKit& k) { LayOut(k, perSheet); };
    }
    kcCadContour* Rect(double w, double h, gePoint2 corner) { return Add(CreateRectangle(w, h, corner, 0)); }
    // Two points make an open contour, which yields no part to nest.
    kcCadContour* Line(gePoint2 a, gePoint2 b)
    {
        auto line = std::make_unique<kcCadPolyline>();
        line->AddLineTo(a);
        line->AddLineTo(b);
        return Add(std::move(line));
    }
    // The selection is made before the form opens, as the form takes its first state from it. The
    // order given is the order of selection, which matters when nesting inside the first selected
    // vector.
    Form* OpenOn(std::initializer_list<kcCadObject*> objects)
    {
        document->ClearSelection();
        for (kcCadObject* object : objects)
            document->GetSelection().Add(object, true, false);
        return Open<Form>("uiNestingForm");
    }
    void SelectOnly(std::initializer_list<kcCadObject*> objects)
    {
        document->ClearSelection();
        for (kcCadObject* object : objects)
            document->GetSelection().Add(object, true, false);
    }
    // The extents come back through the box argument; the call's result is not looked at.
    geBox2 Material()
    {
        geBox2 box;
        document->GetMaterialExtents(box);
        return box;
    }
    // A top-level component of height 1 over 10 x 10 working cells, and its preview; none when the
    // job cannot make one.
    kcCadObject* AddComponentPreview()
    {
        KorvaneModelManager* models = document->GetModelManager();
        // The steps build on each other: the working model supplies the relief cloned below.
        // Callers assert on the null that a failed step gives.
        if (!models || !models->CreateWorkingModel(50000, false, false) || !models->CreateCompositeModel(false))
            return nullptr;
        std::unique_ptr<cmMeshModel> relief = models->GetWorkingRelief()->Clone(false);
        // Clears every cell to "no value" first, so the component covers just the 10 x 10 cells
        // set below and not the whole working relief.
        relief->Reset(utFloatGrid::NoValue);
        for (int r = 0; r < 10; ++r)
            for (int c = 0; c < 10; ++c)
                relief->SetHeight(c, r, 1.0f);
        cmObjectNode* node =
            models->AddComponentFromRelief(relief.get(), cmCombineMode::Add, true, "Part", false, nullptr, true, false);
        return node ? document->FindComponentPreview(node) : nullptr;
    }
    size_t UndoCount() { return document->GetUndoManager().GetUndoCount(); }
    // The layers as they would be stored. Comparing these bytes before and after catches a change
    // that object counts or positions would not show.
    std::vector<uint8_t> JobBytes() { return testsupport::StoredRecord(document->GetLayers()); }
    // Box lower-left corners of the active layer's objects, in order.
    std::vector<gePoint2> Corners()
    {
        std::vector<gePoint2> out;
        for (kcCadObject* object : Objects())
            out.push_back(object->GetExtents().min);
        return out;
    }

    RecordingNestKit kit;
    // High enough that the small nests here fit on one sheet; tests about several sheets lower it.
    int perSheet = 100;
    RecordingMessageHandler boxes;
    // Comes after boxes so that it is destroyed first and the handler is gone before the recorder
    // is.
    testsupport::ScopedMessageHandler boxScope{&boxes};
};

TEST_F(NestingFormTest, NestPlacesCopiesAndDeletesOnlyThePlacedSources)
{
    kcCadContour* a = Rect(10, 10, {100, 50});
    kcCadContour* b = Rect(6, 4, {150, 50});
    kcCadContour* open = Line({0, 90}, {20, 90});
    // The material's corner lies at (5, 7) instead of the origin, so the move to the sheet's
    // corner shows up in the coordinates checked below.
    ASSERT_TRUE(block.SetBlock(true, 200, 100, 10, 0, {5, 7}, 0));
    document->UpdateSheetsFromMaterial();
    Form* form = OpenOn({a, b, open});
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(document->IsToolActive(Form::kToolName));
    const size_t before = UndoCount();
    form->OnCommand(Form::NestButton);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(UndoCount(), before + 1) << "one step";
    const std::vector<kcCadObject*> objects = Objects();
    ASSERT_EQ(objects.size(), 3u) << "the open vector and two copies";
    EXPECT_EQ(objects[0], open);
    EXPECT_TRUE(open->IsSelected()) << "what gave no part stays selected";
    // Moved by the placement, then to the sheet's corner at the material's (5, 7).
    EXPECT_NEAR(objects[1]->GetExtents().min.x, 100 + 10 + 5, 1e-6);
    EXPECT_NEAR(objects[1]->GetExtents().min.y, 50 + 10 + 7, 1e-6);
    // The second copy in the row sits at 10 + 30 = 40 on the sheet, so 150 + 40 + 5 = 195.
    EXPECT_NEAR(objects[2]->GetExtents().min.x, 150 + 40 + 5, 1e-6);
    EXPECT_TRUE(window->IsControlEnabled(Form::TakeBackButton));

    form->OnCommand(Form::TakeBackButton);
    // Taking back removes the step itself, so the history is as long as before the nest.
    EXPECT_EQ(UndoCount(), before);
    EXPECT_EQ(Objects().size(), 3u) << "the sources are back, the copies gone";
    EXPECT_FALSE(window->IsControlEnabled(Form::TakeBackButton));
}

TEST_F(NestingFormTest, NestingAgainReplacesUnlessTheSelectionChanged)
{
    kcCadContour* a = Rect(10, 10, {100, 50});
    Form* form = OpenOn({a});
    // Counted after the form is open, so that only the nests below can add to it.
    const size_t before = UndoCount();
    form->OnCommand(Form::NestButton);
    ASSERT_EQ(Objects().size(), 1u);
    form->OnCommand(Form::NestButton);
    EXPECT_EQ(UndoCount(), before + 1) << "the second nest replaced the first";
    EXPECT_EQ(Objects().size(), 1u);

    kcCadContour* b = Rect(5, 5, {150, 50});
    // Selecting something else ends the link to the last nest. Its copy now counts as part of the
    // job, and the copy of b joins it.
    SelectOnly({b});
    form->OnCommand(Form::NestButton);
    EXPECT_EQ(UndoCount(), before + 2) << "after a selection change the nest is added";
    EXPECT_EQ(Objects().size(), 2u);
}

TEST_F(NestingFormTest, EachRefusalLeavesTheJobAndItsHistoryAsTheyWere)
{
    struct Case {
        const char* name;
        // Runs on the open form, just before the state to compare with is recorded.
        std::function<void(Form&)> arrange;
        int answer;             // queued for a question, 0 for none
        unsigned message;       // the box shown first, 0 for none
        bool kitCalled = false; // whether the job got as far as the kit
    };
    const std::vector<Case> cases = {
        {"not on sheet 0",
         [&](Form&) {
             // Two sheets with sheet 1 active: the nest has to start from sheet 0.
             document->GetLayers().SetupSheets(2, Material(), false);
             document->GetLayers().SetActiveSheet(1);
         },
         0, Form::kNotSheetZeroText},
        {"nothing selected", [&](Form&) { document->ClearSelection(); }, 0, Form::kNothingText},
        {"only an open vector",
         [&](Form&) {
             SelectOnly({Line({0, 0}, {10, 10})});
         },
         0, Form::kNothingText},
        {"too many copies",
         [&](Form&) { (*document->GetSelection().begin())->SetIntParameter(kNestCopiesParameter, 100001); }, 0,
         Form::kFailedText},
        {"another job running", [&](Form&) {}, 0, Form::kFailedText},
        {"a part larger than the vector, cancelled",
         [&](Form&) {
             // The 5 x 5 rectangle is selected first and so becomes the vector to nest in; the 20
             // x 20 one cannot fit inside it.
             kcCadContour* small = Rect(5, 5, {0, 0});
             kcCadObject* big = *document->GetSelection().begin();
             SelectOnly({small, big});
             window->SetCheck(Form::InVectorCheck, 1);
         },
         IDCANCEL, Form::kTooLargeText, true},
        {"objects on other sheets, declined",
         [&](Form&) {
             // Sheet 0 stays active, so this case passes the sheet check and reaches the question
             // about the object put on sheet 1.
             document->GetLayers().SetupSheets(2, Material(), false);
             Rect(3, 3, {0, 0})->SetSheetIndex(1);
         },
         IDNO, Form::kOtherSheetsText},
        {"the kit finds nothing", [&](Form&) { kit.script = {}; }, 0, Form::kFailedText, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearJob();
        // Installed afresh for each case, so a case that empties the script cannot affect another.
        kit.script = [this](RecordingNestKit& k) { LayOut(k, perSheet); };
        document->GetLayers().SetupSheets(1, {}, true);
        kcCadContour* a = Rect(20, 20, {100, 50});
        Form* form = OpenOn({a});
        c.arrange(*form);
        // Held to the end of the case: while this job exists the form cannot start its own, and
        // the nest ends with the general failure text.
        std::unique_ptr<nestJob> other;
        if (std::string(c.name) == "another job running")
            other = std::make_unique<nestJob>("other", nullptr);
        boxes.Clear();
        kit.calls.clear();
        if (c.answer)
            boxes.QueueAnswer(c.answer);
        // Taken after the arrangement, so what the case itself changed belongs to the state that
        // has to survive.
        const std::vector<uint8_t> bytes = JobBytes();
        const size_t undo = UndoCount();
        // The count alone would miss one step being dropped and another added; the newest record
        // must be the very same object.
        umUndoRedoState* newest = document->GetUndoManager().GetUndoState(0);
        const int active = document->GetLayers().GetActiveSheet();
        form->OnCommand(Form::NestButton);
        ASSERT_FALSE(boxes.Boxes().empty());
        EXPECT_EQ(boxes.Boxes()[0].text, LoadStringId(c.message));
        EXPECT_EQ(JobBytes(), bytes);
        EXPECT_EQ(UndoCount(), undo);
        EXPECT_EQ(document->GetUndoManager().GetUndoState(0), newest);
        EXPECT_EQ(document->GetUndoManager().GetRedoCount(), 0u) << "nothing half-made to redo";
        EXPECT_EQ(document->GetLayers().GetActiveSheet(), active);
        // Cases refused early must not have listed a part. The others did reach the kit, and their
        // parts are in its calls.
        if (!c.kitCalled) {
            EXPECT_EQ(AskedParts(kit).size(), 0u);
        }
        EXPECT_FALSE(window->IsControlEnabled(Form::TakeBackButton));
    }
}

TEST_F(NestingFormTest, KeepAndCloseKeepsTheNestTakeBackAndCloseDoesNot)
{
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "keep" : "take back");
        ClearJob();
        kcCadContour* a = Rect(10, 10, {100, 50});
        // The original comes back from the undo record as a new object with the same GUID: its
        // old address says nothing.
        const GUID original = a->GetId();
        Form* form = OpenOn({a});
        form->OnCommand(Form::NestButton);
        ASSERT_TRUE(window->IsControlEnabled(Form::KeepButton));
        // The placed copy has an id of its own, which is what lets the last check tell it from the
        // source.
        ASSERT_NE(Objects().front()->GetId(), original);
        const int removed = shell.drawing.removed;
        form->OnCommand(keep ? Form::KeepButton : Form::TakeBackCloseButton);
        EXPECT_EQ(shell.drawing.removed, removed + 1) << "closed";
        EXPECT_FALSE(document->IsToolActive(Form::kToolName));
        ASSERT_EQ(Objects().size(), 1u);
        // One object is left either way: after keeping it is the copy, so the ids differ; after
        // taking back it is the source with its old id.
        EXPECT_EQ(Objects().front()->GetId() == original, !keep);
    }
}

TEST_F(NestingFormTest, VectorsAndComponentsTogetherAreRefused)
{
    kcCadObject* preview = AddComponentPreview();
    ASSERT_NE(preview, nullptr);
    kcCadContour* a = Rect(10, 10, {100, 50});
    Form* form = OpenOn({a, preview});
    // Neither kind of object is nested on its own here: one message is shown, and both the layers
    // and the history stay untouched.
    const std::vector<uint8_t> bytes = JobBytes();
    const size_t undo = UndoCount();
    form->OnCommand(Form::NestButton);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, LoadStringId(Form::kMixedText));
    EXPECT_EQ(JobBytes(), bytes);
    EXPECT_EQ(UndoCount(), undo);
    EXPECT_TRUE(a->IsSelected() && preview->IsSelected()) << "the selection is given back";
}

TEST_F(NestingFormTest, ACancelledRunIsTakenBackWithoutAMessage)
{
    kcCadContour* a = Rect(10, 10, {100, 50});
    // LayOut asks for progress once a copy, so ten copies leave room to cancel in the middle, with
    // some copies reported and no sheet delivered.
    a->SetIntParameter(kNestCopiesParameter, 10);
    Form* form = OpenOn({a});
    testsupport::ScopedProgressWindowHooks progress{
        {[&](const std::string&, bool, bool, int) -> std::unique_ptr<utProgressWindow> {
            return std::make_unique<copyformtest::ScriptedProgressWindow>(3);
        }}};
    const std::vector<uint8_t> bytes = JobBytes();
    const size_t undo = UndoCount();
    form->OnCommand(Form::NestButton);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(JobBytes(), bytes);
    EXPECT_EQ(UndoCount(), undo);
}

TEST_F(NestingFormTest, AFailedNestAgainPutsTheLastNestBack)
{
    kcCadContour* a = Rect(10, 10, {100, 50});
    Form* form = OpenOn({a});
    form->OnCommand(Form::NestButton);
    ASSERT_TRUE(boxes.Boxes().empty());
    // The state to return to is the first nest's result, not the job before it: a failed
    // replacement must not cost the user the earlier nest.
    const std::vector<uint8_t> nested = JobBytes();
    const size_t undo = UndoCount();
    const GUID last = form->GetLastNestId();
    kit.script = {}; // nothing placed this time
    form->OnCommand(Form::NestButton);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, LoadStringId(Form::kFailedText));
    EXPECT_EQ(JobBytes(), nested) << "the earlier result is there again";
    EXPECT_EQ(UndoCount(), undo);
    // The id ties the form to the nest it can take back or replace, so it has to name the restored
    // one.
    EXPECT_EQ(form->GetLastNestId(), last);
    EXPECT_TRUE(window->IsControlEnabled(Form::TakeBackButton)) << "and can still be taken back";
}

TEST_F(NestingFormTest, ThreeSheetsOfVectorsLeaveFourSheetsWithSheetOneActive)
{
    // One copy a sheet, so three copies make LayOut deliver three sheets.
    perSheet = 1;
    kcCadContour* a = Rect(10, 10, {100, 50});
    a->SetIntParameter(kNestCopiesParameter, 3);
    Form* form = OpenOn({a});
    form->OnCommand(Form::NestButton);
    ASSERT_TRUE(boxes.Boxes().empty());
    kcCadLayerManager& layers = document->GetLayers();
    EXPECT_EQ(layers.GetSheetCount(), 4);
    EXPECT_EQ(layers.GetActiveSheet(), 1);
    std::vector<int32_t> sheets;
    for (kcCadObject* object : Objects()) {
        sheets.push_back(object->GetSheetIndex());
        // A copy that still carried the count of 3 would ask for three more of itself when nested
        // again.
        EXPECT_FALSE(object->HasParameter(kNestCopiesParameter, utParameter::Int));
    }
    // Nested sheets are numbered from 1. Sheet 0 is kept beside them, which makes the four sheets
    // counted above.
    EXPECT_EQ(sheets, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(window->GetCount(Form::SheetCombo), 4) << "the sheet list follows";
}

TEST_F(NestingFormTest, NestingInsideTheFirstSelectedVectorLeavesItInPlace)
{
    kcCadContour* outline = Rect(80, 80, {0, 0});
    kcCadContour* a = Rect(10, 10, {100, 50});
    // With the corner at (5, 7) a wrong move would show: the copy would start at x = 115 instead
    // of 110.
    ASSERT_TRUE(block.SetBlock(true, 200, 100, 10, 0, {5, 7}, 0));
    Form* form = OpenOn({outline, a});
    EXPECT_TRUE(window->IsControlEnabled(Form::InVectorCheck));
    // The fake window does not toggle the box on a command, so the check is set first and the form
    // told afterwards.
    window->SetCheck(Form::InVectorCheck, 1);
    form->OnCommand(Form::InVectorCheck);
    form->OnCommand(Form::NestButton);
    ASSERT_TRUE(boxes.Boxes().empty());
    const std::vector<kcCadObject*> objects = Objects();
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0], outline);
    // Placements inside a vector are job coordinates already: no move to the material's corner.
    EXPECT_NEAR(objects[1]->GetExtents().min.x, 100 + 10, 1e-6);
    // The match is on the start of a call, so it fixes the first four arguments and leaves the
    // later ones open.
    bool vectorSheet = false;
    for (const std::string& call : kit.calls)
        vectorSheet = vectorSheet || call.rfind("NAddSheetInfo(Sheet - Vectors, 999, 1, 0,", 0) == 0;
    EXPECT_TRUE(vectorSheet);
}

TEST_F(NestingFormTest, FieldsAndCopies)
{
    kcCadContour* a = Rect(10, 10, {100, 50});
    Form* form = OpenOn({a});
    window->SetControlText(Form::ToolDiameter, "-3");
    window->SetControlText(Form::RotationStep, "-10");
    // Reads the fields into the parameters. Negative entries become 0 and are written back, so the
    // field and the parameter agree.
    form->UpdateData(true);
    EXPECT_EQ(form->GetParameters().ToolDiameter, 0);
    EXPECT_EQ(window->GetControlText(Form::ToolDiameter), "0");
    EXPECT_EQ(window->GetControlText(Form::RotationStep), "0");

    // The copies field shows 1 for an object without copies, and spinning down stops at 1.
    EXPECT_EQ(window->GetControlText(Form::Copies), "1");
    // The steps run 1, still 1, then 2 and 3; the nest below therefore makes three copies in place
    // of the source.
    form->OnCommand(Form::CopiesSpin, utNotify::SpinDown);
    EXPECT_EQ(window->GetControlText(Form::Copies), "1");
    form->OnCommand(Form::CopiesSpin, utNotify::SpinUp);
    form->OnCommand(Form::CopiesSpin, utNotify::SpinUp);
    EXPECT_EQ(window->GetControlText(Form::Copies), "3");
    // Unapplied copies are asked about before the nest; Yes applies them.
    boxes.QueueAnswer(IDYES);
    form->OnCommand(Form::NestButton);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, LoadStringId(Form::kCopiesNotAppliedText));
    EXPECT_EQ(Objects().size(), 3u);

    // A field that is no number refuses the nest with a beep.
    SelectOnly({Objects()[0]});
    window->SetControlText(Form::Clearance, "1/0");
    // Taken after the successful nest, so it shows that the refused one neither added a step nor
    // took the last one back.
    const size_t undo = UndoCount();
    form->OnCommand(Form::NestButton);
    EXPECT_EQ(UndoCount(), undo);
    EXPECT_FALSE(beeps.empty());
}

TEST_F(NestingFormTest, LengthsAreKeptPerUnit)
{
    kcCadContour* a = Rect(10, 10, {100, 50});
    Form* form = OpenOn({a});
    window->SetControlText(Form::ToolDiameter, "6");
    form->OnCommand(Form::NestButton);
    // The -1 is the fallback for a value not in the profile: the millimetre entry was written by
    // the nest, the inch entry was not.
    EXPECT_DOUBLE_EQ(ProfileGetDouble(Form::kSection, "ToolDiameterMM", -1), 6);
    EXPECT_DOUBLE_EQ(ProfileGetDouble(Form::kSection, "ToolDiameterInch", -1), -1);
    // The open form has to go first, so that the next one starts from the profile under the new
    // unit.
    shell.drawing.RemoveForm();
    testsupport::ScopedUnits inches{false};
    Form* again = Open<Form>("uiNestingForm");
    EXPECT_EQ(again->GetParameters().ToolDiameter, 0) << "a 6 mm tool is not 6 inches";
}

TEST_F(NestingFormTest, ErrorsAreListedAndNumberedOnTheViewWhileThePanelShows)
{
    kcCadContour* a = Rect(10, 10, {100, 50});
    Form* form = OpenOn({a});
    kit.script = [](RecordingNestKit& k) {
        const std::vector<AskedPart> parts = AskedParts(k);
        // The part is named before the errors are reported, so that both are booked to it.
        k.nextPartType = parts[0].id;
        k.progress(19, "");
        k.error(651, 0, 0, "too large");
        // A second error for the same part, which must not get a line in the report.
        k.error(651, 0, 0, "too large again");
    };
    ModalShell modal(shell.drawing);
    std::vector<std::string> texts;
    std::string report;
    // Runs while the panel is up. The view is redrawn here because the markers exist only for that
    // time; after the panel closes their list is empty again.
    modal.play = [&](testsupport::FakeDialogWindow& panel) {
        report = panel.GetControlText(uiNestingErrorsDialog::Report);
        surface.Clear();
        view.OnDraw();
        // Joins each drawn text with its colour, without the top byte. Red is the lowest byte, so
        // marker number 1 in red reads "1/255".
        for (const auto& call : surface.CallsOf("text"))
            texts.push_back(call.text + "/" + std::to_string(call.colour & 0xFFFFFF));
        return IDOK;
    };
    const std::vector<uint8_t> bytes = JobBytes();
    form->OnCommand(Form::NestButton);
    EXPECT_EQ(modal.shown, 1);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(report, FormatTextInt(LoadStringId(968), 1) + " (651).\r\n  too large\r\n") << "one record a part";
    EXPECT_NE(std::find(texts.begin(), texts.end(), "1/255"), texts.end()) << "the marker in red";
    EXPECT_TRUE(form->GetErrorMarkers().empty());
    EXPECT_EQ(JobBytes(), bytes) << "nothing placed";
}

TEST_F(NestingFormTest, ComponentsOverThreeSheetsAreGroupedPerSheet)
{
    kcCadObject* preview = AddComponentPreview();
    ASSERT_NE(preview, nullptr);
    KorvaneModelManager* models = document->GetModelManager();
    // Six copies at two a sheet give the three sheets named in the message and the three groups
    // below.
    preview->SetIntParameter(kNestCopiesParameter, 6);
    GetMemoryClipboard().OfferText("the user's");
    perSheet = 2;
    Form* form = OpenOn({preview});
    EXPECT_FALSE(window->IsControlEnabled(Form::PartInPartCheck));
    form->OnCommand(Form::NestButton);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, FormatMessageId(Form::kComponentSheetsText, {"3", "3"}));
    EXPECT_EQ(document->GetLayers().GetSheetCount(), 1) << "components stay on one sheet";
    EXPECT_EQ(GetMemoryClipboard().PeekText(), "the user's") << "the clipboard is left alone";
    std::vector<std::string> groups;
    const cmGroupNode& root = models->GetRoot();
    auto position = root.GetHeadPosition();
    // GetNext moves the position on and gives null after the last node, which ends the loop.
    while (cmObjectNode* top = root.GetNext(position)) {
        auto* group = dynamic_cast<cmGroupNode*>(top);
        // Puts name, visibility and child count into one text: "Sheet 2 hidden of 2" is the group
        // "Sheet 2", not visible, holding two nodes. The first sheet alone is left showing.
        groups.push_back(top->GetName() + (top->IsVisible() ? "" : " hidden") +
                         (group ? " of " + std::to_string(group->GetCount()) : ""));
    }
    EXPECT_EQ(groups, (std::vector<std::string>{"Sheet 1 of 2", "Sheet 2 hidden of 2", "Sheet 3 hidden of 2"}))
        << "the source component is gone";
    for (kcCadObject* object : Objects())
        EXPECT_FALSE(object->HasParameter(kNestSheetParameter, utParameter::Int));

    form->OnCommand(Form::TakeBackButton);
    // One take-back removes all three groups and returns the source component, so the groups and
    // the removal of the source form a single step.
    ASSERT_EQ(root.GetCount(), 1u) << "the nest taken back whole";
    EXPECT_EQ(root.GetHead()->GetName(), "Part");
}

TEST(NestingFormTemplate, NoTwoShownButtonsShareACaptionAndTheRefreshIdsStayBound)
{
    const utDialogTemplate t = uiNestingForm::Template();
    std::map<std::string, int> captions;
    for (const utDialogControl& control : t.controls) {
        // Hidden buttons may repeat a caption, since the user does not see them.
        if (control.kind != utControlKind::Button || (control.style & utControlStyle::Hidden))
            continue;
        const std::string caption = LoadStringId(control.textId);
        // emplace reports false when the caption is already there. The loaded texts are compared,
        // so two text ids with the same wording clash as well.
        EXPECT_TRUE(captions.emplace(caption, control.id).second)
            << "button " << control.id << " repeats \"" << caption << "\"";
    }
    for (int id : {uiNestingForm::Refresh1, uiNestingForm::Refresh2, uiNestingForm::Refresh3})
        EXPECT_NE(t.Find(id), nullptr) << id;
}

TEST(NestingReport, RunningNumbersHeadingsAndLines)
{
    // Builds one record; the arguments are the part, the kind that chooses the heading, the code
    // shown in brackets and the message line.
    auto error = [](int part, int kind, int code, const char* text) {
        auto e = std::make_unique<nestPN_ErrorData>();
        e->PartNumber = part;
        e->ErrorKind = kind;
        e->Code = code;
        e->Message = text;
        return e;
    };
    std::vector<std::unique_ptr<nestPN_ErrorData>> errors;
    errors.push_back(error(7, 0, 650, "a"));
    errors.push_back(error(4, 1, 651, "b"));
    errors.push_back(error(7, 0, 650, "c"));
    errors.push_back(error(-1, 2, 1, "d"));
    const uiNestingReport report = BuildNestingReport(errors);
    // Parts are numbered by first appearance, not by their own number: 7 becomes 1, 4 becomes 2,
    // and the second error of 7 gets 1 again. An error with no part keeps -1 and uses up no
    // number.
    EXPECT_EQ(report.numbers, (std::vector<int>{1, 2, 1, -1}));
    // Entries keep the order of the errors even when a part returns, and the kind picks the
    // heading: 0 gives text 967, 1 gives 968 and 2 gives 970.
    EXPECT_EQ(report.text, FormatTextInt(LoadStringId(967), 1) + " (650).\r\n  a\r\n" +
                               FormatTextInt(LoadStringId(968), 2) + " (651).\r\n  b\r\n" +
                               FormatTextInt(LoadStringId(967), 1) + " (650).\r\n  c\r\n" +
                               FormatTextInt(LoadStringId(970), -1) + " (1).\r\n  d\r\n");
    EXPECT_EQ(BuildNestingReport({}).text, "");
}

TEST(NestingErrorsDialog, AnEmptyReportOpensAndClosesWithItsButton)
{
    testsupport::FakeDialogWindow window(uiNestingErrorsDialog::kTemplateId);
    uiNestingErrorsDialog dialog("");
    dialog.Attach(&window);
    ASSERT_TRUE(dialog.OnInitDialog());
    EXPECT_EQ(window.GetControlText(uiNestingErrorsDialog::Report), "");
    EXPECT_TRUE(window.IsControlEnabled(uiNestingErrorsDialog::Ok));
    const utDialogTemplate t = uiNestingErrorsDialog::Template();
    ASSERT_NE(t.Find(uiNestingErrorsDialog::Report), nullptr);
    // The report is an edit control, so its read-only style is what keeps the user from changing
    // the text.
    EXPECT_TRUE(t.Find(uiNestingErrorsDialog::Report)->style & utControlStyle::ReadOnly);
    dialog.Attach(nullptr);
}

} // namespace

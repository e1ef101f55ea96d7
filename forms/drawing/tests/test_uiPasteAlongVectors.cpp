// The copy-along-vectors form on a job with a 2D view: the copies' places and turn along open
// and closed vectors, the replacing Apply, Cancel per vector, the reversed vector put back on an
// empty paste, the clipboard's refusal and the lengths kept per unit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "cad/kcCadContour.h"
#include "document/kcClipboard.h"
#include "document/umUndoRedoManager.h"
#include "forms/drawing/tests/CopyFormFixture.h"
#include "forms/drawing/uiPasteAlongVectors.h"
#include "foundation/services/AppProgress.h"
#include "foundation/settings/utProfile.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "view2d/kcShapeBuilders.h"

namespace {

using copyformtest::CopyFormTest;
using copyformtest::ScriptedProgressWindow;
using Form = uiPasteAlongVectors;

// Tests make their vectors first, then call OpenOn, which adds the object to copy, remembers the
// source layer and opens the form on the selection. Copies reads whatever layer is active, so it
// lists the copies only once Apply has switched to a new layer; before that it would list the
// sources.
class PasteAlongTest : public CopyFormTest {
protected:
    // The direction matters: a is the start point, from which the copies are measured.
    kcCadContour* Line(gePoint2 a, gePoint2 b)
    {
        auto polyline = std::make_unique<kcCadPolyline>();
        polyline->AddLineTo(a);
        polyline->AddLineTo(b);
        return Add(std::move(polyline));
    }
    // A 2 wide, 6 high rectangle away from the vectors, selected first, then the vectors.
    Form* OpenOn(std::initializer_list<kcCadObject*> vectors)
    {
        object = Add(CreateRectangle(2, 6, {-60, -60}, 0));
        // Remembered before any Apply, so that a test can tell by comparing layers whether a new
        // one was made.
        sourceLayer = &Layer();
        Select(object);
        for (kcCadObject* vector : vectors)
            document->GetSelection().Add(vector, true, false);
        return Open<Form>("uiPasteAlongVectors");
    }
    // The window does not clear the other radio by itself here, so both are set before the command
    // is sent. The even check is set without a command and is there for Apply to find.
    void Distance(Form& form, double distance, bool even)
    {
        window->SetCheck(Form::DistanceRadio, 1);
        window->SetCheck(Form::CountRadio, 0);
        form.OnCommand(Form::DistanceRadio);
        window->SetControlText(Form::Distance, std::to_string(distance));
        window->SetCheck(Form::EvenCheck, even ? 1 : 0);
    }
    // The copies (the objects of the new active layer): box centres and sizes, sorted.
    struct Copy {
        double x, y, w, h;
    };
    // Position and size come from the bounding box, so a quarter turn shows up as width and height
    // exchanged.
    std::vector<Copy> Copies()
    {
        std::vector<Copy> out;
        for (kcCadObject* copy : Objects()) {
            const geBox2 box = copy->GetExtents();
            out.push_back({(box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2, box.width(), box.height()});
        }
        // Sorting by x, then y, lets a test on a horizontal line take index i as the i-th copy
        // from the left, whatever order the layer holds them in.
        std::sort(out.begin(), out.end(),
                  [](const Copy& a, const Copy& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
        return out;
    }
    size_t UndoCount() { return document->GetUndoManager().GetUndoCount(); }

    kcCadObject* object = nullptr;
    kcCadLayer* sourceLayer = nullptr;
};

TEST_F(PasteAlongTest, CopiesAlongAnOpenVectorTurnedToFollowIt)
{
    kcCadContour* line = Line({0, 50}, {100, 50});
    Form* form = OpenOn({line});
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(window->IsControlEnabled(Form::ApplyButton));
    // Uneven spacing keeps the 30 as typed: copies at 0, 30, 60 and 90, with the last 10 of the
    // line left over.
    Distance(*form, 30, false);
    const size_t before = UndoCount();
    form->OnCommand(Form::ApplyButton);
    ASSERT_NE(&Layer(), sourceLayer) << "the copies go to a new layer";
    const std::vector<Copy> copies = Copies();
    ASSERT_EQ(copies.size(), 4u);
    for (size_t i = 0; i < copies.size(); ++i) {
        EXPECT_NEAR(copies[i].x, 30.0 * i, 1e-6);
        EXPECT_NEAR(copies[i].y, 50, 1e-6);
        EXPECT_NEAR(copies[i].w, 6, 1e-6) << "turned 270 degrees";
        EXPECT_NEAR(copies[i].h, 2, 1e-6);
    }
    // The new layer and its four copies count as a single undo step.
    EXPECT_EQ(UndoCount(), before + 1);
    EXPECT_EQ(document->GetUndoManager().GetUndoState(0)->GetNameId(), Form::kUndoName);
    EXPECT_EQ(document->GetSelection().GetCount(), 2u) << "the object and the vector selected again";
}

TEST_F(PasteAlongTest, CirclesByCountAlongEveryVector)
{
    kcCadContour* line = Line({0, 50}, {100, 50});
    // Circle mode needs no object to copy, so the line alone is selected and OpenOn is not used.
    Select(line);
    Form* form = Open<Form>("uiPasteAlongVectors");
    window->SetCheck(Form::ObjectRadio, 0);
    window->SetCheck(Form::CircleRadio, 1);
    form->OnCommand(Form::CircleRadio);
    window->SetCheck(Form::DistanceRadio, 0);
    window->SetCheck(Form::CountRadio, 1);
    form->OnCommand(Form::CountRadio);
    // Both ends of the line get a copy, so 3 copies leave 2 gaps of 100 / 2 = 50 and the centres
    // fall at 0, 50 and 100.
    window->SetControlText(Form::NumCopies, "3");
    form->OnCommand(Form::ApplyButton);
    const std::vector<Copy> copies = Copies();
    ASSERT_EQ(copies.size(), 3u);
    for (size_t i = 0; i < copies.size(); ++i) {
        EXPECT_NEAR(copies[i].x, 50.0 * i, 1e-6);
        EXPECT_NEAR(copies[i].y, 50, 1e-6);
        EXPECT_NEAR(copies[i].w, 2.5, 1e-3) << "the default diameter of a mm job";
    }
    EXPECT_EQ(document->GetSelection().GetCount(), 1u) << "the vector alone: the circle was never in the job";
}

TEST_F(PasteAlongTest, ClosedVectorDropsTheLastCopy)
{
    // The outline is 4 * 25 = 100 long. A distance of 25 gives the places 0, 25, 50, 75 and 100,
    // and the last closes onto the first.
    kcCadContour* square = Add(CreateRectangle(25, 25, {0, 0}, 0));
    Form* form = OpenOn({square});
    window->SetCheck(Form::AlignCheck, 0);
    Distance(*form, 25, true);
    form->OnCommand(Form::ApplyButton);
    EXPECT_EQ(Copies().size(), 4u) << "the copy at 100 lies on the one at 0";
}

TEST_F(PasteAlongTest, ApplyingAgainReplacesTheResult)
{
    kcCadContour* line = Line({0, 50}, {100, 50});
    Form* form = OpenOn({line});
    const size_t before = UndoCount();
    // The first Apply would leave 3 copies (0, 50, 100) and the second makes 5. Finding 5 copies
    // and one undo step shows that the first result was withdrawn and not added to.
    Distance(*form, 50, false);
    form->OnCommand(Form::ApplyButton);
    Distance(*form, 25, false);
    form->OnCommand(Form::ApplyButton);
    EXPECT_EQ(Copies().size(), 5u);
    EXPECT_EQ(UndoCount(), before + 1);
    // A single undo returns to the count from before both applies, so no step of the replaced
    // result remains underneath.
    ASSERT_TRUE(document->GetUndoManager().Undo(document.get()));
    EXPECT_EQ(UndoCount(), before);
}

TEST_F(PasteAlongTest, CancelOnTheFirstVectorStillFillsTheSecond)
{
    kcCadContour* first = Line({0, 50}, {100, 50});
    kcCadContour* second = Line({0, 80}, {100, 80});
    Form* form = OpenOn({first, second});
    int windows = 0;
    testsupport::ScopedProgressWindowHooks progress{
        {[&](const std::string&, bool, bool, int) -> std::unique_ptr<utProgressWindow> {
            // Each vector gets its own progress window. The first is scripted with 0 and stops its
            // vector after one copy; later ones get -1 and run to the end, giving 100 / 25 + 1 = 5
            // copies.
            return std::make_unique<ScriptedProgressWindow>(windows++ == 0 ? 0 : -1);
        }}};
    Distance(*form, 25, false);
    form->OnCommand(Form::ApplyButton);
    const std::vector<Copy> copies = Copies();
    // The two lines differ only in y, 50 and 80, so y tells which vector a copy belongs to.
    const auto onSecond =
        std::count_if(copies.begin(), copies.end(), [](const Copy& c) { return std::fabs(c.y - 80) < 1e-6; });
    EXPECT_EQ(copies.size() - onSecond, 1u);
    EXPECT_EQ(onSecond, 5);
}

// An empty paste once stopped before the reversed vector was turned back, leaving it reversed
// outside undo.
TEST_F(PasteAlongTest, ReversedVectorIsPutBackAfterAnEmptyPaste)
{
    kcCadContour* line = Line({0, 50}, {100, 50});
    Form* form = OpenOn({line});
    window->SetCheck(Form::ReverseCheck, 1);
    testsupport::ScopedProgressWindowHooks progress{
        {[&](const std::string&, bool, bool, int) -> std::unique_ptr<utProgressWindow> {
            // Set when the progress window is created and not before Apply, so the refusals hit
            // the pastes while the earlier copy to the clipboard still succeeds.
            GetMemoryClipboard().refusals = 100; // every paste from now on finds the clipboard held
            return std::make_unique<ScriptedProgressWindow>(-1);
        }}};
    form->OnCommand(Form::ApplyButton);
    // The source layer holds the line and the rectangle, so an empty list also means that the new
    // layer had already been made active.
    EXPECT_TRUE(Copies().empty());
    // Left reversed, the line would start at (100, 50).
    EXPECT_NEAR(line->GetStartPoint().x, 0, 1e-12);
    EXPECT_NEAR(line->GetStartPoint().y, 50, 1e-12);
    // The early end also has to close the undo batch and release the busy state and the working
    // count.
    EXPECT_EQ(document->GetUndoManager().GetBatchDepth(), 0);
    EXPECT_FALSE(form->IsBusy());
    EXPECT_EQ(GetWorkingCount(), 0);
}

TEST_F(PasteAlongTest, RefusedClipboardMakesNoCopies)
{
    kcCadContour* line = Line({0, 50}, {100, 50});
    Form* form = OpenOn({line});
    const size_t before = UndoCount();
    // The refusal is in place before Apply, so the first use of the clipboard fails and the form
    // stops before it changes the document.
    GetMemoryClipboard().refusals = 1;
    form->OnCommand(Form::ApplyButton);
    EXPECT_EQ(&Layer(), sourceLayer) << "no layer made";
    EXPECT_EQ(UndoCount(), before);
}

TEST_F(PasteAlongTest, ManyCopiesAskAndNoChangesNothing)
{
    RecordingMessageHandler boxes;
    testsupport::ScopedMessageHandler scope{&boxes};
    kcCadContour* first = Line({0, 50}, {100, 50});
    kcCadContour* second = Line({0, 80}, {100, 80});
    Form* form = OpenOn({first, second});
    // 100 / 0.02 is 5000 steps, so 5001 copies on each line and 10002 for the two.
    Distance(*form, 0.02, false);
    const size_t before = UndoCount();
    // The answer is queued first because the question is asked inside Apply.
    boxes.QueueAnswer(IDNO);
    form->OnCommand(Form::ApplyButton);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_NE(boxes.Boxes()[0].text.find("10002"), std::string::npos) << "both vectors counted";
    EXPECT_EQ(&Layer(), sourceLayer);
    EXPECT_EQ(UndoCount(), before);
}

TEST_F(PasteAlongTest, SelectionMustFitTheMode)
{
    kcCadObject* circle = Add(CreateCircle(10, {50, 50}));
    Form* form = OpenOn({circle});
    EXPECT_TRUE(window->IsControlEnabled(Form::ApplyButton));
    // No command is sent to the form: the button has to follow the change of selection by itself.
    Select(object);
    EXPECT_FALSE(window->IsControlEnabled(Form::ApplyButton)) << "no vector left";
    window->SetCheck(Form::ObjectRadio, 0);
    window->SetCheck(Form::CircleRadio, 1);
    form->OnCommand(Form::CircleRadio);
    EXPECT_TRUE(window->IsControlEnabled(Form::ApplyButton)) << "the rectangle is a vector to copy a circle along";
    EXPECT_TRUE(window->IsControlEnabled(Form::CircleDia));
    EXPECT_FALSE(window->IsControlEnabled(Form::ObjectLabel));
}

TEST_F(PasteAlongTest, BadCountsAndLengthsReadAsTheirMinimum)
{
    kcCadContour* line = Line({0, 50}, {100, 50});
    Form* form = OpenOn({line});
    window->SetControlText(Form::NumCopies, "-2");
    window->SetControlText(Form::Distance, "0");
    // Reads the controls into the form and writes the corrected values back, so both the getters
    // and the texts are checked: -2 copies become 1, and a distance of 0 becomes 25.
    form->UpdateData(true);
    EXPECT_EQ(form->GetNumCopies(), 1);
    EXPECT_EQ(Text(Form::NumCopies), "1");
    EXPECT_DOUBLE_EQ(form->GetDistance(), 25);
    EXPECT_EQ(Text(Form::Distance), "25.0");
    // Unlike 0, a text with no finite value is not replaced: Apply beeps once and makes no layer.
    window->SetControlText(Form::Distance, "1/0");
    form->OnCommand(Form::ApplyButton);
    EXPECT_EQ(beeps.size(), 1u);
    EXPECT_EQ(&Layer(), sourceLayer);
}

// A bare length of older settings read 25.4 times too large in an inch job.
TEST_F(PasteAlongTest, LengthsAreKeptPerUnit)
{
    // The settings are read when a form is constructed, so each stage stores one more key and
    // builds a new form. The key with a unit wins over the bare 40 as soon as it exists.
    ProfileSetDouble(Form::kSection, "Distance", 40);
    {
        Form bare(document.get());
        EXPECT_DOUBLE_EQ(bare.GetDistance(), 40) << "the bare key as the fallback";
    }
    ProfileSetDouble(Form::kSection, "DistanceMM", 30);
    {
        Form metric(document.get());
        EXPECT_DOUBLE_EQ(metric.GetDistance(), 30);
    }
    ProfileSetDouble(Form::kSection, "DistanceInch", 1.5);
    // Stays in force to the end of the test, so the form below is built as for an inch job and
    // takes 1.5, not the metric 30.
    testsupport::ScopedUnits inches{false};
    Form inch(document.get());
    EXPECT_DOUBLE_EQ(inch.GetDistance(), 1.5);
    // No diameter is stored here, so this is the inch default, a round 0.1 and not 2.5 mm
    // converted (about 0.098).
    EXPECT_DOUBLE_EQ(inch.GetCircleDiameter(), 0.1);
}

} // namespace

// The bitmap-tracing form on a job: the colours shown and linked, the threshold trace, the
// sliders, the values stored with each bitmap, the revocable trace in every order of trace, OK,
// selection change and close, the toolpath outline's picture, the same vectors on any number of
// threads, a cancelled trace, and the bitmap left as it was after the form closes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cad/kcCadBitmap.h"
#include "cad/kcCadContour.h"
#include "cad/kcCadToolpathPreview.h"
#include "document/umUndoRedoManager.h"
#include "forms/drawing/TraceRules.h"
#include "forms/drawing/tests/DrawingFormFixture.h"
#include "forms/drawing/uiFitVectorsForm.h"
#include "foundation/imaging/KorvaneImage.h"
#include "foundation/settings/utProfile.h"
#include "foundation/text/utStringTable.h"
#include "geometry/kdBezierSpan.h"
#include "geometry/kdContour.h"
#include "import/TraceSettings.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeClock.h"
#include "testsupport/RecordBytes.h"

namespace {

using Form = uiFitVectorsForm;

utPaletteEntry Rgb(int r, int g, int b)
{
    // The entry is filled blue first, then green, red and a zero, so Rgb(220, 0, 0) puts 220 in
    // the third place, not the first.
    return {static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r), 0};
}

// A picture of blocks x blocks squares of `size` pixels, square (i, j) (j counted from the
// bottom) of palette index j x blocks + i, entry k the colour colours[k]; the other entries keep
// their grey.
std::unique_ptr<KorvaneImage> Blocks(int blocks, int size, const std::vector<utPaletteEntry>& colours)
{
    // The image takes 8-bit palette indices, so blocks x blocks may not exceed 256, and `colours`
    // may not hold more entries than the palette. With blocks = 4 and size = 4, pixel (5, 9) lies
    // in square (1, 2) and gets index 2 x 4 + 1 = 9.
    auto image = std::make_unique<KorvaneImage>(blocks * size, blocks * size, 8);
    std::vector<utPaletteEntry> palette = image->GetPalette();
    for (size_t k = 0; k < colours.size(); ++k)
        palette[k] = colours[k];
    image->SetPaletteEntries(palette.data(), int(palette.size()));
    for (int y = 0; y < blocks * size; ++y)
        for (int x = 0; x < blocks * size; ++x)
            image->SetPixelIndex(x, y, static_cast<uint8_t>((y / size) * blocks + x / size));
    return image;
}

std::vector<utPaletteEntry> SixteenColours()
{
    // Red follows k % 4 and green k / 4, so no two entries have the same red and green; k = 5
    // gives (80, 80, 200). The tests that count colours need all sixteen to differ.
    std::vector<utPaletteEntry> colours;
    for (int k = 0; k < 16; ++k)
        colours.push_back(Rgb((k % 4) * 80, (k / 4) * 80, k % 2 ? 200 : 30));
    return colours;
}

// The four quadrants red, green, blue and yellow (red and green along the bottom).
std::vector<utPaletteEntry> FourColours() { return {Rgb(220, 0, 0), Rgb(0, 200, 0), Rgb(0, 0, 220), Rgb(230, 230, 0)}; }

// Drives the form as a user would, through a recorded window: a helper first puts a control into
// its new state, then sends the command that such a change would send. The command carries only
// the control's id, so the state has to be in place before it.
class FitVectorsTest : public drawingformtest::DrawingFormTest {
protected:
    void SetUp() override
    {
        DrawingFormTest::SetUp();
        // Program() refers to values that outlive a single form, so what one test sets would
        // otherwise be there for the next.
        Form::Program() = Form::Values{};
        SetTraceCornerLimit(0.1); // sharp corners: the traced squares' areas are exact
        SetTracePixelTolerance(0.2);
        trace::SetFitThreadCount(0);
    }
    void TearDown() override
    {
        DrawingFormTest::TearDown();
        // Puts back the thread count that a test may have forced, so that it does not outlast the
        // test.
        trace::SetFitThreadCount(0);
    }
    // The picture placed with its lower left corner at (10, 20), 2 units a pixel.
    kcCadBitmap* Place(std::unique_ptr<KorvaneImage> image, gePoint2 corner = {10, 20})
    {
        // At 2 units a pixel one pixel covers 4 square units. An 8 x 8 picture at the default
        // corner spans (10, 20) to (26, 36), and the expected bounds and areas below are worked
        // out from this.
        const double w = image->GetWidth() * 2.0, h = image->GetHeight() * 2.0;
        return Add(std::make_unique<kcCadBitmap>(std::move(image), corner, w, h, "picture"));
    }
    Form* OpenOn(kcCadObject* object)
    {
        // The selection is made before the form opens, so the form starts on that object. Null
        // opens it with nothing selected by this helper.
        if (object)
            Select(object);
        return Open<Form>("uiFitVectorsForm");
    }
    void Check(Form& form, int box, bool on)
    {
        // The box is set before the command is sent; in the other order the form would be told of
        // a change that is not there yet.
        window->SetCheck(Form::CheckId(box), on ? 1 : 0);
        form.OnCommand(Form::CheckId(box));
    }
    void Slide(Form& form, int id, int position)
    {
        // What a position means depends on the slider, and for ModeSlider also on the mode: a
        // number of colours with ColoursRadio set, a percentage with ThresholdRadio set.
        window->SetPos(id, position);
        form.OnCommand(id, utNotify::Scroll);
    }
    void Threshold(Form& form, int percent)
    {
        // Both radio buttons are set by hand so that exactly one is on. The slider moves only
        // after the mode command, because the same position would count as a number of colours
        // before it.
        window->SetCheck(Form::ColoursRadio, 0);
        window->SetCheck(Form::ThresholdRadio, 1);
        form.OnCommand(Form::ThresholdRadio);
        Slide(form, Form::ModeSlider, percent);
    }
    // The four-colour picture traced in its first colour (the bottom-left square), revocably.
    Form* TracedFirstSquare()
    {
        // Each square is 4 pixels, so 8 units, a side: the trace is one vector of area 64. It is
        // left unaccepted, so Close or another trace can still remove it. The result is null when
        // the form does not open, which callers must check.
        Form* form = OpenOn(Place(Blocks(2, 4, FourColours())));
        if (!form)
            return nullptr;
        Check(*form, 0, true);
        form->OnCommand(Form::TraceButton);
        return form;
    }
    std::vector<kcCadContour*> Vectors()
    {
        // The cast drops the picture or toolpath outline that shares the job with the vectors. A
        // trace, an undo or Close can remove the objects listed, so call this again after such a
        // step and do not keep the pointers.
        std::vector<kcCadContour*> out;
        for (kcCadObject* object : Objects())
            if (auto* vector = dynamic_cast<kcCadContour*>(object))
                out.push_back(vector);
        return out;
    }
    double TotalArea()
    {
        double area = 0;
        for (kcCadContour* vector : Vectors())
            area += vector->GetContour()->GetArea();
        return area;
    }
    size_t Undos() { return document->GetUndoManager().GetUndoCount(); }

    // Time moves only by Advance, which lets a test stop one millisecond before the form's delayed
    // reaction to a new selection.
    testsupport::FakeClock clock;
    // Declared before messageScope, which holds its address. Members are destroyed in reverse
    // order, so the scope ends while the handler still exists.
    RecordingMessageHandler messages;
    testsupport::ScopedMessageHandler messageScope{&messages};
};

TEST_F(FitVectorsTest, FourColoursOfSixteenShowFourSwatches)
{
    kcCadBitmap* bitmap = Place(Blocks(4, 4, SixteenColours()));
    Form* form = OpenOn(bitmap);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetColourCount(), 16);
    // Sixteen is the count before the slider moves; position 4 cuts the table to four colours, and
    // the boxes from 4 up must then be hidden.
    Slide(*form, Form::ModeSlider, 4);
    EXPECT_EQ(form->GetColourCount(), 4);
    for (int box = 0; box < 16; ++box) {
        EXPECT_EQ(window->IsControlVisible(Form::SwatchId(box)), box < 4) << box;
        EXPECT_EQ(window->IsControlVisible(Form::CheckId(box)), box < 4) << box;
    }
    EXPECT_EQ(Text(Form::ModeValue), "4");
    EXPECT_FALSE(window->IsControlVisible(Form::Message));
    EXPECT_TRUE(window->IsControlEnabled(Form::TraceButton));
    // OK has nothing to accept until a trace has been made.
    EXPECT_FALSE(window->IsControlEnabled(Form::OkButton));
    // The image shows only the four colours of the table (faded).
    const trace::ColourTable shown = trace::BuildColourTable(bitmap->GetImagePalette(), 256);
    EXPECT_EQ(shown.size(), 4u);
}

TEST_F(FitVectorsTest, TwoCheckedColoursShowInTheLinkColourAndTraceAsOneRegion)
{
    kcCadBitmap* bitmap = Place(Blocks(2, 4, FourColours()));
    // A copy taken before the form opens, to compare with after the preview has changed the shown
    // palette.
    const kcCadBitmap::Palette base = bitmap->GetBasePalette();
    Form* form = OpenOn(bitmap);
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->GetColourCount(), 4);
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(trace::SameColour(form->GetColourTable()[size_t(k)], FourColours()[size_t(k)])) << k;
    EXPECT_EQ(window->GetColour(Form::SwatchId(1)), 0x00C800u); // green, red in the low byte

    Check(*form, 0, true);
    Check(*form, 1, true);
    const utPaletteEntry* shown = bitmap->GetImagePalette();
    EXPECT_TRUE(trace::SameColour(shown[0], shown[1])) << "both checked colours in the link colour";
    EXPECT_FALSE(trace::SameColour(shown[0], shown[2]));
    // The preview shows the link colour faded, so comparing with the raw link colour would fail.
    // The expected entry comes from a palette of one colour, faded by the form's default.
    utPaletteEntry link[1];
    kcCadBitmap::BuildFadePalette(Form::kDefaultFade, 1, &Form::Program().link, link);
    EXPECT_TRUE(trace::SameColour(shown[0], link[0]));
    EXPECT_EQ(bitmap->GetBasePalette(), base) << "the preview leaves the base palette alone";

    form->OnCommand(Form::TraceButton);
    // The red and green squares share an edge. Linked, they count as one region and that edge is
    // not traced, hence one vector and not two.
    ASSERT_EQ(Vectors().size(), 1u);
    // The bottom half of the 8 x 8 picture: 16 x 8 units from (10, 20).
    const kdContour& outline = *Vectors()[0]->GetContour();
    EXPECT_NEAR(outline.GetArea(), 128.0, 1e-6);
    const geBox2 box = outline.GetBounds();
    EXPECT_NEAR(box.min.x, 10, 1e-9);
    EXPECT_NEAR(box.min.y, 20, 1e-9);
    EXPECT_NEAR(box.max.x, 26, 1e-9);
    EXPECT_NEAR(box.max.y, 28, 1e-9);
    EXPECT_TRUE(form->HasTraceToTakeBack());
    EXPECT_TRUE(window->IsControlEnabled(Form::OkButton));
    // The checked boxes are stored as a bit mask: box 0 gives 1 and box 1 gives 2, together 3. The
    // default of -1 makes a value that was never stored fail the check.
    EXPECT_EQ(bitmap->GetIntParameter("fvfCheckedColours", -1, false), 3);
}

TEST_F(FitVectorsTest, NothingCheckedShowsTheMessageAndAddsNothing)
{
    kcCadBitmap* bitmap = Place(Blocks(2, 4, FourColours()));
    Form* form = OpenOn(bitmap);
    ASSERT_NE(form, nullptr);
    // Taken once the form is open, so that the comparison at the end covers the refused trace
    // alone: it may not leave even an empty undo step.
    const size_t undos = Undos();
    form->OnCommand(Form::TraceButton);
    ASSERT_EQ(messages.Boxes().size(), 1u);
    EXPECT_EQ(messages.Boxes()[0].text, LoadStringId(Form::kNoImageText));
    EXPECT_TRUE(Vectors().empty());
    EXPECT_EQ(Undos(), undos);
}

TEST_F(FitVectorsTest, ThresholdTracesTheDarkHalfAtOneHalf)
{
    // Grey 128 on the left (luminance 128: dark at 0.5), grey 129 on the right.
    auto image = std::make_unique<KorvaneImage>(8, 8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            image->SetPixelIndex(x, y, x < 4 ? 128 : 129);
    kcCadBitmap* bitmap = Place(std::move(image));
    Form* form = OpenOn(bitmap);
    ASSERT_NE(form, nullptr);
    Threshold(*form, 50);
    EXPECT_EQ(Text(Form::ModeValue), "0.50");
    EXPECT_DOUBLE_EQ(Form::Program().threshold, 0.5);
    for (int box = 0; box < 16; ++box)
        EXPECT_FALSE(window->IsControlVisible(Form::SwatchId(box)));
    EXPECT_FALSE(trace::SameColour(bitmap->GetImagePalette()[128], bitmap->GetImagePalette()[129]));

    form->OnCommand(Form::TraceButton);
    ASSERT_EQ(Vectors().size(), 1u);
    // The dark half is 4 of the 8 columns, so x runs from 10 to 10 + 4 x 2 = 18, while y covers
    // the full height up to 20 + 8 x 2 = 36. The area is 8 x 16 = 128.
    const geBox2 box = Vectors()[0]->GetContour()->GetBounds();
    EXPECT_NEAR(box.min.x, 10, 1e-9);
    EXPECT_NEAR(box.max.x, 18, 1e-9);
    EXPECT_NEAR(box.max.y, 36, 1e-9);
    EXPECT_NEAR(TotalArea(), 128.0, 1e-6);

    // Just below: both greys light, nothing traced, the earlier trace taken back.
    Slide(*form, Form::ModeSlider, 49);
    // A trace that finds nothing still replaces the earlier one, so the job ends with no vectors
    // and nothing is left to take back.
    form->OnCommand(Form::TraceButton);
    EXPECT_TRUE(Vectors().empty());
    EXPECT_FALSE(form->HasTraceToTakeBack());
}

TEST_F(FitVectorsTest, SlidersMapToFadeCornerLimitAndArea)
{
    kcCadBitmap* bitmap = Place(Blocks(2, 4, FourColours()));
    Form* form = OpenOn(bitmap);
    ASSERT_NE(form, nullptr);
    // The fade runs to 230 at 100%: position 50 gives 115, and the default of 120 is 52.2% of 230,
    // shown as 52.
    EXPECT_EQ(window->GetPos(Form::FadeSlider), 52);
    EXPECT_EQ(Text(Form::FadeValue), "52%");
    Slide(*form, Form::FadeSlider, 50);
    EXPECT_EQ(Form::Program().fade, 115);
    EXPECT_EQ(Text(Form::FadeValue), "50%");
    EXPECT_EQ(bitmap->GetFade(), kcCadBitmap::DefaultFade) << "the preview's fade is not stored";
    // Reset restores 120 itself. Going back through the slider would not, as 52% of 230 is 119.6.
    form->OnCommand(Form::FadeReset);
    EXPECT_EQ(Form::Program().fade, 120);
    EXPECT_EQ(window->GetPos(Form::FadeSlider), 52);

    // This slider runs backwards, from a limit of 5.0 at position 0 to 0.1 at 100. On that
    // straight line the reset limit of 1.0 falls at (5.0 - 1.0) / 4.9 = 81.6%, shown as 82.
    Slide(*form, Form::CornerSlider, 100);
    EXPECT_DOUBLE_EQ(GetTraceCornerLimit(), 0.1);
    EXPECT_EQ(Text(Form::CornerValue), "100%");
    Slide(*form, Form::CornerSlider, 0);
    EXPECT_DOUBLE_EQ(GetTraceCornerLimit(), 5.0);
    form->OnCommand(Form::CornerReset);
    EXPECT_DOUBLE_EQ(GetTraceCornerLimit(), 1.0);
    EXPECT_EQ(window->GetPos(Form::CornerSlider), 82);

    // The area slider has no scale: position 7 is a minimum area of 7.
    Slide(*form, Form::AreaSlider, 7);
    EXPECT_DOUBLE_EQ(Form::Program().minimumArea, 7);
    EXPECT_EQ(Text(Form::AreaValue), "7");
    form->OnCommand(Form::AreaReset);
    EXPECT_DOUBLE_EQ(Form::Program().minimumArea, 2);
}

TEST_F(FitVectorsTest, AnotherBitmapShowsItsStoredValuesASecondAfterItIsSelected)
{
    kcCadBitmap* first = Place(Blocks(2, 4, FourColours()));
    kcCadBitmap* second = Place(Blocks(2, 4, FourColours()), {100, 20});
    // Each value differs from what the first bitmap shows or is unusable, so the checks further
    // down can tell a value read from this bitmap from one left over.
    second->SetBoolParameter("fvfUseColours", false);
    second->SetDoubleParameter("fvfThresholdValue", 0.3);
    second->SetDoubleParameter("fvfMinBoundaryArea", 4);
    second->SetDoubleParameter("fvfCornerLimit", 5.0);
    second->SetStringParameter("fvfNumColours", "many"); // the wrong kind: the default, 16
    second->SetIntParameter("fvfLinkColourRed", 999);    // out of range: clamped
    Form* form = OpenOn(first);
    ASSERT_NE(form, nullptr);
    // Five is neither the default nor what the second bitmap yields (16 for both), so finding 5
    // again at the end proves that it was stored with the first bitmap. It is the limit chosen,
    // not the number of colours found, which is 4 in this picture.
    Slide(*form, Form::ModeSlider, 5);
    Check(*form, 2, true);
    EXPECT_TRUE(Form::Program().useColours);

    // Selecting only starts the wait. For 999 ms the form keeps the first bitmap's values, and the
    // thousandth brings in the second's.
    Select(second);
    clock.Advance(999);
    EXPECT_TRUE(Form::Program().useColours) << "not before the second is up";
    clock.Advance(1);
    EXPECT_FALSE(Form::Program().useColours);
    EXPECT_EQ(window->GetCheck(Form::ThresholdRadio), 1);
    EXPECT_EQ(Text(Form::ModeValue), "0.30");
    EXPECT_EQ(window->GetPos(Form::ModeSlider), 30);
    EXPECT_EQ(Text(Form::AreaValue), "4");
    // The stored corner limit of 5.0 is the slowest end of the slider's scale, position 0.
    EXPECT_EQ(window->GetPos(Form::CornerSlider), 0);
    EXPECT_EQ(Form::Program().numColours, 16);
    EXPECT_EQ(Form::Program().link.red, 255);
    EXPECT_EQ(window->GetCheck(Form::CheckId(2)), 0) << "the first bitmap's boxes are gone";

    // Back to the first: its own values, box 2 checked again.
    Select(first);
    clock.Advance(1000);
    EXPECT_TRUE(Form::Program().useColours);
    EXPECT_EQ(Form::Program().numColours, 5);
    EXPECT_EQ(window->GetCheck(Form::CheckId(2)), 1);
}

// The trace's lifecycle: a second trace replaces the first, OK and a selection change accept it,
// Close takes an unaccepted one back.
TEST_F(FitVectorsTest, ARevocableTraceIsReplacedKeptOrTakenBackInEveryOrder)
{
    // No case has a step after Close, because the form pointer is not to be used once the form has
    // closed.
    enum Step { Trace, Ok, Reselect, Close };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        size_t vectors; // after the steps
        size_t undoSteps;
    };
    // An unaccepted trace is replaced within its own undo step, so "trace, trace" leaves one
    // vector and one step. Accepting it makes the next trace a step of its own, so "trace, OK,
    // trace" leaves two of each. Close removes only what was not accepted: after "trace, reselect,
    // trace, close" the first trace stays.
    const Case cases[] = {
        {"trace, trace", {Trace, Trace}, 1, 1},
        {"trace, close", {Trace, Close}, 0, 0},
        {"trace, OK, close", {Trace, Ok, Close}, 1, 1},
        {"trace, OK, trace", {Trace, Ok, Trace}, 2, 2},
        {"trace, reselect, trace, close", {Trace, Reselect, Trace, Close}, 1, 1},
        {"trace, trace, close", {Trace, Trace, Close}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new job for each case.
        shell.drawing.RemoveForm();
        // The previous case's form is removed before this, so no form is left open on a document
        // that is being destroyed. The new document starts with no undo steps, which lets the
        // table give absolute counts.
        document = std::make_unique<KorvaneCadDoc>(&manager);
        Form::Program() = Form::Values{};
        kcCadBitmap* bitmap = Place(Blocks(2, 4, FourColours()));
        Form* form = OpenOn(bitmap);
        ASSERT_NE(form, nullptr);
        Check(*form, 0, true);
        int traces = 0;
        for (Step step : c.steps)
            switch (step) {
            // Either choice of colours adds exactly one vector, since the first two squares join
            // into one region. The number of vectors is therefore the number of traces still in
            // the job.
            case Trace:
                // Each trace differs: the first colour, then the first two.
                Check(*form, 1, traces++ > 0);
                form->OnCommand(Form::TraceButton);
                break;
            case Ok: form->OnCommand(Form::OkButton); break;
            case Reselect:
                // The form reacts to a selection after a second, so the clock has to run that long
                // before the trace counts as accepted.
                Select(bitmap);
                clock.Advance(1000);
                break;
            case Close: form->OnCommand(Form::CloseButton); break;
            }
        EXPECT_EQ(Vectors().size(), c.vectors);
        EXPECT_EQ(Undos(), c.undoSteps);
    }
}

TEST_F(FitVectorsTest, OneUndoTakesTheLastTraceBack)
{
    Form* form = TracedFirstSquare();
    ASSERT_NE(form, nullptr);
    // Colour 3 is the square diagonally opposite colour 0. The two touch only at a corner, so they
    // give two vectors of 64 each.
    Check(*form, 3, true);
    form->OnCommand(Form::TraceButton);
    ASSERT_EQ(Vectors().size(), 2u) << "the bottom-left and top-right squares";
    EXPECT_NEAR(TotalArea(), 128.0, 1e-6);
    // The second trace has already replaced the first, so one undo removes both of its vectors and
    // does not bring the first trace back.
    document->OnEditUndo();
    EXPECT_TRUE(Vectors().empty());
}

TEST_F(FitVectorsTest, AToolpathOutlineTracesItsOpaquePixelsAndWithoutAPictureShows418)
{
    auto picture = std::make_unique<KorvaneImage>(8, 4, 8);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            picture->SetPixelIndex(x, y, x < 6 ? 0 : 7);
    // Index 0 fills columns 0 to 5 and becomes transparent, which leaves columns 6 and 7 to trace.
    // The picture is 80 units wide for 8 pixels, so they span x = 60 to 80, and 20 x 40 units make
    // 800.
    picture->SetTransIndex(0);
    auto outline = std::make_unique<kcCadToolpathOutline>();
    ASSERT_TRUE(outline->SetPicture(std::move(picture), {0, 0}, 80, 40, true));
    kcCadToolpathOutline* placed = Add(std::move(outline));
    Form* form = OpenOn(placed);
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(window->IsControlVisible(Form::Message));
    EXPECT_TRUE(window->IsControlEnabled(Form::TraceButton));
    // An outline is traced by which pixels are opaque, so there is no choice of colours to offer.
    EXPECT_FALSE(window->IsControlEnabled(Form::ColoursRadio));
    form->OnCommand(Form::TraceButton);
    ASSERT_EQ(Vectors().size(), 1u);
    const geBox2 box = Vectors()[0]->GetContour()->GetBounds();
    EXPECT_NEAR(box.min.x, 60, 1e-9);
    EXPECT_NEAR(box.max.x, 80, 1e-9);
    EXPECT_NEAR(Vectors()[0]->GetContour()->GetArea(), 800, 1e-6);

    // Removing the form directly is not the same as pressing Close: the trace stays in the job,
    // which is why one vector is still counted at the end.
    shell.drawing.RemoveForm();
    kcCadToolpathOutline* bare = Add(std::make_unique<kcCadToolpathOutline>());
    form = OpenOn(bare);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(window->IsControlVisible(Form::Message));
    EXPECT_FALSE(window->IsControlEnabled(Form::TraceButton));
    // Called directly because the button is disabled; the method must refuse by itself and show
    // the message.
    form->Trace();
    ASSERT_EQ(messages.Boxes().size(), 1u);
    EXPECT_EQ(messages.Boxes()[0].text, LoadStringId(Form::kNoImageText));
    EXPECT_EQ(Vectors().size(), 1u);
}

// Every span of the traced vectors, to the last bit.
std::vector<std::string> Spans(const std::vector<kcCadContour*>& vectors)
{
    std::vector<std::string> out;
    for (kcCadContour* vector : vectors)
        for (const kdSpan* span : vector->GetContour()->GetSpanList()) {
            char text[200];
            // %a writes a double exactly, in hexadecimal, so a difference in the last bit changes
            // the text, where a rounded decimal could hide it. Four such numbers and the type fit
            // well within the 200 characters.
            std::snprintf(text, sizeof text, "%d %a %a %a %a", span->GetType(), span->GetStart().x, span->GetStart().y,
                          span->GetEnd().x, span->GetEnd().y);
            out.push_back(text);
            // Two curves can share their type and end points and still differ, so the control
            // points go into a line of their own.
            if (const auto* bezier = dynamic_cast<const kdBezierSpan*>(span))
                for (int k = 0; k < 2; ++k) {
                    std::snprintf(text, sizeof text, "  %a %a", bezier->GetControlPoint(k).x,
                                  bezier->GetControlPoint(k).y);
                    out.push_back(text);
                }
        }
    return out;
}

TEST_F(FitVectorsTest, OneTwoAndThreeThreadsTraceTheSameVectors)
{
    // Discs of two colours scattered over a 96 x 96 picture.
    auto image = std::make_unique<KorvaneImage>(96, 96, 8);
    std::vector<utPaletteEntry> palette = image->GetPalette();
    palette[0] = Rgb(255, 255, 255);
    palette[1] = Rgb(200, 0, 0);
    palette[2] = Rgb(0, 0, 200);
    image->SetPaletteEntries(palette.data(), int(palette.size()));
    // A fixed seed gives the same discs on each run with the same library. The comparison itself
    // is between thread counts on one picture.
    std::mt19937 random(5);
    // Centres from 4 to 91 with a radius of at most 4 keep each disc within pixels 0 to 95, so no
    // pixel is set outside the picture.
    std::uniform_int_distribution<int> place(4, 91), radius(1, 4);
    for (int disc = 0; disc < 120; ++disc) {
        const int cx = place(random), cy = place(random), r = radius(random);
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                    image->SetPixelIndex(x, y, static_cast<uint8_t>(1 + disc % 2));
    }
    kcCadBitmap* bitmap = Place(std::move(image));
    Form* form = OpenOn(bitmap);
    ASSERT_NE(form, nullptr);
    Slide(*form, Form::ModeSlider, 3);
    ASSERT_EQ(form->GetColourCount(), 3);
    // Checks both disc colours and leaves the white background out, by comparing colours and not
    // by assuming an order of the table.
    for (int box = 0; box < 3; ++box)
        if (!trace::SameColour(form->GetColourTable()[size_t(box)], Rgb(255, 255, 255)))
            Check(*form, box, true);
    std::vector<std::string> first;
    for (int threads : {1, 2, 3}) {
        // The vectors from one thread are kept in `first`, and the runs with two and three threads
        // must match them span for span, in the same order.
        SCOPED_TRACE(threads);
        trace::SetFitThreadCount(threads);
        form->OnCommand(Form::TraceButton);
        // Guards the comparison: a trace with few vectors, or none, would agree on any number of
        // threads without proving anything.
        ASSERT_GT(Vectors().size(), 20u);
        const std::vector<std::string> spans = Spans(Vectors());
        if (first.empty())
            first = spans;
        else
            EXPECT_EQ(spans, first);
    }
    // Each run replaced the one before it, so three traces leave a single undo step, and Vectors()
    // held only the current run's result each time.
    EXPECT_EQ(Undos(), 1u);
}

// Answers every step until the nth, then reports Cancel.
class CancellingWindow : public utProgressWindow {
public:
    explicit CancellingWindow(int steps) : m_steps(steps) {}
    bool SetPercentProgress(int) override { return Go(); }
    bool StepProgress() override { return Go(); }
    // Asking does not count as a step, so the tracer may poll as often as it likes without
    // bringing the cancel nearer. Once the limit is reached the answer stays true.
    bool IsCancelled() override { return m_calls >= m_steps; }
    void SetText(const std::string&, bool) override {}
    bool SetRange(int, int, int, bool, bool) override { return true; }
    void SetPosition(int, bool) override {}
    void Step() override {}
    void PumpMessages() override {}

private:
    // The count goes up before the comparison: with m_steps = 1 the first call already returns
    // false, with 2 the first returns true and the second false.
    bool Go() { return ++m_calls < m_steps; }
    int m_steps;
    int m_calls = 0;
};

TEST_F(FitVectorsTest, ACancelledTraceAddsNothingAndKeepsTheEarlierTrace)
{
    Form* form = TracedFirstSquare();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(Vectors().size(), 1u);
    for (int steps : {1, 2}) { // in the tracer's seeds, then in the fit
        SCOPED_TRACE(steps);
        // The hook hands the trace a cancelling window in place of the usual one, and lasts for
        // one pass of the loop.
        testsupport::ScopedProgressWindowHooks progress{
            {[steps](const std::string&, bool, bool, int) -> std::unique_ptr<utProgressWindow> {
                return std::make_unique<CancellingWindow>(steps);
            }}};
        // With green added, a completed trace would cover 128. An area still at 64 therefore shows
        // that the old trace was kept and not replaced by an equal one.
        Check(*form, 1, true);
        form->OnCommand(Form::TraceButton);
        EXPECT_EQ(Vectors().size(), 1u);
        EXPECT_NEAR(TotalArea(), 64.0, 1e-6) << "the first trace, one square";
        EXPECT_TRUE(form->HasTraceToTakeBack());
        EXPECT_EQ(Undos(), 1u);
        EXPECT_TRUE(window->IsControlEnabled(Form::TraceButton));
        EXPECT_TRUE(window->IsControlEnabled(Form::CloseButton));
    }
    form->OnCommand(Form::CloseButton);
    EXPECT_TRUE(Vectors().empty()) << "still revocable: Close takes it back";
}

TEST_F(FitVectorsTest, AfterClosingTheBitmapsPaletteAndStoredBytesAreAsBefore)
{
    kcCadBitmap* bitmap = Place(Blocks(4, 4, SixteenColours()));
    const kcCadBitmap::Palette base = bitmap->GetBasePalette();
    // A copy of the 256 entries; the pointer from GetImagePalette would show later changes and
    // make the comparison at the end meaningless.
    const std::vector<utPaletteEntry> shown(bitmap->GetImagePalette(), bitmap->GetImagePalette() + 256);
    // A first session stores the form's values with the bitmap.
    Form* form = OpenOn(bitmap);
    ASSERT_NE(form, nullptr);
    // Closing writes the form's values to the bitmap, which changes its record. The bytes to
    // compare with are taken only after this, or the second session would differ by those added
    // values alone.
    form->OnCommand(Form::CloseButton);
    const std::vector<uint8_t> stored = testsupport::StoredRecord(*bitmap);

    // A second one previews all it can, then puts the values back.
    form = OpenOn(bitmap);
    ASSERT_NE(form, nullptr);
    Check(*form, 3, true);
    Threshold(*form, 40);
    // Moves the threshold from 40 back to 50 while the slider still means a percentage; after the
    // switch to colours it would set the number of colours.
    Slide(*form, Form::ModeSlider, 50);
    window->SetCheck(Form::ThresholdRadio, 0);
    window->SetCheck(Form::ColoursRadio, 1);
    form->OnCommand(Form::ColoursRadio);
    // The fade is not put back, and need not be: the preview's fade is not stored with the bitmap,
    // so the record must still match.
    Slide(*form, Form::FadeSlider, 10);
    EXPECT_NE(std::vector<utPaletteEntry>(bitmap->GetImagePalette(), bitmap->GetImagePalette() + 256), shown);
    Check(*form, 3, false);
    form->OnCommand(Form::CloseButton);
    EXPECT_TRUE(document->GetSelection().IsEmpty());
    EXPECT_EQ(bitmap->GetBasePalette(), base);
    EXPECT_EQ(std::vector<utPaletteEntry>(bitmap->GetImagePalette(), bitmap->GetImagePalette() + 256), shown);
    EXPECT_EQ(bitmap->GetPaletteState(), kcCadBitmap::Faded);
    EXPECT_EQ(testsupport::StoredRecord(*bitmap), stored);
}

TEST_F(FitVectorsTest, SettingsAreReadClampedAndWrittenBack)
{
    // Written before the form opens, since opening is when they are read. The numbers are out of
    // range and come back as the nearest limit: 40 colours become 16, a threshold of 7.0 becomes
    // 0.99, an area of 0 becomes 1, green 300 becomes 255.
    ProfileSetInt(Form::kSection, "fvfNumColours", 40);
    ProfileSetDouble(Form::kSection, "fvfThresholdValue", 7.0);
    ProfileSetDouble(Form::kSection, "fvfMinBoundaryArea", 0.0);
    ProfileSetInt(Form::kSection, "fvfLinkColourGreen", 300);
    ProfileSetBool(Form::kSection, "fvfLinkColours", false);
    Form* form = OpenOn(nullptr);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Form::Program().numColours, 16);
    EXPECT_DOUBLE_EQ(Form::Program().threshold, 0.99);
    EXPECT_DOUBLE_EQ(Form::Program().minimumArea, 1.0);
    EXPECT_EQ(Form::Program().link.green, 255);
    // The stored false is not taken over: linking comes out on, its check box is hidden, and true
    // is written back when the form goes.
    EXPECT_TRUE(Form::Program().linkColours);
    EXPECT_TRUE(window->IsControlVisible(Form::Message));
    EXPECT_FALSE(window->IsControlEnabled(Form::TraceButton));
    EXPECT_FALSE(window->IsControlVisible(Form::LinkCheck));
    Form::Program().minimumArea = 6;
    shell.drawing.RemoveForm();
    // The default passed here is 0, and false in the next check, so a value that was not written
    // would fail and not pass by chance.
    EXPECT_DOUBLE_EQ(ProfileGetDouble(Form::kSection, "fvfMinBoundaryArea", 0), 6.0);
    EXPECT_TRUE(ProfileGetBool(Form::kSection, "fvfLinkColours", false));
}

} // namespace

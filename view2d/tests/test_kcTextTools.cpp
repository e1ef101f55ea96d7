// The text entry tool (placing the text form's text, its box, no rotate handles) and the kerning
// tool (kerning clicks, the arc-layout handles and their drag, nudges), each change one undo step.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "document/umUndoRedoManager.h"
#include "geometry/kdContour.h"
#include "testsupport/RecordBytes.h"
#include "text/tests/TextFixtures.h"
#include "text/txtArcText.h"
#include "text/txtBlock.h"
#include "text/txtTextHit.h"
#include "view2d/kcTextFormLink.h"
#include "view2d/kcTextTools.h"
#include "view2d/tests/CadViewJob.h"
#include "view2d/tests/DrawingFormFakes.h"

using testsupport::StoredRecord;

namespace {

class TextTools : public CadViewJob {
protected:
    void SetUp() override
    {
        CadViewJob::SetUp();
        // Each test starts from the select tool, so activating a text tool is a real change of
        // tool.
        ActivateSelectTool();
        layer = document->GetLayerManager()->GetActiveLayer();
        ASSERT_NE(layer, nullptr);
    }
    txtBlock* AddText(const std::string& text, double size = 10.0)
    {
        auto block = text_test::MakeBlock(text, size);
        // The layer owns the block after the move. The returned pointer is borrowed, and a test
        // that undoes or cancels an edit looks the block up again by its id.
        txtBlock* raw = block.get();
        EXPECT_TRUE(layer->AddObject(std::move(block), false));
        return raw;
    }
    kcCadContour* AddLine(gePoint2 a, gePoint2 b)
    {
        auto contour = std::make_unique<kdContour>(0.001);
        contour->MoveTo2D(a);
        contour->LineTo2D(b);
        auto object = std::make_unique<kcCadContour>(std::move(contour));
        kcCadContour* raw = object.get();
        EXPECT_TRUE(layer->AddObject(std::move(object), false));
        return raw;
    }
    void Select(std::initializer_list<kcCadObject*> objects)
    {
        document->ClearSelection();
        for (kcCadObject* object : objects)
            document->GetSelection().Add(object, true, false);
    }
    kcTxtKernTool* StartKern()
    {
        // The kerning tool goes by the name kcTextEditTool in the document. It examines the
        // selection when it is activated, so a test has to select before calling this.
        EXPECT_TRUE(document->ActivateTool("kcTextEditTool"));
        auto* tool = dynamic_cast<kcTxtKernTool*>(document->GetActiveTool());
        EXPECT_NE(tool, nullptr);
        return tool;
    }
    kcTxtEntryTool* StartEntry()
    {
        EXPECT_TRUE(document->ActivateTool("kcTxtEntryTool"));
        auto* tool = dynamic_cast<kcTxtEntryTool*>(document->GetActiveTool());
        EXPECT_NE(tool, nullptr);
        return tool;
    }
    void Press(kcCadTool* tool, gePoint2 p, uint32_t flags = 0)
    {
        // The event goes straight to the tool with the pixel and the exact world point, so the
        // world position a tool receives is not rounded to a pixel.
        const utPixelPoint px = view.WorldToScreen(p);
        tool->LButtonDown(&view, flags | kMouseLeft, px.x, px.y, p);
    }
    void Release(kcCadTool* tool, gePoint2 p, uint32_t flags = 0)
    {
        // No left button in the flags here, as it is already up when the release arrives.
        const utPixelPoint px = view.WorldToScreen(p);
        tool->LButtonUp(&view, flags, px.x, px.y, p);
    }
    void MoveTo(kcCadTool* tool, gePoint2 p, uint32_t flags = 0)
    {
        // The left button is not added to the flags, so a drag in these tests goes on because the
        // tool remembers the press.
        const utPixelPoint px = view.WorldToScreen(p);
        tool->MouseMove(&view, flags, px.x, px.y, p);
    }
    void Click(kcCadTool* tool, gePoint2 p, uint32_t flags = 0)
    {
        Press(tool, p, flags);
        Release(tool, p, flags);
    }
    size_t Undos() const { return document->GetUndoManager().GetUndoCount(); }
    int LastUndoName() const
    {
        // Index 0 is the latest step. -1 means there is nothing to undo.
        const umUndoRedoState* state = document->GetUndoManager().GetUndoState(0);
        return state ? state->GetNameId() : -1;
    }
    txtBlock* TextById(const GUID& id) const
    {
        // Gives null both for an id that is gone and for an object that is no text.
        return dynamic_cast<txtBlock*>(document->GetLayerManager()->FindObjectById(id));
    }

    // The document makes the 2D view's own tools.
    testsupport::ScopedHooks<kcCadToolFactory, &InstallCadToolFactory> factory{&MakeView2dTool};
    drawingfakes::Shell shell;
    kcCadLayer* layer = nullptr;
};

// -- The kerning tool

TEST_F(TextTools, KernActivationKeepsOnlyOneTextAndGivesAPlainTextAStraightArcLayout)
{
    txtBlock* text = AddText("AB");
    kcCadContour* line = AddLine({0, -20}, {50, -20});
    Select({text, line});
    StartKern();
    // The tool does not pick the text out of a mixed selection; it drops the whole of it.
    EXPECT_TRUE(document->GetSelection().IsEmpty()) << "two objects";
    EXPECT_EQ(view.GetHighlightColour(), kcTxtKernTool::kSelectionColour);

    // The selection is judged on activation, so the tool must be left and entered again for each
    // case.
    document->ActivateSelectTool(0, 0);
    Select({line});
    StartKern();
    EXPECT_TRUE(document->GetSelection().IsEmpty()) << "one object that is no text";

    document->ActivateSelectTool(0, 0);
    Select({text});
    // Shows that the layout found below was made by the activation. Its radius of 0 stands for a
    // straight baseline.
    ASSERT_FALSE(text->HasArcText());
    StartKern();
    EXPECT_EQ(document->GetSelection().GetHead(), text);
    ASSERT_TRUE(text->HasArcText());
    EXPECT_EQ(text->GetArcText()->GetRadius(), 0.0) << "straight";
}

TEST_F(TextTools, AKernClickChangesTheSpacingByItsStepAndIsOneUndoBatch)
{
    struct Case {
        uint32_t flags;
        bool tighten;
        double step;
    };
    // Shift turns tightening into loosening and Ctrl makes the step four times as large, 0.2
    // instead of 0.05; the four cases cover each combination.
    for (const Case& c : {Case{0, true, 0.05}, Case{kMouseControl, true, 0.2}, Case{kMouseShift, false, 0.05},
                          Case{kMouseShift | kMouseControl, false, 0.2}}) {
        SCOPED_TRACE(c.flags);
        // The selection is emptied before the objects are deleted so that it refers to none of
        // them, and the undo list is cleared so that each case can expect exactly one step.
        document->ClearSelection();
        layer->DeleteAllObjects();
        document->GetUndoManager().Clear();
        txtBlock* text = AddText("AB");
        Select({text});
        kcTxtKernTool* tool = StartKern();
        // Taken after the tool has started, because activation gives the block its arc layout.
        // That change is no undo step, so this is the state undo must return to.
        const std::vector<uint8_t> before = StoredRecord(*text);
        // The same edit on a copy is what the click must give.
        std::unique_ptr<txtBlock> expected = kcTxtKernTool::CopyBlock(*text);
        ASSERT_NE(expected, nullptr);
        const gePoint2 at{9.0, 3.0};
        txtTextHit hit;
        // Makes sure the point falls on a character; a hit of another kind would test a different
        // edit.
        ASSERT_TRUE(expected->HitTestCursor(at, &hit));
        ASSERT_EQ(hit.kind, txtTextHit::Char);
        ASSERT_TRUE(expected->AdjustSpacing(&hit, c.tighten, c.step, c.step));

        Click(tool, at, c.flags);
        EXPECT_EQ(StoredRecord(*text), StoredRecord(*expected));
        // Without this the comparison above would also hold if neither the click nor the edit on
        // the copy had changed anything.
        EXPECT_NE(StoredRecord(*text), before);
        EXPECT_EQ(Undos(), 1u);
        EXPECT_EQ(LastUndoName(), kcTxtKernTool::kUndoKern);

        // The id is read before the undo, which may put another object in the block's place and
        // leave the old pointer dangling.
        const GUID id = text->GetId();
        ASSERT_TRUE(document->GetUndoManager().Undo(document.get()));
        txtBlock* restored = TextById(id);
        ASSERT_NE(restored, nullptr);
        EXPECT_EQ(StoredRecord(*restored), before) << "undo gives the block back byte for byte";
        document->ActivateSelectTool(0, 0);
    }
}

TEST_F(TextTools, ALineGapClickChangesTheSpacingAboveTheLowerLineAndAboveTheFirstLineNothing)
{
    txtBlock* text = AddText("ab\ncd\nef");
    Select({text});
    kcTxtKernTool* tool = StartKern();
    const std::vector<uint8_t> before = StoredRecord(*text);
    Click(tool, {1.0, 12.0}); // above the first line
    EXPECT_EQ(Undos(), 0u);
    EXPECT_EQ(StoredRecord(*text), before);

    // Selected again so that the second click starts with the text selected, whatever the first
    // one did to the selection.
    Select({text});
    // Lines count from 0, so this is the offset of the second line, the lower one of the gap that
    // is clicked.
    const double second = text->GetLineOffset(text->GetLine(1));
    Click(tool, {1.0, -2.0}); // between the first and the second line
    EXPECT_EQ(Undos(), 1u);
    EXPECT_EQ(LastUndoName(), kcTxtKernTool::kUndoKern);
    EXPECT_NE(text->GetLineOffset(text->GetLine(1)), second);
}

TEST_F(TextTools, HandlesShowOnlyOnAOneLineTextInTheirColours)
{
    using K = kcTxtKernTool;
    txtBlock* text = AddText("AB");
    Select({text});
    kcTxtKernTool* tool = StartKern();
    // The fills of the markers drawn after the layers, and how many squares of handle size.
    auto drawn = [&](bool before, size_t& squares) {
        // Cleared for each pass, so that the fills and squares counted belong to this call alone.
        surface.Clear();
        tool->OnViewDraw(&view, before);
        std::vector<uint32_t> fills;
        for (const auto& call : surface.CallsOf("fill"))
            fills.push_back(call.colour);
        squares = 0;
        // A handle is a closed square: five points, the third opposite the first, so their
        // difference in x is the full width. Hollow handles have no fill and are found only this
        // way.
        for (const auto& call : surface.CallsOf("polyline"))
            if (call.points.size() == 5 && call.points[2].x - call.points[0].x == 2 * K::kHandleHalfSize)
                ++squares;
        return fills;
    };
    size_t squares = 0;
    // Straight text: the two bend handles and the hollow move handle.
    EXPECT_EQ(drawn(false, squares), (std::vector<uint32_t>{K::kGreen, K::kGreen}));
    // One more square than there are fills: the hollow one.
    EXPECT_EQ(squares, 3u);
    EXPECT_TRUE(drawn(true, squares).empty()) << "not in the pass before the layers";

    // Bent above: the bend-below handle goes, the rotate and resize handles come.
    const gePoint2 top = text->GetArcText()->GetHandlePoint(1);
    // Handle 1 bends the text upwards. Pulling it 6 units up gives a positive radius, which is
    // what brings out the other handles.
    Press(tool, top);
    ASSERT_EQ(tool->GetDraggedHandle(), 1);
    MoveTo(tool, {top.x, top.y + 6});
    Release(tool, {top.x, top.y + 6});
    ASSERT_GT(text->GetArcText()->GetRadius(), 0.0);
    EXPECT_EQ(drawn(false, squares), (std::vector<uint32_t>{K::kGreen, K::kRed, K::kRed, K::kBlue, K::kBlue}));
    // The five filled handles and the hollow one.
    EXPECT_EQ(squares, 6u);

    document->ActivateSelectTool(0, 0);
    txtBlock* lines = AddText("ab\ncd\nef");
    // The layout is made by hand, so the handles can only be absent because of the number of
    // lines.
    lines->CreateArcText();
    Select({lines});
    tool = StartKern();
    EXPECT_TRUE(drawn(false, squares).empty()) << "a block of three lines shows no handles";
    EXPECT_EQ(squares, 0u);
}

TEST_F(TextTools, AHandleDragRecordsOneBatchOnlyWhenItMoved)
{
    txtBlock* text = AddText("AB");
    Select({text});
    kcTxtKernTool* tool = StartKern();
    // Handle 7 moves the whole text. An unset point would mean that the handle is not offered.
    const gePoint2 middle = text->GetArcText()->GetHandlePoint(7);
    ASSERT_FALSE(middle.isUnset());

    Press(tool, middle);
    EXPECT_EQ(tool->GetDraggedHandle(), 7);
    Release(tool, middle);
    // Pressing alone must not count as a change, or each stray click on a handle would leave an
    // empty step in the undo list.
    EXPECT_EQ(Undos(), 0u) << "pressed and released without a move";
    EXPECT_EQ(tool->GetDraggedHandle(), 0);

    const std::vector<uint8_t> before = StoredRecord(*text);
    Press(tool, middle);
    // Two moves and one release: the steps in between must not be recorded one by one.
    MoveTo(tool, {middle.x + 5, middle.y + 2});
    MoveTo(tool, {middle.x + 10, middle.y + 4});
    Release(tool, {middle.x + 10, middle.y + 4});
    EXPECT_EQ(Undos(), 1u);
    EXPECT_EQ(LastUndoName(), kcTxtKernTool::kUndoHandleDrag);
    EXPECT_NE(StoredRecord(*text), before);
    // The block copy kept for a drag must be given up once the drag is committed.
    EXPECT_FALSE(tool->HoldsCopy());
}

TEST_F(TextTools, EscOrAToolSwitchDuringAHandleDragPutsTheTextBack)
{
    for (bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Esc" : "tool switch");
        document->ClearSelection();
        layer->DeleteAllObjects();
        txtBlock* text = AddText("AB");
        Select({text});
        kcTxtKernTool* tool = StartKern();
        // Again taken after activation, so the arc layout is part of what has to come back.
        const std::vector<uint8_t> before = StoredRecord(*text);
        const GUID id = text->GetId();
        const gePoint2 middle = text->GetArcText()->GetHandlePoint(7);
        Press(tool, middle);
        MoveTo(tool, {middle.x + 10, middle.y + 4});
        // Without a drag under way there would be nothing to put back, and the checks below would
        // pass for the wrong reason.
        ASSERT_TRUE(tool->IsDragged());
        // 27 is the Escape key. Both ways out end in the select tool, so the same checks serve for
        // both.
        if (escape)
            tool->KeyDown(&view, 27, 1, 0, 0, 0, gePoint2());
        else
            document->ActivateSelectTool(0, 0);
        // Looked up by id, since cancelling may swap the changed block for its copy.
        txtBlock* now = TextById(id);
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(StoredRecord(*now), before) << "not left bent";
        EXPECT_EQ(Undos(), 0u);
        // The tool is still asked after the switch, which relies on the document keeping a tool
        // object when another becomes active.
        EXPECT_FALSE(tool->IsCaptured());
        EXPECT_FALSE(tool->HoldsCopy());
        EXPECT_TRUE(document->IsToolActive("kcSelectTool"));
    }
}

TEST_F(TextTools, ArrowKeysNudgeTheSelectedTextAndOtherKeysDoNothing)
{
    txtBlock* text = AddText("AB");
    Select({text});
    kcTxtKernTool* tool = StartKern();
    const geBox2 box = text->GetExtents();
    // The distance is asked of the tool with the same key and view instead of being written down,
    // and must be above 0 for the comparison after the key press to mean anything.
    const gePoint2 offset = tool->GetNudgeOffset(kKeyRight, &view, false, false);
    ASSERT_GT(offset.x, 0);
    tool->KeyDown(&view, kKeyRight, 1, 0, 0, 0, gePoint2());
    EXPECT_NEAR(text->GetExtents().min.x, box.min.x + offset.x, 1e-9);
    EXPECT_EQ(Undos(), 1u);
    EXPECT_EQ(LastUndoName(), kcTxtKernTool::kUndoNudge);

    tool->KeyDown(&view, 46, 1, 0, 0, 0, gePoint2()); // Delete
    // Delete neither removes the text nor adds a step while this tool is active.
    EXPECT_NE(TextById(text->GetId()), nullptr);
    EXPECT_EQ(Undos(), 1u);
}

TEST(TextToolCursors, EachHitKindAndHandleHasItsCursor)
{
    using K = kcTxtKernTool;
    // Kinds 1 to 3 each have a pair of cursors, the one for Shift numbered one higher. Kinds 0 and
    // 4 show 346 with or without Shift.
    const struct {
        int kind;
        int plain, shifted;
    } kern[] = {{0, 346, 346}, {1, 309, 310}, {2, 311, 312}, {3, 307, 308}, {4, 346, 346}};
    for (const auto& row : kern) {
        EXPECT_EQ(K::KernCursor(false, row.kind), row.plain) << row.kind;
        EXPECT_EQ(K::KernCursor(true, row.kind), row.shifted) << row.kind;
    }
    // Indexed by the handle number. 0 is no handle and 8 is past the last one, and both fall back
    // to 346; 3 and 4 share a cursor, as do 5 and 6.
    const int handles[] = {346, 305, 304, 316, 316, 315, 315, kCursorSizeAll, 346};
    for (int handle = 0; handle <= 8; ++handle)
        EXPECT_EQ(K::ArcHandleCursor(handle), handles[handle]) << handle;
}

// -- The text entry tool

struct TextForm : utToolboxForm, kcITextFormLink {
    bool IsAutoLayout() const override { return autoLayout; }
    geBox2 GetTextBox() const override { return box; }
    // Only notes the point, so a test can tell how often and where the tool asked for the text to
    // be placed.
    void PlaceTextAt(double x, double y) override { placed.push_back({x, y}); }
    bool autoLayout = false;
    geBox2 box;
    std::vector<gePoint2> placed;
};

TEST_F(TextTools, AClickOnEmptySpacePlacesTheTextAndAClickOnAnObjectSelectsIt)
{
    TextForm* form = shell.Show<TextForm>();
    kcCadContour* line = AddLine({0, 40}, {50, 40});
    kcTxtEntryTool* tool = StartEntry();
    // The form must receive the world point of the click unchanged, hence the exact comparison.
    Click(tool, {10, 20});
    ASSERT_EQ(form->placed.size(), 1u);
    EXPECT_EQ(form->placed[0].x, 10);
    EXPECT_EQ(form->placed[0].y, 20);

    // The middle of the line, so the click hits an object: it is selected and the form is not
    // called again.
    Click(tool, {25, 40});
    EXPECT_EQ(document->GetSelection().GetHead(), line);
    EXPECT_EQ(form->placed.size(), 1u) << "the anchor stays";

    // With the selection empty and the click off the line, automatic layout is the only thing left
    // that can stop the placing.
    document->ClearSelection();
    form->autoLayout = true;
    Click(tool, {30, 20});
    EXPECT_EQ(form->placed.size(), 1u) << "a box is not placed by a click";
}

TEST_F(TextTools, TheEntryToolDrawsTheFormsBoxInGreyAndOffersNoRotateHandles)
{
    TextForm* form = shell.Show<TextForm>();
    form->autoLayout = true;
    form->box = geBox2({10, 10}, {60, 30});
    kcCadContour* line = AddLine({0, 40}, {50, 40});
    kcTxtEntryTool* tool = StartEntry();
    // A selected object is present on purpose: the single outline counted below shows that it adds
    // no rectangle of its own to this pass.
    Select({line});
    surface.Clear();
    // True asks for the pass before the layers, so the box lies beneath the drawing.
    tool->OnViewDraw(&view, true);
    std::vector<testsupport::RecordingDrawSurface::Call> outlines;
    for (const auto& call : surface.CallsOf("polyline"))
        if (call.points.size() == 5)
            outlines.push_back(call);
    // Five points make a closed rectangle, the first one repeated at the end, which is why the
    // filter above looks for that number.
    ASSERT_EQ(outlines.size(), 1u);
    const std::vector<utPixelPoint>& corners = outlines[0].points;
    EXPECT_EQ(corners.front().x, corners.back().x);
    EXPECT_EQ(corners.front().y, corners.back().y);
    EXPECT_EQ(corners[2].x, view.WorldToScreen({60, 30}).x);
    EXPECT_EQ(corners[2].y, view.WorldToScreen({60, 30}).y);
    const auto pens = surface.CallsOf("pen");
    ASSERT_FALSE(pens.empty());
    EXPECT_EQ(pens.back().colour, kcTxtEntryTool::kBoxColour);
    // The box is drawn in the ordinary mode, so it is not a preview that a second drawing would
    // erase.
    EXPECT_TRUE(surface.CallsOf("xor").empty());

    tool->SetTransformMode(true, false);
    EXPECT_TRUE(tool->IsHandleModeEnabled(kcViewSelectTool::CanMove));
    EXPECT_FALSE(tool->IsHandleModeEnabled(kcViewSelectTool::CanRotate));
    // A combined mask needs all of its modes: moving is enabled, but asking for moving and
    // rotating together still fails.
    EXPECT_FALSE(tool->IsHandleModeEnabled(kcViewSelectTool::CanMove | kcViewSelectTool::CanRotate));
}

TEST_F(TextTools, LeavingTheEntryToolClosesTheTextForm)
{
    shell.Show<TextForm>();
    StartEntry();
    // The switch of tool alone must close the form; the test never closes it itself.
    document->ActivateSelectTool(0, 0);
    EXPECT_EQ(shell.drawing.form, nullptr);
}

} // namespace

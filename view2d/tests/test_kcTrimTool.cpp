// The trim geometry on plain contours, and the trim tool driven through its events on a job.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadMarker.h"
#include "document/umUndoRedoManager.h"
#include "foundation/services/kcAppMonitor.h"
#include "geometry/kdContour.h"
#include "view2d/View2dServices.h"
#include "view2d/kcShapeBuilders.h"
#include "view2d/kcTrimGeometry.h"
#include "view2d/kcTrimTool.h"
#include "view2d/tests/CadViewJob.h"
#include "view2d/tests/DrawingFormFakes.h"

namespace {

constexpr double kT = 0.01; // the trim tolerance of a millimetre job

std::unique_ptr<kdContour> Polyline(std::initializer_list<gePoint2> points)
{
    auto contour = std::make_unique<kdContour>(0.001);
    bool first = true;
    for (const gePoint2& p : points) {
        if (first)
            contour->MoveTo2D(p);
        else
            contour->LineTo2D(p);
        first = false;
    }
    return contour;
}

double Length(const kdContour& contour) { return contour.GetPolylineLength(); }

// -- The geometry

TEST(TrimGeometry, SplitAtTheClickGivesPiecesRunningAwayFromIt)
{
    std::unique_ptr<kdContour> line = Polyline({{0, 0}, {100, 0}});
    std::unique_ptr<kdContour> backward, forward;
    ASSERT_TRUE(SplitContourAtHit(*line, 0, 0.4, backward, forward));
    ASSERT_TRUE(backward && forward);
    EXPECT_NEAR(backward->StartPoint().x, 40, 1e-9);
    EXPECT_NEAR(backward->EndPoint().x, 0, 1e-9);
    EXPECT_NEAR(forward->StartPoint().x, 40, 1e-9);
    EXPECT_NEAR(forward->EndPoint().x, 100, 1e-9);
    // At the very ends only one piece; a closed loop gives the whole loop both ways.
    ASSERT_TRUE(SplitContourAtHit(*line, 0, 0.000001, backward, forward));
    EXPECT_FALSE(backward);
    ASSERT_TRUE(forward);
    EXPECT_NEAR(Length(*forward), 100, 1e-9);
    std::unique_ptr<kdContour> square = Polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    ASSERT_TRUE(SplitContourAtHit(*square, 1, 0.5, backward, forward));
    EXPECT_NEAR(Length(*backward), 40, 1e-9);
    EXPECT_NEAR(forward->StartPoint().y, 5, 1e-9);
    EXPECT_NEAR(backward->StartPoint().y, 5, 1e-9);
    EXPECT_NEAR(backward->EndPoint().y, 5, 1e-9);
    // What cannot be split changes nothing.
    for (auto [index, parameter] : {std::pair{1, 0.5}, std::pair{0, 1.5}, std::pair{0, std::nan("")}})
        EXPECT_FALSE(SplitContourAtHit(*line, index, parameter, backward, forward));
}

// A crossing moves the cut earlier only; the search box follows the cut, so a vector beyond the
// cut is never polygonised, and a zero-length segment is skipped.
TEST(TrimGeometry, TheSearchBoxShrinksWithTheCut)
{
    const std::unique_ptr<kdContour> near = Polyline({{60, -5}, {60, 5}});
    const std::unique_ptr<kdContour> far = Polyline({{80, -5}, {80, 5}});
    const std::unique_ptr<kdContour> degenerate = Polyline({{60, -5}, {60, -5}, {60, 5}});
    struct Case {
        std::vector<const kdContour*> order;
        bool narrow;
        int polygonised;
    } cases[] = {
        {{near.get(), far.get()}, true, 1},       // after 60 the box ends at 60: 80 is not looked at
        {{far.get(), near.get()}, true, 2},       // 80 first, then 60 moves the cut earlier
        {{near.get(), far.get()}, false, 2},      // without the box everything is polygonised
        {{degenerate.get(), far.get()}, true, 1}, // its zero-length segment is passed over
    };
    for (const Case& c : cases) {
        kcTrimPiece piece(Polyline({{50, 0}, {100, 0}}), kT);
        kcTrimSearchStats stats;
        for (const kdContour* other : c.order)
            piece.CutByObject(*other, nullptr, c.narrow, &stats);
        EXPECT_EQ(stats.polygonised, c.polygonised);
        EXPECT_NEAR(piece.cutPoint.x, 60, 1e-9);
        EXPECT_LT(piece.searchBox.max.x, 60.1);
    }
}

// The loose ends and earlier trims' ends cut the piece, but one on the piece's own end not within
// a quarter of its first or last segment; open ends on the piece's ends do not cut at all.
TEST(TrimGeometry, PointsCutExceptNearThePiecesOwnEnds)
{
    struct Case {
        gePoint2 point;
        bool allowEnds;
        bool cut;
        double x;
    } cases[] = {
        {{70, 0.01}, false, true, 70}, // a loose end on the piece
        {{70, 1}, false, false, 0},    // off the piece
        {{50, 0}, true, false, 0},     // the piece's start: its first quarter is kept out
        {{100, 0}, true, false, 0},    // its end
        {{100, 0}, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point.x);
        kcTrimPiece piece(Polyline({{50, 0}, {100, 0}}), kT);
        piece.CutAtPoints({c.point}, c.allowEnds);
        EXPECT_EQ(piece.IsCut(), c.cut);
        if (c.cut) {
            EXPECT_NEAR(piece.cutPoint.x, c.x, 1e-9);
        }
    }
    // A T-junction at the start of a piece of two segments cuts on the second segment.
    kcTrimPiece piece(Polyline({{0, 0}, {10, 0}, {10, 10}}), kT);
    EXPECT_TRUE(piece.CutAtPoints({{0, 0}, {10, 5}}, true));
    EXPECT_NEAR(piece.cutPoint.y, 5, 1e-9);
}

TEST(TrimGeometry, SelfAndMutualCrossingsCut)
{
    // A loop of a piece crossing itself at (5, 0).
    kcTrimPiece self(Polyline({{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, -5}}), kT);
    int marker = 0;
    auto* vector = reinterpret_cast<const kcCadObject*>(&marker);
    EXPECT_TRUE(self.SelfCut(vector));
    EXPECT_NEAR(self.cutPoint.x, 5, 1e-9);
    EXPECT_EQ(self.cuttingObject, vector);
    // Two pieces of one open vector crossing each other.
    kcTrimPiece forward(Polyline({{0, 0}, {10, 0}, {10, 5}}), kT);
    kcTrimPiece backward(Polyline({{0, 0}, {-2, 0}, {-2, -2}, {5, -2}, {5, 10}}), kT);
    EXPECT_TRUE(forward.MutualCut(backward, vector));
    EXPECT_NEAR(forward.cutPoint.x, 5, 1e-9);
    EXPECT_NEAR(backward.cutPoint.y, 0, 1e-9);
    EXPECT_NEAR(backward.cutPoint.x, 5, 1e-9);
}

// The remainder from the cut on; one under 10 t is dropped.
TEST(TrimGeometry, RemaindersShorterThanTenTolerancesVanish)
{
    for (auto [crossAt, kept] : {std::pair{60.0, 40.0}, std::pair{99.95, 0.0}}) {
        kcTrimPiece piece(Polyline({{50, 0}, {100, 0}}), kT);
        const std::unique_ptr<kdContour> crossing = Polyline({{crossAt, -1}, {crossAt, 1}});
        int marker = 0;
        ASSERT_TRUE(piece.CutByObject(*crossing, reinterpret_cast<const kcCadObject*>(&marker)));
        std::unique_ptr<kdContour> rest = piece.Remainder();
        if (kept == 0)
            EXPECT_FALSE(rest);
        else {
            ASSERT_TRUE(rest);
            EXPECT_NEAR(Length(*rest), kept, 1e-9);
            EXPECT_NEAR(rest->StartPoint().x, crossAt, 1e-9);
        }
    }
}

// -- The tool

class TrimTool : public CadViewJob {
protected:
    void SetUp() override
    {
        CadViewJob::SetUp();
        ResetTrimAutoJoinVectors();
        ActivateSelectTool();
        for (const kcCadToolEntry& entry : GetCadToolTable())
            if (std::string_view(entry.name) == "kcTrimTool") {
                ASSERT_TRUE(document->GetTools().Add(MakeView2dTool(entry, document.get())));
            }
        layers = document->GetLayerManager();
        layer = layers->GetActiveLayer();
        ASSERT_NE(layer, nullptr);
    }
    void TearDown() override { ResetTrimAutoJoinVectors(); }

    kcTrimTool* Start()
    {
        EXPECT_TRUE(document->ActivateTool("kcTrimTool"));
        auto* tool = dynamic_cast<kcTrimTool*>(document->GetActiveTool());
        EXPECT_NE(tool, nullptr);
        return tool;
    }
    kcCadContour* Add(std::unique_ptr<kdContour> contour, int32_t colour = 0)
    {
        auto object = std::make_unique<kcCadContour>(std::move(contour));
        object->SetColour(colour);
        kcCadContour* raw = object.get();
        EXPECT_TRUE(layer->AddObject(std::move(object), false));
        return raw;
    }
    void Click(kcTrimTool* tool, const gePoint2& p, uint32_t flags = 0)
    {
        const utPixelPoint px = view.WorldToScreen(p);
        tool->LButtonDown(&view, flags | kMouseLeft, px.x, px.y, p);
        tool->LButtonUp(&view, flags, px.x, px.y, p);
    }
    std::vector<kcCadContour*> Contours() const
    {
        std::vector<kcCadContour*> found;
        for (kcCadObject* object : layer->GetObjects())
            if (auto* contour = dynamic_cast<kcCadContour*>(object))
                found.push_back(contour);
        return found;
    }
    size_t Undos() const { return document->GetUndoManager().GetUndoCount(); }
    int LastUndoName() const
    {
        const umUndoRedoState* state = document->GetUndoManager().GetUndoState(0);
        return state ? state->GetNameId() : -1;
    }

    testsupport::ScopedHooks<kcCadToolFactory, &InstallCadToolFactory> factory{&MakeView2dTool};
    drawingfakes::Shell shell;
    kcCadLayerManager* layers = nullptr;
    kcCadLayer* layer = nullptr;
};

TEST_F(TrimTool, AClickBetweenTwoCrossingsKeepsTheOuterPartsInOneStep)
{
    kcCadContour* line = Add(Polyline({{0, 20}, {100, 20}}), 0x123456);
    Add(Polyline({{30, 0}, {30, 40}}));
    Add(Polyline({{70, 0}, {70, 40}}));
    kcTrimTool* tool = Start();
    const GUID lineId = line->GetId();
    Click(tool, {50, 20});
    EXPECT_EQ(layers->FindObjectById(lineId), nullptr);
    std::vector<double> lengths;
    for (kcCadContour* contour : Contours())
        if (contour->GetStartPoint().y == 20) {
            lengths.push_back(contour->GetLength());
            EXPECT_EQ(contour->GetColour(), 0x123456);
            EXPECT_EQ(contour->GetLayerId(), layer->GetId());
        }
    ASSERT_EQ(lengths.size(), 2u);
    EXPECT_NEAR(lengths[0], 30, 1e-9);
    EXPECT_NEAR(lengths[1], 30, 1e-9);
    EXPECT_EQ(Undos(), 1u) << "one batch";
    EXPECT_EQ(LastUndoName(), kcTrimTool::kUndoTrim);
    ASSERT_EQ(tool->GetNewEnds().size(), 2u);
    EXPECT_NEAR(tool->GetNewEnds()[0].x + tool->GetNewEnds()[1].x, 100, 1e-9);
    // Undone, the line is back whole.
    ASSERT_TRUE(document->GetUndoManager().Undo(document.get()));
    EXPECT_NE(layers->FindObjectById(lineId), nullptr);
    EXPECT_EQ(Contours().size(), 3u);
}

// Nothing crosses: a line goes, a circle stays unless Shift is held.
TEST_F(TrimTool, UncrossedVectorsAreDeletedClosedOnesOnlyWithShift)
{
    kcCadContour* line = Add(Polyline({{0, 40}, {50, 40}}));
    std::unique_ptr<kcCadContour> circle = CreateCircle(20, {80, 20});
    kcCadContour* ring = circle.get();
    ASSERT_TRUE(layer->AddObject(std::move(circle), false));
    kcTrimTool* tool = Start();
    const GUID lineId = line->GetId(), ringId = ring->GetId();
    Click(tool, {25, 40});
    EXPECT_EQ(layers->FindObjectById(lineId), nullptr);
    EXPECT_EQ(LastUndoName(), kcTrimTool::kUndoTrim);
    Click(tool, {90, 20});
    EXPECT_NE(layers->FindObjectById(ringId), nullptr);
    EXPECT_EQ(Undos(), 1u);
    Click(tool, {90, 20}, kMouseShift);
    EXPECT_EQ(layers->FindObjectById(ringId), nullptr);
    EXPECT_EQ(Undos(), 2u);
}

TEST_F(TrimTool, ACircleCrossedTwiceLosesTheArcHoldingTheClick)
{
    std::unique_ptr<kcCadContour> circle = CreateCircle(20, {50, 25});
    ASSERT_TRUE(layer->AddObject(std::move(circle), false));
    kcCadContour* chord = Add(Polyline({{45, 0}, {45, 50}})); // crosses 5 left of the centre
    kcTrimTool* tool = Start();
    Click(tool, {40, 25}); // the circle's left end, left of the chord
    ASSERT_EQ(Contours().size(), 2u);
    kcCadContour* kept = Contours()[0] == chord ? Contours()[1] : Contours()[0];
    EXPECT_FALSE(kept->IsClosed()) << "one open vector";
    EXPECT_NEAR(kept->GetStartPoint().x, 45, 1e-6);
    EXPECT_NEAR(kept->GetEndPoint().x, 45, 1e-6);
    const geBox2 box = kept->GetContour()->ComputeBounds();
    EXPECT_NEAR(box.max.x, 60, 1e-3) << "the right-hand arc stays";
    EXPECT_NEAR(box.min.x, 45, 1e-6);
    EXPECT_EQ(Undos(), 1u);
}

// The T-junction a trim leaves (its new end on the bar) cuts the next trim of the bar.
TEST_F(TrimTool, AnEndAnEarlierTrimMadeCutsLaterTrims)
{
    const GUID stem = Add(Polyline({{50, 0}, {50, 40}}))->GetId(); // the trim deletes the object
    Add(Polyline({{0, 20}, {100, 20}}));
    Add(Polyline({{60, 10}, {60, 30}}));
    kcTrimTool* tool = Start();
    // The stem above the bar goes: its new end (50, 20) is left on the bar.
    Click(tool, {50, 30});
    EXPECT_EQ(layers->FindObjectById(stem), nullptr);
    ASSERT_EQ(tool->GetNewEnds().size(), 1u);
    // The bar clicked between the stem's end and x = 60 loses only that stretch.
    Click(tool, {55, 20});
    std::vector<double> lengths;
    for (kcCadContour* contour : Contours())
        if (contour->GetStartPoint().y == 20 && contour->GetEndPoint().y == 20)
            lengths.push_back(contour->GetLength());
    std::sort(lengths.begin(), lengths.end());
    ASSERT_EQ(lengths.size(), 2u);
    EXPECT_NEAR(lengths[0], 40, 1e-6);
    EXPECT_NEAR(lengths[1], 50, 1e-6);
}

TEST_F(TrimTool, CtrlClickOnlyMarksTheCutsAndTheMarkersGoBeforeASave)
{
    Add(Polyline({{0, 20}, {100, 20}}));
    Add(Polyline({{30, 0}, {30, 40}}));
    Add(Polyline({{70, 0}, {70, 40}}));
    kcTrimTool* tool = Start();
    Click(tool, {50, 20}, kMouseControl);
    std::vector<std::string> texts;
    for (kcCadObject* object : layer->GetObjects())
        if (auto* marker = dynamic_cast<kcCadMarker*>(object))
            texts.push_back(marker->GetText());
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"Left", "Right"}));
    EXPECT_EQ(Undos(), 0u);
    EXPECT_EQ(Contours().size(), 3u);
    // The next click removes them (and trims).
    Click(tool, {50, 20});
    EXPECT_TRUE(tool->GetMarkers().empty());
    EXPECT_EQ(layer->GetObjectCount(), 4u);
    // Markers showing when the job is saved are taken out first, with no record.
    Click(tool, {30, 30}, kMouseControl); // the upright cut by the end the trim left on it
    ASSERT_FALSE(tool->GetMarkers().empty());
    const size_t undos = Undos();
    kcAppMonitor::NotifyAll(kcAppMonitor::BeforeSave, document.get(), "job.crv");
    EXPECT_TRUE(tool->GetMarkers().empty());
    for (kcCadObject* object : layer->GetObjects())
        EXPECT_EQ(dynamic_cast<kcCadMarker*>(object), nullptr);
    EXPECT_EQ(Undos(), undos);
}

// Leaving the tool joins the pieces again in one step, which one undo takes back.
TEST_F(TrimTool, LeavingJoinsThePiecesInOneStep)
{
    Add(Polyline({{0, 20}, {100, 20}}));
    Add(Polyline({{40, 0}, {40, 40}}));
    kcTrimTool* tool = Start();
    Click(tool, {40, 30}); // the upper part of the upright goes: its new end lies on the line
    Click(tool, {60, 20}); // the right part of the line goes
    const size_t pieces = Contours().size();
    ASSERT_EQ(pieces, 2u);
    const size_t undos = Undos();
    document->ActivateSelectTool(0, 0);
    EXPECT_EQ(Undos(), undos + 1);
    EXPECT_EQ(LastUndoName(), kcTrimTool::kUndoRejoin);
    ASSERT_EQ(Contours().size(), 1u);
    EXPECT_NEAR(Contours()[0]->GetLength(), 60, 1e-6);
    ASSERT_TRUE(document->GetUndoManager().Undo(document.get()));
    EXPECT_EQ(Contours().size(), pieces);
}

// Many pieces, with a vector that takes no part between them in the layer: the pieces go and the
// joined one comes in one step; undo gives back the pieces and leaves the other, redo joins again.
TEST_F(TrimTool, RejoiningManyPiecesLeavesTheOthersAndUndoesInOneStep)
{
    std::vector<gePoint2> ends;
    kcCadContour* other = nullptr;
    for (int i = 0; i < 12; ++i) {
        const gePoint2 a{5.0 * i, (i % 2) * 5.0}, b{5.0 * (i + 1), ((i + 1) % 2) * 5.0};
        Add(Polyline({a, b}));
        ends.push_back(b);
        if (i == 5)
            other = Add(Polyline({{0, 30}, {20, 30}}), 7);
    }
    const size_t undos = Undos();
    ASSERT_TRUE(RejoinTrimmedVectors(*document, &view, ends));
    EXPECT_EQ(Undos(), undos + 1);
    EXPECT_EQ(LastUndoName(), kcTrimTool::kUndoRejoin);
    auto lengths = [this] {
        std::multiset<long> found;
        for (kcCadContour* contour : Contours())
            found.insert(std::lround(contour->GetLength() * 1000));
        return found;
    };
    const long piece = std::lround(std::sqrt(50.0) * 1000), joined = std::lround(12 * std::sqrt(50.0) * 1000);
    EXPECT_EQ(lengths(), (std::multiset<long>{20000, joined}));
    EXPECT_EQ(layer->GetObjects().GetHead(), other) << "the other vector stays, first now";
    ASSERT_TRUE(document->GetUndoManager().Undo(document.get()));
    std::multiset<long> pieces{20000};
    for (int i = 0; i < 12; ++i)
        pieces.insert(piece);
    EXPECT_EQ(lengths(), pieces);
    ASSERT_TRUE(document->GetUndoManager().Redo(document.get()));
    EXPECT_EQ(lengths(), (std::multiset<long>{20000, joined}));
}

// A lone piece whose ends meet is closed under its own record: undoing it opens the vector again,
// and the trim before it still undoes.
TEST_F(TrimTool, ClosingALonePieceIsItsOwnUndoStep)
{
    const GUID hook = Add(Polyline({{10, 10.05}, {10, 40}, {50, 40}, {50, 10}, {0, 10}}))->GetId();
    Add(Polyline({{9.95, 5}, {9.95, 15}}));
    kcTrimTool* tool = Start();
    Click(tool, {5, 10}); // the tail beyond the upright goes; the new end lies 0.07 from the start
    ASSERT_EQ(Contours().size(), 2u);
    EXPECT_EQ(layers->FindObjectById(hook), nullptr);
    const size_t undos = Undos();
    document->ActivateSelectTool(0, 0);
    EXPECT_EQ(Undos(), undos + 1);
    EXPECT_EQ(LastUndoName(), kcTrimTool::kUndoRejoin);
    auto longest = [this] {
        kcCadContour* found = nullptr;
        for (kcCadContour* contour : Contours())
            if (!found || contour->GetLength() > found->GetLength())
                found = contour;
        return found;
    };
    EXPECT_TRUE(longest()->IsClosed());
    ASSERT_TRUE(document->GetUndoManager().Undo(document.get()));
    EXPECT_FALSE(longest()->IsClosed());
    ASSERT_TRUE(document->GetUndoManager().Undo(document.get()));
    EXPECT_NEAR(longest()->GetLength(), 29.95 + 40 + 30 + 50, 1e-6) << "the trim undoes after it";
}

// Esc or a right press closes the form and returns to the select tool.
TEST_F(TrimTool, EscAndTheRightButtonLeaveTheTool)
{
    for (bool esc : {true, false}) {
        shell.Show<drawingfakes::CircleForm>();
        kcTrimTool* tool = Start();
        if (esc)
            tool->KeyDown(&view, 27, 1, 0, 0, 0, {});
        else
            tool->RButtonDown(&view, kMouseRight, 0, 0, {0, 0});
        EXPECT_FALSE(shell.drawing.HasForm());
        EXPECT_TRUE(document->IsToolActive("kcSelectTool"));
    }
}

TEST_F(TrimTool, CorruptCoordinatesChangeNothing)
{
    for (double bad : {1e300, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(bad);
        auto contour = Polyline({{0, 20}, {100, 20}, {bad, 20}});
        kcCadContour* line = Add(std::move(contour));
        kcCadContourHitInfo hit(kCursorHitInfo::Span, line, {50, 20}, {50, 20});
        hit.contourObject = line;
        hit.span = line->GetContour()->HeadPosition();
        hit.parameter = 0.5;
        kcTrimTool* tool = Start();
        tool->Trim(hit, &view, kMouseShift);
        EXPECT_NE(layers->FindObjectById(line->GetId()), nullptr);
        EXPECT_EQ(Undos(), 0u);
        layers->RemoveObject(line);
    }
}

} // namespace

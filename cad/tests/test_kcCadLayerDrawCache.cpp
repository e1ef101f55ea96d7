// The packed copies a large layer draws its plain contours from: every paint draws what the
// objects' own draws draw, through edits of every kind and through zooming in and out.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerDrawCache.h"
#include "cad/kcCadMarker.h"
#include "foundation/ge/geMatrix3.h"
#include "geometry/kdContour.h"
#include "testsupport/RecordingGraphicsView.h"

namespace {

using testsupport::RecordingGraphicsView;

// A recording view that paints only a part of itself when given one.
class PartView : public RecordingGraphicsView {
public:
    geBox2 painted; // unset: all of it
    bool IsBoxPainted(const geBox2& box) override
    {
        return painted.isUnset() || box.isUnset() ||
               (box.min.x <= painted.max.x && box.max.x >= painted.min.x && box.min.y <= painted.max.y &&
                box.max.y >= painted.min.y);
    }
};

// The reference: a view that draws point arrays its own way, for which the layer draws every
// object itself.
class OwnDrawView : public PartView {
public:
    bool DrawsPointArraysAsPolylines() override { return false; }
};

constexpr int kObjects = 300; // above the size from which a layer packs its contours

std::unique_ptr<kdContour> CircleAt(double x, double y, double radius)
{
    auto contour = std::make_unique<kdContour>(0.01);
    contour->MoveToXY(x + radius, y);
    contour->ArcTo2D({x - radius, y}, 1.0);
    contour->ArcTo2D({x + radius, y}, 1.0);
    return contour;
}

std::unique_ptr<kdContour> OctagonAt(double x, double y, double radius)
{
    auto contour = std::make_unique<kdContour>(0.01);
    contour->MoveToXY(x + radius, y);
    for (int k = 1; k <= 8; ++k)
        contour->LineToXY(x + radius * std::cos(k * M_PI / 4), y + radius * std::sin(k * M_PI / 4));
    contour->JoinEnds();
    return contour;
}

gePoint2 PlaceOf(int i) { return {5.0 + (i % 20) * 10.0, 5.0 + (i / 20) * 10.0}; }

enum class Kind { Circles, Octagons, Mixed };

// kObjects objects on a 20-column grid; the mixed drawing puts markers with texts, polylines of
// the derived class and contours of their own colour among circles and octagons.
void Fill(kcCadLayer& layer, Kind kind)
{
    layer.SetColour(0x00336699);
    for (int i = 0; i < kObjects; ++i) {
        const gePoint2 at = PlaceOf(i);
        const bool circle = kind == Kind::Circles || (kind == Kind::Mixed && i % 2 == 0);
        if (kind == Kind::Mixed && i % 7 == 3) {
            layer.AddObject(std::make_unique<kcCadMarker>(at, "M" + std::to_string(i), kcCadMarker::Square, 3,
                                                          0x00FF0000, true, 0x0000FF00),
                            false);
            continue;
        }
        std::unique_ptr<kcCadContour> object;
        if (kind == Kind::Mixed && i % 7 == 5) {
            auto polyline = std::make_unique<kcCadPolyline>();
            polyline->AddLineTo(at);
            polyline->AddArcTo({at.x + 3, at.y}, 0.5);
            polyline->AddLineTo({at.x + 3, at.y + 3});
            object = std::move(polyline);
        } else {
            object = std::make_unique<kcCadContour>(circle ? CircleAt(at.x, at.y, 3.0) : OctagonAt(at.x, at.y, 3.0));
        }
        if (kind == Kind::Mixed && i % 5 == 1) {
            object->SetFlag(kcCadObject::ColourByLayer, false);
            object->SetColour(0x00008800 + i);
        }
        layer.AddObject(std::move(object), false);
    }
}

// Both passes of the layer's drawing, as the document paints it.
std::vector<RecordingGraphicsView::Call> Paint(kcCadLayer& layer, RecordingGraphicsView& view)
{
    view.Clear();
    layer.DrawObjects(&view, false);
    layer.DrawObjects(&view, true);
    return view.calls;
}

void ExpectSameDrawing(const std::vector<RecordingGraphicsView::Call>& got,
                       const std::vector<RecordingGraphicsView::Call>& want, const std::string& what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].what, want[i].what) << what << " call " << i;
        ASSERT_EQ(got[i].colour, want[i].colour) << what << " call " << i;
        ASSERT_EQ(got[i].dotted, want[i].dotted) << what << " call " << i;
        ASSERT_EQ(got[i].points.size(), want[i].points.size()) << what << " call " << i;
        for (size_t k = 0; k < got[i].points.size(); ++k) {
            // The same bits: the copies are the points the contours give.
            ASSERT_EQ(got[i].points[k].x, want[i].points[k].x) << what << " call " << i << " point " << k;
            ASSERT_EQ(got[i].points[k].y, want[i].points[k].y) << what << " call " << i << " point " << k;
        }
    }
}

// Two layers made alike: one drawn in a view that packs, one drawn object by object.
struct Pair {
    explicit Pair(Kind kind)
    {
        Fill(packed, kind);
        Fill(own, kind);
    }
    // One paint of each at the scale; the packed one must draw what the other does.
    void PaintBoth(const std::string& what)
    {
        packedView.unitsPerPixel = ownView.unitsPerPixel = unitsPerPixel;
        packedView.painted = ownView.painted = painted;
        ExpectSameDrawing(Paint(packed, packedView), Paint(own, ownView), what);
    }
    // The same change made to both layers.
    void Both(const std::function<void(kcCadLayer&)>& change)
    {
        change(packed);
        change(own);
    }

    kcCadLayer packed{"Packed"}, own{"Own"};
    PartView packedView;
    OwnDrawView ownView;
    double unitsPerPixel = 0.5;
    geBox2 painted;
};

kcCadObject* At(kcCadLayer& layer, int index)
{
    auto it = layer.GetObjects().begin();
    std::advance(it, index);
    return *it;
}

TEST(LayerDrawCache, DrawsWhatTheObjectsDrawThemselves)
{
    struct Case {
        const char* name;
        Kind kind;
        std::function<void(kcCadLayer&)> setUp;
    };
    const Case cases[] = {
        {"circles", Kind::Circles, [](kcCadLayer&) {}},
        {"octagons", Kind::Octagons, [](kcCadLayer&) {}},
        {"mixed with markers, derived polylines and own colours", Kind::Mixed, [](kcCadLayer&) {}},
        {"some selected", Kind::Mixed,
         [](kcCadLayer& layer) {
             for (int i : {0, 10, 11, 299})
                 At(layer, i)->SetSelected(true);
         }},
        {"some on another sheet, some hidden", Kind::Circles,
         [](kcCadLayer& layer) {
             At(layer, 4)->SetSheetIndex(1);
             At(layer, 6)->SetFlag(kcCadObject::AlwaysDrawn, false);
             At(layer, 6)->SetStateFlag(kcCadObject::Shown, false);
         }},
        {"hidden layer", Kind::Circles, [](kcCadLayer& layer) { layer.SetVisible(false); }},
    };
    for (const Case& c : cases) {
        Pair pair(c.kind);
        pair.Both(c.setUp);
        // The first paint draws object by object; the second makes the copies; the third
        // draws from them.
        for (int paint = 1; paint <= 3; ++paint)
            pair.PaintBoth(std::string(c.name) + ", paint " + std::to_string(paint));
        const kcCadLayerDrawCache* cache = pair.packed.GetDrawCache();
        if (pair.packed.IsVisible()) {
            ASSERT_NE(cache, nullptr) << c.name;
            EXPECT_GT(cache->GetServedCount(), kObjects / 2) << c.name;
        } else {
            EXPECT_TRUE(pair.packedView.calls.empty());
        }
    }
}

TEST(LayerDrawCache, AnEditAfterAPaintShowsInTheNextPaint)
{
    const auto contourOf = [](kcCadLayer& layer, int index) {
        return static_cast<kcCadContour*>(At(layer, index))->GetContour();
    };
    struct Case {
        const char* name;
        std::function<void(kcCadLayer&)> edit;
        bool shows = true; // whether the drawing changes
    };
    const Case cases[] = {
        {"moved",
         [](kcCadLayer& layer) {
             At(layer, 21)->Transform(geMatrix3::translation({1.5, -0.25}));
         }},
        {"moved into the painted part",
         [](kcCadLayer& layer) {
             At(layer, 39)->Transform(geMatrix3::translation({-150, 0}));
         }},
        {"turned about its centre",
         [](kcCadLayer& layer) {
             // A rotation by half a turn about the centre keeps the box: only the points tell.
             At(layer, 22)->Transform(geMatrix3::rotation(60.0, PlaceOf(22)));
         }},
        {"span appended", [&](kcCadLayer& layer) { contourOf(layer, 23)->LineToXY(300, 300); }},
        // At the view's tolerance a contour gives its own polygon, the same points here.
        {"own tolerance changed to the view's", [&](kcCadLayer& layer) { contourOf(layer, 25)->SetTolerance(0.5); },
         false},
        {"deleted", [](kcCadLayer& layer) { layer.RemoveObject(At(layer, 26)); }},
        {"added",
         [](kcCadLayer& layer) { layer.AddObject(std::make_unique<kcCadContour>(CircleAt(50, 50, 20)), false); }},
        {"selected", [](kcCadLayer& layer) { At(layer, 27)->SetSelected(true); }},
        {"own colour",
         [](kcCadLayer& layer) {
             At(layer, 24)->SetFlag(kcCadObject::ColourByLayer, false);
             At(layer, 24)->SetColour(0x00123456);
         }},
        {"layer colour", [](kcCadLayer& layer) { layer.SetColour(0x00FEDCBA); }},
        {"to another sheet", [](kcCadLayer& layer) { At(layer, 20)->SetSheetIndex(2); }},
        {"layer hidden", [](kcCadLayer& layer) { layer.SetVisible(false); }},
    };
    for (const Case& c : cases) {
        Pair pair(Kind::Circles);
        // A part of the view, as a pan paints it, with the objects edited near its edge.
        pair.painted = geBox2({0, 0}, {80, 200});
        for (int paint = 1; paint <= 3; ++paint)
            pair.PaintBoth(std::string(c.name) + ", before");
        const std::vector<RecordingGraphicsView::Call> before = pair.packedView.calls;
        pair.Both(c.edit);
        pair.PaintBoth(std::string(c.name) + ", after");
        EXPECT_NE(
            c.shows, pair.packedView.calls.size() == before.size() &&
                         [&] {
                             for (size_t i = 0; i < before.size(); ++i)
                                 if (before[i].colour != pair.packedView.calls[i].colour ||
                                     before[i].points.size() != pair.packedView.calls[i].points.size() ||
                                     (!before[i].points.empty() &&
                                      (before[i].points[0].x != pair.packedView.calls[i].points[0].x ||
                                       before[i].points[0].y != pair.packedView.calls[i].points[0].y)))
                                     return false;
                             return true;
                         }())
            << c.name << ": the edit changed nothing drawn";
        pair.PaintBoth(std::string(c.name) + ", after again");
    }
}

TEST(LayerDrawCache, ZoomingFollowsTheContoursKeptPolylines)
{
    // In and out by wheel steps, far in past the kept tolerance and far out past its bound, then
    // by turns to the scale where the view's tolerance is the contours' own (0.01), whose
    // polygon is copied, and away from it.
    Pair pair(Kind::Circles);
    std::vector<double> scales = {0.5, 0.5, 0.4, 0.5, 0.4, 0.5, 0.002, 0.0025, 0.002, 0.5, 2.0, 8.0, 0.5};
    for (int turn = 0; turn < 8; ++turn)
        scales.insert(scales.end(), {0.01, 0.01, 0.008, 0.008});
    size_t pointsAtStart = 0;
    for (double scale : scales) {
        pair.unitsPerPixel = scale;
        pair.PaintBoth("units per pixel " + std::to_string(scale));
        if (pointsAtStart == 0)
            pointsAtStart = pair.packedView.pointCount;
        // Polygonised again, finer: the circles need more points than the copies had.
        if (scale == 0.002) {
            EXPECT_GT(pair.packedView.pointCount, pointsAtStart);
        }
    }
}

TEST(LayerDrawCache, APaintInAnotherViewBetweenPaintsChangesNothingDrawn)
{
    // Another view (a print, finer) walks the contours again between two paints of the view.
    Pair pair(Kind::Circles);
    for (int paint = 1; paint <= 3; ++paint)
        pair.PaintBoth("before");
    for (double finer : {0.002, 0.3}) {
        OwnDrawView other;
        other.unitsPerPixel = finer;
        Paint(pair.packed, other);
        Paint(pair.own, other);
        pair.PaintBoth("after a paint at " + std::to_string(finer));
    }
}

} // namespace

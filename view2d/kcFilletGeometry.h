#pragma once
// The geometry of the fillet tool, free of any view: the corner under a click, the spans that
// round (0), relieve as a dog-bone (1) or a T-bone (2), or loop (3) it, and the rounding arc a
// click can take away again.

#include <functional>
#include <memory>

#include "foundation/ge/gePoint.h"

class kcCadContour;
class kcCadLayerManager;
class kdSpan;
class IKorvaneGraphicsView;
class umUndoRedoState;

enum kcFilletType : int { kFilletRound = 0, kFilletDogBone = 1, kFilletTBone = 2, kFilletLoop = 3 };

// The spans that replace a corner's two, in the order the new run holds them; any may be none.
struct kcFilletSpans {
    std::unique_ptr<kdSpan> first, extra1, arc1, arc2, extra2, second;
};

// The fillet of the corner between s1 (ending at it) and s2 (starting there) at the radius r (the
// tool radius) for the type; kind 1 or 2 cuts a T-bone along s1 or s2, 0 along the longer line.
// tolerance: the units tolerance (0.001 mm). False when the corner cannot take it: r not above 0,
// no corner (straight or doubling back), spans other than lines for types 0 to 2, lines too short.
// Without out only the checks run.
bool ComputeFillet(double r, const kdSpan& s1, const kdSpan& s2, int type, int kind, double tolerance,
                   kcFilletSpans* out = nullptr);

// A corner of a vector: the span ending at it and the one starting there.
struct kcFilletCorner {
    kcCadContour* vector = nullptr;
    kdSpan* first = nullptr;
    kdSpan* second = nullptr;
    int kind = 0;
};

// The first corner under the point within the tolerance on a visible, unlocked layer (nodes; for
// a T-bone spans too, giving the kind).
bool FindCorner(kcCadLayerManager& layers, IKorvaneGraphicsView* view, const gePoint2& point, double tolerance,
                int type, kcFilletCorner& corner);

// A rounding arc between two lines (one no corner click finds) and the corner the lines meet at.
struct kcRemovableFillet {
    kcCadContour* vector = nullptr;
    kdSpan* before = nullptr;
    kdSpan* arc = nullptr;
    kdSpan* after = nullptr;
    gePoint2 corner;
};

// The arc under the point on a visible, unlocked layer whose lines meet ahead of them within
// twice the sum of the material's width and height (limit; nothing for a limit not above 0).
bool FindRemovableFillet(kcCadLayerManager& layers, IKorvaneGraphicsView* view, const gePoint2& point, double tolerance,
                         double limit, kcRemovableFillet& fillet);

// The edits, each one record of the replaced spans (umVectorSpanRunState, name 518) through the
// record sink, pushed only when the vector took the new spans. False when nothing changed.
using kcRecordSink = std::function<void(std::unique_ptr<umUndoRedoState>)>;
bool ApplyFillet(const kcFilletCorner& corner, double r, int type, double tolerance, const kcRecordSink& sink);
bool ApplyFilletRemoval(const kcRemovableFillet& fillet, const kcRecordSink& sink);

// Text blocks as drawing objects: laying lines out along the base curve, drawing, extents,
// outlines, the box test, snapping and hits on the character outlines.
#include <algorithm>
#include <cmath>

#include "cad/kcCadLayer.h"
#include "foundation/services/IKorvaneGraphicsView.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdContourGroupList.h"
#include "geometry/kdSnapPoint.h"
#include "geometry/kdSpan.h"
#include "text/txtArcText.h"
#include "text/txtBaseCurve.h"
#include "text/txtBlock.h"
#include "text/txtOutlines.h"

namespace {

constexpr double RadiansToDegrees = 57.29577951308232;

// The drawing tolerance of the view, finer under a transform that enlarges.
double DrawTolerance(IKorvaneGraphicsView* view, const geMatrix3* transform)
{
    // A sixth of a pixel in world units, so the flattened curves stay well below what a pixel can
    // show.
    double tolerance = view->PixelsToWorld(1) / 6.0;
    if (transform) {
        // Transforming the origin as well and subtracting it cancels any translation, which leaves
        // only how much the transform stretches a diagonal of length about 1.1. A transform that
        // doubles gives about 2.2 and so divides the tolerance by that.
        const double length = (*transform * gePoint2{0.7777, 0.777} - *transform * gePoint2{0.0, 0.0}).length();
        // A transform that collapses the diagonal to a point has length 0; the pixel tolerance
        // then stands, since dividing would make it infinite.
        if (length > 0.0)
            tolerance /= length;
    }
    return tolerance;
}

// Copies of the character's outline contours placed by m into the group, each carrying the
// block's GUID (the toolpath code traces a contour back to its object by it); false when a copy
// fails.
bool CopyPlacedOutline(const txtChar& character, const geMatrix3& m, const GUID& id, kdContourGroup& into)
{
    // A character without an outline, such as a space may be, counts as copied; false is kept for
    // a clone that failed.
    if (!character.GetOutline())
        return true;
    for (const kdContour* contour : character.GetOutline()->GetContourList()) {
        // The clone is what gets moved. The character's own outline has to stay centred on its
        // origin, because every later layout places it from there.
        std::unique_ptr<kdContour> copy = contour->Clone();
        if (!copy)
            return false;
        copy->Transform2D(m);
        copy->SetGuid(id);
        into.AddContour(std::move(copy));
    }
    return true;
}

} // namespace

// Walks one line along the base curve and hands each character to visit with the matrix that takes
// its centred outline to its place. Drawing, extents, outlines, box test, snapping and hits all go
// through here, so they agree on positions. It returns false only when visit did, which stops the
// walk at that character; without a base curve nothing is visited and the result is true.
bool txtBlock::LayOutLine(const txtLine& line, const geMatrix3* transform,
                          const std::function<bool(txtChar&, txtWord&, const geMatrix3&)>& visit) const
{
    if (!m_baseCurve)
        return true;
    const double width = line.GetWidth();
    int32_t mode = 0;
    double shift = 0.0;
    // Right and centre start the line back by its whole or half width: a width of 40 gives a shift
    // of -40 or -20. Any other justification keeps mode 0 and no shift.
    if (m_justification == Right) {
        mode = 1;
        shift = -width;
    } else if (m_justification == Centre) {
        mode = 2;
        shift = -width / 2.0;
    }
    txtCurveCursor cursor;
    cursor.Init(m_baseCurve.get(), -GetLineOffset(&line), mode);
    if (shift != 0.0)
        cursor.Restart(shift, mode);
    bool first = true;
    for (const auto& word : line.GetWords())
        for (const auto& character : word->GetChars()) {
            // The cursor stops at each character's centre, because outlines are centred on x = 0.
            // The first character moves by half its glyph width, which leaves out its left bearing
            // so that its ink begins at the line's start. With ink from 1 to 7 the centre offset
            // is 4 but the step is 3.
            cursor.Advance(first ? character->GetGlyphWidth() / 2.0 : character->GetCentreOffset(), true);
            first = false;
            geMatrix3 placement = geMatrix3::translation(cursor.GetPoint());
            if (m_followCurve) {
                const gePoint2 normal = cursor.GetNormal();
                // The angle that turns the upright direction onto the curve's normal: a normal of
                // (0, 1) gives 0, (-1, 0) gives 90, and (1, 0) gives -90, which becomes 270 below.
                double angle = std::atan2(-normal.x, normal.y) * RadiansToDegrees;
                if (angle < 0.0)
                    angle += 360.0;
                // Needed after the addition above: a tiny negative angle plus 360 can round to
                // exactly 360, which has to become 0.
                if (angle >= 360.0)
                    angle -= 360.0;
                // The rotation is applied to the outline first, about its own centre on the
                // baseline, and the translation after it. In the other order the character would
                // swing around the world origin. Without m_followCurve characters stay upright
                // along the curve.
                placement = placement * geMatrix3::rotation(angle, {0.0, 0.0});
            }
            // The caller's transform goes on the left, so it acts on the character already placed
            // on the curve.
            if (transform)
                placement = *transform * placement;
            if (!visit(*character, *word, placement))
                return false;
            // The rest of the pitch, which includes the extra spacing. With a pitch of 10 and a
            // centre offset of 4 the cursor moves 6 here, and the next character adds its own
            // centre offset on top.
            cursor.Advance(character->GetPitch() - character->GetCentreOffset(), true);
        }
    return true;
}

// --- Drawing -----------------------------------------------------------------------------------

void txtBlock::DrawLines(IKorvaneGraphicsView* view, const geMatrix3* transform, bool xorMode)
{
    const double tolerance = DrawTolerance(view, transform);
    // One buffer borrowed from the view serves all characters, so drawing a long text does not
    // allocate points for each outline.
    std::vector<gePoint2>& buffer = view->GetPointBuffer();
    for (const auto& line : m_lines)
        LayOutLine(*line, transform, [&](txtChar& character, txtWord&, const geMatrix3& placement) {
            if (character.GetOutline())
                txt::ForEachPolygon(*character.GetOutline(), tolerance, &placement, buffer,
                                    [&](const gePoint2* points, int count) {
                                        view->DrawPolyline(points, count, xorMode);
                                        return true;
                                    });
            return true;
        });
}

void txtBlock::Draw(IKorvaneGraphicsView* view, const kcCadLayer* layer, kcCadObject* parent)
{
    if (!view)
        return;
    // A block drawn as part of a parent uses the pen it finds in the view. On its own it selects
    // one from the layer's colour, or from 0 without a layer.
    if (!parent) {
        SelectPen(view, layer ? static_cast<uint32_t>(layer->GetColour()) : 0);
        // Has to follow SelectPen, since it passes on the pen colour read back from the view.
        view->SetPen(view->GetPenColour(), false, false);
    }
    DrawLines(view, OwnTransform(), false);
}

void txtBlock::DrawTransformed(IKorvaneGraphicsView* view, const geMatrix3& m, uint32_t colour, bool xorMode)
{
    if (!view)
        return;
    view->SetPen(colour, false, false);
    // The block's own transform acts first and m on its result. A temporary product is used, so
    // the block itself does not change.
    const geMatrix3 transform = m_hasTransform ? m * m_transform : m;
    DrawLines(view, &transform, xorMode);
}

// --- Extents -----------------------------------------------------------------------------------

geBox2 txtBlock::LineExtents(const txtLine& line) const
{
    geBox2 box;
    const geMatrix3* transform = OwnTransform();
    // An empty line has no outlines to measure, so it is given an upright segment from the
    // baseline start to the line height along the normal. From (10, 0) with normal (0, 1) and
    // height 5 the box runs from (10, 0) to (10, 5), so empty lines still count in the block's
    // extents.
    if (line.GetWordCount() == 0) {
        if (!m_baseCurve)
            return box;
        const int32_t mode = m_justification == Right ? 1 : (m_justification == Centre ? 2 : 0);
        txtCurveCursor cursor;
        cursor.Init(m_baseCurve.get(), -GetLineOffset(&line), mode);
        const gePoint2 start = cursor.GetPoint();
        const gePoint2 top = start + cursor.GetNormal() * line.GetHeight();
        box.extend(transform ? *transform * start : start);
        box.extend(transform ? *transform * top : top);
        return box;
    }
    LayOutLine(line, transform, [&box](txtChar& character, txtWord&, const geMatrix3& placement) {
        // Characters without contours add nothing, so a line made only of spaces leaves the box
        // unset.
        if (character.HasContours())
            box.extend(txt::PolygonBox(*character.GetOutline(), 0.01, &placement));
        return true;
    });
    return box;
}

// The result depends on the selection as well as on the text, so extents worked out before a block
// on an arc is selected or deselected no longer fit it afterwards.
void txtBlock::CalculateExtents()
{
    m_extents.reset();
    for (const auto& line : m_lines)
        m_extents.extend(LineExtents(*line));
    // The handles of text on an arc are part of a selected block, so that they are drawn and hit.
    if (IsSelected() && m_arcText)
        for (int kind = txtArcText::BendAbove; kind <= txtArcText::ResizeEnd; ++kind) {
            // The loop steps through the handle kinds by number, so BendAbove to ResizeEnd must
            // stay consecutive. Kinds that yield an unset point are passed over.
            const gePoint2 handle = m_arcText->GetHandlePoint(kind);
            if (!handle.isUnset())
                m_extents.extend(handle);
        }
}

// --- Outlines ----------------------------------------------------------------------------------

bool txtBlock::AppendContours(kdContourGroup& group, double, bool* allMarked)
{
    // Flips after each line, so that the contours run forth along one line and back along the
    // next. Lines "AB" and "CD" give A, B, D, C. The whole contour list is turned round, so the
    // contours inside a character change order too.
    bool reverse = false;
    for (const auto& line : m_lines) {
        // Each line is gathered apart from the target group, so it can be reversed alone. When a
        // copy fails, nothing of this line has been added, but the lines before it remain in the
        // group.
        kdContourGroup placed(true);
        const bool copied = LayOutLine(*line, OwnTransform(), [&](txtChar& character, txtWord&, const geMatrix3& m) {
            return CopyPlacedOutline(character, m, GetId(), placed);
        });
        if (!copied)
            return false;
        std::vector<std::unique_ptr<kdContour>> contours = placed.RemoveAll();
        if (reverse)
            std::reverse(contours.begin(), contours.end());
        for (auto& contour : contours)
            if (!group.AddContour(std::move(contour)))
                return false;
        reverse = !reverse;
    }
    // The flag is only ever lowered, never set to true, so a caller can start with true and pass
    // it through many objects. Both marks are needed to leave it alone.
    if (allMarked && (!HasStateFlag(MarkA) || !HasStateFlag(MarkB)))
        *allMarked = false;
    return true;
}

bool txtBlock::AppendOutlineGroups(kdContourGroupList& groups)
{
    // The new groups are handed over to the list, so a list that does not own its groups is
    // refused before anything is built.
    if (!groups.OwnsGroups())
        return false;
    bool reverse = false;
    for (const auto& line : m_lines) {
        std::vector<std::unique_ptr<kdContourGroup>> lineGroups;
        const bool copied = LayOutLine(*line, OwnTransform(), [&](txtChar& character, txtWord&, const geMatrix3& m) {
            auto outline = std::make_unique<kdContourGroup>(true);
            if (!CopyPlacedOutline(character, m, GetId(), *outline))
                return false;
            // Characters without contours give no group, so the list gets one group for each
            // character that has some.
            if (!outline->IsEmpty())
                lineGroups.push_back(std::move(outline));
            return true;
        });
        if (!copied)
            return false;
        // Only the order of the characters is turned round; the contours inside each group keep
        // theirs, unlike in AppendContours.
        if (reverse)
            std::reverse(lineGroups.begin(), lineGroups.end());
        for (auto& outline : lineGroups)
            groups.AddGroup(std::move(outline));
        reverse = !reverse;
    }
    return true;
}

// --- Box test ----------------------------------------------------------------------------------

bool txtBlock::IsInBox(const geBox2& box, bool any, IKorvaneGraphicsView* view)
{
    // Used when there is no view to lend its buffer. It is declared outside the reference so that
    // it lives as long as the test.
    std::vector<gePoint2> own;
    std::vector<gePoint2>& buffer = view ? view->GetPointBuffer() : own;
    const double tolerance = view ? view->PixelsToWorld(1) / 6.0 : 0.001;
    // A character: with any, true at its first point in the box; else false at its first point
    // outside, true when one was inside. One without contours tests its placement point.
    auto characterIn = [&](const txtChar& character, const geMatrix3& m) {
        if (!character.HasContours())
            return box.isInsideOrOn(m * gePoint2{0.0, 0.0}, 0.0);
        bool inside = false, outside = false;
        txt::ForEachPolygon(*character.GetOutline(), tolerance, &m, buffer, [&](const gePoint2* points, int count) {
            for (int i = 0; i < count; ++i) {
                if (box.isInsideOrOn(points[i], 0.0)) {
                    inside = true;
                    if (any)
                        return false;
                } else if (!any) {
                    outside = true;
                    return false;
                }
            }
            return true;
        });
        // When the whole character must be inside, it also needs at least one point inside, so an
        // outline that yields no points does not pass.
        return any ? inside : inside && !outside;
    };
    bool someLine = false;
    for (const auto& line : m_lines) {
        // An empty line has no character that could pass, and would fail the whole block in the
        // test for everything inside.
        if (!any && line->GetWordCount() == 0)
            continue;
        // Words and lines combine their parts alike: any passes at the first part that passes;
        // otherwise one failing part fails the whole, and at least one must pass.
        bool passed = false, failed = false;
        // The walk ends as soon as the answer is known. For "AB" with only A in the box, any stops
        // at A and passes; otherwise A passes, B sets failed and stops, and the block is out.
        LayOutLine(*line, OwnTransform(), [&](txtChar& character, txtWord&, const geMatrix3& m) {
            if (characterIn(character, m)) {
                passed = true;
                return !any;
            }
            failed = !any;
            return any;
        });
        const bool lineIn = any ? passed : passed && !failed;
        if (any && lineIn)
            return true;
        if (!any && !lineIn)
            return false;
        someLine |= lineIn;
    }
    // With any set, reaching this point means that no line passed. Otherwise every line with words
    // passed, and the result is false only when there was no such line.
    return someLine;
}

// --- Snapping and hits -------------------------------------------------------------------------

bool txtBlock::GetSnapPoint(const gePoint2& point, double tolerance, uint8_t ends, uint8_t midPoints, uint8_t centres,
                            uint8_t centroids, kdSnapPoint& out)
{
    // A cheap way out before any layout: a point further than the tolerance from the extents
    // cannot snap.
    const geBox2& extents = GetExtents();
    if (extents.isUnset() || !extents.isInside(point, tolerance))
        return false;
    bool found = false;
    double nearest = 0.0;
    for (const auto& line : m_lines)
        LayOutLine(*line, OwnTransform(), [&](txtChar& character, txtWord&, const geMatrix3& m) {
            if (!character.HasContours())
                return true;
            // Snap data is in the outline's own coordinates, so the point is taken back through
            // the placement and the snap found is brought forward again.
            const gePoint2 local = m.inverse() * point;
            for (kdContour* contour : character.GetOutline()->GetContourList()) {
                kdSnapPoint snap;
                if (!contour->GetSnapData().FindSnapPoint(local, tolerance, ends, midPoints, centres, centroids, snap))
                    continue;
                const gePoint2 placed = m * gePoint2{snap.x, snap.y};
                const double distance = (placed - point).lengthSquared();
                // Candidates are compared by squared distance after placing, so those of different
                // characters can be measured against each other. On a tie the earlier one stays.
                if (!found || distance < nearest) {
                    out = {snap.kind, placed.x, placed.y};
                    nearest = distance;
                    found = true;
                }
            }
            return true;
        });
    return found;
}

// Reports the first hit in line, word and character order, not the nearest one. A node within
// tolerance is preferred to the span it belongs to.
bool txtBlock::HitTest(kcHitTestQuery& query)
{
    const bool ends = query.Tests(kcHitTestQuery::TestNodes);
    const bool spans = query.Tests(kcHitTestQuery::TestSpans);
    if (!ends && !spans)
        return false;
    for (const auto& line : m_lines) {
        const bool missed =
            LayOutLine(*line, OwnTransform(), [&](txtChar& character, txtWord& word, const geMatrix3& m) {
                if (!character.HasContours())
                    return true;
                const gePoint2 local = m.inverse() * query.cursor;
                // Brings the tolerance into outline units, as the test runs there. The diagonal
                // has length about 1, so a placement that enlarges twice gives a scale of 0.5 and
                // a tolerance of 0.2 becomes 0.1.
                const double scale = 1.0 / (m * gePoint2{0.7071, 0.7071} - m * gePoint2{0.0, 0.0}).length();
                const double glyphTolerance = query.tolerance * scale;
                const double spanTolerance = scale * query.tolerance / 10.0;
                for (const kdContour* contour : character.GetOutline()->GetContourList())
                    for (const kdSpan* span : contour->GetSpanList()) {
                        int32_t kind = 0;
                        gePoint2 closest;
                        double index = 0.0;
                        const gePoint2 start{span->GetStart().x, span->GetStart().y};
                        const gePoint2 end{span->GetEnd().x, span->GetEnd().y};
                        // Only the nearer end of the span is tested as a node; the start wins when
                        // both are equally far.
                        const bool startNearer = (start - local).lengthSquared() <= (end - local).lengthSquared();
                        if (ends && gePoint2::isNear(startNearer ? start : end, local, glyphTolerance)) {
                            kind = kCursorHitInfo::Node;
                            closest = startNearer ? start : end;
                            index = startNearer ? 0.0 : 1.0;
                        } else if (spans) {
                            double t = 0.0;
                            const double distance = span->ClosestPoint(local, &t, &closest, spanTolerance);
                            if (distance < glyphTolerance * glyphTolerance) {
                                kind = kCursorHitInfo::Span;
                                index = t;
                            }
                        }
                        if (kind == 0)
                            continue;
                        // The closest point was found in outline units and is placed here; the
                        // index and span stay in outline terms, and the placement goes along for
                        // converting them.
                        auto hit = std::make_unique<txtCursorHitInfo>(kind, m * closest, query.cursor);
                        // The hit refers to the block's own objects by address, so it is usable
                        // only while the text keeps them.
                        hit->object = this;
                        hit->character = &character;
                        hit->word = &word;
                        hit->line = line.get();
                        hit->contour = contour;
                        hit->span = span;
                        hit->index = index;
                        hit->placement = m;
                        query.SetResult(std::move(hit));
                        // Stops the layout, so LayOutLine returns false and missed becomes false:
                        // false here means that something was hit.
                        return false;
                    }
                return true;
            });
        if (!missed)
            return true;
    }
    return false;
}

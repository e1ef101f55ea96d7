// The flat entry points of the curve approximation over its one process-wide session, and the
// reporting of results to an output handler.
#include "offset/apx/ApxInterface.h"

#include <new>

#include "foundation/text/utMessages.h"
#include "offset/apx/ApxCheck.h"
#include "offset/apx/ApxRun.h"
#include "offset/voronoi/VDKernel.h"

namespace apx {

void OutputHandler::BeginOutput(int) {}
void OutputHandler::BeginCurve(int, double, double) {}
void OutputHandler::AddLine(double, double, double, double) {}
void OutputHandler::AddArc(double, double, double, double, double, double, int) {}
void OutputHandler::AddEllipticArc(double, double, double, double, double, double, int, double, double, double, double)
{
}
void OutputHandler::AddCubic(double, double, double, double, double, double, double, double) {}
void OutputHandler::EndCurve() {}
void OutputHandler::EndOutput() {}
OutputHandler::~OutputHandler() = default;

ApxSession::ApxSession() = default;
ApxSession::~ApxSession() = default;

// The set is made on demand. A failed run or a finished ApproximateTo leaves none, so the next
// curve opens a fresh set; after a successful Approximate alone the set is still there, and a new
// curve joins the ones already fitted.
void ApxSession::BeginCurve(bool closed)
{
    if (!m_set)
        m_set = std::make_unique<ApxCurveSet>();
    m_set->NewCurve(closed);
}

void ApxSession::AddPoint(double x, double y)
{
    // Points always go to the newest curve, so a curve cannot be extended once the next one has
    // begun.
    if (m_set && !m_set->curves.empty())
        m_set->curves.back()->AppendVertex(x, y);
}

bool ApxSession::Approximate()
{
    if (!m_set)
        return false;
    // Stays false when the run throws, so an exception takes the same path as a refused run and
    // releases the set below.
    bool ok = false;
    try {
        ApxRunner runner(*m_set, settings, m_kernel ? *m_kernel : VoronoiKernel());
        ok = runner.Run();
        // The frame is copied out because the runner ends with this block, while Report needs the
        // scale and shifts afterwards.
        m_frame = runner.Frame();
    } catch (const ApxCheckFailed&) {
        ShowMessage("Internal Error - 0x39DF");
    } catch (const std::bad_alloc&) {
    }
    // A refused or failed run keeps nothing: the next caller's curves start a new set.
    if (!ok)
        m_set.reset();
    return ok;
}

bool ApxSession::ApproximateTo(OutputHandler& handler)
{
    // This fits the set anew even if Approximate has already succeeded on it; the handler is first
    // called after the fit has succeeded.
    if (!Approximate())
        return false;
    Report(handler);
    m_set.reset();
    return true;
}

// Needs a set and the frame of the run that fitted it, since the results are held in the run's
// scaled and shifted coordinates.
void ApxSession::Report(OutputHandler& handler) const
{
    const ApxFrame& f = m_frame;
    const double inverse = 1 / f.scale;
    // Undoes the frame: with scale 0.5 and shiftX 10, a stored x of 3 becomes 3 * 2 + 10 = 16.
    auto X = [&](const Point& p) { return p.x * inverse + f.shiftX; };
    auto Y = [&](const Point& p) { return p.y * inverse + f.shiftY; };
    handler.BeginOutput((int)m_set->curves.size());
    std::vector<ApxPiece> pieces;
    for (const auto& curve : m_set->curves) {
        // The buffer is shared by all curves and the elements add to it, so it must be emptied for
        // each curve.
        pieces.clear();
        if (curve->result)
            for (const auto& element : *curve->result)
                element->pieces(pieces);
        // A curve without pieces still gets its begin and end calls, so the handler sees as many
        // curves as BeginOutput announced.
        if (pieces.empty()) {
            handler.BeginCurve(0, 0.0, 0.0);
            handler.EndCurve();
            continue;
        }
        // The count is taken from the pieces, not the elements, because one element may yield
        // several handler calls.
        handler.BeginCurve((int)pieces.size(), X(pieces.front().start), Y(pieces.front().start));
        for (const ApxPiece& p : pieces) {
            switch (p.kind) {
            case ApxPiece::Line: handler.AddLine(X(p.start), Y(p.start), X(p.end), Y(p.end)); break;
            case ApxPiece::CircularArc:
                handler.AddArc(X(p.start), Y(p.start), X(p.end), Y(p.end), X(p.centre), Y(p.centre), p.ccw ? 1 : 0);
                break;
            case ApxPiece::EllipticArc:
                // Axis lengths are scaled but not shifted, and the axis direction passes unchanged
                // because the scale is the same in x and y.
                handler.AddEllipticArc(X(p.start), Y(p.start), X(p.end), Y(p.end), X(p.centre), Y(p.centre),
                                       p.ccw ? 1 : 0, p.axis.x, p.axis.y, p.length1 * inverse, p.length2 * inverse);
                break;
            case ApxPiece::Cubic:
                handler.AddCubic(X(p.start), Y(p.start), X(p.c1), Y(p.c1), X(p.c2), Y(p.c2), X(p.end), Y(p.end));
                break;
            }
        }
        handler.EndCurve();
    }
    handler.EndOutput();
}

ApxSession& TheApxSession()
{
    static ApxSession session;
    return session;
}

const ApxSettings& apxGetSettings() { return TheApxSession().settings; }

} // namespace apx

void apxSetParameters(int elementType, double leftTolerance, double rightTolerance, bool smoothJoins, bool twoWayCheck,
                      bool jointBand)
{
    apx::ApxSettings& s = apx::TheApxSession().settings;
    s.elementType = elementType;
    s.leftTolerance = leftTolerance;
    s.rightTolerance = rightTolerance;
    s.smoothJoins = smoothJoins;
    s.twoWayCheck = twoWayCheck;
    s.jointBand = jointBand;
    s.zigzagPassLimit = 5;
    s.shapeVariants = 5;
    // Because of this reset, apxSetFlags has to be called after apxSetParameters, and again after
    // each later call of it.
    s.fixedStart = s.fixedEnd = false;
}

void apxSetFlags(bool fixedStart, bool fixedEnd)
{
    apx::ApxSettings& s = apx::TheApxSession().settings;
    s.fixedStart = fixedStart;
    s.fixedEnd = fixedEnd;
}

void apxBeginCurve(bool closed) { apx::TheApxSession().BeginCurve(closed); }
void apxAddPoint(double x, double y) { apx::TheApxSession().AddPoint(x, y); }
bool apxApproximate() { return apx::TheApxSession().Approximate(); }
bool apxApproximateTo(apx::OutputHandler& handler) { return apx::TheApxSession().ApproximateTo(handler); }
void apxFreeResult() { apx::TheApxSession().Free(); }

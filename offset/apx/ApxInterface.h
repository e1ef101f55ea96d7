#pragma once
// Curve approximation: sequences of points (open or closed polylines) are replaced by chains of
// lines, circular arcs, elliptic arcs or cubic segments that stay inside a tolerance band drawn on
// the left and on the right of each polyline.
//
// Use: apxSetParameters (and optionally apxSetFlags), then per curve apxBeginCurve and its
// apxAddPoint calls, then apxApproximateTo with a handler, then apxFreeResult. The input set and
// the settings are process-wide: one run at a time, on the calling thread.
//
// Failure: apxApproximate answers false when the band is empty or inverted (left limit not above
// the right one), when there is no input, when a fixed end is asked for with a band that does not
// hold the input, when every point of the input coincides, or when a stage of the run fails. In
// every case the input set is released, so the next apxBeginCurve starts a fresh set. An internal
// fault is reported as "Internal Error - 0x39DF" and fails the run the same way.

namespace apx {

// Receives the fitted elements, in caller units. Every operation does nothing in the base class.
class OutputHandler {
public:
    // The number of curves reported.
    virtual void BeginOutput(int curveCount);
    // The number of element calls that follow for this curve and the start of its first element
    // (0, 0.0, 0.0 for a curve without elements).
    virtual void BeginCurve(int elementCalls, double x, double y);
    virtual void AddLine(double x1, double y1, double x2, double y2);
    // turn: 1 anticlockwise, 0 clockwise.
    virtual void AddArc(double x1, double y1, double x2, double y2, double cx, double cy, int turn);
    // (ax, ay) the unit direction of the first axis; length1, length2 the two axis lengths.
    virtual void AddEllipticArc(double x1, double y1, double x2, double y2, double cx, double cy, int turn, double ax,
                                double ay, double length1, double length2);
    virtual void AddCubic(double x1, double y1, double c1x, double c1y, double c2x, double c2y, double x2, double y2);
    virtual void EndCurve();
    virtual void EndOutput();
    virtual ~OutputHandler();
};

// The process-wide settings; the values before the first apxSetParameters are the defaults here.
struct ApxSettings {
    int elementType = 2;       // 1 lines, 2 biarcs, 3 elliptic arcs, 4 cubic splines, 5 bi-ellipses
    double leftTolerance = 0;  // signed band limit on the left of the input, caller units
    double rightTolerance = 0; // signed limit on the right; negative for a band on both sides
    bool smoothJoins = true;
    bool twoWayCheck = true;
    bool jointBand = false;
    int zigzagPassLimit = 5;
    int shapeVariants = 5;
    bool fixedStart = false;
    bool fixedEnd = false;
};

const ApxSettings& apxGetSettings();

} // namespace apx

// Stores the six values, sets the pass limit and the variants to 5 and clears the fixed ends.
void apxSetParameters(int elementType, double leftTolerance, double rightTolerance, bool smoothJoins, bool twoWayCheck,
                      bool jointBand);
// Fixed ends for the open curves of the next runs.
void apxSetFlags(bool fixedStart, bool fixedEnd);
// Creates the input set if there is none and appends an empty curve.
void apxBeginCurve(bool closed);
// Appends a point to the last curve; ignored while there is no curve.
void apxAddPoint(double x, double y);
// Fits the input set; the results stay in it until apxApproximateTo or apxFreeResult.
bool apxApproximate();
// Fits, reports the results to the handler and releases the set. On failure nothing is called on
// the handler.
bool apxApproximateTo(apx::OutputHandler& handler);
// Releases the input set and its results; harmless without one.
void apxFreeResult();

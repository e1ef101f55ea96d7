#pragma once
// The approximation run over the process-wide input set, and the one object that holds the
// approximator's process-wide state behind the flat entry points of ApxInterface.h. Internal to
// offset/apx and its tests.

#include <memory>

#include "offset/apx/ApxCurve.h"
#include "offset/apx/ApxInterface.h"

class VDKernel;

namespace apx {

// The corner class of v between its neighbours (open ends are straight).
int ClassifyCorner(const Point& prev, const Point& v, const Point& next);
// Removes degenerate and reversing vertices; false when too few vertices are left to keep the curve.
bool CleanCurve(ApxCurve& curve);
// Unit tangents and the mean segment length.
void ComputeTangents(ApxCurve& curve);
// The spacing of zig-zag noise along the curve at band width w, or 0 when it has none.
double NoiseSpacing(const ApxCurve& curve, double w);

// The run's normalisation: world = value / scale + shift.
struct ApxFrame {
    double scale = 1, shiftX = 0, shiftY = 0;
};

// Runs the approximation of a set in place. Throws ApxCheckFailed on an internal fault.
class ApxRunner {
public:
    ApxRunner(ApxCurveSet& set, const ApxSettings& settings, VDKernel& kernel);
    // False when the run is refused or fails; the set is then not usable.
    bool Run();
    const ApxFrame& Frame() const { return m_frame; }

private:
    bool Normalise();
    bool ZigzagPass();
    bool BuildParts(ApxCurveSet& set, bool failOnPart);
    bool MainPass();
    bool FitCurve(ApxCurve& curve, int mode, bool twoWay, int variants, bool explicitEnds);
    void SmoothJoins(ApxCurve& curve);

    ApxCurveSet& m_set;
    ApxSettings m_settings;
    VDKernel& m_kernel;
    ApxFrame m_frame;
    ApxElemContext m_ctx;
};

// The approximator's process-wide state: settings, the input set and the last normalisation.
class ApxSession {
public:
    ApxSession();
    ~ApxSession();
    ApxSettings settings;

    void BeginCurve(bool closed);
    void AddPoint(double x, double y);
    bool Approximate();
    bool ApproximateTo(OutputHandler& handler);
    void Free() { m_set.reset(); }
    const ApxCurveSet* Set() const { return m_set.get(); }
    const ApxFrame& Frame() const { return m_frame; }
    // The kernel the joint band runs on (the program's kernel unless a test gives its own).
    void UseKernel(VDKernel* kernel) { m_kernel = kernel; }

private:
    void Report(OutputHandler& handler) const;

    std::unique_ptr<ApxCurveSet> m_set;
    ApxFrame m_frame;
    VDKernel* m_kernel = nullptr;
};

ApxSession& TheApxSession();

} // namespace apx

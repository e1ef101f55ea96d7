// The kernel's entry points over its state: input, the guarded computation, hooks and offsets.
#include "offset/voronoi/VDKernel.h"

#include <new>

#include "offset/voronoi/VDDiagram.h"
#include "offset/voronoi/VDState.h"

// The members initialise in their declared order, m_state before m_diagram, because the diagram is
// built on a reference to the state. Swapping the declarations would make it dereference an empty
// pointer. Destruction runs in reverse, so the diagram goes first.
VDKernel::VDKernel() : m_state(std::make_unique<vd::VDState>()), m_diagram(std::make_unique<vd::VDDiagram>(*m_state))
{
    m_state->SetFarDistance();
}

// Defaulted here rather than in the header, where VDState and VDDiagram are only declared and
// unique_ptr could not delete them.
VDKernel::~VDKernel() = default;

void VDKernel::ResetInput()
{
    m_state->SetFarDistance();
    m_state->ResetAll();
    // BuildPointIndex raises the peak through std::max, so a larger figure from earlier input
    // would otherwise hide that of the next.
    m_state->peakBytes = 0;
}

int VDKernel::AddInputPoint(double x, double y, int attr1, int attr2, int attr3)
{
    return m_state->AddInputPoint(x, y, attr1, attr2, attr3);
}

int VDKernel::AddInputSegment(int start, int end, int attr1, int attr2, int attr3)
{
    return m_state->AddInputSegment(start, end, attr1, attr2, attr3);
}

void VDKernel::AddInputSegmentTo(int& current, double x, double y, int attr1, int attr2, int attr3)
{
    m_state->AddInputSegmentTo(current, x, y, attr1, attr2, attr3);
}

int VDKernel::AddSegmentWithPoints(double x1, double y1, double x2, double y2, int attr1, int attr2, int attr3)
{
    return m_state->AddSegmentWithPoints(x1, y1, x2, y2, attr1, attr2, attr3);
}

bool VDKernel::SetPointAttributes(int point, int attr1, int attr2, int attr3)
{
    if (!m_state->IsValidPoint(point))
        return false;
    // Only the attributes are written. The coordinates the diagram was built from stay as they
    // are, so nothing has to be computed again.
    vd::VDInputPoint& p = m_state->points[point];
    p.attr1 = attr1, p.attr2 = attr2, p.attr3 = attr3;
    return true;
}

int VDKernel::AddInputArc(int start, int end, double cx, double cy, int direction)
{
    return m_state->AddInputArc(start, end, cx, cy, direction);
}

void VDKernel::AddInputArcTo(int& current, double x, double y, double cx, double cy, int direction)
{
    m_state->AddInputArcTo(current, x, y, cx, cy, direction);
}

VDRunResult VDKernel::Compute(double arcDeviation)
{
    vd::VDState& st = *m_state;
    VDRunResult result;
    st.ClearRestarts();
    // The flag is copied into the result after the run, so one left from a cancelled run would
    // mark this one as cancelled too.
    st.cancelled = 0;
    vd::VDComputeOptions options;
    // Zero, a negative value and NaN all fail this test and leave the options at their defaults.
    if (arcDeviation > 0) {
        options.defaultArcTolerance = false;
        options.arcToleranceAtLeastDefault = true;
        options.arcTolerance = arcDeviation;
    }
    try {
        st.ComputeWithRestarts(options);
    } catch (const vd::VDFatalError&) {
        result.fatal = true;
    } catch (const std::bad_alloc&) {
        result.fatal = true;
    }
    // Both values are copied before the cleanup below, so the result does not depend on what that
    // cleanup resets.
    result.restarts = st.restartCount;
    result.cancelled = st.cancelled != 0;
    if (result.fatal) {
        // The tables of a failed run describe nothing usable: release them so the next input starts clean.
        st.FreeDiagramData();
        st.ClearRestarts();
        // Returning here leaves complete, problems and desperate at false. After a fatal run,
        // problems == false therefore says nothing about the input, and callers should look at
        // fatal first.
        return result;
    }
    result.complete = st.diagramComplete != 0;
    // Independent of complete: a run with one repair can report both complete and problems.
    result.problems = st.errorFlag || st.numericProblem || st.inputProblem || st.repairs > 0;
    result.desperate = st.desperateMode != 0;
    st.ClearRestarts();
    return result;
}

bool VDKernel::ComputeInUnitFrame(int marginFactor)
{
    vd::VDState& st = *m_state;
    // The other users of the kernel get their normalised frame back, whatever the run's end.
    struct FrameKept {
        vd::VDState& st;
        const uint8_t normalise;
        ~FrameKept() { st.normalise = normalise; }
    } kept{st, st.normalise};
    // This must follow the construction of kept, which copies the old value; the other way round,
    // its destructor would restore 0.
    st.normalise = 0;
    vd::VDComputeOptions options;
    options.marginFactor = marginFactor;
    st.ClearRestarts();
    try {
        st.ComputeWithRestarts(options);
    } catch (const vd::VDFatalError&) {
        st.FreeDiagramData();
        st.ClearRestarts();
        return false;
    }
    st.ClearRestarts();
    // PrepareForReaders still runs with normalise at 0, since kept is destroyed only after the
    // return value has been worked out.
    return st.diagramComplete && PrepareForReaders();
}

bool VDKernel::PrepareForReaders()
{
    vd::VDState& st = *m_state;
    if (!st.diagramComplete)
        return false;
    try {
        // The flag keeps a second call from taking roots again, which would turn a squared
        // clearance of 16 into 4 and then 2.
        if (st.clearanceSquared)
            st.TakeClearanceRoots();
        if (!st.pointEdgesSplit)
            st.SplitPointEdges();
    } catch (const vd::VDFatalError&) {
        // Unlike a failed Compute, a failure here releases no tables; the caller only learns that
        // the diagram is not ready for reading.
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool VDKernel::PrepareEdgeList(int side)
{
    if (!PrepareForReaders())
        return false;
    try {
        m_state->InitializeEdgeData(false, side, false);
    } catch (const vd::VDFatalError&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void VDKernel::SetBothSides(bool bothSides) { m_state->bothSides = bothSides ? 1 : 0; }

void VDKernel::ClearOffsetCurves() { m_state->FreeOffsetLists(); }

bool VDKernel::IsDiagramComplete() const { return m_state->diagramComplete != 0; }

void VDKernel::SetProgressCallback(VDProgressCallback callback, void* user, int interval)
{
    m_state->progressCallback = callback;
    m_state->progressUser = user;
    m_state->progressInterval = interval;
    // The countdown starts at the full interval, so a new callback does not inherit what was left
    // of the previous one's count.
    m_state->progressCountdown = interval;
}

void VDKernel::SetRestartCheck(std::function<bool(int)> check) { m_state->restartCheck = std::move(check); }

void VDKernel::SetQuiet(bool quiet) { m_state->quiet = quiet ? 1 : 0; }

void VDKernel::SetDiagnosticSink(std::function<void(const std::string&)> sink)
{
    m_state->diagnosticSink = std::move(sink);
}

// With a scale of 0.01 and a shift of 500, a kernel x of 0.25 is 0.25 / 0.01 + 500 = 525 in world
// units.
double VDKernel::GetScale() const { return m_state->scale; }
double VDKernel::GetShiftX() const { return m_state->shiftX; }
double VDKernel::GetShiftY() const { return m_state->shiftY; }

bool VDKernel::ComputeKernelOffsets(VDKernelOffsetOptions& options)
{
    vd::VDState& st = *m_state;
    // Cleared first so that the return value reflects this call alone. It also wipes a flag left
    // by Compute, so GetErrorFlag afterwards speaks of the offsets.
    st.errorFlag = 0;
    try {
        st.ComputeKernelOffsets(options);
    } catch (const vd::VDFatalError&) {
        // done is set on every way out, failures included: it says that the call has ended, and
        // the return value says whether it succeeded.
        options.done = true;
        return false;
    } catch (const std::bad_alloc&) {
        options.done = true;
        return false;
    }
    options.done = true;
    return !st.errorFlag;
}

int VDKernel::GetOffsetCurveCount() const { return m_state->offsetCurveCount; }

// The pointer leads into the kernel's own table, so use it before the loops are computed again,
// cleared or freed. An index out of range gives null.
const VDOffsetCurve* VDKernel::GetOffsetCurve(int i) const
{
    return m_state->IsValidOffsetCurve(i) ? &m_state->offsetCurves[i] : nullptr;
}

// The index runs over the items of all loops together: a loop with firstItem 4 and lastItem 6 is
// read with i = 4, 5 and 6.
const VDOffsetItem* VDKernel::GetOffsetElement(int i) const
{
    return m_state->IsValidOffsetElement(i) ? &m_state->offsetItems[i] : nullptr;
}

bool VDKernel::GetErrorFlag() const { return m_state->errorFlag != 0; }

size_t VDKernel::GetPeakBytes() const { return m_state->peakBytes; }

void VDKernel::FreeDiagramData()
{
    m_state->FreeDiagramData();
    m_state->ClearRestarts();
}

// The kernel is constructed on the first call and then shared by all callers, so a ResetInput by
// one discards the input of another.
VDKernel& VoronoiKernel()
{
    static VDKernel kernel;
    return kernel;
}

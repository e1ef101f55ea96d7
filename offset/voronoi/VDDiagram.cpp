// The diagram view's calls that need the kernel's state: the curve evaluation with its lazily
// prepared edge data and the cancel of a running computation.
#include "offset/voronoi/VDDiagram.h"

#include "offset/voronoi/VDState.h"

namespace vd {

namespace {

// Every view is made over a kernel's state (VDKernel::Diagram), whose tables are its base.
VDState& StateOf(VDTables* tables) { return static_cast<VDState&>(*tables); }

} // namespace

VDBisector VDDiagram::BisectorType(int e) const { return static_cast<VDBisector>(StateOf(m_t).EdgeBisectorType(e)); }

VDPlanePoint VDDiagram::EvalEdgeAt(int e, double level) const
{
    VDPlanePoint p;
    StateOf(m_t).EvalEdgeAt(e, level, p.x, p.y);
    return p;
}

void VDDiagram::RequestCancel() const
{
    // A restart request with a count past the limit: the construction stops at its next check,
    // and the walks of the offset code stop at theirs.
    VDState& st = StateOf(m_t);
    st.restartRequested = 1;
    st.restartCount = 9999;
}

bool VDDiagram::CancelRequested() const { return StateOf(m_t).restartRequested != 0; }

} // namespace vd

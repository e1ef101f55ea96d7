#pragma once
// How a toolpath's moves become lines in a view.
//
// mcDrawToolpathMoves paints a toolpath's moves record by record in the move colours (or, while a
// tile of a tiled job is current, through that tile's filter); mcDrawToolpathRuns paints its
// cutting runs in the view's run style. mcToolpathDrawer is the output that paints moves as a
// walk hands them over: the tile filter feeds it. Drawing goes through the view's 3D operations
// (SetColour, DrawPolyline3, DrawStyledPolyline3).
//
// Three program-wide switches, all on at start, say whether rapids, plunges and retracts are drawn
// at all (the quick engrave form hides them while it is open).

#include <cstdint>
#include <vector>

#include "foundation/ge/gePoint.h"
#include "toolpaths/mcToolpathOutput.h"

class IKorvaneGraphicsView;

// The move colours, as the view's colour words take them.
inline constexpr int32_t kRapidColour = 0x0000F0;
inline constexpr int32_t kFeedColour = 0xF00000;
inline constexpr int32_t kPlungeColour = 0xF0F000;
inline constexpr int32_t kRetractColour = 0x33C800;
// The line style of cutting runs.
inline constexpr int kRunLineStyle = 2;
// A wrapped feed polyline is drawn and started again from its last point past this many points.
inline constexpr size_t kWrappedPolylineLimit = 1000;

struct mcMoveDisplayFlags {
    bool rapids = true;
    bool plunges = true;
    bool retracts = true;
};
// The process's switches (user-interface thread only).
mcMoveDisplayFlags& GetMoveDisplayFlags();

// Paints the toolpath's moves. carry, when given and set, is where the previous toolpath ended: it
// replaces the start record's point; after a tiled drawing that passed moves it becomes the last
// point drawn (in job coordinates, at least the safe height). False for no view or when the tile's
// walk failed.
bool mcDrawToolpathMoves(mcToolpath& toolpath, IKorvaneGraphicsView* view, gePoint3* carry);
// Paints the cutting runs, each from its first feed to the plunge or retract that ends it, in the
// run style. False for no view.
bool mcDrawToolpathRuns(mcToolpath& toolpath, IKorvaneGraphicsView* view);

// Wrapped drawing: the points of a move from a to b (flat job points with A) stepped round the
// rotary axis, trunc(2 |A end - A start| + 0.5) + 1 steps, the start included. Appends to out.
void AppendWrappedMove(const mcMovePoint4& a, const mcMovePoint4& b, std::vector<gePoint3>& out);

class mcToolpathDrawer : public mcToolpathOutput {
public:
    // The view is not owned; none makes every move fail.
    explicit mcToolpathDrawer(IKorvaneGraphicsView* view) : m_view(view) {}

    bool Supports(int32_t) override { return false; }
    // Keeps the block, forgets the last kind (9) and puts the pen at the block's home point.
    bool Begin(mcToolpathInfo* info, mcToolpath* toolpath, utParameterList* parameters) override;
    int StartToolpath(mcToolpathInfo* info) override;
    // Rapids, feeds, plunges and retracts are drawn from the pen in their colours, dwells draw
    // nothing; each moves the pen to its end. Any other kind, or no view, answers false.
    bool Move(const mcOutputMove& move, bool firstRapid, const mcTool* tool) override;
    // Forgets the block and the view.
    bool End() override;

    // Moves the pen, unless a coordinate of the point is unset.
    void SetPen(const gePoint3& point);
    const gePoint3& GetPen() const { return m_pen; }
    int32_t GetLastKind() const { return m_lastKind; }

private:
    IKorvaneGraphicsView* m_view = nullptr;
    gePoint3 m_pen;
    gePoint3 m_segment[2];
    int32_t m_lastKind = 9;
};

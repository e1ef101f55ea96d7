#pragma once
// The band of one curve as the approximators work on it, built from the curve's tolerance parts:
// the left and right boundaries as chains of pieces, the key nodes on the band's middle line, the
// limit on how fast node offsets change, and (for elliptic fits) the boundaries' arcs as
// polylines. Internal to offset/apx; the curve's parts must have been built and separated.

namespace apx {

class ApxCurve;
struct ApxBoundaryPiece;

enum ApxSide { SideLeft = 0, SideRight = 1 };

// Builds the curve's boundary of one side, replacing what it held.
void BuildBoundary(ApxCurve& curve, ApxSide side);
// Builds the key nodes; twoWay clamps the inner nodes' extents to the band's limits.
void BuildKeyNodes(ApxCurve& curve, bool twoWay);
// Limits the change of the relative node offsets between neighbours to a tenth of the band.
void SmoothNodes(ApxCurve& curve);
// Replaces every arc piece of both boundaries by a polyline within 1% of the band's width.
void ArcsToPolylines(ApxCurve& curve);
// Turns one arc piece into a polyline no farther than s from it: chords of the arc (inscribed),
// or tangents to it whose corners lie outside it (circumscribed).
void ArcToPolyline(ApxBoundaryPiece& piece, double s, bool circumscribed);

} // namespace apx

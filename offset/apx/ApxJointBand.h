#pragma once
// The joint band: the tolerance band of every curve of a set built from the Voronoi diagram of
// all of them, so that no fitted piece of one curve comes closer to another curve than that
// curve's band allows. The curves are offset through the Voronoi kernel at the left and the
// right tolerance, each side closed along the diagram edges between different curves; then the
// diagram of those band pieces gives, along the edges between a curve's left and right pieces,
// the band's centre line: the key nodes and boundaries the approximator works on.
//
// Call BuildInputDiagram, check that the kernel reports its diagram, then BuildBandPieces and,
// when that succeeded, BuildBandDiagram. A curve whose centre line does not close is left
// without key nodes (hasNodes false). Internal checks throw ApxCheckFailed.

#include <memory>

class VDKernel;

namespace apx {

struct ApxCurveSet;

class ApxJointBand {
public:
    ApxJointBand(ApxCurveSet& set, VDKernel& kernel);
    ~ApxJointBand();
    void BuildInputDiagram();
    bool BuildBandPieces();
    void BuildBandDiagram();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace apx

#pragma once
// The nesting kit on libnest2d: one libnest2d run with the no-fit-polygon placer and first-fit
// selection over the convex hulls of the parts. The parts are asked for their geometry through
// the part callback (only each part's outer contour is used: libnest2d places no part inside
// another's hole), each outlined sheet through the sheet callback, every copy becomes one item,
// rotations are the multiples of the part's step below 360, and the distance between parts is the
// tool's diameter plus the clearance. Each bin libnest2d fills is reported as one sheet.
//
// libnest2d's headers stay inside view2d/nest/, which compiles as C++17 (they do not compile as
// C++20). Mirroring and part-in-part are taken and stored but do nothing.

#include <memory>

#include "view2d/nest/NestKitBase.h"

class LibNest2dKit : public NestKitBase {
public:
    LibNest2dKit();
    ~LibNest2dKit() override;
    LibNest2dKit(const LibNest2dKit&) = delete;
    LibNest2dKit& operator=(const LibNest2dKit&) = delete;

    // Placement on all processors (the default) or one; the quality of the placer's search, 0 the
    // quickest to 1 the most thorough.
    void SetParallel(bool parallel);
    void SetAccuracy(float accuracy);
    float GetAccuracy() const;

protected:
    int RunNesting() override;

private:
    struct State;
    std::unique_ptr<State> m;
};

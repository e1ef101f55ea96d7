#pragma once
// RotaryWrapState: the one process-wide setting that wraps the flat job around a rotary axis
// (axis 1: X runs around the cylinder, 2: Y does), with the circumference of one turn in job
// units and the radial offset that turns a job Z into a distance from the rotation axis.
// Toolpaths are calculated flat; drawing, bounds, simulation and output wrap them through the
// transforms below. Wrapping is active only when an axis is set and the circumference exceeds
// 0.00001; every reader makes that test (IsActive).
//
// User-interface thread only: a plain process-wide value without a lock, starting cleared.

class mcMaterialBlock;

struct RotaryWrapState {
    int axis = 0;
    float circumference = 0.0f;
    float radialOffset = 0.0f;

    bool IsActive() const { return axis != 0 && circumference > 0.00001f; }
};

// The process's state.
RotaryWrapState& GetRotaryWrapState();

// Axis 0, circumference 0, offset 0.
void ResetRotaryWrapping();
// Sets the axis (0 clears the state and answers true; any axis but 0, 1 and 2 clears it and
// answers false). The circumference is diameter x pi, or with a diameter of 0 or less the
// circumference of a cylinder whose radius is the block's thickness (0 without a block or for an
// unset box). The radial offset follows the block's Z origin: the thickness at the surface, half
// of it in the middle, 0 at the bottom; another code, or no block, keeps the offset.
bool SetRotaryWrapping(int axis, const mcMaterialBlock* block, double diameter);
// SetRotaryWrapping with the current axis and diameter 0: circumference and offset follow the
// block again.
bool UpdateRotaryWrapping(const mcMaterialBlock* block);

// A flat point (x, y, z, a in degrees) into rotary form: the wrapped coordinate becomes the A
// angle and 0 (axis 2 adds 90 degrees), z gains the radial offset. Unchanged with axis 0. False
// for no point.
bool WrapToRotary(float* point);
// A flat point onto the cylinder: rotary form first, then the position across the axis, with the
// wrapped coordinate 0 on top of the cylinder; a becomes 0. Unchanged with axis 0. False for no
// point.
bool WrapToCylinder(float* point);

#pragma once
// RotaryWrapState: the one process-wide setting that wraps the flat job around a rotary axis
// (axis 1: X runs around the cylinder, 2: Y does), with the circumference of one turn in job
// units and the radial offset that turns a job Z into a distance from the rotation axis.
// Toolpaths are calculated flat; drawing, bounds, simulation and output wrap them through the
// transforms below. Wrapping is active only when an axis is set and the circumference exceeds
// 0.00001; every reader makes that test (IsActive).
//
// User-interface thread only: a plain process-wide value without a lock, starting cleared.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "foundation/ge/geBox.h"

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

// Whether an operation that needs the flat display must stop: false when nothing is wrapped;
// while wrapped, true without ask; with ask, message 863 asks (yes/no) to leave the rotary
// display, and a yes switches the 3D view flat (SetRotaryDisplay) and answers false.
bool AskToLeaveRotaryDisplay(bool ask);

// A flat point (x, y, z, a in degrees) into rotary form: the wrapped coordinate becomes the A
// angle and 0 (axis 2 adds 90 degrees), z gains the radial offset. Unchanged with axis 0. False
// for no point.
bool WrapToRotary(float* point);
// A flat point onto the cylinder: rotary form first, then the position across the axis, with the
// wrapped coordinate 0 on top of the cylinder; a becomes 0. Unchanged with axis 0. False for no
// point.
bool WrapToCylinder(float* point);

// The sine and cosine of angles given in degrees as floats, remembered by the angle's bits: the
// moves of a rotary toolpath keep coming back to the same angles (a row at one A, depth passes over
// one contour), and over a long walk the trigonometry is most of the time. Each answer is that of
// std::sin and std::cos of `degrees` x pi/180 (plus a quarter turn when asked), bit for bit.
// One table per walk: not shared between threads.
class RotarySinCos {
public:
    explicit RotarySinCos(bool quarterTurn = false);

    void Get(float degrees, double& sine, double& cosine)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &degrees, sizeof bits);
        const uint64_t key = uint64_t(bits) | (uint64_t(1) << 32);
        if (!m_entries)
            Allocate();
        // Two ways a set, the last filled first: angles that meet in one set both stay.
        Entry* set = m_entries.get() + (((bits * 2654435761u) >> (32 - kBits)) & ~1u);
        const Entry* entry = set;
        if (set[0].key != key)
            entry = set[1].key == key ? set + 1 : Fill(set, degrees, key);
        sine = entry->sine;
        cosine = entry->cosine;
    }

private:
    struct Entry {
        uint64_t key = 0; // the angle's bits with bit 32 set; 0 for an empty slot
        double sine = 0.0;
        double cosine = 0.0;
    };
    // The table, on the first angle: a walk without rotary moves needs none.
    void Allocate();
    // Moves the set's first entry to its second and fills the first.
    const Entry* Fill(Entry* set, float degrees, uint64_t key) const;

    struct Free {
        void operator()(Entry* entries) const { std::free(entries); }
    };
    static constexpr int kBits = 14;
    bool m_quarterTurn;
    std::unique_ptr<Entry, Free> m_entries;
};

// WrapToCylinder for many points under one state: the state is read once and the angles go
// through a RotarySinCos. Gives WrapToCylinder's results, bit for bit.
class RotaryCylinderWrap {
public:
    // The current process state.
    RotaryCylinderWrap();

    void Apply(float* point);
    // box.extend with the wrapped form of a flat point (left unchanged). A point that a rough sine
    // and cosine put surely inside the box needs no exact trigonometry: it cannot change the box.
    void Extend(const float* point, geBox3& box)
    {
        if (!SurelyInside(point, box))
            ExtendExact(point, box);
    }

private:
    // True when the wrapped point surely falls strictly inside the box, found without the exact
    // trigonometry; false when unsure.
    bool SurelyInside(const float* point, const geBox3& box) const
    {
        if (box.isUnset() || (m_state.axis != 1 && m_state.axis != 2))
            return false;
        const bool axis2 = m_state.axis == 2;
        // The coordinate along the axis stays as it is.
        const float along = axis2 ? point[0] : point[1];
        if (!(along >= (axis2 ? box.min.x : box.min.y) && along <= (axis2 ? box.max.x : box.max.y)))
            return false;
        // Wrapped, the point lies within its radius of the axis: a box that holds the whole circle
        // across and up holds it, whatever the angle.
        const float radius = std::fabs(point[2] + m_state.radialOffset);
        const double acrossMin = axis2 ? box.min.y : box.min.x;
        const double acrossMax = axis2 ? box.max.y : box.max.x;
        if (acrossMin < -radius && acrossMax > radius && box.min.z < -radius && box.max.z > radius)
            return true;
        return InsideByAngle(point, box);
    }
    // The same through a rough sine and cosine of the point's angle.
    bool InsideByAngle(const float* point, const geBox3& box) const;
    void ExtendExact(const float* point, geBox3& box);

    RotaryWrapState m_state;
    RotarySinCos m_sinCos;
};

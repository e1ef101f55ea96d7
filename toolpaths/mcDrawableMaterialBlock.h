#pragma once
// The job's material block in the 3D view: mcDrawableMaterialBlock shows it as a flat wireframe
// box, mcDrawableWrappedMaterialBlock as a wireframe cylinder round the rotary axis, whose radius
// is the block's thickness. Neither owns the block; both read its box afresh at every use.

#include <cstdint>

#include "foundation/services/k3dDrawable.h"

class mcMaterialBlock;

class mcDrawableMaterialBlock : public k3dDrawable {
public:
    // RGB word, red in the low byte.
    static constexpr int32_t kDefaultColour = 5242880; // 0, 0, 80

    explicit mcDrawableMaterialBlock(const mcMaterialBlock* block) : m_block(block) {}

    // False without a view; nothing drawn (true) while the block has no size.
    bool Draw(IKorvaneGraphicsView* view) override;

    int32_t GetColour() const { return m_colour; }
    void SetColour(int32_t colour) { m_colour = colour; }

protected:
    void ComputeBounds() override;

private:
    const mcMaterialBlock* m_block;
    int32_t m_colour = kDefaultColour;
};

class mcDrawableWrappedMaterialBlock : public k3dDrawable {
public:
    // The wrapped coordinate: none, X (the axis runs along Y), Y (the axis runs along X).
    enum WrapType { WrapNone = 0, WrapX = 1, WrapY = 2 };
    // The cylinder's wireframe: this many rim segments, the angle growing by the step before each
    // (the last overlaps the first).
    static constexpr int kSegments = 50;
    static constexpr double kAngleStep = 2.0 * 3.141592653589793 / 49.0;

    // Active for wrap types 1 and 2, but only when the block has a size now.
    mcDrawableWrappedMaterialBlock(const mcMaterialBlock* block, int wrapType);

    // Stores the type; answers whether the drawable is now active.
    bool SetWrapType(int wrapType);
    int GetWrapType() const { return m_wrapType; }
    bool IsActive() const { return m_active; }
    // Twice the block's thickness while active with a set box; else 0.
    double GetDiameter() const;

    // Nothing drawn (true) while inactive; false without a view.
    bool Draw(IKorvaneGraphicsView* view) override;

    int32_t GetColour() const { return m_colour; }
    void SetColour(int32_t colour) { m_colour = colour; }

protected:
    // Unset while inactive or without a size.
    void ComputeBounds() override;

private:
    double Thickness() const;

    const mcMaterialBlock* m_block;
    int m_wrapType;
    int32_t m_colour = 0;
    bool m_active = false;
};

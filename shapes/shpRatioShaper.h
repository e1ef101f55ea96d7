#pragma once
// Turns the ratio grid of a shape (each cell's distance from the centre of its inscribed circle
// over the circle's radius) into normalised heights between 0 (outline) and 1 (centre line) for
// the profiles that depend only on that ratio. Cells without a ratio are left alone.

class cmMeshModel;
class utFloatGrid;

class shpRatioShaper {
public:
    explicit shpRatioShaper(cmMeshModel* model) : m_model(model) {}
    ~shpRatioShaper() = default;

    // The normalised height at r (0 on the outline, 1 on the centre line, above 1 gives 1) for a
    // profile kind of the shape parameters: round 1 - (1 - r)^2, angled r, pointed r^2, S-curve
    // (1 - cos(pi r)) / 2, any other kind 0.
    static double ShapeValue(double r, int kind);
    // Every cell of model whose ratio holds a value gets ShapeValue(1 - ratio, kind); nothing for
    // grids missing or of other sizes. Columns run in parallel, each writing only its own.
    static void ApplyProfile(int kind, cmMeshModel* model, const utFloatGrid* ratios);
    // The same on the model given at construction.
    void ApplyProfile(int kind, const utFloatGrid* ratios) const { ApplyProfile(kind, m_model, ratios); }

private:
    cmMeshModel* m_model;
};

#pragma once
// What a single-rail sweep asks over and over: at rail parameter t (0 at the rail's start, 1 at
// its end) and signed distance d from the rail (positive on the left of its direction), how high
// is the swept shape? 9999999 where the shape has no height.
//
// GetHeightAt may be called from several threads at once (the extruder's rows run in parallel);
// the answer never depends on what was asked before.

#include <atomic>
#include <memory>
#include <vector>

class cmMeshModel;
class cmObjectNode;
class shpBlendInterpolator;
class shpCrossSection;

class shpSweptShapeInterpolator {
public:
    virtual ~shpSweptShapeInterpolator();
    virtual bool IsInvalid() const = 0;
    virtual void SetRailLength(double length);
    virtual void SetTiling(bool tile);
    // The full width across the rail the shape may occupy.
    virtual double GetWidth() const = 0;
    virtual double GetMaxHeight() const = 0;
    virtual double GetWidthAt(double t) const = 0;
    virtual float GetHeightAt(double t, double d) const = 0;
};

// Blends the cross sections placed along a rail: between two neighbouring sections the profiles
// are mixed by the sections' ease flags, each section's span map (rebuilt here) stretching its
// spans onto the next one's. Refers to the rail's sections, which must outlive it. Invalid with
// fewer than two sections.
class shpMultipleVectorSweptShapeInterpolator : public shpSweptShapeInterpolator {
public:
    // The sections in ascending rail position; the cell size is not used.
    shpMultipleVectorSweptShapeInterpolator(const std::vector<shpCrossSection*>& sections, double cellSize,
                                            bool matchSpans, double blendFactor);
    ~shpMultipleVectorSweptShapeInterpolator() override;

    bool IsInvalid() const override;
    void SetRailLength(double length) override { m_railLength = length; }
    double GetWidth() const override { return m_maxWidth; }
    double GetMaxHeight() const override { return m_maxHeight; }
    double GetWidthAt(double t) const override;
    float GetHeightAt(double t, double d) const override;

private:
    // The sections a (earlier) and b at t with the weight of a; false when t lies outside them.
    bool FindPair(double t, const shpCrossSection*& a, const shpCrossSection*& b, double& weightA) const;

    std::vector<shpCrossSection*> m_sections;
    double m_maxWidth = 0.0;
    double m_maxHeight = 0.0;
    bool m_matchSpans = false;
    double m_railLength = 0.0;
    std::unique_ptr<shpBlendInterpolator> m_blend;
    // Index of the later section of the last pair found, so that consecutive cells along the rail
    // skip the walk; it is only a hint, checked before use.
    mutable std::atomic<int> m_cachedPair{-1};
};

// Repeats or stretches a component along the rail: the component is rendered once into a relief
// lying along +X from 0 and centred across the rail, optionally made into a strip of overlapping
// or mirrored copies. Invalid without a node, for an invalid node or one without height.
class shpComponentSweptShapeInterpolator : public shpSweptShapeInterpolator {
public:
    // The node is rendered at half the cell size, at most a million cells.
    shpComponentSweptShapeInterpolator(cmObjectNode* node, bool tile, bool tileExactly, double overlap, bool mirror,
                                       double cellSize);
    ~shpComponentSweptShapeInterpolator() override;

    bool IsInvalid() const override { return m_relief == nullptr; }
    // Fits a whole number of copies to the rail with tile exactly (see the .cpp).
    void SetRailLength(double length) override;
    void SetTiling(bool tile) override { m_tile = tile; }
    double GetWidth() const override { return m_width; }
    double GetMaxHeight() const override { return m_maxHeight; }
    double GetWidthAt(double) const override { return m_width; }
    float GetHeightAt(double t, double d) const override;

    double GetPeriod() const { return m_period; }
    double GetScale() const { return m_scale; }
    const cmMeshModel* GetRelief() const { return m_relief.get(); }

private:
    void MakeTileStrip();

    std::unique_ptr<cmMeshModel> m_relief;
    double m_width = 0.0;
    double m_componentLength = 0.0;
    double m_overlap = 0.0;
    bool m_mirror = false;
    double m_maxHeight = 0.0;
    double m_adjustedPeriod = 0.0;
    double m_period = 0.0;
    double m_scale = 1.0;
    bool m_tile = false;
    bool m_tileExactly = false;
    double m_railLength = 0.0;
};

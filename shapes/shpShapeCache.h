#pragma once
// The working copy of a component's grid that a shape form edits, with the three grids of the
// inscribed circles behind it: per cell the radius of the circle that gave it its height, the
// distance to that circle's centre, and their ratio. Building those grids from the job's
// selection is the slow step; changing profile, angle, base height, limiting or tilt only
// recomputes the heights from them. Update rebuilds them only when the circle choice they encode
// could differ: after Reset or ClearModel, before the first build, or when the working profile
// that picks the circles (with its angle, limit and the tolerance) or the exact flag changed. The
// heights are bit for bit those of a full rebuild.
//
// The cache owns its four grids; when one cannot be had it holds none, and Update answers false.

#include <memory>

#include "shapes/shpShapeParameters.h"

class cmMeshModel;
class utFloatGrid;

class shpShapeCache {
public:
    // Grids of the size, cells, origin and Z base of grid, without heights; none for a null or
    // empty grid or when memory is short.
    explicit shpShapeCache(const cmMeshModel* grid);
    ~shpShapeCache();
    shpShapeCache(const shpShapeCache&) = delete;
    shpShapeCache& operator=(const shpShapeCache&) = delete;

    // The heights of the parameters in the model copy. False without grids, or when the shape
    // from the selection fails or is cancelled (the model copy then holds no heights and the
    // cache is not computed). exact: pick the circles by the round profile's own angle and limit
    // instead of 45 degrees.
    bool Update(const shpShapeParameters& parameters, bool exact);
    // Forgets every height and the circles; the next Update rebuilds them.
    void Reset();
    // Forgets the model copy's heights; the next Update rebuilds the circles too.
    void ClearModel();

    // The heights from the circle grids for the parameters held; false without a model copy.
    bool ComputeHeights();
    // The circle grids from the job's selection for the working profile of the parameters held,
    // under progress window 339; its result.
    bool ComputeDistanceGrids(bool exact);

    bool HasGrids() const { return m_model != nullptr; }
    cmMeshModel* GetModel() const { return m_model.get(); }
    // The circle grids: radius, distance to the centre, and their ratio.
    utFloatGrid* GetRadii() const { return m_radii.get(); }
    utFloatGrid* GetDistances() const { return m_distances.get(); }
    utFloatGrid* GetRatios() const { return m_ratios.get(); }
    const shpShapeParameters& GetParameters() const { return m_parameters; }
    // Takes the parameters for the next ComputeHeights without building anything; not computed.
    void SetParameters(const shpShapeParameters& parameters)
    {
        m_parameters = parameters;
        m_computed = false;
    }
    bool IsComputed() const { return m_computed; }
    // The form marks the model copy valid when it filled it by other means.
    void SetComputed(bool computed) { m_computed = computed; }
    // The profile and limiting the circle grids were last built with (2 and 0 before any).
    int GetBuiltProfile() const { return m_builtProfile; }
    int GetBuiltLimiting() const { return m_builtLimiting; }

    // The parameters that choose the circles for these settings: base 0, combine mode 0, no
    // limiting; angled at 45 degrees for the angled, pointed and S-curve profiles, otherwise round,
    // with exact at |angle| (and the limit-to-height of the settings), without it at 45 degrees.
    static shpShapeParameters WorkingParameters(const shpShapeParameters& parameters, bool exact);

private:
    bool SameCircles(const shpShapeParameters& working, bool exact) const;
    void Release();

    std::unique_ptr<cmMeshModel> m_model;
    std::unique_ptr<utFloatGrid> m_radii, m_distances, m_ratios;
    // The model copy as the circle step left it, which the height step starts from.
    std::unique_ptr<utFloatGrid> m_circleHeights;
    bool m_computed = false;
    shpShapeParameters m_parameters;
    int m_builtProfile = shpProfileFlat;
    int m_builtLimiting = shpLimitNone;
    bool m_built = false;
    bool m_builtExact = false;
    shpShapeParameters m_builtWorking;
};

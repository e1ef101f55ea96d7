#pragma once
// A component height grid from closed vectors by inscribed circles. Each selected region's
// centre lines (from the Voronoi offset machinery, the clearance radius in Z) are sampled into
// circles; every cell takes the height of the circle that covers it with the greatest profile
// height, merged into the model by keeping the higher value, and the radius and distance grids
// (and the ratio grid distance / radius, when given) record that circle. The caller provides the
// grids, of the model's size and filled with 9999999. On any failure or cancel the model and the
// grids are reset to 9999999.
//
// The cell loop runs its rows in parallel, each row written by one thread only, so the grids are
// the same on any number of threads; only the reporting thread talks to the progress object, and
// a cancel it reads marks the result failed while the loop runs to its end.

#include <memory>

class cmMeshModel;
class kdContourGroup;
class kdContourGroupList;
class shpCircleIndex;
class shpShapeParameters;
class utFloatGrid;
class utProgressBar;

class shpSelectionShaper {
public:
    shpSelectionShaper() = default;
    ~shpSelectionShaper();
    shpSelectionShaper(const shpSelectionShaper&) = delete;
    shpSelectionShaper& operator=(const shpSelectionShaper&) = delete;

    // The optional ratio grid (not owned) that the next calculations fill too.
    void SetRatioGrid(utFloatGrid* ratios) { m_ratios = ratios; }

    // The job's selection, as the installed selection hooks give it. False without an open job;
    // without a component being edited, message 841 (only when a progress object is given) and
    // false; false without a selection.
    bool CreateShapeFromActiveSelection(const shpShapeParameters& parameters, cmMeshModel* model, utFloatGrid* radii,
                                        utFloatGrid* distances, utProgressBar* progress);
    // The groups of the list in order, the first failure ending the calculation. Without a radius
    // or distance grid a message says so; false then and without a list or model.
    bool CreateShapeFromSelection(kdContourGroupList* groups, const shpShapeParameters& parameters, cmMeshModel* model,
                                  utFloatGrid* radii, utFloatGrid* distances, utProgressBar* progress);

    // The cell step on its own: every cell of working (empty cells holding -9999) within two
    // cells of the circles' bounds takes the greatest profile height of the circles covering its
    // sample point when that is above the cell, with the circle's radius, distance and ratio in
    // the grids (ratios optional). False when cancelled; the loop still ran to its end.
    static bool RenderCircles(const shpCircleIndex& index, const shpShapeParameters& parameters, cmMeshModel& working,
                              utFloatGrid* radii, utFloatGrid* distances, utFloatGrid* ratios, utProgressBar* progress);

    // The circles of one region's centre lines, two cells apart at most, merged and indexed for a
    // model of that mean cell size. None when a centre line cannot be sampled or the index cannot
    // be built.
    static std::unique_ptr<shpCircleIndex> IndexCentreLines(const kdContourGroup& centreLines, double cellSize);

    // What empty cells hold during the calculation, below every height a shape gives.
    static constexpr float WorkingEmpty = -9999.0f;

private:
    bool ShapeGroup(kdContourGroup& group, const shpShapeParameters& parameters, utProgressBar* progress);

    cmMeshModel* m_model = nullptr;
    std::unique_ptr<cmMeshModel> m_working;
    utFloatGrid* m_radii = nullptr;
    utFloatGrid* m_distances = nullptr;
    utFloatGrid* m_ratios = nullptr;
};

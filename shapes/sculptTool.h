#pragma once
// The sculpting brushes: a circular patch of grid cells round the pointer, a falloff from the rim
// to the centre, and a kernel that moves each cell's height. A stroke between two pointer
// positions is broken into evenly spaced dabs; a dab reads the patch from the grid, runs the
// kernel on every cell within the radius (each cell sees the heights from before the dab) and
// writes the changed cells back, growing the box the caller redraws. Setters refuse values out of
// range and keep the old value; a brush whose patch cannot be built does nothing.
//
// The grid is the component's heights (9999999 for none); the reference grid is the component
// as it was when sculpting began.

#include <memory>
#include <string_view>

#include "foundation/ge/gePoint.h"
#include "shapes/sculptAverageKernel.h"
#include "shapes/sculptBrushPatch.h"

class cmMeshModel;
class geBox3;

class sculptTool {
public:
    // The system cross cursor, for a brush given no cursor of its own.
    static constexpr int DefaultCursorId = 32515;

    sculptTool(int radius, float strength, int blendMode, float blendFactor, double stepFactor, int cursorId = 0,
               int editMode = 0, bool keepTransparent = false);
    virtual ~sculptTool();
    sculptTool(const sculptTool&) = delete;
    sculptTool& operator=(const sculptTool&) = delete;

    virtual void BeginStroke(const gePoint2& point, cmMeshModel* grid, const cmMeshModel* reference);
    virtual void EndStroke(const gePoint2& point, cmMeshModel* grid, const cmMeshModel* reference);
    // Dabs from p0 (pressure s0) to p1 (s1); true when any dab changed the grid.
    virtual bool Stroke(const gePoint2& p0, float s0, const gePoint2& p1, float s1, bool shift, bool control,
                        bool keepTransparent, cmMeshModel* grid, const cmMeshModel* reference, geBox3& bounds);
    // One dab at the point with that strength; true when it changed the grid.
    virtual bool ApplyDab(const gePoint2& point, float strength, bool shift, bool control, bool keepTransparent,
                          cmMeshModel* grid, const cmMeshModel* reference, geBox3& bounds);
    // The new height of one cell: grid cell (column, row), patch cell (patchColumn, patchRow),
    // its height, distance from the centre in cells and weight x strength.
    virtual float Kernel(int column, int row, int patchColumn, int patchRow, float height, float distance, float weight,
                         const cmMeshModel& grid, const cmMeshModel* reference, bool shift) = 0;
    virtual bool SetRadius(int radius);         // 1..1000; true when the new patch exists
    virtual bool SetStrength(float strength);   // 0..100
    virtual bool SetEditMode(int mode);         // 0 raise and lower, 1 raise only, 2 lower only
    virtual bool SetKeepTransparent(bool keep); // a stored setting; dabs obey their argument
    virtual bool SetStepFactor(double factor);  // 0..1: dab spacing as a fraction of the radius
    // prefix + "_Radius1", "_Strength1", "_EditMode1", "_KeepTransparent1", "_StepFactor1",
    // "_BlendMode1", "_BlendFactor1"; nothing unless both names are given.
    virtual void SaveSettings(std::string_view section, std::string_view prefix) const;
    // Reads back all seven, each through its setter (current values as defaults).
    virtual void LoadSettings(std::string_view section, std::string_view prefix);
    virtual void Activate() {}
    virtual void Deactivate() {}
    // 0..1; a change below 0.01 is ignored. True when the patch exists afterwards.
    virtual bool SetBlendFactor(float factor);
    // The same mode is ignored; another rebuilds the patch (none outside 0..3). True when the
    // patch exists afterwards.
    virtual bool SetBlendMode(int mode);

    int GetRadius() const { return m_radius; }
    float GetStrength() const { return m_strength; }
    int GetEditMode() const { return m_editMode; }
    bool GetKeepTransparent() const { return m_keepTransparent; }
    double GetStepFactor() const { return m_stepFactor; }
    int GetBlendMode() const { return m_blendMode; }
    float GetBlendFactor() const { return m_blendFactor; }
    bool IsEraser() const { return m_erase; }
    int GetCursorId() const { return m_cursorId; }
    bool HasPatch() const { return m_patch.IsBuilt(); }
    const sculptBrushPatch& GetPatch() const { return m_patch; }

protected:
    bool RebuildPatch();

    sculptBrushPatch m_patch;
    int m_radius;
    float m_strength;
    int m_editMode;
    bool m_keepTransparent;
    double m_stepFactor;
    int m_blendMode;
    float m_blendFactor;
    bool m_erase = false;
    int m_cursorId;
};

class sculptSmoothingTool : public sculptTool {
public:
    sculptSmoothingTool(int radius, float strength, int blendMode, float blendFactor, double stepFactor,
                        int cursorId = 0);
    // Towards the mean of the 7 x 7 cells round the cell: cells off the grid are left out, cells
    // without data count as 0.
    float Kernel(int column, int row, int patchColumn, int patchRow, float height, float distance, float weight,
                 const cmMeshModel& grid, const cmMeshModel* reference, bool shift) override;

private:
    sculptAverageKernel m_kernel{7};
};

class sculptDepositTool : public sculptTool {
public:
    // add: deposit, else subtract.
    sculptDepositTool(int radius, float strength, int blendMode, float blendFactor, double stepFactor, int cursorId,
                      bool add);
    ~sculptDepositTool() override;
    // Linear falloff while Shift is held; with Ctrl a changed dab is smoothed by the inner brush.
    bool ApplyDab(const gePoint2& point, float strength, bool shift, bool control, bool keepTransparent,
                  cmMeshModel* grid, const cmMeshModel* reference, geBox3& bounds) override;
    float Kernel(int column, int row, int patchColumn, int patchRow, float height, float distance, float weight,
                 const cmMeshModel& grid, const cmMeshModel* reference, bool shift) override;
    bool SetRadius(int radius) override;
    bool IsAdding() const { return m_add; }
    const sculptSmoothingTool& GetSmoothing() const { return *m_smoothing; }

private:
    bool m_add;
    int m_ownBlendMode;
    std::unique_ptr<sculptSmoothingTool> m_smoothing;
    float m_pixelSize = 1; // of the grid of the dab under way
};

class sculptSmudgeTool : public sculptTool {
public:
    sculptSmudgeTool(int radius, float strength, int blendMode, float blendFactor, double stepFactor, int cursorId = 0);
    // Picks up the heights under the press point.
    void BeginStroke(const gePoint2& point, cmMeshModel* grid, const cmMeshModel* reference) override;
    // Drags the heights picked up, then picks up those under the dab; true while it has them.
    bool ApplyDab(const gePoint2& point, float strength, bool shift, bool control, bool keepTransparent,
                  cmMeshModel* grid, const cmMeshModel* reference, geBox3& bounds) override;
    float Kernel(int column, int row, int patchColumn, int patchRow, float height, float distance, float weight,
                 const cmMeshModel& grid, const cmMeshModel* reference, bool shift) override;
    bool SetRadius(int radius) override;
    bool HasSource() const { return m_hasSource; }

private:
    sculptBrushPatch m_source;
    bool m_hasSource = false;
};

class sculptEraserTool : public sculptTool {
public:
    sculptEraserTool(int radius, float strength, int blendMode, float blendFactor, double stepFactor, int cursorId = 0);
    // Towards the reference; with Shift the cell is cut away; where the reference is empty the
    // height goes to 0 and then becomes empty.
    float Kernel(int column, int row, int patchColumn, int patchRow, float height, float distance, float weight,
                 const cmMeshModel& grid, const cmMeshModel* reference, bool shift) override;
};

// The brushes of the sculpting form, in its order: smoothing, smudge, deposit, subtract, eraser.
struct sculptBrushSet {
    std::unique_ptr<sculptSmoothingTool> smoothing;
    std::unique_ptr<sculptSmudgeTool> smudge;
    std::unique_ptr<sculptDepositTool> deposit;
    std::unique_ptr<sculptDepositTool> subtract;
    std::unique_ptr<sculptEraserTool> eraser;
};
sculptBrushSet CreateSculptingBrushes();

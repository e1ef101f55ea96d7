#include "shapes/sculptTool.h"

#include <cmath>
#include <string>

#include "components/cmMeshModel.h"
#include "foundation/ge/geBox.h"
#include "foundation/settings/utProfile.h"

namespace {

std::string Key(std::string_view prefix, const char* name) { return std::string(prefix) + name; }

} // namespace

// -- The base brush.

sculptTool::sculptTool(int radius, float strength, int blendMode, float blendFactor, double stepFactor, int cursorId,
                       int editMode, bool keepTransparent)
    : m_radius(radius), m_strength(strength), m_editMode(editMode), m_keepTransparent(keepTransparent),
      m_stepFactor(stepFactor), m_blendMode(blendMode), m_blendFactor(blendFactor),
      m_cursorId(cursorId ? cursorId : DefaultCursorId)
{
    RebuildPatch();
}

sculptTool::~sculptTool() = default;

bool sculptTool::RebuildPatch() { return m_patch.Build(m_radius, m_blendMode, m_blendFactor); }

void sculptTool::BeginStroke(const gePoint2&, cmMeshModel*, const cmMeshModel*) {}
void sculptTool::EndStroke(const gePoint2&, cmMeshModel*, const cmMeshModel*) {}

bool sculptTool::Stroke(const gePoint2& p0, float s0, const gePoint2& p1, float s1, bool shift, bool control,
                        bool keepTransparent, cmMeshModel* grid, const cmMeshModel* reference, geBox3& bounds)
{
    if (!grid || grid->IsEmpty())
        return false;
    const double p = grid->GetPixelSize();
    const gePoint2 step = p1 - p0;
    const double squared = step.x * step.x + step.y * step.y;
    if (p * p > squared) {
        // Less than a cell: a dab half way and one at the end. The brush strength applies here as
        // on a longer stroke, or a slow stroke would ignore the strength setting.
        ApplyDab((p0 + p1) * 0.5, m_strength * (s0 + s1) / 2, shift, control, keepTransparent, grid, reference, bounds);
        return ApplyDab(p1, m_strength * s1, shift, control, keepTransparent, grid, reference, bounds);
    }
    double spacing = std::max(m_radius * m_stepFactor * p, 2 * p);
    if (m_stepFactor < 0.31)
        spacing = std::min(spacing, 4 * p);
    const int n = std::max(2, static_cast<int>(std::floor(std::sqrt(squared) / spacing + 0.5)));
    const gePoint2 delta = step * (1.0 / n);
    bool changed = false;
    for (int k = 0; k < n; ++k) {
        const gePoint2 at = k == n - 1 ? p1 : p0 + delta * double(k + 1);
        const float strength = static_cast<float>(m_strength * (s0 + k * (s1 - s0) / n));
        changed |= ApplyDab(at, strength, shift, control, keepTransparent, grid, reference, bounds);
    }
    return changed;
}

bool sculptTool::ApplyDab(const gePoint2& point, float strength, bool shift, bool, bool keepTransparent,
                          cmMeshModel* grid, const cmMeshModel* reference, geBox3& bounds)
{
    if (!grid || !m_patch.IsBuilt() || !m_patch.Place(*grid, point.x, point.y))
        return false;
    m_patch.Load(*grid, false);
    const int radius = m_patch.GetRadius();
    bool changed = false;
    for (int r = m_patch.FirstRow(); r <= m_patch.LastRow(); ++r) {
        const int pr = m_patch.FirstPatchRow() + r - m_patch.FirstRow();
        for (int c = m_patch.FirstColumn(); c <= m_patch.LastColumn(); ++c) {
            const int pc = m_patch.FirstPatchColumn() + c - m_patch.FirstColumn();
            const float d = m_patch.Distance(pc, pr);
            if (d > radius)
                continue;
            float& h = m_patch.Value(pc, pr);
            if (keepTransparent && h == utFloatGrid::NoValue)
                continue;
            const float next = Kernel(c, r, pc, pr, h, d, m_patch.Weight(pc, pr) * strength, *grid, reference, shift);
            if (next != h) {
                h = next;
                changed = true;
            }
        }
    }
    if (changed)
        m_patch.Store(*grid, m_erase, bounds);
    return changed;
}

bool sculptTool::SetRadius(int radius)
{
    if (radius < 1 || radius > 1000)
        return false;
    m_radius = radius;
    return RebuildPatch();
}

bool sculptTool::SetStrength(float strength)
{
    if (!(strength >= 0 && strength <= 100))
        return false;
    m_strength = strength;
    return true;
}

bool sculptTool::SetEditMode(int mode)
{
    m_editMode = mode;
    return true;
}

bool sculptTool::SetKeepTransparent(bool keep)
{
    m_keepTransparent = keep;
    return true;
}

bool sculptTool::SetStepFactor(double factor)
{
    if (!(factor >= 0 && factor <= 1))
        return false;
    m_stepFactor = factor;
    return true;
}

bool sculptTool::SetBlendFactor(float factor)
{
    if (!(factor >= 0 && factor <= 1))
        return false;
    if (std::fabs(factor - m_blendFactor) < 0.01f)
        return true;
    m_blendFactor = factor;
    return RebuildPatch();
}

bool sculptTool::SetBlendMode(int mode)
{
    if (mode == m_blendMode)
        return true;
    m_blendMode = mode;
    return RebuildPatch();
}

void sculptTool::SaveSettings(std::string_view section, std::string_view prefix) const
{
    if (section.empty() || prefix.empty())
        return;
    ProfileSetInt(section, Key(prefix, "_Radius1"), m_radius);
    ProfileSetDouble(section, Key(prefix, "_Strength1"), m_strength);
    ProfileSetInt(section, Key(prefix, "_EditMode1"), m_editMode);
    ProfileSetBool(section, Key(prefix, "_KeepTransparent1"), m_keepTransparent);
    ProfileSetDouble(section, Key(prefix, "_StepFactor1"), m_stepFactor);
    ProfileSetInt(section, Key(prefix, "_BlendMode1"), m_blendMode);
    ProfileSetDouble(section, Key(prefix, "_BlendFactor1"), m_blendFactor);
}

void sculptTool::LoadSettings(std::string_view section, std::string_view prefix)
{
    if (section.empty() || prefix.empty())
        return;
    SetStrength(static_cast<float>(ProfileGetDouble(section, Key(prefix, "_Strength1"), m_strength)));
    SetEditMode(ProfileGetInt(section, Key(prefix, "_EditMode1"), m_editMode));
    SetKeepTransparent(ProfileGetBool(section, Key(prefix, "_KeepTransparent1"), m_keepTransparent));
    SetStepFactor(ProfileGetDouble(section, Key(prefix, "_StepFactor1"), m_stepFactor));
    // The patch follows the falloff and size read back.
    SetBlendMode(ProfileGetInt(section, Key(prefix, "_BlendMode1"), m_blendMode));
    SetBlendFactor(static_cast<float>(ProfileGetDouble(section, Key(prefix, "_BlendFactor1"), m_blendFactor)));
    const int radius = ProfileGetInt(section, Key(prefix, "_Radius1"), m_radius);
    if (radius != m_radius)
        SetRadius(radius);
}

// -- Smoothing.

sculptSmoothingTool::sculptSmoothingTool(int radius, float strength, int blendMode, float blendFactor,
                                         double stepFactor, int cursorId)
    : sculptTool(radius, strength, blendMode, blendFactor, stepFactor, cursorId)
{
}

float sculptSmoothingTool::Kernel(int column, int row, int, int, float h, float, float w, const cmMeshModel& grid,
                                  const cmMeshModel*, bool)
{
    float m;
    if (column >= 3 && row >= 3 && column + 3 < grid.GetColumns() && row + 3 < grid.GetRows()) {
        // The whole window on the grid: the kernel's sum in its own order, without filling it.
        float sum = 0;
        for (int j = -3; j <= 3; ++j) {
            const float* cells = grid.GetData() + (column - 3) + int64_t(row + j) * grid.GetColumns();
            for (int i = 0; i < 7; ++i)
                sum += cells[i] == utFloatGrid::NoValue ? 0.0f : cells[i];
        }
        m = sum / 49;
    } else {
        for (int j = 0; j < 7; ++j)
            for (int i = 0; i < 7; ++i) {
                const int c = column + i - 3, r = row + j - 3;
                float v = utFloatGrid::NoValue;
                if (grid.PointIsOnModel(c, r)) {
                    v = grid.Get(c, r);
                    if (v == utFloatGrid::NoValue)
                        v = 0; // an empty cell pulls the mean down
                }
                m_kernel.Value(i, j) = v;
            }
        m = m_kernel.Mean();
    }
    if (m == utFloatGrid::NoValue)
        return utFloatGrid::NoValue;
    const bool empty = h == utFloatGrid::NoValue;
    const float result = empty ? m * w : h + w * (m - h);
    if (m_editMode == 1 && !empty && h >= result)
        return h;
    if (m_editMode == 2 && !empty && h <= result)
        return h;
    return result;
}

// -- Deposit and subtract.

sculptDepositTool::sculptDepositTool(int radius, float strength, int blendMode, float blendFactor, double stepFactor,
                                     int cursorId, bool add)
    : sculptTool(radius, strength, blendMode, blendFactor, stepFactor, cursorId), m_add(add), m_ownBlendMode(blendMode),
      m_smoothing(std::make_unique<sculptSmoothingTool>(radius, 0.5f, 3, 0.3f, 0.3))
{
}

sculptDepositTool::~sculptDepositTool() = default;

bool sculptDepositTool::ApplyDab(const gePoint2& point, float strength, bool shift, bool control, bool keepTransparent,
                                 cmMeshModel* grid, const cmMeshModel* reference, geBox3& bounds)
{
    SetBlendMode(shift ? 1 : m_ownBlendMode);
    if (!grid)
        return false;
    m_pixelSize = grid->GetPixelSize();
    const bool changed =
        sculptTool::ApplyDab(point, strength, shift, control, keepTransparent, grid, reference, bounds);
    if (changed && control)
        m_smoothing->ApplyDab(point, strength, shift, control, keepTransparent, grid, reference, bounds);
    return changed;
}

float sculptDepositTool::Kernel(int, int, int, int, float h, float d, float w, const cmMeshModel&, const cmMeshModel*,
                                bool)
{
    const float radius = static_cast<float>(m_radius);
    float f = m_pixelSize * (radius - d / radius) * 0.1f;
    if (!m_add)
        f = -f;
    return h == utFloatGrid::NoValue ? (w / 2) * f : h + (w / 2) * f;
}

bool sculptDepositTool::SetRadius(int radius)
{
    if (!sculptTool::SetRadius(radius))
        return false;
    m_smoothing->SetRadius(radius);
    return true;
}

// -- Smudge.

sculptSmudgeTool::sculptSmudgeTool(int radius, float strength, int blendMode, float blendFactor, double stepFactor,
                                   int cursorId)
    : sculptTool(radius, strength, blendMode, blendFactor, stepFactor, cursorId)
{
    m_source.Build(radius, 0, 0);
}

void sculptSmudgeTool::BeginStroke(const gePoint2& point, cmMeshModel* grid, const cmMeshModel*)
{
    m_hasSource = grid && m_source.IsBuilt() && m_source.Place(*grid, point.x, point.y);
    if (m_hasSource)
        m_source.Load(*grid, true);
}

bool sculptSmudgeTool::ApplyDab(const gePoint2& point, float strength, bool shift, bool control, bool keepTransparent,
                                cmMeshModel* grid, const cmMeshModel* reference, geBox3& bounds)
{
    sculptTool::ApplyDab(point, strength, shift, control, keepTransparent, grid, reference, bounds);
    // The next dab drags what this one left behind; once the source is lost it stays lost until
    // the next stroke.
    if (grid && m_source.IsBuilt() && m_source.Place(*grid, point.x, point.y))
        m_source.Load(*grid, true);
    else
        m_hasSource = false;
    return m_source.IsBuilt();
}

float sculptSmudgeTool::Kernel(int, int, int patchColumn, int patchRow, float h, float, float w, const cmMeshModel&,
                               const cmMeshModel*, bool)
{
    if (!m_hasSource)
        return h;
    const float s = m_source.Value(patchColumn, patchRow);
    if (s == utFloatGrid::NoValue)
        return utFloatGrid::NoValue;
    if (h == utFloatGrid::NoValue)
        return s * w;
    const float v = h + w * (s - h);
    if (m_editMode == 1 && h > v)
        return h;
    if (m_editMode == 2 && h < v)
        return h;
    return v;
}

bool sculptSmudgeTool::SetRadius(int radius)
{
    if (!sculptTool::SetRadius(radius))
        return false;
    m_source.Build(radius, 0, 0);
    m_hasSource = false;
    return true;
}

// -- Eraser.

sculptEraserTool::sculptEraserTool(int radius, float strength, int blendMode, float blendFactor, double stepFactor,
                                   int cursorId)
    : sculptTool(radius, strength, blendMode, blendFactor, stepFactor, cursorId)
{
    m_erase = true;
}

float sculptEraserTool::Kernel(int column, int row, int, int, float h, float, float w, const cmMeshModel&,
                               const cmMeshModel* reference, bool shift)
{
    if (!reference || !reference->PointIsOnModel(column, row))
        return h;
    if (shift)
        return utFloatGrid::NoValue;
    const float e = reference->Get(column, row);
    if (e != utFloatGrid::NoValue)
        return h == utFloatGrid::NoValue ? e * w : h + w * (e - h);
    if (h == utFloatGrid::NoValue)
        return utFloatGrid::NoValue;
    if (std::fabs(0 - h) <= 0.0001f)
        return utFloatGrid::NoValue;
    return h + w * (0 - h);
}

sculptBrushSet CreateSculptingBrushes()
{
    sculptBrushSet set;
    set.smoothing = std::make_unique<sculptSmoothingTool>(45, 0.5f, 2, 0.3f, 0.4, 673);
    set.smudge = std::make_unique<sculptSmudgeTool>(45, 0.5f, 2, 0.3f, 0.3, 674);
    set.deposit = std::make_unique<sculptDepositTool>(22, 1.0f, 2, 0.5f, 0.1, 675, true);
    set.subtract = std::make_unique<sculptDepositTool>(22, 1.0f, 2, 0.5f, 0.1, 676, false);
    set.eraser = std::make_unique<sculptEraserTool>(45, 0.5f, 2, 0.3f, 0.3, 677);
    return set;
}

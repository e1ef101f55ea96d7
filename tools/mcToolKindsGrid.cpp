// The kinds whose profile has a closed form cut into grids and rest on them by that form instead
// of the sampled height curve.

#include "foundation/imaging/FastSqrt.h"
#include "tools/mcToolGridLoops.h"
#include "tools/mcToolKinds.h"

using mcToolGridLoops::ContactOfCells;
using mcToolGridLoops::CutCells;

namespace {

// The depth of a sphere of radius r at distance d from its axis, from its lowest point; d2 is
// d squared by the fast root, and rounding may take it past r2.
inline float SphereHeight(float r, float r2, float d2)
{
    const float d = FastSqrt(d2);
    const float inside = r2 - d * d;
    return r - FastSqrt(inside > 0.0f ? inside : 0.0f);
}

} // namespace

bool mcBallNoseTool::CutGrid(const gePoint3& tip, const mcCellRange& columns, const mcCellRange& rows,
                             double radiusSquared, cmMeshModel* grid)
{
    const float r = m_radius, r2 = m_radius * m_radius;
    return CutCells(tip, columns, rows, radiusSquared, grid, [r, r2](float d2) { return SphereHeight(r, r2, d2); });
}

float mcBallNoseTool::GetCellContactHeight(const gePoint2& point, float startHeight, const mcCellRange& columns,
                                           const mcCellRange& rows, double, const cmMeshModel* grid) const
{
    // The ball's own radius bounds the cells, whatever radius the caller narrowed to.
    const float r = m_radius, r2 = m_radius * m_radius;
    return ContactOfCells(point, startHeight, columns, rows, r2, grid,
                          [r, r2](float d2) { return SphereHeight(r, r2, d2); });
}

bool mcEndMillTool::CutGrid(const gePoint3& tip, const mcCellRange& columns, const mcCellRange& rows,
                            double radiusSquared, cmMeshModel* grid)
{
    return CutCells(tip, columns, rows, radiusSquared, grid, [](float) { return 0.0f; });
}

bool mcVBitTool::CutGrid(const gePoint3& tip, const mcCellRange& columns, const mcCellRange& rows, double radiusSquared,
                         cmMeshModel* grid)
{
    const float slope = m_slope;
    return CutCells(tip, columns, rows, radiusSquared, grid, [slope](float d2) { return slope * FastSqrt(d2); });
}

bool mcEngravingTool::CutGrid(const gePoint3& tip, const mcCellRange& columns, const mcCellRange& rows,
                              double radiusSquared, cmMeshModel* grid)
{
    const float flat = m_tipRadius, slope = m_slope;
    return CutCells(tip, columns, rows, radiusSquared, grid, [flat, slope](float d2) {
        const float d = FastSqrt(d2);
        return d > flat ? (d - flat) * slope : 0.0f;
    });
}

namespace {

// The tapered ball nose: the ball tip out to the tangent radius, the cone beyond it.
struct TaperedBallHeight {
    float tip, tip2, tangentRadius, tangentHeight, slope;
    float operator()(float d2) const
    {
        const float d = FastSqrt(d2);
        if (d <= tangentRadius)
            return SphereHeight(tip, tip2, d2);
        return (d - tangentRadius) * slope + tangentHeight;
    }
};

} // namespace

bool mcRadiusedEngravingTool::CutGrid(const gePoint3& tip, const mcCellRange& columns, const mcCellRange& rows,
                                      double radiusSquared, cmMeshModel* grid)
{
    const TaperedBallHeight height{m_tipRadius, m_tipRadius * m_tipRadius, m_tangentRadius, m_tangentHeight, m_slope};
    return CutCells(tip, columns, rows, radiusSquared, grid, height);
}

float mcRadiusedEngravingTool::GetCellContactHeight(const gePoint2& point, float startHeight,
                                                    const mcCellRange& columns, const mcCellRange& rows,
                                                    double radiusSquared, const cmMeshModel* grid) const
{
    const TaperedBallHeight height{m_tipRadius, m_tipRadius * m_tipRadius, m_tangentRadius, m_tangentHeight, m_slope};
    return ContactOfCells(point, startHeight, columns, rows, radiusSquared, grid, height);
}

// The kinds whose profile has a closed form cut into grids and rest on them by that form instead
// of the sampled height curve.

#if defined(__SSE__)
#include <immintrin.h>
#endif

#include "foundation/imaging/FastSqrt.h"
#include "tools/mcToolGridLoops.h"
#include "tools/mcToolKinds.h"

using mcToolGridLoops::ContactOfCells;
using mcToolGridLoops::CutCells;
using mcToolGridLoops::FloorRoot;
using mcToolGridLoops::kNoFloor;

namespace {

#if defined(__GNUC__) && defined(__SSE__)
using mcToolGridLoops::FourFloats;

// FastSqrtUntabled of four floats: the hardware root of each cut the same way, and the table for
// the lanes outside the positive normal numbers.
inline FourFloats FastSqrtUntabledFour(FourFloats x)
{
    using FourBits = uint32_t __attribute__((vector_size(16)));
    FourBits bits;
    std::memcpy(&bits, &x, sizeof bits);
    const auto normal = (bits - 0x00800000u) < 0x7F000000u;
    const FourBits cut = bits & ~0xFFu;
    FourFloats root;
    std::memcpy(&root, &cut, sizeof root);
    root = FourFloats(_mm_sqrt_ps(__m128(root)));
    FourFloats lanes;
    std::memcpy(&lanes, &normal, sizeof lanes);
    if (_mm_movemask_ps(__m128(lanes)) != 0xF)
        for (int k = 0; k < 4; ++k)
            if (!normal[k])
                root[k] = FastSqrt(x[k]);
    return root;
}
#endif

// The depth of a sphere of radius r at distance d from its axis, from its lowest point; d2 is
// d squared by the fast root, and rounding may take it past r2.
struct SphereHeight {
    static constexpr bool kFlat = false;
    float r, r2;

    float operator()(float d2) const
    {
        const float d = FastSqrtUntabled(d2);
        const float inside = r2 - d * d;
        return r - FastSqrtUntabled(inside > 0.0f ? inside : 0.0f);
    }
#if defined(__GNUC__) && defined(__SSE__)
    // operator() of four squared distances.
    void Four(FourFloats d2, FourFloats& out) const
    {
        const FourFloats radius = {r, r, r, r}, radius2 = {r2, r2, r2, r2}, zero = {};
        const FourFloats d = FastSqrtUntabledFour(d2);
        const FourFloats inside = radius2 - d * d;
        out = radius - FastSqrtUntabledFour(inside > zero ? inside : zero);
    }
    // Floor of four squared distances.
    void FloorFour(FourFloats dy2, FourFloats& out) const
    {
        const FourFloats radius = {r, r, r, r}, radius2 = {r2, r2, r2, r2}, zero = {};
        const FourFloats smallest = {FLT_MIN, FLT_MIN, FLT_MIN, FLT_MIN};
        const FourFloats d = dy2 >= smallest ? FastSqrtUntabledFour(dy2) : zero;
        const FourFloats inside = radius2 - d * d;
        out = radius - FastSqrtUntabledFour(inside > smallest ? inside : smallest);
    }
#endif
    // Every step rises with d2; the inner root is taken no lower than that of the smallest
    // normal number, below which the fast root is not monotone.
    float Floor(float dy2) const
    {
        const float d = FloorRoot(dy2);
        const float inside = r2 - d * d;
        return r - FastSqrtUntabled(inside > FLT_MIN ? inside : FLT_MIN);
    }
};

struct FlatHeight {
    static constexpr bool kFlat = true;
    float operator()(float) const { return 0.0f; }
    float Floor(float) const { return 0.0f; }
};

// A cone rising by slope from a flat of the given radius (0 for a V-bit).
struct ConeHeight {
    static constexpr bool kFlat = false;
    float flat, slope;

    float operator()(float d2) const
    {
        const float d = FastSqrtUntabled(d2);
        return d > flat ? (d - flat) * slope : 0.0f;
    }
    float Floor(float dy2) const
    {
        if (!(slope >= 0.0f))
            return kNoFloor;
        const float d = FloorRoot(dy2);
        return d > flat ? (d - flat) * slope : 0.0f;
    }
};

struct VBitHeight {
    static constexpr bool kFlat = false;
    float slope;

    float operator()(float d2) const { return slope * FastSqrtUntabled(d2); }
    float Floor(float dy2) const { return slope >= 0.0f ? slope * FloorRoot(dy2) : kNoFloor; }
};

// The tapered ball nose: the ball tip out to the tangent radius, the cone beyond it.
struct TaperedBallHeight {
    static constexpr bool kFlat = false;
    float tip, tip2, tangentRadius, tangentHeight, slope;

    float operator()(float d2) const
    {
        const float d = FastSqrtUntabled(d2);
        if (d <= tangentRadius)
            return SphereHeight{tip, tip2}(d2);
        return (d - tangentRadius) * slope + tangentHeight;
    }
    // The cone never comes below the tangent height; the ball part rises outwards.
    float Floor(float dy2) const
    {
        if (!(slope >= 0.0f))
            return kNoFloor;
        return std::min(SphereHeight{tip, tip2}.Floor(dy2), tangentHeight);
    }
};

} // namespace

bool mcBallNoseTool::CutGrid(const gePoint3& tip, const mcCellRange& columns, const mcCellRange& rows,
                             double radiusSquared, cmMeshModel* grid)
{
    const SphereHeight height{m_radius, m_radius * m_radius};
    // The ball's floors by distance, made once for its radius: most cells of a stamp that
    // follows the last one by a cell are already lower than its table floor.
    mcToolProjectionState& state = GetProjectionState();
    const float madeFor[3] = {height.r, height.r2, height.r2};
    if (!std::equal(madeFor, madeFor + 3, state.cutFloorsMadeFor) || state.cutFloors.empty()) {
        state.cutFloors.clear();
        if (!mcToolGridLoops::DistanceFloors::Make(height, height.r2, state.cutFloors))
            return CutCells(tip, columns, rows, radiusSquared, grid, height);
        std::copy(madeFor, madeFor + 3, state.cutFloorsMadeFor);
    }
    const mcToolGridLoops::DistanceFloors floors(state.cutFloors);
    return CutCells(tip, columns, rows, radiusSquared, grid, height, &floors);
}

float mcBallNoseTool::GetCellContactHeight(const gePoint2& point, float startHeight, const mcCellRange& columns,
                                           const mcCellRange& rows, double, const cmMeshModel* grid) const
{
    // The ball's own radius bounds the cells, whatever radius the caller narrowed to.
    const float r2 = m_radius * m_radius;
    return ContactOfCells(point, startHeight, columns, rows, r2, grid, SphereHeight{m_radius, r2});
}

bool mcEndMillTool::CutGrid(const gePoint3& tip, const mcCellRange& columns, const mcCellRange& rows,
                            double radiusSquared, cmMeshModel* grid)
{
    return CutCells(tip, columns, rows, radiusSquared, grid, FlatHeight{});
}

bool mcVBitTool::CutGrid(const gePoint3& tip, const mcCellRange& columns, const mcCellRange& rows, double radiusSquared,
                         cmMeshModel* grid)
{
    return CutCells(tip, columns, rows, radiusSquared, grid, VBitHeight{m_slope});
}

bool mcEngravingTool::CutGrid(const gePoint3& tip, const mcCellRange& columns, const mcCellRange& rows,
                              double radiusSquared, cmMeshModel* grid)
{
    return CutCells(tip, columns, rows, radiusSquared, grid, ConeHeight{m_tipRadius, m_slope});
}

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

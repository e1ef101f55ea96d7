// Neutral bodies of the grid operations that the tool classes declare, kept only until the grid
// operations themselves are built: a tool binds to no grid and cuts nothing. The file goes when
// they arrive.
#include "tools/mcToolKinds.h"
#include "tools/mcToolShape.h"

bool mcTool::PrepareForProjection(cmMeshModel*, mcToolpathProgressMonitor*, bool, float) { return false; }

bool mcTool::ReleaseProjectionData()
{
    m_projection->grid = nullptr;
    m_projection->shape.reset();
    m_projection->monitor = nullptr;
    return true;
}

bool mcTool::CutGrid(const gePoint3&, const mcCellRange&, const mcCellRange&, double, cmMeshModel*) { return false; }

float mcTool::GetCellContactHeight(const gePoint2&, float startHeight, const mcCellRange&, const mcCellRange&, double,
                                   const cmMeshModel*) const
{
    return startHeight;
}

bool mcBallNoseTool::CutGrid(const gePoint3& tip, const mcCellRange& columns, const mcCellRange& rows, double r2,
                             cmMeshModel* grid)
{
    return mcTool::CutGrid(tip, columns, rows, r2, grid);
}

float mcBallNoseTool::GetCellContactHeight(const gePoint2& point, float startHeight, const mcCellRange& columns,
                                           const mcCellRange& rows, double r2, const cmMeshModel* grid) const
{
    return mcTool::GetCellContactHeight(point, startHeight, columns, rows, r2, grid);
}

bool mcEndMillTool::CutGrid(const gePoint3& tip, const mcCellRange& columns, const mcCellRange& rows, double r2,
                            cmMeshModel* grid)
{
    return mcTool::CutGrid(tip, columns, rows, r2, grid);
}

bool mcVBitTool::CutGrid(const gePoint3& tip, const mcCellRange& columns, const mcCellRange& rows, double r2,
                         cmMeshModel* grid)
{
    return mcTool::CutGrid(tip, columns, rows, r2, grid);
}

bool mcEngravingTool::CutGrid(const gePoint3& tip, const mcCellRange& columns, const mcCellRange& rows, double r2,
                              cmMeshModel* grid)
{
    return mcTool::CutGrid(tip, columns, rows, r2, grid);
}

bool mcRadiusedEngravingTool::CutGrid(const gePoint3& tip, const mcCellRange& columns, const mcCellRange& rows,
                                      double r2, cmMeshModel* grid)
{
    return mcTool::CutGrid(tip, columns, rows, r2, grid);
}

float mcRadiusedEngravingTool::GetCellContactHeight(const gePoint2& point, float startHeight,
                                                    const mcCellRange& columns, const mcCellRange& rows, double r2,
                                                    const cmMeshModel* grid) const
{
    return mcTool::GetCellContactHeight(point, startHeight, columns, rows, r2, grid);
}

#pragma once
// Private to calc/, bench/: the strips of the raster path builder and the raster pattern.
// krRasterLineData: one strip of a raster, a band `width` wide and `length` long around its centre
// line from `origin` along `direction`. The raster path builder cuts its region into pieces by the
// strips; the raster pattern lays dashes along their centre lines.

#include <memory>
#include <vector>

#include "foundation/ge/geBox.h"
#include "foundation/ge/gePoint.h"

class kdLineSpan;
class krRasterBlock;

class krRasterLineData {
public:
    krRasterLineData();
    ~krRasterLineData();
    krRasterLineData(const krRasterLineData&) = delete;
    krRasterLineData& operator=(const krRasterLineData&) = delete;

    // Strips covering the box at the spacing and the angle (degrees): about the box centre, each
    // 2f long with f = 1.05 x the distance from the centre to the box's minimum corner, the first
    // with its origin at centre - f x normal - f x direction and each next one spacing further
    // along the normal, int(2f / spacing) + 1 of them; every second one reversed, starting with
    // not reversed. Replaces what lines held. False, lines empty, for an unset box, a spacing of
    // 0 or less, or when the strips cannot be had.
    static bool BuildLines(const geBox2& box, double spacing, double angle,
                           std::vector<std::unique_ptr<krRasterLineData>>& lines);

    gePoint2 origin;
    gePoint2 edgeAStart; // origin - width / 2 x normal
    gePoint2 edgeBStart; // origin + width / 2 x normal
    gePoint2 direction;  // unit direction of the scan lines
    gePoint2 normal;     // direction turned anticlockwise by 90 degrees
    double length = 0.0;
    double width = 0.0;
    bool reversed = false;
    bool exhausted = false; // no block of the strip has an uncut raster span left
    std::unique_ptr<kdLineSpan> edgeA;
    std::unique_ptr<kdLineSpan> edgeB;
    // The region pieces in the strip, nearest to the origin first; the raster path builder that
    // made them holds them.
    std::vector<krRasterBlock*> blocks;
};

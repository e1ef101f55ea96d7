// krRasterLineData: strips over a box.
#include "calc/creation/krRasterLineData.h"

#include <climits>
#include <cmath>
#include <new>

#include "calc/creation/krRasterPathBuilder.h"
#include "geometry/kdLineSpan.h"

krRasterLineData::krRasterLineData() = default;
krRasterLineData::~krRasterLineData() = default;

bool krRasterLineData::BuildLines(const geBox2& box, double spacing, double angle,
                                  std::vector<std::unique_ptr<krRasterLineData>>& lines)
{
    lines.clear();
    if (box.isUnset() || !(spacing > 0.0))
        return false;
    const gePoint2 centre((box.min.x + box.max.x) / 2.0, (box.min.y + box.max.y) / 2.0);
    const double radians = angle * M_PI / 180.0;
    const gePoint2 direction(std::cos(radians), std::sin(radians));
    const gePoint2 normal(-direction.y, direction.x);
    const double f = 1.05 * std::hypot(centre.x - box.min.x, centre.y - box.min.y);
    const double count = std::floor(2.0 * f / spacing) + 1.0;
    // A count beyond what memory could hold is the allocation failure it would become.
    if (!(count <= double(INT_MAX / 64)))
        return false;
    const gePoint2 first = centre - f * normal - f * direction;
    try {
        lines.reserve(static_cast<size_t>(count));
        for (int k = 0; k < static_cast<int>(count); ++k) {
            auto line = std::make_unique<krRasterLineData>();
            line->origin = first + (k * spacing) * normal;
            line->direction = direction;
            line->normal = normal;
            line->length = 2.0 * f;
            line->width = spacing;
            line->edgeAStart = line->origin - (spacing / 2.0) * normal;
            line->edgeBStart = line->origin + (spacing / 2.0) * normal;
            line->reversed = (k % 2) == 1;
            line->edgeA = std::make_unique<kdLineSpan>(line->edgeAStart, line->edgeAStart + line->length * direction);
            line->edgeB = std::make_unique<kdLineSpan>(line->edgeBStart, line->edgeBStart + line->length * direction);
            lines.push_back(std::move(line));
        }
    } catch (const std::bad_alloc&) {
        lines.clear();
        return false;
    }
    return true;
}

#include "tools/mcToolKindSupport.h"

#include <cmath>
#include <vector>

#include "foundation/ge/geUnits.h"
#include "foundation/text/NumberText.h"
#include "foundation/text/mcKeyedTexts.h"
#include "geometry/kdBulgePolyline.h"
#include "geometry/kdContour.h"

namespace tool_kinds {

double TanDegrees(double degrees) { return std::tan(degrees * gePi / 180.0); }

std::string DiameterText(double value, bool inMM) { return FormatDouble(value, 1, inMM ? 3 : 4, 0); }

std::string AngleText(double degrees) { return FormatDouble(degrees, 1, 1, 0); }

std::string TipText(double value) { return FormatDouble(value, 1, 3, 1); }

std::string UnitsWord(bool inMM) { return mcLoadStringByKey(inMM ? "IDS_UNITS_MM" : "IDS_UNITS_INCHES"); }

double UnitsFactor(bool from, bool to)
{
    if (from == to)
        return 1.0;
    return to ? kMillimetresPerInch : 1.0 / kMillimetresPerInch;
}

std::unique_ptr<kdBulgePolyline> ProfileFromPoints(std::initializer_list<gePoint2> points)
{
    const std::vector<gePoint2> list(points);
    return kdBulgePolyline::CreateFromPoints(list);
}

double ContourTolerance(bool inMM) { return inMM ? 0.01 : 0.00039370078740000005; }

std::unique_ptr<kdBulgePolyline> ProfileFromContour(const kdContour& contour)
{
    return kdBulgePolyline::CreateFromContour(&contour);
}

} // namespace tool_kinds

#pragma once
// The rules of the sweep forms' rails and cross sections that need no form: positions along a
// rail, the position a two-rail section takes on the other rail, the hit tests, the colour groups
// of the vectors used as sections, the direction chevrons, and the one way a section comes off a
// rail and its partner and is deleted once.
//
// Rails are shpDriveRail: a rail of kind 0 (extrude) or 1 (first of a pair) owns its sections; a
// rail of kind 2 lists the same objects as its partner and owns none.

#include <cfloat>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/ge/gePoint.h"
#include "platform/Guid.h"

class shpCrossSection;
class shpDriveRail;

namespace sweeprails {

constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }

// The colour groups of section vectors, in group order.
inline constexpr int kGroupCount = 12;
inline constexpr uint32_t kGroupColours[kGroupCount] = {
    Rgb(255, 0, 0), Rgb(255, 255, 0), Rgb(153, 255, 0), Rgb(255, 0, 255), Rgb(0, 255, 0),   Rgb(0, 255, 255),
    Rgb(0, 0, 255), Rgb(153, 0, 255), Rgb(255, 0, 153), Rgb(255, 153, 0), Rgb(0, 255, 153), Rgb(0, 153, 255)};
// Rails by kind (0 extrude, 1 first, 2 second), their direction chevrons, and the rest.
inline constexpr uint32_t kRailColours[3] = {Rgb(255, 150, 50), Rgb(255, 50, 50), Rgb(50, 200, 50)};
inline constexpr uint32_t kChevronColour = Rgb(180, 180, 180);
inline constexpr uint32_t kWidthLineColour = Rgb(220, 220, 220);
inline constexpr uint32_t kSectionLineColour = Rgb(180, 50, 50);
inline constexpr uint32_t kStartMarkerColour = Rgb(50, 150, 50);
inline constexpr uint32_t kSmoothColour = Rgb(0, 0, 255);
inline constexpr uint32_t kWhite = Rgb(255, 255, 255);

// The colour of a group (0 to 11); white outside.
uint32_t GroupColour(int group);
// The colour of a rail of the kind; the extrude colour for any other kind.
uint32_t RailColour(int kind);

// One record per vector used as a cross section.
struct uiEF_SectionData {
    GUID id{};
    int group = -1;
    int uses = 0;
    gePoint2 start{DBL_MAX, DBL_MAX};
    gePoint2 end{DBL_MAX, DBL_MAX};
    int spans = 0;
};
// What the drawing knows of a section vector: found, with its ends and span count.
struct SectionVectorInfo {
    bool found = false;
    gePoint2 start{DBL_MAX, DBL_MAX};
    gePoint2 end{DBL_MAX, DBL_MAX};
    int spans = 0;
};
using SectionVectorLookup = std::function<SectionVectorInfo(const GUID& id)>;

// Counts the uses of each vector over every rail's list (the second rail of a pair lists the same
// sections and counts too), appends records for new vectors, drops unused ones and gives each new
// record the group of smallest count, lowest group on ties. Answers whether every record has the
// same span count.
bool GatherSectionData(const std::vector<std::unique_ptr<shpDriveRail>>& rails, std::vector<uiEF_SectionData>& records,
                       const SectionVectorLookup& lookup);

// The position on the other rail for a click at d on the clicked rail: the sections (in list
// order) bracket d by their positions p on the clicked rail and q on the other; firstIsClicked
// says which of a section's two positions is p.
double InterpolateOtherPosition(const std::vector<shpCrossSection*>& sections, double d, bool firstIsClicked);

// The positions along the rail of the start of its source vector, the ends of its spans and
// exactly 1 last; false (empty) without a polygon or with fewer than two.
bool SpanEndPositions(const shpDriveRail& rail, std::vector<double>& positions);

// The unit tangent of the rail's polygon at position t; (1, 0) without one.
gePoint2 RailTangent(const shpDriveRail& rail, double t);

// The rail's polygon measured once, for many points along it (a drawing asks for a few at every
// section and chevron): Point and Tangent answer as the rail's GetPoint and RailTangent do, each
// by a search of the running lengths instead of a walk along the spans.
class RailPath {
public:
    explicit RailPath(const shpDriveRail& rail);
    gePoint2 Point(double t) const;
    gePoint2 Tangent(double t) const;

private:
    std::vector<gePoint2> m_points;
    std::vector<double> m_running; // length from the start to each point
    double m_length = 0.0;
};

// The three points of a direction chevron at P with unit tangent T, normal N and size s:
// P - sT + 0.6sN, P, P - sT - 0.6sN.
void ChevronPoints(const gePoint2& p, const gePoint2& tangent, double size, gePoint2 out[3]);
// The number of direction chevrons of a rail: its length over the spacing, rounded, at least 5.
int ChevronCount(double railLength, double spacing);

// The distance from the point to the segment a-b (projection clamped to it).
double DistanceToSegment(const gePoint2& point, const gePoint2& a, const gePoint2& b);

// A section's parts under a point: 0 nothing, 1 the centre (extrude), 2 its point on the first
// rail, 3 on the second, 4 its width line or the line between its points.
struct SectionHit {
    int part = 0;
    shpCrossSection* section = nullptr;
    shpDriveRail* rail = nullptr;
    double squaredDistance = DBL_MAX;
};
// Searches the rails that hold sections (first rails only in two-rail mode); of all candidates
// the nearest wins, the first found on ties.
SectionHit HitSection(const std::vector<std::unique_ptr<shpDriveRail>>& rails, bool twoRail, const gePoint2& point,
                      double distance);

// Takes the section off the rail and off its partner, then deletes it once (whoever owned it).
void TakeSectionOff(shpDriveRail& rail, shpCrossSection* section);
// The first section of the rail within 1e-8 of position t (first positions when usePosition1).
shpCrossSection* SectionAtPosition(const shpDriveRail& rail, double t, bool usePosition1);
// Inserts the section in the rail's list (the list keeps first-position order); on a kind-0 or
// kind-1 rail it is owned from then on. False when the rail refused it (the caller keeps it).
bool InsertSection(shpDriveRail& rail, shpCrossSection* section);
// Every section of the rail (and of its partner's list) taken off and deleted once.
void ClearRailSections(shpDriveRail& rail);

} // namespace sweeprails

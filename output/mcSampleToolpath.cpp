#include "output/mcSampleToolpath.h"

#include <cmath>
#include <cstring>
#include <functional>

#include "cad/keEntityGroup.h"
#include "toolpaths/mcMoveBuffer.h"
#include "toolpaths/mcToolpath.h"
#include "tools/mcTool.h"

namespace {

// Feeds that stand for one corner arc to outputs that take no arcs.
constexpr int kArcPieces = 6;

struct Corner {
    double cx, cy, startAngle; // degrees
};

} // namespace

std::unique_ptr<mcToolpath> mcMakeRoundedRectangleToolpath(const std::string& name, double width, double height,
                                                           double radius, const std::vector<double>& depths)
{
    auto tool = std::make_unique<mcTool>();
    mcToolData& data = tool->GetData();
    data.m_inMM = true;
    data.m_diameter = 6;
    data.m_feedRate = 1200;
    data.m_plungeRate = 300;
    data.m_rateUnits = RateMMPerMin;
    data.m_spindleSpeed = 18000;
    data.m_toolNumber = 1;
    tool->SetName(std::string("End Mill (6 mm)"));
    mcToolpathPosData pos;
    pos.SetHome(0, 0, 20);
    const float safe = float(pos.GetSafeZ());

    // The loop anticlockwise from (radius, 0): edges and the corners' centres.
    const double r = radius;
    const Corner corners[4] = {{width - r, r, -90}, {width - r, height - r, 0}, {r, height - r, 90}, {r, r, 180}};
    using Step = std::function<int32_t(uint8_t*, int32_t)>;
    std::vector<Step> steps;
    auto line = [&steps](int32_t type, double sx, double sy, double sz, double ex, double ey, double ez) {
        steps.push_back([=](uint8_t* b, int32_t o) {
            return WriteLineRecord(type, float(sx), float(sy), float(sz), float(ex), float(ey), float(ez), b, o);
        });
    };
    auto point = [&](double a, const Corner& c) { return std::pair{c.cx + r * std::cos(a), c.cy + r * std::sin(a)}; };
    auto arc = [&](const Corner& c, bool clockwise, double z) {
        const double a0 = c.startAngle * M_PI / 180, sweep = clockwise ? -M_PI / 2 : M_PI / 2;
        const auto [sx, sy] = point(a0, c);
        const auto [ex, ey] = point(a0 + sweep, c);
        const auto [mx, my] = point(a0 + sweep / 2, c);
        const double bulge = std::tan(sweep / 4);
        const float s[2] = {float(sx), float(sy)}, e[2] = {float(ex), float(ey)};
        const double m[2] = {mx, my};
        steps.push_back([=](uint8_t* b, int32_t o) {
            return WriteArcRecord(mrArc, s[0], s[1], float(z), e[0], e[1], float(z), b, o, r, bulge, c.cx, c.cy, z,
                                  m[0], m[1], z, sweep * 180 / M_PI, kArcPieces);
        });
        for (int i = 0; i < kArcPieces; ++i) {
            auto [px, py] = point(a0 + sweep * i / kArcPieces, c);
            auto [qx, qy] = point(a0 + sweep * (i + 1) / kArcPieces, c);
            line(mrFeed, px, py, z, qx, qy, z);
        }
    };

    steps.push_back([](uint8_t* b, int32_t o) { return WritePointRecord(mrStart, 0, 0, 20, b, o); });
    line(mrRapid, 0, 0, 20, r, 0, safe);
    double z = safe;
    for (size_t pass = 0; pass < depths.size(); ++pass) {
        const double depth = depths[pass];
        line(mrPlunge, r, 0, z, r, 0, depth);
        z = depth;
        if (pass % 2 == 0) {
            // (r, 0) along the bottom, up the right, back along the top, down the left.
            const double edges[4][4] = {{r, 0, width - r, 0},
                                        {width, r, width, height - r},
                                        {width - r, height, r, height},
                                        {0, height - r, 0, r}};
            for (int i = 0; i < 4; ++i) {
                line(mrFeed, edges[i][0], edges[i][1], z, edges[i][2], edges[i][3], z);
                arc(corners[i], false, z);
            }
        } else {
            const double edges[4][4] = {{0, r, 0, height - r},
                                        {r, height, width - r, height},
                                        {width, height - r, width, r},
                                        {width - r, 0, r, 0}};
            const Corner reversed[4] = {
                {r, r, -90}, {r, height - r, 180}, {width - r, height - r, 90}, {width - r, r, 0}};
            // The first corner leaves (r, 0) for (0, r).
            arc(reversed[0], true, z);
            for (int i = 0; i < 4; ++i) {
                line(mrFeed, edges[i][0], edges[i][1], z, edges[i][2], edges[i][3], z);
                if (i < 3)
                    arc(reversed[i + 1], true, z);
            }
        }
    }
    line(mrRetract, r, 0, z, r, 0, safe);
    steps.push_back([=](uint8_t* b, int32_t o) { return WritePointRecord(mrEnd, float(r), 0, safe, b, o); });

    int32_t size = 0;
    for (const Step& s : steps)
        size += s(nullptr, size);
    auto buffer = std::make_unique<uint8_t[]>(size_t(size));
    std::memset(buffer.get(), 0, size_t(size));
    int32_t at = 0;
    for (const Step& s : steps)
        at += s(buffer.get(), at);
    auto toolpath = std::make_unique<mcToolpath>(name, std::move(tool), pos, nullptr);
    toolpath->SetMoves(std::move(buffer), size);
    return toolpath;
}

#pragma once
// Small .pp files and runs through them for the post-processor tests.

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cad/keEntityGroup.h"
#include "foundation/params/utParameterList.h"
#include "output/mcConfigPostProcessor.h"
#include "testsupport/TestEnvironment.h"
#include "toolpaths/mcDrillingToolpath.h"
#include "toolpaths/mcToolpath.h"
#include "tools/mcToolKinds.h"

namespace pptest {

inline const char* const kHead = "POST_NAME = \"Test\"\nFILE_EXTENSION = \"nc\"\nUNITS = MM\n";

inline std::filesystem::path Folder()
{
    static std::filesystem::path folder = testsupport::FreshFolder("pp");
    return folder;
}

inline std::string WritePP(const std::string& text, const std::string& name = "test.pp")
{
    std::filesystem::path path = Folder() / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

// Reads the text as a .pp file with the recorded boxes cleared first.
inline std::unique_ptr<mcConfigPostProcessor> Read(const std::string& text)
{
    std::string path = WritePP(text);
    testsupport::Messages().Clear();
    return std::make_unique<mcConfigPostProcessor>(path);
}

inline std::string Slurp(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline mcOutputMove M(int kind, double x, double y, double z)
{
    mcOutputMove m;
    m.kind = kind;
    m.x = x;
    m.y = y;
    m.z = z;
    return m;
}

// A toolpath's information in millimetres: feed 1000 and plunge 300 mm/min, 18000 rpm, tool 1,
// home 0 0 20.
inline mcToolpathInfo Info(const std::filesystem::path& out, const char* name = "Profile 1")
{
    mcToolpathInfo info;
    info.SetFileName(out.string());
    info.m_toolpathName = name;
    info.m_jobInMM = true;
    info.m_posData.SetHome(0, 0, 20);
    info.m_toolData.m_inMM = true;
    info.m_toolData.m_rateUnits = RateMMPerMin;
    info.m_toolData.m_feedRate = 1000;
    info.m_toolData.m_plungeRate = 300;
    info.m_toolData.m_spindleSpeed = 18000;
    info.m_toolData.m_toolNumber = 1;
    return info;
}

// Walks the toolpaths into the post as one run writing the file, the first begun, each later one
// started; the file's text, "" when the run failed.
inline std::string WriteToolpaths(mcConfigPostProcessor& pp, const std::vector<mcToolpath*>& toolpaths,
                                  const std::filesystem::path& out)
{
    std::filesystem::remove(out);
    utParameterList params;
    bool ok = !toolpaths.empty();
    for (size_t i = 0; ok && i < toolpaths.size(); ++i) {
        mcToolpathInfo info;
        ok = info.SetFromToolpath(toolpaths[i]);
        info.SetFileName(out.string());
        if (ok && i == 0)
            ok = pp.Begin(&info, toolpaths[i], &params);
        else if (ok)
            pp.StartToolpath(&info); // the saver does not act on its answer either
        ok = ok && toolpaths[i]->Output(&pp, i == 0, nullptr);
    }
    const bool ended = pp.End();
    return ok && ended ? Slurp(out) : "";
}

inline std::string WriteToolpath(mcConfigPostProcessor& pp, mcToolpath& toolpath, const std::filesystem::path& out)
{
    return WriteToolpaths(pp, {&toolpath}, out);
}

// Holes drilled from a surface at Z 0 with a 3 mm drill (tool 2, plunge 300 mm/min): the safe
// height 6 above the surface, the start height startGap above it, home (0, 0, 20).
inline std::unique_ptr<mcDrillingToolpath> Drilling(const std::vector<gePoint3>& holes, double peck, double dwell,
                                                    double startGap = 6)
{
    mcToolData data;
    data.m_inMM = true;
    data.m_diameter = 3;
    data.m_plungeRate = 300;
    data.m_rateUnits = RateMMPerMin;
    data.m_spindleSpeed = 12000;
    data.m_toolNumber = 2;
    mcDrillTool drill(data, 118);
    drill.SetName(std::string("Drill (3 mm)"));
    mcToolpathPosData pos;
    pos.SetHome(0, 0, 20);
    pos.SetSafeZGap(6);
    pos.SetStartZGap(startGap);
    return std::make_unique<mcDrillingToolpath>("Holes", &drill, holes, pos, 0.0, peck, 2.0, 1.0, false, dwell,
                                                nullptr);
}

} // namespace pptest

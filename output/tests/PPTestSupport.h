#pragma once
// Small .pp files and runs through them for the post-processor tests.

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "output/mcConfigPostProcessor.h"
#include "testsupport/TestEnvironment.h"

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

} // namespace pptest

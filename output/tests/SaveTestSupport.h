#pragma once
// A small job for the saver's tests: a material block, the job's units and a toolpath manager
// of rounded-rectangle toolpaths, .pp files written into a fresh folder, and the system's
// temporary folder pointed at a fresh folder of its own so that leftovers can be counted.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "output/mcConfigPostProcessor.h"
#include "output/mcPostProcessorScanner.h"
#include "output/mcSampleToolpath.h"
#include "testsupport/AppScopes.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestEnvironment.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcTool.h"
#include "tools/mcToolKinds.h"

namespace savetest {

namespace fs = std::filesystem;

inline std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

inline std::vector<std::string> FilesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class SaveJob {
public:
    SaveJob()
        : m_folder(testsupport::FreshFolder("save")), m_temp(testsupport::FreshFolder("save-tmp")),
          m_tempEnv("TMPDIR", m_temp.c_str())
    {
        m_block.SetBlock(true, 200, 100, 20, mcMaterialBlock::XYLowerLeft, {0, 0}, mcMaterialBlock::ZSurface);
        testsupport::Messages().Clear();
    }

    // A post processor file of the folder, read into its summary.
    mcPostPInfo Post(const std::string& rest, const std::string& name = "route.pp",
                     const std::string& postName = "Route")
    {
        const fs::path path = m_folder / name;
        WriteText(path, "POST_NAME = \"" + postName +
                            "\"\nFILE_EXTENSION = \"nc\"\nUNITS = MM\nLINE_ENDING = \"[10]\"\n" + rest +
                            (rest.find("FEED_MOVE") == std::string::npos ? "begin FEED_MOVE\n\"G1 X[X] Y[Y]\"\n" : ""));
        mcConfigPostProcessor pp(path.string());
        EXPECT_FALSE(pp.LoadFailed()) << rest;
        return mcPostPInfo::FromPostProcessor(pp, path.string());
    }

    // A rectangle toolpath cut with an end mill of the number and name.
    mcToolpath* Add(const std::string& name, int toolNumber, const std::string& toolName, double width = 40)
    {
        auto toolpath = mcMakeRoundedRectangleToolpath(name, width, 30, 5, {-2});
        mcEndMillTool tool(toolpath->GetTool()->GetData());
        tool.GetData().m_toolNumber = toolNumber;
        tool.SetName(toolName);
        toolpath->SetToolCopy(&tool);
        mcToolpath* raw = toolpath.get();
        m_manager.Add(std::move(toolpath));
        return raw;
    }

    mcMaterialBlock m_block;
    testsupport::ScopedUnits m_units{true};
    testsupport::ScopedJobHooks m_job{{{}, [this] { return &m_block; }, {}}};
    mcToolpathManager m_manager;
    fs::path m_folder;
    fs::path m_temp;
    testsupport::ScopedEnv m_tempEnv;
};

} // namespace savetest

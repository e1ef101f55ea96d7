#include "tools/mcStarterTools.h"

#include <memory>
#include <string>
#include <system_error>

#include "foundation/files/utResource.h"
#include "tools/mcToolKinds.h"

namespace {

// One size of the set in its own units: the cutters' diameter, the name's size text, and the
// cutting data for wood.
struct Size {
    double diameter;
    const char* text;
    double stepdown, stepover; // end mills; ball noses step over less for a smooth finish
    double ballStepdown, ballStepover;
    double feed, plunge;
    int spindle;
};

mcToolData Data(bool metric, double diameter, double stepdown, double stepover, double feed, double plunge, int spindle,
                int number, const std::string& name)
{
    mcToolData data;
    data.m_inMM = metric;
    data.m_diameter = diameter;
    data.m_stepdown = stepdown;
    data.m_stepover = stepover;
    data.m_clearStepover = stepover;
    data.m_feedRate = feed;
    data.m_plungeRate = plunge;
    data.m_rateUnits = metric ? RateMMPerMin : RateInchesPerMin;
    data.m_spindleSpeed = spindle;
    data.m_toolNumber = number;
    data.SetName(name);
    return data;
}

void AddGroup(mcToolList& list, bool metric)
{
    // Small, medium and large cutters; the V-bits are as wide as the large end mill.
    const Size metricSizes[] = {{3.0, "3 mm", 1.5, 1.2, 1.0, 0.3, 1500, 500, 18000},
                                {6.0, "6 mm", 3.0, 2.4, 2.0, 0.6, 2500, 800, 18000},
                                {12.0, "12 mm", 6.0, 4.8, 3.0, 1.2, 3500, 1000, 16000}};
    const Size inchSizes[] = {{0.125, "1/8 in", 0.0625, 0.05, 0.04, 0.0125, 60, 20, 18000},
                              {0.25, "1/4 in", 0.125, 0.1, 0.08, 0.025, 100, 30, 18000},
                              {0.5, "1/2 in", 0.25, 0.2, 0.12, 0.05, 140, 40, 16000}};
    const Size* sizes = metric ? metricSizes : inchSizes;
    const std::string groupName = metric ? "Metric" : "Imperial";

    auto begin = std::make_unique<mcToolGroupMarker>(ToolGroupBegin, Data(metric, 0, 0, 0, 0, 0, 0, 0, groupName));
    begin->SetName(groupName); // a marker is made with the name of a new group
    begin->SetExpanded(true);
    list.push_back(std::move(begin));
    int number = 1;
    for (int i = 0; i < 3; ++i) {
        const Size& s = sizes[i];
        list.push_back(
            std::make_unique<mcEndMillTool>(Data(metric, s.diameter, s.stepdown, s.stepover, s.feed, s.plunge,
                                                 s.spindle, number++, std::string("End Mill (") + s.text + ")")));
    }
    for (int i = 0; i < 2; ++i) {
        const Size& s = sizes[i];
        list.push_back(
            std::make_unique<mcBallNoseTool>(Data(metric, s.diameter, s.ballStepdown, s.ballStepover, s.feed, s.plunge,
                                                  s.spindle, number++, std::string("Ball Nose (") + s.text + ")")));
    }
    // The V-bits step over a tenth of their width where they clear flat areas; they carve slower.
    const Size& wide = sizes[2];
    for (const int angle : {60, 90}) {
        const std::string name = "V-Bit (" + std::to_string(angle) + " deg " + wide.text + ")";
        list.push_back(std::make_unique<mcVBitTool>(
            double(angle), Data(metric, wide.diameter, wide.stepdown / 2, wide.diameter / 10, wide.feed * 0.6,
                                wide.plunge * 0.6, wide.spindle, number++, name)));
    }
    // The drill pecks a half diameter at a time; its feed rate follows the plunge rate.
    const Size& drill = sizes[1];
    constexpr double kPointAngle = 118.0;
    list.push_back(std::make_unique<mcDrillTool>(Data(metric, drill.diameter, drill.diameter / 2, drill.stepover, 0,
                                                      drill.plunge * 0.6, drill.spindle, number++,
                                                      std::string("Drill (") + drill.text + ")"),
                                                 kPointAngle));
    list.push_back(std::make_unique<mcToolGroupMarker>(ToolGroupEnd, Data(metric, 0, 0, 0, 0, 0, 0, 0, "")));
}

} // namespace

mcToolList MakeStarterTools()
{
    // The tools keep the names of their groups, as a database read from a file gives them.
    mcToolDatabase database;
    AddGroup(database.GetTools(), true);
    AddGroup(database.GetTools(), false);
    database.AssignGroupPaths();
    return std::move(database.GetTools());
}

std::filesystem::path FindShippedToolDatabase()
{
    for (const std::filesystem::path& resources : ProgramResourceFolders()) {
        std::filesystem::path file = resources / "ToolDatabase" / "tools.tool_db";
        std::error_code error;
        if (std::filesystem::is_regular_file(file, error))
            return file;
    }
    return {};
}

bool CopyShippedToolDatabase(const std::filesystem::path& target)
{
    std::error_code error;
    std::filesystem::create_directories(target.parent_path(), error);
    if (!std::filesystem::is_directory(target.parent_path(), error))
        return false;
    // Whatever is there is the user's: a damaged file is left for its reader to report.
    if (std::filesystem::exists(target, error) || error)
        return !error;
    const std::filesystem::path shipped = FindShippedToolDatabase();
    mcToolDatabase starter;
    if (shipped.empty() || !starter.LoadFile(shipped))
        return false;
    return starter.SaveFile(target);
}

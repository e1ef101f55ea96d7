#include "document/mcSampleLettersJob.h"

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcGeometryFilter.h"
#include "calc/creation/PocketToolpathCreation.h"
#include "calc/creation/mcCreateProfileToolpath.h"
#include "document/KorvaneCadDoc.h"
#include "foundation/params/utParameterList.h"
#include "foundation/services/AppJobUnits.h"
#include "geometry/kdContour.h"
#include "geometry/kdProgress.h"
#include "output/mcConfigPostProcessor.h"
#include "platform/MessageBox.h"
#include "toolpaths/mcLeadData.h"
#include "toolpaths/mcPocketParameterData.h"
#include "toolpaths/mcProfileParameterData.h"
#include "toolpaths/mcRampingData.h"
#include "toolpaths/mcSequencingData.h"
#include "toolpaths/mcTabsData.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathDepths.h"
#include "toolpaths/mcToolpathManager.h"
#include "toolpaths/mcToolpathPosData.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcToolKinds.h"

namespace {

constexpr double kTolerance = 0.001; // of the drawn contours
constexpr double kCutDepth = 9.0;
constexpr double kStepdown = 3.0;

// A stadium standing upright: straight sides from y0 to y1, half circles of radius r about
// (cx, y0) and (cx, y1); anticlockwise unless clockwise is set.
std::unique_ptr<kdContour> Stadium(double cx, double y0, double y1, double r, bool clockwise)
{
    auto c = std::make_unique<kdContour>(kTolerance);
    const double bulge = clockwise ? -1.0 : 1.0;
    if (!clockwise) {
        c->MoveTo2D({cx + r, y0});
        c->LineTo2D({cx + r, y1});
        c->ArcTo2D({cx - r, y1}, bulge);
        c->LineTo2D({cx - r, y0});
        c->ArcTo2D({cx + r, y0}, bulge);
    } else {
        c->MoveTo2D({cx + r, y0});
        c->ArcTo2D({cx - r, y0}, bulge);
        c->LineTo2D({cx - r, y1});
        c->ArcTo2D({cx + r, y1}, bulge);
        c->LineTo2D({cx + r, y0});
    }
    return c;
}

// The bowl of a "D" or "P": a stem from x0 to the bowl's centre x, a half circle of radius r
// about (cx, cy). Anticlockwise unless clockwise is set.
std::unique_ptr<kdContour> Bowl(double x0, double cx, double cy, double r, bool clockwise)
{
    auto c = std::make_unique<kdContour>(kTolerance);
    c->MoveTo2D({x0, cy - r});
    if (!clockwise) {
        c->LineTo2D({cx, cy - r});
        c->ArcTo2D({cx, cy + r}, 1.0);
        c->LineTo2D({x0, cy + r});
        c->LineTo2D({x0, cy - r});
    } else {
        c->LineTo2D({x0, cy + r});
        c->LineTo2D({cx, cy + r});
        c->ArcTo2D({cx, cy - r}, -1.0);
        c->LineTo2D({x0, cy - r});
    }
    return c;
}

} // namespace

mcSampleLetters mcMakeSampleLetters()
{
    mcSampleLetters letters;
    // "O": a stadium with a stadium counter.
    letters.outlines.push_back(Stadium(55, 85, 115, 25, false));
    letters.counters.push_back(Stadium(55, 85, 115, 12, true));
    // "D": a stem and a bowl of radius 30, its counter of radius 18.
    letters.outlines.push_back(Bowl(100, 120, 100, 30, false));
    letters.counters.push_back(Bowl(112, 120, 100, 18, true));
    // "P": a stem to the foot, and a bowl at the top with its counter.
    {
        auto p = std::make_unique<kdContour>(kTolerance);
        p->MoveTo2D({170, 70});
        p->LineTo2D({182, 70});
        p->LineTo2D({182, 92});
        p->LineTo2D({195, 92});
        p->ArcToAroundCentre({195, 130}, {195, 111}, true);
        p->LineTo2D({170, 130});
        p->LineTo2D({170, 70});
        letters.outlines.push_back(std::move(p));
        letters.counters.push_back(Bowl(182, 195, 111, 7, true));
    }
    // The underline: a straight run, a dip of two arcs, and a straight run to the end.
    auto u = std::make_unique<kdContour>(kTolerance);
    u->MoveTo2D({30, 40});
    u->LineTo2D({100, 40});
    u->ArcTo2D({120, 40}, -0.5);
    u->ArcTo2D({140, 40}, 0.5);
    u->LineTo2D({230, 40});
    letters.underline = std::move(u);
    return letters;
}

struct mcSampleLettersJob::Hooks {
    mcMaterialBlock block;
    bool wasMetric = IsMetric();
    bool wasSuppressed = kdProgress::IsSuppressed();
    utJobHooks oldJobHooks;
    RecordingMessageHandler messages;
    MessageHandler* oldHandler = nullptr;
};

mcSampleLettersJob::mcSampleLettersJob() : m_hooks(std::make_unique<Hooks>())
{
    SetMetric(true);
    kdProgress::SetSuppressed(true);
    m_hooks->block.SetBlock(true, 300, 200, 18, mcMaterialBlock::XYLowerLeft, {0, 0}, mcMaterialBlock::ZSurface);
    Hooks* hooks = m_hooks.get();
    m_hooks->oldJobHooks = InstallJobHooks({{}, [hooks] { return &hooks->block; }, {}});
    m_hooks->oldHandler = InstallMessageHandler(&m_hooks->messages);
    m_manager = std::make_unique<mcToolpathManager>();
    m_document = std::make_unique<KorvaneCadDoc>(m_manager.get());
    m_document->GetLayers().CreateDefaultLayer();

    mcToolData data;
    data.m_inMM = true;
    data.m_diameter = 6.0;
    data.m_stepdown = kStepdown;
    data.m_stepover = 2.4;
    data.m_feedRate = 1000;
    data.m_plungeRate = 300;
    data.m_rateUnits = RateMMPerMin;
    data.m_spindleSpeed = 18000;
    data.m_toolNumber = 1;
    auto tool = std::make_unique<mcEndMillTool>(data);
    tool->SetName(std::string("End Mill (6 mm)"));
    m_tool = std::move(tool);
    m_letters = mcMakeSampleLetters();
}

mcSampleLettersJob::~mcSampleLettersJob()
{
    // The document watches the manager: the toolpaths go while both are there.
    m_manager->RemoveAll();
    m_document.reset();
    m_manager.reset();
    InstallMessageHandler(m_hooks->oldHandler);
    InstallJobHooks(m_hooks->oldJobHooks);
    kdProgress::SetSuppressed(m_hooks->wasSuppressed);
    SetMetric(m_hooks->wasMetric);
}

mcToolpathManager& mcSampleLettersJob::GetManager() { return *m_manager; }

namespace {

void Select(KorvaneCadDoc& document, const kdContour& contour)
{
    auto object = std::make_unique<kcCadContour>(contour.Clone());
    kcCadContour* drawn = object.get();
    document.GetLayers().GetActiveLayer()->AddObject(std::move(object), false);
    document.AddToSelection(drawn);
}

std::string Shown(const RecordingMessageHandler& messages)
{
    std::string text;
    for (const auto& box : messages.Boxes())
        text += "; the calculation said: " + box.text;
    return text;
}

} // namespace

bool mcSampleLettersJob::MakeToolpaths(std::string& error)
{
    mcToolpathPosData pos;
    pos.SetUnits(true);
    pos.SetHome(0, 0, 20);
    pos.SetSafeZGap(5.0);

    // The outside profile of the letters and the underline. The underline is open, and an outside
    // profile offsets an open vector to its right as it does a closed one: the tool's centre runs
    // its radius (3 mm) below the line, not on it.
    m_document->ClearSelection();
    for (const auto& outline : m_letters.outlines)
        Select(*m_document, *outline);
    for (const auto& counter : m_letters.counters)
        Select(*m_document, *counter);
    Select(*m_document, *m_letters.underline);
    mcProfileToolpathSettings profile;
    profile.params.m_toolpathName = "Letters (outside)";
    profile.params.m_profileType = 0;
    profile.params.m_cutDepth = kCutDepth;
    profile.params.m_tolerance = 0.01;
    profile.depths.m_depths.SetStartDepth(0.0);
    profile.depths.BuildPasses(kCutDepth, kStepdown);
    m_profile = mcCreateProfileToolpath(profile, pos, m_tool.get(), mcCreationRun());
    if (!m_profile) {
        error = "the profile of the letters was not made" + Shown(m_hooks->messages);
        return false;
    }

    // The pocket of the counters.
    m_document->ClearSelection();
    for (const auto& counter : m_letters.counters)
        Select(*m_document, *counter);
    mcPocketToolpathSettings pocket;
    pocket.params.m_toolpathName = "Counters (pocket)";
    pocket.params.m_cutDepth = kCutDepth;
    pocket.params.m_tolerance = 0.01;
    pocket.detectSlots = true;
    m_pocket = mcCreatePocketToolpath(pocket, pos, m_tool.get(), nullptr, mcCreationRun());
    m_document->ClearSelection();
    if (!m_pocket) {
        error = "the pocket of the counters was not made" + Shown(m_hooks->messages);
        return false;
    }
    return true;
}

bool mcSampleLettersJob::WriteMachineFile(const std::string& postPath, const std::string& path, std::string& error)
{
    if (mcWriteMachineFile(*m_manager, postPath, path, error))
        return true;
    error += Shown(m_hooks->messages);
    return false;
}

bool mcWriteMachineFile(mcToolpathManager& manager, const std::string& postPath, const std::string& path,
                        std::string& error)
{
    mcConfigPostProcessor pp(postPath);
    if (pp.LoadFailed()) {
        error = "the post processor did not read: " + postPath;
        return false;
    }
    const int count = manager.GetCount();
    if (count == 0) {
        error = "there are no toolpaths to write";
        return false;
    }
    utParameterList published;
    bool ok = true;
    for (int i = 0; i < count && ok; ++i) {
        mcToolpath* toolpath = manager.GetToolpath(i);
        mcToolpathInfo info;
        ok = info.SetFromToolpath(toolpath);
        info.SetFileName(path);
        if (ok)
            ok = i == 0 ? pp.Begin(&info, toolpath, &published) : pp.StartToolpath(&info) != 0;
        if (ok)
            ok = toolpath->Output(&pp, i == 0, nullptr);
    }
    // End runs also after a failed walk: it drops the unfinished file.
    const bool ended = pp.End();
    if (!ok || !ended) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

std::vector<mcOutputMove> mcWalkedMoves(mcToolpath& toolpath)
{
    mcRecordingOutput recorder;
    if (!toolpath.Output(&recorder, true, nullptr))
        return {};
    return std::move(recorder.moves);
}

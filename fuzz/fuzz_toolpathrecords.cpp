// The records of the pocket ("_pkpd"), V-bit carving ("_chpd"), bevel carving ("_bcpd"),
// drilling and drill bank, fluting ("_mcfpd") and texture ("_tpd") toolpaths, with the older plain
// keys, as a job file holds them: the input is read as a stored toolpath and its parameters as the
// editing forms read them back. A record read is written into a fresh toolpath and must read
// again; what a recalculation makes of it first (drilling levels, a flute along a 200 mm line,
// texture strokes of two lines) is made too.
#include <exception>
#include <memory>
#include <vector>

#include "cad/kcGeometryFilter.h"
#include "calc/creation/BevelCarveToolpathCreation.h"
#include "calc/creation/ChamfrelToolpathCreation.h"
#include "calc/creation/DrillToolpathCreation.h"
#include "calc/creation/FluteToolpathBuilders.h"
#include "calc/creation/FlutingToolpathCreation.h"
#include "calc/creation/FlutingToolpathRules.h"
#include "calc/creation/PocketToolpathCreation.h"
#include "calc/creation/TextureToolpathCreation.h"
#include "calc/creation/mcDrillBankTemplate.h"
#include "calc/creation/mcToolpathEditForms.h"
#include "foundation/services/AppJobUnits.h"
#include "fuzz/FuzzSupport.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "output/OutputClasses.h"
#include "platform/Archive.h"
#include "toolpaths/mcBevelCarveParameterData.h"
#include "toolpaths/mcChamfrelParameterData.h"
#include "toolpaths/mcDrillParameterData.h"
#include "toolpaths/mcFlutingParameterData.h"
#include "toolpaths/mcPocketParameterData.h"
#include "toolpaths/mcSequencingData.h"
#include "toolpaths/mcTextureParameterData.h"
#include "toolpaths/mcToolpath.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcTool.h"

namespace {

std::unique_ptr<mcToolpath> Stored(const uint8_t* data, size_t size)
{
    try {
        MemoryArchiveStream stream(std::vector<uint8_t>(data, data + size));
        Archive ar(stream, Archive::Load);
        mcToolpath* read = nullptr;
        ar >> read;
        return std::unique_ptr<mcToolpath>(read);
    } catch (const std::exception&) {
        return nullptr;
    }
}

// A record the reader took is one its writer writes and the reader takes again.
template <class Record> void ReadsAgain(const Record& record)
{
    mcToolpath fresh;
    Record again;
    if (!record.Write(&fresh) || !again.Read(&fresh))
        __builtin_trap();
}

std::unique_ptr<kdContour> Line(double x0, double y0, double x1, double y1)
{
    auto line = std::make_unique<kdContour>(0.001);
    line->MoveToXY(x0, y0);
    line->LineToXY(x1, y1);
    return line;
}

void DrillRecords(mcToolpath* toolpath)
{
    static const mcMaterialBlock block = [] {
        mcMaterialBlock made;
        (void)made.SetBlock(true, 300, 200, 10, 0, {0, 0}, 0);
        return made;
    }();
    {
        mcDrillParameterData record;
        mcSequencingData sequencing;
        kcGeometryFilter filter;
        std::unique_ptr<mcTool> tool;
        if (ReadDrillParameters(toolpath, record, sequencing, filter, tool)) {
            if (mcDrillParameterData::IsPresent(toolpath))
                ReadsAgain(record);
            (void)DrillingLevels(block, record, 20.0, tool->GetStepdown(true));
        }
    }
    {
        mcDrillParameterData record;
        mcSequencingData sequencing;
        kcGeometryFilter filter;
        std::unique_ptr<mcDrillBankTemplate> head;
        if (ReadDrillBankParameters(toolpath, record, sequencing, filter, head) &&
            mcDrillParameterData::IsPresent(toolpath))
            ReadsAgain(record);
    }
}

void FlutingRecord(mcToolpath* toolpath)
{
    mcFlutingParameterData record;
    mcSequencingData sequencing;
    kcGeometryFilter filter;
    std::unique_ptr<mcTool> tool;
    if (!ReadFlutingParameters(toolpath, record, sequencing, filter, tool))
        return;
    ReadsAgain(record);
    const double tolerance = FluteTolerance(false);
    const std::unique_ptr<kdContour> profile = MakeFluteRampProfile(record, tolerance);
    if (profile)
        (void)MakeFluteContour(*Line(0, 0, 200, 0), record, FlutePassCount(record.m_cutDepth, tool->GetStepdown(true)),
                               *profile, tolerance, nullptr);
}

void TextureRecord(mcToolpath* toolpath)
{
    mcTextureParameterData record;
    kcGeometryFilter filter;
    std::unique_ptr<mcTool> tool;
    if (!ReadTextureParameters(toolpath, record, filter, tool))
        return;
    if (mcTextureParameterData::IsPresent(toolpath))
        ReadsAgain(record);
    kdContourGroup lines(true);
    lines.AddContour(Line(0, 0, 40, 0));
    lines.AddContour(Line(0, 5, 3, 9));
    (void)MakeTextureStrokes(lines, record, true, 0.001);
    (void)MakeTextureStrokes(lines, record, false, 0.001);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::SilentMessages silent;
    static const bool registered = (RegisterOutputClasses(), InstallMessageHandler(&silent), SetMetric(true), true);
    (void)registered;
    const std::unique_ptr<mcToolpath> toolpath = Stored(data, size);
    if (!toolpath)
        return 0;
    {
        mcPocketParameterData pocket;
        mcSequencingData sequencing;
        kcGeometryFilter filter;
        if (ReadPocketToolpathSettings(toolpath.get(), pocket, sequencing, filter) &&
            mcPocketParameterData::IsPresent(toolpath.get()))
            ReadsAgain(pocket);
    }
    {
        mcChamfrelParameterData chamfrel;
        mcPocketParameterData pocket;
        mcSequencingData sequencing;
        kcGeometryFilter filter;
        ReadChamfrelToolpathSettings(*toolpath, chamfrel, pocket, sequencing, filter);
        if (mcChamfrelParameterData::IsPresent(toolpath.get()))
            ReadsAgain(chamfrel);
        (void)ChamfrelBaseName(*toolpath);
        (void)ChamfrelDepthBelowSurface(*toolpath);
    }
    {
        mcBevelCarveParameterData bevel;
        mcSequencingData sequencing;
        kcGeometryFilter filter;
        ReadBevelRecordFromToolpath(*toolpath, bevel, sequencing, filter);
        if (mcBevelCarveParameterData::IsPresent(toolpath.get()))
            ReadsAgain(bevel);
    }
    DrillRecords(toolpath.get());
    FlutingRecord(toolpath.get());
    TextureRecord(toolpath.get());
    return 0;
}

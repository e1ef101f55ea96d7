// The records of the pocket ("_pkpd"), V-bit carving ("_chpd") and bevel carving ("_bcpd")
// toolpaths, with the older plain keys, as a job file holds them: the input is read as a stored
// toolpath and its parameters as the editing forms read them back. A record read is written into
// a fresh toolpath and must read again.
#include <exception>
#include <memory>
#include <vector>

#include "cad/kcGeometryFilter.h"
#include "calc/creation/BevelCarveToolpathCreation.h"
#include "calc/creation/ChamfrelToolpathCreation.h"
#include "calc/creation/PocketToolpathCreation.h"
#include "calc/creation/mcToolpathEditForms.h"
#include "foundation/services/AppJobUnits.h"
#include "fuzz/FuzzSupport.h"
#include "output/OutputClasses.h"
#include "platform/Archive.h"
#include "toolpaths/mcBevelCarveParameterData.h"
#include "toolpaths/mcChamfrelParameterData.h"
#include "toolpaths/mcPocketParameterData.h"
#include "toolpaths/mcSequencingData.h"
#include "toolpaths/mcToolpath.h"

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
    return 0;
}

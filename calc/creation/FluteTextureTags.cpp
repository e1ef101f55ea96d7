#include "calc/creation/FluteTextureTags.h"

#include "cad/kcGeometryFilter.h"
#include "toolpaths/mcFlutingParameterData.h"
#include "toolpaths/mcSequencingData.h"
#include "toolpaths/mcTextureParameterData.h"
#include "toolpaths/mcToolpath.h"

void TagFlutingToolpath(const std::string& kind, mcToolpath& toolpath, const mcFlutingParameterData& record,
                        const mcSequencingData& sequencing, const kcGeometryFilter& filter)
{
    record.Write(&toolpath);
    sequencing.Write(&toolpath);
    toolpath.SetString("EditingDialog", "uiFlutingForm");
    toolpath.SetString("ToolpathType", kind);
    filter.WriteParameters(&toolpath.GetParameters());
}

void TagTextureToolpath(mcToolpath& toolpath, const mcTextureParameterData& record, const kcGeometryFilter& filter)
{
    record.Write(&toolpath);
    toolpath.SetString("EditingDialog", "TextureForm");
    filter.WriteParameters(&toolpath.GetParameters());
}

bool ReadFlutingData(mcToolpath& toolpath, mcFlutingParameterData& record, mcSequencingData& sequencing,
                     kcGeometryFilter& filter)
{
    if (!mcFlutingParameterData::IsPresent(&toolpath) || !record.Read(&toolpath))
        return false;
    if (mcSequencingData::IsPresent(&toolpath))
        sequencing.Read(&toolpath);
    filter.ReadParameters(&toolpath.GetParameters(), nullptr);
    return true;
}

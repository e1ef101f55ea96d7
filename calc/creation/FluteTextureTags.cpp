/*
 * Saves the form settings of fluting and texture toolpaths in the toolpath's own parameter list
 * and restores them for editing or recalculation. The "EditingDialog" text written here is the key
 * that RegisterFluteTextureEditingDialogs registers its recalculations under, so both must stay
 * the same. Success of a read depends on the record alone; the filter comes last, once the record
 * is in.
 */
#include "calc/creation/FluteTextureTags.h"

#include <cmath>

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
    // Sequencing and filter are touched only after the record has been read, so a refused record
    // leaves both as they were.
    if (!mcFlutingParameterData::IsPresent(&toolpath) || !record.Read(&toolpath))
        return false;
    if (mcSequencingData::IsPresent(&toolpath))
        sequencing.Read(&toolpath);
    filter.ReadParameters(&toolpath.GetParameters(), nullptr);
    return true;
}

bool ReadTextureRecordAndFilter(mcToolpath& toolpath, mcTextureParameterData& record, kcGeometryFilter& filter)
{
    if (mcTextureParameterData::IsPresent(&toolpath)) {
        if (!record.Read(&toolpath))
            return false;
    } else {
        // The plain numbers gather in a copy, so one that is not finite leaves the caller's record
        // alone.
        mcTextureParameterData older = record;
        const auto base = [&toolpath](utRandomValue& value, const char* name) {
            value.SetValue(toolpath.GetDouble(name, value.GetBaseValue(), true));
            return std::isfinite(value.GetBaseValue());
        };
        older.m_startDepth = toolpath.GetDouble("StartDepth", older.m_startDepth, true);
        // A single & evaluates every operand where && would stop at the first false, so each
        // missing number is still added to the list after a non-finite one.
        const bool finite = base(older.m_depth, "Depth") & base(older.m_length, "Length") &
                            base(older.m_stepover, "Stepover") & base(older.m_overlap, "Stepalong") &
                            base(older.m_angle, "Angle") & std::isfinite(older.m_startDepth);
        older.m_lengthSlider = toolpath.GetInt("LengthSliderVal", older.m_lengthSlider, true);
        older.m_depthSlider = toolpath.GetInt("DepthSliderVal", older.m_depthSlider, true);
        older.m_stepoverSlider = toolpath.GetInt("StepoverSliderVal", older.m_stepoverSlider, true);
        older.m_overlapSlider = toolpath.GetInt("OverlapSliderVal", older.m_overlapSlider, true);
        if (!finite)
            return false;
        record = older;
    }
    filter.ReadParameters(&toolpath.GetParameters(), nullptr);
    return true;
}

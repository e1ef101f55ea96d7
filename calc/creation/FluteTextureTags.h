#pragma once
// What fluting and texture toolpaths keep of their forms in their parameter lists, so that they
// can be edited and recalculated later.

#include <string>

class kcGeometryFilter;
class mcFlutingParameterData;
class mcSequencingData;
class mcTextureParameterData;
class mcToolpath;

// The fluting record, the sequencing, "EditingDialog" = "uiFlutingForm", "ToolpathType" = kind
// ("Fluting"), then the geometry filter.
void TagFlutingToolpath(const std::string& kind, mcToolpath& toolpath, const mcFlutingParameterData& record,
                        const mcSequencingData& sequencing, const kcGeometryFilter& filter);

// The texture record, "EditingDialog" = "TextureForm", then the geometry filter; no
// "ToolpathType".
void TagTextureToolpath(mcToolpath& toolpath, const mcTextureParameterData& record, const kcGeometryFilter& filter);

// The record when the list holds "_mcfpdVersion" (false otherwise, with the record left as it
// was), the sequencing when stored, the filter when stored.
bool ReadFlutingData(mcToolpath& toolpath, mcFlutingParameterData& record, mcSequencingData& sequencing,
                     kcGeometryFilter& filter);

// The texture record when the list holds "_tpdVersion"; else, for toolpaths of the older form,
// the plain "Depth", "Length", "Stepover", "Stepalong" (overlap), "Angle" (base values),
// "StartDepth" and "LengthSliderVal", "DepthSliderVal", "StepoverSliderVal", "OverlapSliderVal",
// each added with the record's value when missing. A plain number that is not finite refuses
// the read (false, the record as it was). Then the filter when stored.
bool ReadTextureRecordAndFilter(mcToolpath& toolpath, mcTextureParameterData& record, kcGeometryFilter& filter);

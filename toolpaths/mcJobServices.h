#pragma once
// The job document's services over its drawing, its parameters and its toolpath manager, kept in
// the toolpath library so that the tests' job fake (toolpaths/tests/ToolpathJobFake.h) runs the
// document's own bodies. Each does what the operation of mcIToolpathDocument of the same name
// promises.

#include <memory>
#include <string>

#include "platform/Guid.h"

class IKorvaneCadDocument;
class kcCadLayer;
class kcCadLayerManager;
class kcCadToolpathPreview;
class kcSelectionList;
class kdContourGroup;
class mcDrawableWrappedMaterialBlock;
class keEntityGroup;
class mcToolpathManager;
class utParameterList;
class utSSFile;

kcCadToolpathPreview* FindJobToolpathPreview(kcCadLayerManager& layers, const GUID& toolpathId);
// Whether any preview went.
bool DeleteJobToolpathPreviews(kcCadLayerManager& layers, kcSelectionList& selection, const GUID& toolpathId);
std::unique_ptr<kdContourGroup> JobContoursFromGroup(IKorvaneCadDocument* document, keEntityGroup* group,
                                                     bool interactive, bool countOpen, bool countOverlap,
                                                     int* openCount, int* overlapCount);
bool TransferJobTabs(kcCadLayerManager& layers, kdContourGroup* paths, double offset, double tabLength,
                     double tabThickness, bool is3d);
bool JobSelectionHasTabs(const kcSelectionList& selection);
kcCadLayer* FindJobGroupLayer(IKorvaneCadDocument* document, keEntityGroup* group, bool any);
// Wrapped by the program's rotary setting, or by the job's "WrapAxis" of 1 (X) or 2 (Y).
bool IsJobWrapped(utParameterList& parameters);
// The job's wrap parameters when "WrapAxis" is 1 or 2 or there is no wrapped drawable ("WrapInMM"
// other than the job's units converts the diameter; one not above 0 becomes the material's width
// over pi); else the drawable's diameter and axis when it has them, or twice the material
// thickness and the program's axis. False when the job is not wrapped.
bool GetJobRotarySetup(utParameterList& parameters, double& diameter, bool& zOnSurface, bool& axisIsX,
                       bool& userMayChange, const mcDrawableWrappedMaterialBlock* drawable = nullptr);
// error takes why the write or read failed, and is emptied first.
bool WriteJobToolpaths(mcToolpathManager& manager, utSSFile& file, bool has3dData, std::string& error);
bool ReadJobToolpaths(mcToolpathManager& manager, utSSFile& file, std::string& error);

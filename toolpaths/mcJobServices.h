#pragma once
// The job document's services over its drawing, its parameters and its toolpath manager: the
// bodies that the headless job (mcHeadlessJob.h) and the job document share. Each does what the
// operation of mcIToolpathDocument of the same name promises.

#include <memory>
#include <string>

#include "platform/Guid.h"

class IKorvaneCadDocument;
class kcCadLayer;
class kcCadLayerManager;
class kcCadToolpathPreview;
class kcSelectionList;
class kdContourGroup;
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
bool IsJobWrapped(utParameterList& parameters);
bool GetJobRotarySetup(utParameterList& parameters, double& diameter, bool& zOnSurface, bool& axisIsX,
                       bool& userMayChange);
// error takes why the write or read failed, and is emptied first.
bool WriteJobToolpaths(mcToolpathManager& manager, utSSFile& file, bool has3dData, std::string& error);
bool ReadJobToolpaths(mcToolpathManager& manager, utSSFile& file, std::string& error);

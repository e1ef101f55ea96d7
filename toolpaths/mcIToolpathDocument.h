#pragma once
// The job document as the toolpath code needs it, beyond what the drawing's view of it
// (IKorvaneCadDocument) and the component model's (cmJobDocument) answer: the selection as groups
// of source vectors, toolpath previews on the drawing, contours and tabs of the selected vectors,
// the rotary setup, the job's parameters and path, and the toolpath part of the job file. The job
// document implements it and makes itself the active one while a job is open; the tests of the
// toolpath library use a fake of it (toolpaths/tests/ToolpathJobFake.h). Each operation but the
// job file's has a neutral body.

#include <memory>
#include <string>

#include "cad/IKorvaneCadDocument.h"
#include "geometry/kdContourGroup.h" // the contour groups the defaults take and give
#include "platform/Guid.h"

class kcCadLayer;
class kcCadToolpathPreview;
class keEntityGroup;
class mcToolpath;
class mcToolpathManager;
class mcToolpathMonitor;
class utParameterList;
class utSSFile;

class mcIToolpathDocument : public IKorvaneCadDocument {
public:
    // The joining tolerance of ContoursFromGroup and the overlap tolerance of its count: 0.01 mm
    // and 0.05 mm, or their inch values.
    static double JoinTolerance(bool metric) { return metric ? 0.01 : 0.00039370078740000005; }
    static double OverlapTolerance(bool metric) { return metric ? 0.05 : 0.001968503937; }

    // The selection replaced by the group's objects, the view redrawn; false for no group.
    virtual bool SelectGroup(keEntityGroup* group)
    {
        (void)group;
        return false;
    }
    // The select tool made active, the drawing view invalidated.
    virtual void ActivateSelectTool() {}
    // The selection emptied.
    virtual void ClearSelection() {}

    // The preview on the toolpath preview layer that shows the toolpath; none while the layer is
    // missing or hidden.
    virtual kcCadToolpathPreview* FindToolpathPreview(const GUID& toolpathId)
    {
        (void)toolpathId;
        return nullptr;
    }
    // Replaces the toolpath's preview on the preview layer by one of the contours (taken over);
    // false when no preview could be placed.
    virtual bool SetToolpathPreview(std::unique_ptr<kdContourGroup> contours, const GUID& toolpathId, int kind,
                                    double toolDiameter, bool metric, bool startMarker)
    {
        (void)contours, (void)toolpathId, (void)kind, (void)toolDiameter, (void)metric, (void)startMarker;
        return false;
    }
    // Deletes every preview of the toolpath from all layers and the selection; with refresh the
    // drawing view is invalidated when any went.
    virtual void DeleteToolpathPreviews(const GUID& toolpathId, bool refresh) { (void)toolpathId, (void)refresh; }

    // An owning group of the group's contours joined at JoinTolerance; with the count flags the
    // open and overlapping contours are counted into the outs (when given). Interactive callers are
    // asked whether to go on when any were found, and told (message 102) when no contour results.
    // None when nothing results or the user declines.
    virtual std::unique_ptr<kdContourGroup> ContoursFromGroup(keEntityGroup* group, bool interactive, bool countOpen,
                                                              bool countOverlap, int* openCount, int* overlapCount)
    {
        (void)group, (void)interactive, (void)countOpen, (void)countOverlap, (void)openCount, (void)overlapCount;
        return nullptr;
    }
    // Copies the tabs of each path's source vectors onto the path; false when a path has no source,
    // for an empty group or a length or thickness not above 0.
    virtual bool TransferTabs(kdContourGroup* paths, double offset, double tabLength, double tabThickness, bool is3d)
    {
        (void)paths, (void)offset, (void)tabLength, (void)tabThickness, (void)is3d;
        return false;
    }
    // Some selected vector carries tabs.
    virtual bool SelectionHasTabs() { return false; }
    // The layer of the group's objects: with any the first object's, else only when all share one;
    // none for an empty group.
    virtual kcCadLayer* FindGroupLayer(keEntityGroup* group, bool any)
    {
        (void)group, (void)any;
        return nullptr;
    }
    // False unless the job is wrapped; then the wrap diameter, Z zero on the surface, the axis (X)
    // and whether the user may change them.
    virtual bool GetRotarySetup(double& diameter, bool& zOnSurface, bool& axisIsX, bool& userMayChange)
    {
        (void)diameter, (void)zOnSurface, (void)axisIsX, (void)userMayChange;
        return false;
    }
    virtual bool IsWrapped() { return false; }

    // The job's own parameters; none without a job.
    virtual utParameterList* GetJobParameters() { return nullptr; }
    // The path of the job file; empty for a job never saved.
    virtual std::string GetJobPath() const { return {}; }
    // The document's own watcher of the toolpath manager; none when it keeps none.
    virtual mcToolpathMonitor* GetToolpathMonitor() { return nullptr; }

    // The storage "Toolpaths" with its stream "ToolpathData" (the manager's list) written into or
    // read from the open job file's current storage. A job without 3D data leaves out the toolpaths
    // made by the 3D roughing and finishing forms. False, the job's toolpaths unchanged on reading,
    // when the storage or stream cannot be had or its contents are refused.
    virtual bool WriteToolpaths(utSSFile& file, bool has3dData) = 0;
    virtual bool ReadToolpaths(utSSFile& file) = 0;
};

// The open job as the toolpath code sees it; none while no job is open.
mcIToolpathDocument* GetActiveToolpathDocument();
// Makes the document (or none) the active one and answers the one it replaced.
mcIToolpathDocument* InstallActiveToolpathDocument(mcIToolpathDocument* document);

// The toolpath manager of the document: the one its toolpath monitor watches, else the program's.
mcToolpathManager& GetDocumentToolpathManager(mcIToolpathDocument* document);

// The drawing's active sheet stored in the toolpath ("_ActiveSheetWhenCalculated"); nothing
// without a document or toolpath.
void SetToolpathActiveSheet(mcToolpath* toolpath);

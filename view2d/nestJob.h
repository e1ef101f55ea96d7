#pragma once
// nestJob: one true-shape nesting run through the nesting kit (nestKit.h). It opens the kit with
// the program's callbacks, passes the parameters, lists the parts and the sheets, runs the nesting,
// answers the kit's requests for part and sheet geometry as closed polylines, reports progress
// and errors, and turns each placement the kit reports into a nestNestedPart with its transform
// and sheet number. The kit's callbacks carry no context and reach the job through a program-wide
// pointer, so one job exists at a time: a second is failed at birth and touches nothing.
//
// The callers (the nesting form, an importer) build the part and sheet records, run a job and
// apply the placements to their objects.

#include <memory>
#include <string>
#include <vector>

#include "foundation/ge/geMatrix3.h"
#include "platform/Guid.h"
#include "view2d/nestKit.h"

class kdContour;
class kdContourGroup;
class utProgressBar;

struct nestParameters {
    double ToolDiameter = 0; // job units; the kit gets half as its cutter diameter
    double ClearanceGap = 0; // job units
    bool PartInPart = true;  // parts may nest inside other parts' holes
    bool CanRotate = true;   // read by the callers when they build parts
    double RotationStepAngle = 45.0;
    bool CanMirror = false; // read by the callers when they build parts
    bool SecondPartInPart = true;
    double Resolution = 0; // job units; 0 or below: the kit's own

    // Resolution from "Nesting"/"ResolutionMM" (millimetres, default 0.5), in job units.
    void ReadResolution();
};

class nestPartData {
public:
    // From one closed contour, which the part then owns. Without outline when the contour is
    // missing, empty, a lone point or open, or when the quantity is below 1 or the maximum below
    // the quantity.
    nestPartData(std::unique_ptr<kdContour> contour, int quantity, int maximumQuantity, int callerValue);
    // From a group of contours, which the part owns; its GUID becomes the part's unless the part
    // keeps its own.
    nestPartData(std::unique_ptr<kdContourGroup> group, int sourceKind, int quantity, int maximumQuantity,
                 bool useOwnGuid, int callerValue);
    ~nestPartData();
    nestPartData(const nestPartData&) = delete;
    nestPartData& operator=(const nestPartData&) = delete;

    // The part's name for the kit: "%d %llX" of the run's serial number and its outline's identity.
    // The serial starts at 1 for each run (ResetSerial) and rises by one per part made.
    const std::string& GetIdText() const { return m_idText; }
    static void ResetSerial(int first = 1);
    // The serial number at the start of the id text.
    int GetNumber() const;

    const kdContourGroup* GetOutline() const { return m_outline.get(); }
    kdContourGroup* GetOutline() { return m_outline.get(); }

    int SourceKind = 0;
    int Quantity = 1;
    int MaximumQuantity = 1;
    bool Flag = false;
    double Width = 0, Height = 0;
    double RotationStep = 90.0; // 360: no rotation
    char Kind = 'N';
    int Two = 2;
    int CallerValue = 0;
    int MirrorAllowed = 0;
    bool UseOwnGuid = false;
    GUID SourceGuid{};

private:
    void TakeOutline(std::unique_ptr<kdContourGroup> group);

    std::string m_idText;
    std::unique_ptr<kdContourGroup> m_outline;
};

class nestSheetData {
public:
    // A rectangle.
    nestSheetData(const std::string& name, int id, double width, double height);
    // Outlined by contours (owned); width and height from their bounds (0 when unset).
    nestSheetData(const std::string& name, int id, std::unique_ptr<kdContourGroup> outline);
    ~nestSheetData();
    nestSheetData(const nestSheetData&) = delete;
    nestSheetData& operator=(const nestSheetData&) = delete;

    const kdContourGroup* GetOutline() const { return m_outline.get(); }

    std::string Name;
    int Id = 999;
    double Width = 0, Height = 0;
    double CallerValue = 0; // kept for the caller, not passed on
    double BorderGap = 0;
    int Corner = 0;
    char Direction = 'X';
    char Passed = 'N';

private:
    std::unique_ptr<kdContourGroup> m_outline;
};

struct nestNestedPart {
    explicit nestNestedPart(nestPartData* part) : Part(part) {}
    nestPartData* Part; // not owned
    double Values[9] = {};
    double X() const { return Values[2]; }
    double Y() const { return Values[3]; }
    double Angle() const { return Values[6]; }
    bool Mirrored() const { return Values[7] != 0; }
    geMatrix3 Transform = geMatrix3::identity();
    int Sheet = 0;
};

struct nestPN_ErrorData {
    enum Kind { PartError = 0, PartDoesNotFit = 1, General = 2 };
    nestPartData* Part = nullptr; // none for a general error
    int PartNumber = -1;
    int ErrorKind = General;
    int Code = 0;
    std::string Message;
};

// The placement transform: mirror in X when mirrored, rotate anticlockwise by the angle (degrees)
// about the origin, then move by (x, y).
geMatrix3 NestPlacementTransform(bool mirrored, double angleDegrees, double x, double y);

class nestJob {
public:
    using PartList = std::vector<std::unique_ptr<nestPartData>>;
    using Results = std::vector<std::unique_ptr<nestNestedPart>>;

    // Opens the kit, unless another job exists: then this one is failed and does nothing.
    nestJob(const std::string& name, utProgressBar* progress);
    ~nestJob();
    nestJob(const nestJob&) = delete;
    nestJob& operator=(const nestJob&) = delete;

    bool Open();
    bool SetParameters(const nestParameters& parameters);
    // The job owns the list from this call on (an empty list is deleted and fails).
    bool SetParts(std::unique_ptr<PartList> parts);
    // The job owns the sheet once accepted; refused (false) the caller keeps it.
    bool AddSheet(std::unique_ptr<nestSheetData>& sheet);
    // The placements, or none when the run failed or placed nothing.
    const Results* Run();

    bool IsFailed() const { return m_failed; }
    int GetSheetCount() const { return m_sheetCounter; }
    const Results& GetResults() const { return m_results; }
    const std::vector<std::unique_ptr<nestPN_ErrorData>>& GetErrors() const { return m_errors; }
    nestPartData* FindPart(const std::string& id) const;
    nestSheetData* FindSheet(const std::string& name) const;

    // The job the kit's callbacks reach; none between runs.
    static nestJob* Current();
    // The kit jobs open; none until the program chooses one (a job then fails to open). Answers the
    // kit used before.
    static INestKit* UseKit(INestKit* kit);
    static INestKit* Kit();

private:
    friend struct nestJobCallbacks;

    bool Fail();
    bool Call(int result) { return result != 0 || Fail(); }
    bool SendContour(const kdContour& contour);
    bool SendGroup(const kdContourGroup& group, bool outerOnly);
    int OnPartGeometry(const char* id);
    int OnSheetGeometry(const char* name);
    int OnProgress(int kind, const char* text);
    int OnSheetResult(int copies);
    int OnError(int code, int kind, int number, const char* text);
    bool ReportPercent(int percent);

    INestKit* m_kit = nullptr;
    bool m_failed = false;
    bool m_current = false;
    std::vector<std::unique_ptr<nestSheetData>> m_sheets;
    std::unique_ptr<PartList> m_parts;
    Results m_results;
    double m_tolerance = 0.05;
    double m_minimumStep = 0.01;
    int m_sheetCounter = 0;
    std::string m_name;
    utProgressBar* m_progress = nullptr;
    int m_total = 0;
    int m_placed = 0;
    bool m_titleShown = false;
    nestPartData* m_currentPart = nullptr;
    std::vector<std::unique_ptr<nestPN_ErrorData>> m_errors;
};

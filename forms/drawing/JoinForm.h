#pragma once
// JoinForm: joins the open vectors of the selection end to end wherever two ends lie within a
// tolerance, closing those whose ends then meet (the document's command 32994). While it shows it
// keeps four counts for the selection up to date: open and closed vectors now, and open and
// closed vectors after a join at the tolerance typed. Groups and text blocks cannot be joined: they
// leave the selection as soon as they are picked.
//
// A join is one undo step (328). Only the vectors a join changes are replaced: each joined vector
// goes to the layer and sheet of the source whose start it keeps, with that source's attributes
// and named values; a vector that meets nothing stays as it was, where it was.
//
// Settings, section "JoinVectors": "ToleranceInMM", always in millimetres, read when the window
// is made and written after each join.

#include <cstdint>
#include <memory>
#include <vector>

#include "cad/kcSelectionList.h"
#include "forms/common/uiDrawingPanelDialog.h"

class KorvaneCadDoc;
class kdContour;
class keEntityGroup;
struct utDialogTemplate;

// What a join at a tolerance would leave of a set of contours, and whether it changes anything.
struct JoinCounts {
    int openBefore = 0, closedBefore = 0;
    int openAfter = 0, closedAfter = 0;
    // The joiner closed a contour or left fewer open ones than there were.
    bool WouldChange() const { return closedAfter > closedBefore || openAfter < openBefore; }
};
// The counts of the contours joined at the tolerance (starts may meet starts), which the count
// consumes. False when the joiner fails.
bool CountJoin(std::vector<std::unique_ptr<kdContour>> contours, double tolerance, JoinCounts& counts);

// The objects the group names taken out of their layers (the selection emptied first) with one
// delete record (326); nothing is recorded when none is found.
void TakeOutVectors(KorvaneCadDoc& document, const keEntityGroup& ids);

class JoinForm : public uiDrawingPanelDialog, public kcSelectionMonitor {
public:
    enum Control : int {
        JoinButton = 1,
        CloseButton = 2,
        Tolerance = 1014,
        Units = 1069,
        OpenNow = 1124,
        ClosedAfter = 1125,
        HeadingNow = 1126,
        HeadingAfter = 1127,
        HeadingTolerance = 1128,
        ClosedNow = 1129,
        OpenAfter = 1130,
    };
    static constexpr int kTemplateId = 249;
    static constexpr int kUndoName = 328;
    static constexpr const char* kSection = "JoinVectors";
    static constexpr double kDefaultToleranceMM = 0.01;
    static utDialogTemplate Template();

    explicit JoinForm(KorvaneCadDoc* document);
    ~JoinForm() override;

    bool OnInitDialog() override;
    void DoDataExchange(utDataExchange& dx) override;

    void RefreshCounts();
    void Join();

    double GetTolerance() const { return m_tolerance; }
    bool IsBusy() const { return m_busy != 0; }

protected:
    void Changed() override;

private:
    void ClearCounts();

    KorvaneCadDoc* m_document;
    double m_tolerance = kDefaultToleranceMM;
    uint8_t m_busy = 0;
};

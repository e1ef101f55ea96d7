#pragma once
// ui2RailSweepForm: the two-rail sweep of the selection alone (template 510). The first two
// selected vectors are the rails, every further one a cross section, in selection order: the
// sections are spread evenly from the rails' start to their end (one section stands at both
// ends). The result is previewed over the component being edited; Keep combines it in, Discard
// drops it, and 1733 makes a component of its own from it. No rails are picked and nothing is
// kept between sessions. A change of the selection while a shape waits asks whether to keep it.
//
// While a shape shows, the job's Undo and Redo discard it instead of stepping the history.

#include <memory>
#include <vector>

#include "cad/kcSelectionList.h"
#include "document/KorvaneAppShell.h"
#include "document/kcdDrawDocEventCB.h"
#include "forms/modelling/uiComponentCreationForm.h"

class cmMeshModel;
class kdContour;
struct utDialogTemplate;

class ui2RailSweepForm : public uiComponentCreationForm,
                         public kcSelectionMonitor,
                         public kcdDrawDocEventCB,
                         public kcIModellingFormUndo {
public:
    enum Control : int {
        Frame = 2215,
        Heading = 1676,
        Status = 1673,
        Reverse1 = 1764,
        Reverse2 = 1765,
        SpanBySpan = 1675,
        ScaleWithWidth = 1000,
        BetweenSpans = 1672,
        CapsLabel = 1665,
        StartCap = 1666,
        EndCap = 1667,
        BlendLabel = 1671,
        Linear = 1669,
        Smooth = 1670,
        ExactHeight = 1668,
        HeightLabel = 1598,
        Height = 1005,
        HeightUnits = 1674,
        FillCentre = 1993,
        ResultLabel = 1599,
        ResultAdd = 1976,
        ResultHighest = 1977,
        Keep = 1645,
        Discard = 1646,
        MakeComponent = 1733,
    };
    static constexpr int kTemplateId = 510;
    static constexpr int kUndoName = 551;
    // The status lines: analysis failed / succeeded, rails valid / not, sections valid / not.
    static constexpr unsigned TextAnalysisFailed = 545, TextAnalysisOk = 546, TextRailsValid = 547,
                              TextRailsInvalid = 548, TextSectionsValid = 549, TextSectionsInvalid = 550;
    static constexpr unsigned TextKeepShape = 552;
    static constexpr unsigned TextComponentName = 623;
    // The pictures: the analysis, and one of the eight of the options W (1000), S (1666), E (1667).
    static constexpr int kImageOk = 545, kImageFailed = 544;
    static constexpr int kOptionImages[8] = {546, 547, 548, 549, 550, 551, 554, 555};
    static utDialogTemplate Template();

    explicit ui2RailSweepForm(KorvaneCadDoc* document);
    ~ui2RailSweepForm() override;
    using uiComponentCreationForm::Attach;

    bool OnInitDialog() override;
    void DoDataExchange(utDataExchange& dx) override;
    bool UpdateControls() override;
    void OnBeforeApply() override;
    void OnAfterApply() override;

    void Changed() override;
    void Transformed() override { Changed(); }
    bool OnDraw(KorvaneCadDoc* document, IKorvaneGraphicsView* view, bool before) override;
    bool IsEditing() const override;
    void ResetForUndo() override { DiscardShape(); }

    struct Analysis {
        bool ok = false;
        bool railsValid = false;
        bool railsSpanMatched = false;
        bool sectionsValid = false;
        bool sectionsSpanMatched = false;
        bool singleSpanMatched = false;
        int sectionCount = 0;
        bool bothClosed = false;
    };
    Analysis AnalyseSelection() const;
    bool FillCentreAvailable() const;
    // The picture of the options: W with scale with width, S with the start cap, E with the end cap.
    static int OptionImage(bool width, bool start, bool end);
    // Where the sections stand along the rails, in selection order: evenly from 0 to 1, and a
    // single section at both ends.
    static std::vector<double> SectionPlaces(int sections);

    bool BuildSweep(int mode);
    bool KeepShape();
    void DiscardShape();
    // A component of the shape, named in the name dialog (text 623 proposed; Shift skips the
    // dialog); Cancel makes nothing and leaves the shape waiting.
    bool MakeComponentOfShape();

    int GetPendingMode() const { return m_pendingMode; }
    cmMeshModel* GetGrid() const { return m_grid.get(); }
    static bool IsBusy() { return s_busy != 0; }

private:
    void Rebuild();
    void RebuildIfPending();
    void OnHeightChanged();

    std::unique_ptr<cmMeshModel> m_grid;
    int m_pendingMode = -1;
    bool m_updatingText = false;
    static uint8_t s_busy;
};

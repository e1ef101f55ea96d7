/*
 * Sweeps cross sections between pairs of drive rails into one shape grid and keeps the two options
 * that steer it. BuildShape makes a scratch grid, collects rails when the quick set-up applies,
 * and passes the grid to BuildTwoRailSweeps, which writes each usable pair into it. The rails come
 * from the base class and must be there before a build can succeed. The two option flags are
 * shared by the settings, the check boxes and the sweep itself.
 */
#include "forms/modelling/uiTwoRailSweepForm.h"

#include <cmath>

#include "cad/kcCadObject.h"
#include "components/KorvaneModelManager.h"
#include "components/cmMeshModel.h"
#include "document/KorvaneCadDoc.h"
#include "foundation/imaging/utFloatGrid.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/uiProgressBar.h"
#include "foundation/settings/utSettingsWalk.h"
#include "foundation/text/utMessages.h"
#include "geometry/kdContour.h"
#include "shapes/shpCrossSection.h"
#include "shapes/shpDriveRail.h"
#include "shapes/shpTwoRailSweep.h"

namespace {

constexpr const char* kSection = "uiTwoRailSweepForm";

// Expects rail 1 of a pair and reaches the other rail through the partner link. A missing partner
// or a missing polyline on either side gives false.
bool BothClosed(const shpDriveRail& first)
{
    const shpDriveRail* second = first.GetPartner();
    return second && first.GetPolyline() && second->GetPolyline() && first.GetPolyline()->IsClosed() &&
           second->GetPolyline()->IsClosed();
}

} // namespace

uiTwoRailSweepForm::uiTwoRailSweepForm(KorvaneCadDoc* document) : uiSweepFormBase(document, true, kUndoName)
{
    DeclareFormClass("uiTwoRailSweepForm");
    MapCommand(ScaleWithWidth, [this] {
        m_scaleWithWidth = !m_scaleWithWidth;
        UpdateControls();
    });
    MapCommand(FillCentre, [this] {
        m_fillCentre = !m_fillCentre;
        UpdateControls();
    });
    // Runs last so that the remembered values replace the members' initial ones. Called from a
    // constructor, the virtual call resolves to this class's LoadSettings, which loads the base's
    // part first.
    LoadSettings();
}

uiTwoRailSweepForm::~uiTwoRailSweepForm() = default;

namespace {

// The form's remembered settings after the base's, in the order they are written.
template <class Walk> void WalkTwoRailSettings(Walk& walk, bool& scaleWithWidth, bool& fillCentre)
{
    // Loading and saving both pass through this walk, so the key names cannot drift apart. The
    // last argument equals the member's initial value in the class.
    walk.Bool("ScaleWithWidth", scaleWithWidth, true);
    walk.Bool("FillCentreVector", fillCentre, false);
}

} // namespace

void uiTwoRailSweepForm::LoadSettings()
{
    LoadBaseSettings(kSection);
    utSettingsLoad walk(kSection);
    WalkTwoRailSettings(walk, m_scaleWithWidth, m_fillCentre);
}

void uiTwoRailSweepForm::SaveSettings()
{
    SaveBaseSettings(kSection);
    utSettingsSave walk(kSection);
    WalkTwoRailSettings(walk, m_scaleWithWidth, m_fillCentre);
}

void uiTwoRailSweepForm::DoDataExchange(utDataExchange& dx)
{
    uiSweepFormBase::DoDataExchange(dx);
    if (dx.IsSaving()) {
        m_scaleWithWidth = Window().GetCheck(ScaleWithWidth) == 1;
        m_fillCentre = Window().GetCheck(FillCentre) == 1;
        return;
    }
    Window().SetCheck(ScaleWithWidth, m_scaleWithWidth ? 1 : 0);
    Window().SetCheck(FillCentre, m_fillCentre ? 1 : 0);
}

bool uiTwoRailSweepForm::FillCentreAvailable() const
{
    if (m_scaleWithWidth)
        return false;
    // Testing rail 1 alone covers the pair, since BothClosed looks up the partner. One closed pair
    // among several open ones is enough.
    for (const std::unique_ptr<shpDriveRail>& rail : m_rails)
        if (rail->GetRailNumber() == 1 && BothClosed(*rail))
            return true;
    return false;
}

void uiTwoRailSweepForm::EnableModeControls(bool enable)
{
    if (!HasWindow())
        return;
    Window().EnableControl(OptionLabel, enable);
    Window().EnableControl(ScaleWithWidth, enable);
    // Even with enable true this box stays disabled while scale with width is on or no pair is
    // closed.
    Window().EnableControl(FillCentre, enable && FillCentreAvailable());
}

bool uiTwoRailSweepForm::IsSectionReady()
{
    KorvaneCadDoc* document = GetDocument();
    return document && document->GetSelection().GetCount() == 1 &&
           IsSectionCandidate(document->GetSelection().GetHead()) != nullptr;
}

bool uiTwoRailSweepForm::BuildShape(int mode)
{
    // A call that arrives while a build is running returns here, before it touches the rails or
    // makes a grid.
    if (s_busy)
        return false;
    utWorkingFlag working(&s_busy);
    KorvaneModelManager* models = GetModelManager();
    KorvaneCadDoc* document = GetDocument();
    std::unique_ptr<cmMeshModel> scratch = MakeScratchGrid();
    if (!scratch || !models || !document)
        return false;
    const double cell = scratch->GetPixelSize();
    // Quick set-up: Shift with a section vector and two rails selected makes the pair at once.
    kcSelectionList& selection = document->GetSelection();
    if (m_rails.empty() && IsKeyDown(kKeyShift) && selection.GetCount() == 3 &&
        IsSectionCandidate(selection.GetHead())) {
        // The section leaves the selection before CollectRails runs, so that just the other two
        // vectors are there to become rails, and is selected again afterwards. It has to be the
        // head of the selection for this to work.
        kcCadObject* section = selection.GetHead();
        selection.Remove(section, false);
        CollectRails();
        document->AddToSelection(section);
    }
    if (m_rails.empty()) {
        ShowMessageId(TextNoRails, kMessageStyle);
        return false;
    }
    bool built = false;
    {
        // The inner block ends the progress bar's life before the result is taken over and
        // previewed.
        uiProgressBar progress("", false);
        built = BuildTwoRailSweeps(*scratch, cell, &progress);
    }
    if (!built)
        return false;
    // Ownership of the grid passes to the form here. On the earlier returns the scratch grid is
    // simply destroyed with whatever was written into it.
    TakeShape(std::move(scratch));
    m_pendingMode = mode;
    ApplyExactHeight();
    ShowPreview(mode);
    Redraw2dView();
    UpdateControls();
    return true;
}

bool uiTwoRailSweepForm::BuildTwoRailSweeps(cmMeshModel& grid, double cell, utProgressBar* progress)
{
    KorvaneCadDoc* document = GetDocument();
    if (m_rails.empty() || !document)
        return false;
    // The fallback section stays null unless exactly one object is selected and it qualifies as a
    // section.
    const kdContour* fallback = nullptr;
    if (document->GetSelection().GetCount() == 1)
        fallback = IsSectionCandidate(document->GetSelection().GetHead());
    bool any = false;
    for (const std::unique_ptr<shpDriveRail>& rail : m_rails) {
        const shpDriveRail* second = rail->GetPartner();
        if (rail->GetRailNumber() != 1 || !second)
            continue;
        // A pair with no section from either source is skipped, not treated as a failure: of three
        // pairs with one lacking a section, two are swept and the result is true.
        if (rail->GetSections().empty() && !fallback)
            continue;
        shpTwoRailSweep sweep(rail->GetPolyline(), false, second->GetPolyline(), false, GetJobBaseTolerance(),
                              cell / 2.0, 0.3);
        if (sweep.IsInvalid())
            return false;
        if (!rail->GetSections().empty()) {
            // Placed sections carry their own position on each rail. Without any, the selected one
            // is added at 0.0 and at 1.0 on both rails, so the same profile stands at the start
            // and at the end.
            for (const shpCrossSection* section : rail->GetSections())
                if (!sweep.AddCrossSection(section->GetContour(), section->GetPosition1(), section->GetPosition2(),
                                           section->GetEaseIn(), section->GetEaseOut()))
                    return false;
        } else if (!sweep.AddCrossSection(fallback, 0.0, 0.0, true, true) ||
                   !sweep.AddCrossSection(fallback, 1.0, 1.0, true, true)) {
            return false;
        }
        if (!sweep.Build(m_scaleWithWidth, m_betweenSpans, false, false, &grid, progress))
            return false;
        if (m_fillCentre && !m_scaleWithWidth && BothClosed(*rail) && !sweep.GetSections().empty()) {
            // The inner rail is the one enclosing less area. The sign is dropped because it
            // depends on the direction the contour runs: with 900 for the first rail and -400 for
            // the second, 400 < 900 makes the second the inner one. Equal areas count the first
            // rail as inner.
            const bool secondInner = std::fabs(second->GetPolyline()->ComputeSignedArea()) <
                                     std::fabs(rail->GetPolyline()->ComputeSignedArea());
            const shpCrossSection& first = *sweep.GetSections().front();
            // The fill takes its height from the first section at the end that touches the inner
            // rail, 1.0 for the second rail and 0.0 for the first, so the flat area meets the
            // sweep there.
            const float height = float(first.GetProfileHeight(secondInner ? 1.0 : 0.0));
            shpTwoRailSweep::FillInsideContour(secondInner ? second->GetPolyline() : rail->GetPolyline(), height,
                                               &grid);
        }
        any = true;
    }
    if (!any) {
        ShowMessageId(TextNoSection, kMessageStyle);
        return false;
    }
    return true;
}

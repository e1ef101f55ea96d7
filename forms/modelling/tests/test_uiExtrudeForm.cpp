// The sweep form base through the extrude form, on the strict fake window over a real job, the
// real sweep engine and the real selector tool: collecting rails, placing and editing sections,
// the build, the shown shape's commit and discard, and the drawing over the 2D view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "components/cmActiveComponentNode.h"
#include "components/k3dColourSetterMap.h"
#include "components/k3dTextureImage.h"
#include "components/rlfDrawableRelief.h"
#include "document/KorvaneAppShell.h"
#include "document/kcCadView.h"
#include "forms/modelling/tests/ShowingToolbox.h"
#include "forms/modelling/tests/SweepJob.h"
#include "forms/modelling/uiExtrudeForm.h"
#include "foundation/imaging/utFloatGrid.h"
#include "foundation/settings/utProfile.h"
#include "foundation/text/utStringTable.h"
#include "shapes/shpCrossSection.h"
#include "shapes/shpDriveRail.h"
#include "testsupport/FakeDialogWindow.h"
#include "testsupport/RecordingGraphicsView.h"

namespace {

using Form = uiExtrudeForm;

// Fixture for the usual path through the form: Open attaches it to the fake window, Collect turns
// selected vectors into rails, Click places sections on them, and the Calculate command builds a
// shape that stays pending until it is committed or dropped. The window is a member, so it
// outlives the form each test holds as a local.
class ExtrudeForm : public sweeptest::SweepJob {
protected:
    // With the default null GUID the form starts without a component; tests of component mode pass
    // the id of one already in the tree.
    std::unique_ptr<Form> Open(const GUID& component = GUID::Null())
    {
        auto form = std::make_unique<Form>(document.get(), component);
        form->Attach(&window);
        form->OnInitDialog();
        return form;
    }
    // Rails from the vectors, collected as the select button does.
    void Collect(Form& form, std::initializer_list<kcCadObject*> vectors)
    {
        // The selection is made first because the command collects its rails from what is
        // selected.
        Select(vectors);
        form.OnCommand(Form::SelectRails);
    }
    // Places the section vector with a click on the rail at x along y.
    bool Click(Form& form, kcCadObject* section, double x, double y)
    {
        // The section vector is taken from the selection, and 0.4 is the pick distance around the
        // point. The form is called directly, without the selector tool, and false means that
        // nothing was placed.
        Select({section});
        return form.AddSectionAt({x, y}, 0.4);
    }
    // Cells without height are skipped so that the marker value cannot win. A grid with no heights
    // at all gives -1e30, so a check against a real height fails clearly.
    static float HighestOf(const cmMeshModel& grid)
    {
        float highest = -1e30f;
        for (int r = 0; r < grid.GetRows(); ++r)
            for (int c = 0; c < grid.GetColumns(); ++c)
                if (const float h = grid.GetHeight(c, r); h != utFloatGrid::NoValue)
                    highest = std::max(highest, h);
        return highest;
    }
    static bool Empty(const cmMeshModel& grid) { return grid.IsTransparent(); }
    // The relief that a committed shape goes into; while a shape is only shown, this one stays as
    // it was.
    cmMeshModel* Edit() const { return models->GetEditBaseRelief(); }

    testsupport::FakeDialogWindow window{Form::kTemplateId};
};

TEST_F(ExtrudeForm, CollectingRailsReportsWhatWasWrong)
{
    auto form = Open();
    // No usable vector.
    document->ClearSelection();
    form->OnCommand(Form::SelectRails);
    form->OnCommand(Form::SelectRails); // picking already: collects again
    ASSERT_FALSE(Texts().empty());
    EXPECT_EQ(Texts().back(), LoadStringId(Form::TextNoRailsExtrude));
    EXPECT_TRUE(form->GetRails().empty());
    // The boxes are emptied so that the next comparison can be exact, in number and order of
    // texts.
    boxes.Clear();
    // A code the form does not know is reported with its number, while code 1 has a text of its
    // own.
    form->ReportCode(7);
    form->ReportCode(1);
    EXPECT_EQ(Texts(),
              (std::vector<std::string>{"Extrude / Sweep unknown error code 7", "Extrude / Sweep Internal Error"}));
    // Two vectors: two rails, the selection emptied, the tool editing sections.
    kcCadContour* a = AddRail(5);
    kcCadContour* b = AddRail(15);
    Collect(*form, {a, b});
    EXPECT_EQ(form->GetRails().size(), 2u);
    EXPECT_EQ(document->GetSelection().GetCount(), 0u);
    auto* tool = dynamic_cast<kcSweepSelectorTool*>(document->GetActiveTool());
    // The mode is read through the tool below, so a wrong or missing active tool must stop the
    // test here.
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->GetMode(), kcSweepSelectorTool::RailsAndSections);
    EXPECT_TRUE(window.IsControlEnabled(Form::ClearButton));
}

// The form is asked for its type by name. Each must answer to the name it was made by, but
// ui2RailSweepForm must not answer to the common sweep base.
TEST_F(ExtrudeForm, TheThreeFormsAreMadeByNameAndTwoAreSweepForms)
{
    kcFormArguments arguments;
    arguments.document = document.get();
    arguments.componentId = AddComponent("Bead")->GetId();
    const kcFormFactories factories = GetFormFactories();
    for (const char* name : {"uiExtrudeForm", "uiTwoRailSweepForm", "ui2RailSweepForm"}) {
        ASSERT_TRUE(factories.count(name)) << name;
        std::unique_ptr<utTaskPanelDlg> made = factories.at(name)(arguments);
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(made->IsFormOf(name));
        EXPECT_EQ(made->IsFormOf("uiSweepFormBase"), std::string(name) != "ui2RailSweepForm") << name;
    }
}

TEST_F(ExtrudeForm, SweepBetweenSpansStartsCheckedWhateverWasSaved)
{
    // Both values are saved before the form opens and each is the opposite of the other. The
    // second one proves that saved options are read at all, so the first box being checked is not
    // just an unread profile.
    ProfileSetBool("uiExtrudeForm", "SweepBetweenSpans", false);
    ProfileSetBool("uiExtrudeForm", "ScaleExactHeight", true);
    auto form = Open();
    EXPECT_EQ(window.GetCheck(Form::BetweenSpans), 1);
    EXPECT_EQ(window.GetCheck(Form::ExactHeight), 1) << "the other options are read";
}

// Rails made by AddRail run from x = 2 to x = 18, so a click at x = 10 is far from both ends. It
// still fills the ends, and on rail b too, as no rail has a section yet.
TEST_F(ExtrudeForm, FirstClickPlacesTheSectionAtBothEndsOfEveryRail)
{
    auto form = Open();
    kcCadContour* a = AddRail(5);
    kcCadContour* b = AddRail(15);
    kcCadContour* section = AddSection();
    Collect(*form, {a, b});
    ASSERT_TRUE(Click(*form, section, 10, 5));
    for (const auto& rail : form->GetRails()) {
        ASSERT_EQ(rail->GetSections().size(), 2u);
        EXPECT_EQ(rail->GetSections()[0]->GetPosition1(), 0.0);
        EXPECT_EQ(rail->GetSections()[1]->GetPosition1(), 1.0);
    }
    ASSERT_EQ(form->GetSectionRecords().size(), 1u);
    // Two rails with two ends each use the one vector 4 times.
    EXPECT_EQ(form->GetSectionRecords()[0].uses, 4);
    // A click near the section at 0 replaces it at its exact place; one in the middle adds one.
    kcCadContour* other = AddSection(2.0, 4.0);
    // x = 2.3 is 0.3 from the rail's start, inside the pick distance of 0.4, so it counts as
    // position 0 and not as 0.3 / 16.
    ASSERT_TRUE(Click(*form, other, 2.3, 5));
    // A reference to the rail's own list, so the checks after each further click see its current
    // content.
    const auto& first = form->GetRails()[0]->GetSections();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0]->GetPosition1(), 0.0);
    EXPECT_EQ(first[0]->GetSourceId(), other->GetId());
    ASSERT_TRUE(Click(*form, other, 10, 5));
    ASSERT_EQ(first.size(), 3u);
    // (10 - 2) / 16 = 0.5, measured along the rail.
    EXPECT_NEAR(first[1]->GetPosition1(), 0.5, 0.01);
    // Near the end of the open rail: at 1 exactly.
    ASSERT_TRUE(Click(*form, other, 17.8, 5));
    // x = 17.8 is 0.2 short of the end, so the section there is replaced and the position is
    // exactly 1.
    EXPECT_EQ(first.back()->GetPosition1(), 1.0);
    EXPECT_EQ(first.back()->GetSourceId(), other->GetId());
    EXPECT_EQ(form->GetRails()[1]->GetSections().size(), 2u) << "rails with sections take part only when clicked";
    // Two vectors, two colours: red and yellow.
    ASSERT_EQ(form->GetSectionRecords().size(), 2u);
    // The first vector keeps its record and group 0, because rail b still uses it at both ends.
    EXPECT_EQ(form->GetSectionRecords()[0].group, 0);
    EXPECT_EQ(form->GetSectionRecords()[1].group, 1);
}

// Both refusals come from the vector, not from the place: the same point at (10, 5) takes a
// section in other tests.
TEST_F(ExtrudeForm, PlacingNeedsAnOpenVectorThatIsNoRail)
{
    auto form = Open();
    kcCadContour* a = AddRail(5);
    kcCadContour* closed = AddSquare(1, 1, 3, 3);
    Collect(*form, {a});
    EXPECT_FALSE(Click(*form, closed, 10, 5));
    EXPECT_FALSE(Click(*form, a, 10, 5)) << "the rail itself";
    EXPECT_TRUE(form->GetRails()[0]->GetSections().empty());
}

// Start and end of a closed rail are the same point, so a section at 0 comes with an equal one at
// 1. The form has to treat the two as a pair when one is replaced or deleted.
TEST_F(ExtrudeForm, AClosedRailsOnlySectionAtTheStartHasATwin)
{
    auto form = Open();
    // Unlike the helper of the distortion tests, the last two numbers are the opposite corner: the
    // square runs from (4, 4) to (16, 16).
    kcCadContour* square = AddSquare(4, 4, 16, 16);
    kcCadContour* section = AddSection();
    kcCadContour* other = AddSection(1.5, 4);
    Collect(*form, {square});
    shpDriveRail* rail = form->GetRails()[0].get();
    ASSERT_TRUE(Click(*form, section, 10, 4));
    ASSERT_EQ(rail->GetSections().size(), 2u);
    // Replacing the section at the start takes its twin too, and the new one gets its own.
    ASSERT_TRUE(Click(*form, other, 4.1, 4));
    ASSERT_EQ(rail->GetSections().size(), 2u);
    EXPECT_EQ(rail->GetSections()[0]->GetSourceId(), other->GetId());
    EXPECT_EQ(rail->GetSections()[1]->GetSourceId(), other->GetId());
    EXPECT_EQ(rail->GetSections()[1]->GetPosition1(), 1.0);
    // Deleting one deletes both.
    ASSERT_TRUE(form->DeleteSection(rail->GetSections()[0], rail));
    EXPECT_TRUE(rail->GetSections().empty());
    EXPECT_TRUE(form->GetSectionRecords().empty());
}

TEST_F(ExtrudeForm, CopyingToSpanEndsPlacesASectionAtEveryJunction)
{
    auto form = Open();
    // Four spans have five junctions, at 0, 0.25, 0.5, 0.75 and 1.
    kcCadContour* rail = AddRail(10, 4);
    kcCadContour* section = AddSection();
    Collect(*form, {rail});
    ASSERT_TRUE(Click(*form, section, 10, 10));
    shpDriveRail* r = form->GetRails()[0].get();
    // The section at 0 is the source and does not end up doubled with its own copy, but the one
    // already at 1 stays beside the new one. That is why 1.0 is expected twice.
    ASSERT_TRUE(form->CopySectionToSpanEnds(r->GetSections()[0], r));
    ASSERT_EQ(r->GetSections().size(), 6u) << "five copies and the section at 1";
    const double expected[] = {0.0, 0.25, 0.5, 0.75, 1.0, 1.0};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_NEAR(r->GetSections()[i]->GetPosition1(), expected[i], 1e-9);
}

// No menu really opens: the fixture answers with `menuAnswer` and records id, place and item
// states in `menus`.
TEST_F(ExtrudeForm, TheMenusOfASectionAndOfARail)
{
    auto form = Open();
    kcCadContour* rail = AddRail(10);
    kcCadContour* section = AddSection();
    Collect(*form, {rail});
    ASSERT_TRUE(Click(*form, section, 10, 10));
    shpDriveRail* r = form->GetRails()[0].get();
    shpCrossSection* first = r->GetSections()[0];
    // One smooth flag on: the item shows checked, and choosing it turns both off.
    first->SetEaseIn(false);
    menuAnswer = Form::MenuSmooth;
    EXPECT_TRUE(form->ShowSectionMenu(first, nullptr, 100, 50));
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].id, Form::kSectionMenu);
    // The menu is shown 2 pixels right of and below the given point (100, 50).
    EXPECT_EQ(menus[0].at.x, 102);
    EXPECT_EQ(menus[0].at.y, 52);
    EXPECT_EQ(menus[0].state.checked, std::vector<int>{Form::MenuSmooth});
    EXPECT_FALSE(first->GetEaseIn());
    EXPECT_FALSE(first->GetEaseOut());
    // The rail menu of an open rail in the extrude form.
    menuAnswer = 0;
    // An answer of 0 means nothing was chosen, which the form reports as false.
    EXPECT_FALSE(form->ShowRailMenu(r, nullptr, 10, 10, {10, 10}));
    // Refers into the last recorded menu, so it is read only before the next menu is shown.
    const utPopupMenuState& state = menus.back().state;
    EXPECT_EQ(menus.back().id, Form::kRailMenu);
    // On an open rail the start item is still in the menu but greyed, while the items for closed
    // and paired rails are taken out.
    EXPECT_NE(std::find(state.greyed.begin(), state.greyed.end(), int(Form::MenuStartAtNode)), state.greyed.end());
    for (int removed : {int(Form::MenuClosedRail), int(Form::MenuSwapRails)})
        EXPECT_NE(std::find(state.removed.begin(), state.removed.end(), removed), state.removed.end()) << removed;
    // Clear the rail.
    menuAnswer = Form::MenuClearRail;
    EXPECT_TRUE(form->ShowRailMenu(r, nullptr, 10, 10, {10, 10}));
    EXPECT_TRUE(r->GetSections().empty());
}

TEST_F(ExtrudeForm, ReversingTheRailsVectorCanBeUndone)
{
    auto form = Open();
    kcCadContour* rail = AddRail(10);
    Collect(*form, {rail});
    // Taken after the rails are collected, so the comparisons below count only the steps that
    // reversing adds.
    const size_t before = History().GetUndoCount();
    // With true the vector itself is turned: its start moves from x = 2 to x = 18 and this is
    // recorded. With false the vector keeps its direction and no step is added.
    form->ReverseRail(form->GetRails()[0].get(), true);
    EXPECT_EQ(rail->GetContour()->StartPoint().x, 18.0);
    EXPECT_EQ(History().GetUndoCount(), before + 1);
    form->ReverseRail(form->GetRails()[0].get(), false);
    EXPECT_EQ(rail->GetContour()->StartPoint().x, 18.0) << "without moving the vector";
    EXPECT_EQ(History().GetUndoCount(), before + 1);
}

TEST_F(ExtrudeForm, AClosedRailStartsWhereTheMenuSaysAndTheChangeCanBeUndone)
{
    auto form = Open();
    kcCadContour* square = AddSquare(4, 4, 16, 16);
    Collect(*form, {square});
    shpDriveRail* rail = form->GetRails()[0].get();
    const size_t before = History().GetUndoCount();
    // Far from a node: the vector gets a node at the click and starts there.
    menuAnswer = Form::MenuStartHere;
    // (10, 4) is the middle of the side from (4, 4) to (16, 4), 6 units from either node.
    EXPECT_TRUE(form->ShowRailMenu(rail, nullptr, 0, 0, {10, 4}));
    // Away from a node the item for starting at one is removed, not greyed as it is for an open
    // rail.
    EXPECT_TRUE(std::find(menus.back().state.removed.begin(), menus.back().state.removed.end(),
                          int(Form::MenuStartAtNode)) != menus.back().state.removed.end());
    // The new node splits one of the square's four spans in two, which makes 5.
    EXPECT_EQ(square->GetContour()->GetSpanCount(), 5);
    EXPECT_NEAR(square->GetContour()->StartPoint().x, 10.0, 1e-9);
    // The rail works on its own polyline, so it has to follow the changed vector or the sweep
    // would begin at the old start.
    EXPECT_NEAR(rail->GetPolyline()->StartPoint().x, 10.0, 1e-9);
    EXPECT_EQ(History().GetUndoCount(), before + 1);
    // At a node: the vector starts at that node, no new node.
    EXPECT_TRUE(form->SetRailStart(rail, {16, 16}));
    EXPECT_EQ(square->GetContour()->GetSpanCount(), 5);
    EXPECT_NEAR(square->GetContour()->StartPoint().x, 16.0, 1e-9);
    EXPECT_NEAR(square->GetContour()->StartPoint().y, 16.0, 1e-9);
    EXPECT_EQ(History().GetUndoCount(), before + 2);
}

// With no section placed on a rail, Calculate uses the selected vector for all rails just for this
// build. The rails must be empty afterwards, or the next build would take them as placed.
TEST_F(ExtrudeForm, CalculateSweepsTheSelectedSectionAlongEveryRailAndLeavesNoSection)
{
    auto form = Open();
    kcCadContour* a = AddRail(5);
    kcCadContour* b = AddRail(15);
    kcCadContour* section = AddSection();
    Collect(*form, {a, b});
    // Nothing selected: 933.
    form->OnCommand(Form::Calculate);
    EXPECT_EQ(Texts().back(), LoadStringId(Form::TextNoSection));
    // -1 means that no shape is pending; 0 below means that one is.
    EXPECT_EQ(form->GetPendingMode(), -1);
    Select({section});
    // The rebuild count is compared as a difference, since opening the form and adding vectors may
    // already have caused some.
    const int before = counter->rebuilds;
    form->OnCommand(Form::Calculate);
    ASSERT_EQ(form->GetPendingMode(), 0);
    EXPECT_EQ(counter->rebuilds, before + 1) << "one composite rebuild";
    form->OnCommand(Form::Calculate);
    EXPECT_EQ(counter->rebuilds, before + 2) << "and one for a build over a shown shape";
    ASSERT_NE(form->GetShapeGrid(), nullptr);
    EXPECT_NEAR(HighestOf(*form->GetShapeGrid()), 1.0, 0.05);
    // The overlay is the form's own grid, compared by address: the model shows that grid, not a
    // copy.
    EXPECT_EQ(models->GetPreviewOverlay(), form->GetShapeGrid());
    for (const auto& rail : form->GetRails())
        EXPECT_TRUE(rail->GetSections().empty());
    EXPECT_TRUE(form->IsEditing());
}

TEST_F(ExtrudeForm, OncePlacedOnlyRailsWithTwoSectionsSweep)
{
    auto form = Open();
    kcCadContour* a = AddRail(5);
    kcCadContour* b = AddRail(15);
    kcCadContour* section = AddSection();
    Collect(*form, {a, b});
    ASSERT_TRUE(Click(*form, section, 10, 5));
    // The second rail keeps a single section.
    shpDriveRail* second = form->GetRails()[1].get();
    // The rail still has its section at 0, so this is not a rail without sections. One section
    // alone gives the sweep nothing to run to, and the rail is left out.
    ASSERT_TRUE(second->RemoveSectionAt(1.0));
    form->OnCommand(Form::Calculate);
    ASSERT_EQ(form->GetPendingMode(), 0);
    const cmMeshModel& grid = *form->GetShapeGrid();
    geBox2 box;
    grid.GetBounds(box);
    // Turns a point of the model into a cell: its share of the box's width or height times the
    // number of columns or rows, cut to a whole number. Use it for points inside the box only; at
    // the far edge the index would be one too high.
    const auto at = [&](double x, double y) {
        return grid.GetHeight(int((x - box.min.x) / box.width() * grid.GetColumns()),
                              int((y - box.min.y) / box.height() * grid.GetRows()));
    };
    EXPECT_NEAR(at(10, 5), 1.0, 0.05);
    // The middle of the second rail has no height at all, which differs from a height of 0.
    EXPECT_EQ(at(10, 15), utFloatGrid::NoValue);
}

// A shape shown over another one renders again only the cells the two reach: what the composite
// then holds, in heights, colours and owners, is what a whole update makes of the same tree.
TEST_F(ExtrudeForm, ABuildOverAShownShapeLeavesTheCompositeAsAWholeUpdateDoes)
{
    // A second component gives the composite something besides the shape, so errors in colours and
    // owners outside the shape can show.
    cmObjectNode* kept = AddComponent("Kept", 0.5f, 60);
    auto form = Open();
    kcCadContour* a = AddRail(5);
    kcCadContour* b = AddRail(15);
    kcCadContour* section = AddSection();
    Collect(*form, {a, b});
    ASSERT_TRUE(Click(*form, section, 10, 5));
    // Holds copies, since the composite is rebuilt between the two states compared. The defaulted
    // operator compares all three lists cell by cell.
    struct State {
        std::vector<float> heights;
        std::vector<uint32_t> colours;
        std::vector<uint16_t> owners;
        bool operator==(const State&) const = default;
    };
    const auto take = [&] {
        State state;
        const rlfDrawableRelief& composite = *models->GetCompositeRelief();
        state.heights.assign(composite.GetData(), composite.GetData() + composite.GetCellCount());
        state.colours = models->GetDisplayTexture()->GetColours();
        const k3dColourSetterMap& owners = *models->GetColourOwnerMap();
        // Read cell by cell through Get, row after row, so that both states list the owners in the
        // same order.
        for (int r = 0; r < owners.GetHeight(); ++r)
            for (int c = 0; c < owners.GetWidth(); ++c)
                state.owners.push_back(owners.Get(c, r));
        return state;
    };
    // Takes what the build left, forces a whole update and compares. Each step therefore also
    // leaves a fully updated composite behind, so an error found in one step is not carried into
    // the next.
    const auto sameAsWhole = [&](const char* step) {
        // Names the step in failure messages. The assertion below only leaves the lambda when it
        // fails; the test goes on with the next step.
        SCOPED_TRACE(step);
        const State shown = take();
        ASSERT_TRUE(models->UpdateCompositeModel(false, false));
        EXPECT_TRUE(shown == take());
    };
    form->OnCommand(Form::Calculate);
    ASSERT_EQ(form->GetPendingMode(), 0);
    sameAsWhole("the first shape");
    window.SetCheck(Form::ExactHeight, 1);
    form->OnCommand(Form::ExactHeight);
    // A different height over the same rails: cells already holding the shape must take the new
    // values.
    window.SetControlText(Form::Height, "3");
    form->OnCommand(Form::Calculate);
    sameAsWhole("the shape made higher");
    // The cells of a component chosen since are tinted, and untinted once the highlight is off,
    // beyond the shape's cells too.
    kept->SetSelected(true);
    form->OnCommand(Form::Calculate);
    sameAsWhole("a component chosen");
    models->SetSelectionHighlight(false);
    form->OnCommand(Form::Calculate);
    sameAsWhole("the highlight off");
    // Highlight and choice are put back so that the last step differs from a plain build only in
    // the rail that drops out.
    models->SetSelectionHighlight(true);
    kept->SetSelected(false);
    // The second rail loses a section: its cells hold the shape no longer.
    const auto onSecondRail = [&] {
        int c = 0, r = 0;
        double fx = 0, fy = 0;
        models->GetCompositeRelief()->GetCellAndFraction(10, 15, c, r, fx, fy);
        return models->GetCompositeRelief()->GetHeight(c, r);
    };
    // Without this check the last one could pass on a cell that never held the shape.
    EXPECT_NE(onSecondRail(), utFloatGrid::NoValue);
    ASSERT_TRUE(form->GetRails()[1]->RemoveSectionAt(1.0));
    form->OnCommand(Form::Calculate);
    ASSERT_EQ(form->GetPendingMode(), 0);
    sameAsWhole("the shape along one rail");
    EXPECT_EQ(onSecondRail(), utFloatGrid::NoValue);
}

TEST_F(ExtrudeForm, ExactHeightScalesTheShape)
{
    auto form = Open();
    kcCadContour* a = AddRail(10);
    kcCadContour* section = AddSection(4.0);
    Collect(*form, {a});
    Select({section});
    // The box is checked and its command sent before the height is typed, so the form already
    // knows that the height applies.
    window.SetCheck(Form::ExactHeight, 1);
    form->OnCommand(Form::ExactHeight);
    window.SetControlText(Form::Height, "10");
    form->OnCommand(Form::Calculate);
    ASSERT_EQ(form->GetPendingMode(), 0);
    EXPECT_NEAR(HighestOf(*form->GetShapeGrid()), 10.0, 0.3) << "heights 0 to 4 times 2.5";
    // Typing: without a blank the shape waits, with one it is rebuilt at once.
    window.SetControlText(Form::Height, "2.5");
    form->OnCommand(Form::Height, utNotify::EditChange);
    EXPECT_NEAR(HighestOf(*form->GetShapeGrid()), 10.0, 0.3);
    window.SetControlText(Form::Height, "2.5 ");
    form->OnCommand(Form::Height, utNotify::EditChange);
    // The blank is only a signal and is taken out of the field again.
    EXPECT_EQ(window.GetControlText(Form::Height), "2.5");
    // The section is 4 high, so the factor is now 2.5 / 4 = 0.625.
    EXPECT_NEAR(HighestOf(*form->GetShapeGrid()), 2.5, 0.1);
    // The height is saved as text with ten decimals, so the comparison is with that form and not
    // with what was typed.
    EXPECT_EQ(ProfileGetString("uiExtrudeForm", "ScaleToHeightMM", ""), "2.5000000000");
    EXPECT_TRUE(ProfileGetBool("uiExtrudeForm", "SweepBetweenSpans", false)) << "written, never read";
}

TEST_F(ExtrudeForm, ExactHeightNeedsARangeAndAFiniteHeight)
{
    // The clone only supplies a grid of a usable size; its cells are emptied for each case.
    std::unique_ptr<cmMeshModel> grid = Edit()->Clone(false);
    // `factor` is the expected return value. Heights 0 to 4 scaled to 10 give 2.5; equal heights,
    // a negative height or NaN give 1 and change nothing; a height of 0 is accepted and flattens
    // the shape.
    struct Case {
        float low, high;
        double height;
        double factor;
    } cases[] = {
        {0, 4, 10, 2.5}, {2, 2, 10, 1}, {0, 4, -3, 1}, {0, 4, std::nan(""), 1}, {0, 4, 0, 0},
    };
    for (const Case& c : cases) {
        grid->Reset(utFloatGrid::NoValue);
        // Two cells carry the whole range. Cell (3, 1) stays empty to show that scaling does not
        // touch the marker value.
        grid->SetHeight(1, 1, c.low);
        grid->SetHeight(2, 1, c.high);
        EXPECT_EQ(ScaleShapeToHeight(*grid, c.height), c.factor) << c.height;
        EXPECT_FLOAT_EQ(grid->GetHeight(2, 1), float(c.high * c.factor));
        EXPECT_EQ(grid->GetHeight(3, 1), utFloatGrid::NoValue) << "cells without height stay so";
    }
}

TEST_F(ExtrudeForm, CloseCommitsThePendingShapeAndResetLeavesNothingToCommit)
{
    auto form = Open();
    kcCadContour* a = AddRail(10);
    kcCadContour* section = AddSection();
    Collect(*form, {a});
    Select({section});
    form->OnCommand(Form::Calculate);
    ASSERT_EQ(form->GetPendingMode(), 0);
    // Until the form is closed the shape lives in the preview only, so the edit relief must still
    // be empty.
    ASSERT_TRUE(Empty(*Edit()));
    form->OnCommand(Form::Close);
    EXPECT_NEAR(HighestOf(*Edit()), 1.0, 0.05) << "committed into the edit relief";
    EXPECT_EQ(form->GetPendingMode(), -1);
    // Reset with a shape pending empties both and leaves the mode set; Close then changes nothing.
    Select({section});
    form->OnCommand(Form::Calculate);
    ASSERT_EQ(form->GetPendingMode(), 0);
    form->OnCommand(Form::Reset);
    EXPECT_TRUE(Empty(*Edit()));
    // The mode still says that a shape is pending, but its grid is empty, so the commit in Close
    // has nothing to add. Do not take the mode alone as proof that there is a shape.
    EXPECT_EQ(form->GetPendingMode(), 0);
    form->OnCommand(Form::Close);
    EXPECT_TRUE(Empty(*Edit()));
}

TEST_F(ExtrudeForm, UndoWhileAShapeShowsDiscardsIt)
{
    auto form = Open();
    kcCadContour* a = AddRail(10);
    kcCadContour* section = AddSection();
    Collect(*form, {a});
    ASSERT_TRUE(Click(*form, section, 10, 10));
    form->OnCommand(Form::Calculate);
    ASSERT_TRUE(form->IsEditing());
    // Both counts are kept because dropping the shape happens in the middle of an undo: a new
    // step, or a lost redo, would disturb the history that is being walked.
    const size_t undo = History().GetUndoCount(), redo = History().GetRedoCount();
    form->ResetForUndo();
    EXPECT_FALSE(form->IsEditing());
    EXPECT_EQ(form->GetPendingMode(), -1);
    EXPECT_EQ(History().GetUndoCount(), undo);
    EXPECT_EQ(History().GetRedoCount(), redo);
    EXPECT_EQ(form->GetRails()[0]->GetSections().size(), 2u) << "the sections stay";
}

TEST_F(ExtrudeForm, ADeletedRailVectorFallsBackToPlainSelection)
{
    auto form = Open();
    kcCadContour* a = AddRail(10);
    Collect(*form, {a});
    // Called directly to play another tool taking over, after which the form no longer picks.
    form->OnToolDeactivated();
    ASSERT_FALSE(form->IsPicking());
    // The vector must not be used through `a` from here on. The rail still refers to it, and
    // EnsurePicking has to notice that it is gone.
    document->GetLayers().GetLayers().front()->RemoveObject(a);
    EXPECT_FALSE(form->EnsurePicking());
    auto* tool = dynamic_cast<kcSweepSelectorTool*>(document->GetActiveTool());
    ASSERT_NE(tool, nullptr);
    // The selector tool is active all the same, but in the mode that does not work on rails.
    EXPECT_EQ(tool->GetMode(), kcSweepSelectorTool::PlainSelection);
}

TEST_F(ExtrudeForm, AChangedSectionVectorIsRebuiltAndAVanishedOneDropped)
{
    auto form = Open();
    kcCadContour* a = AddRail(10);
    kcCadContour* section = AddSection();
    kcCadContour* other = AddSection(1.0, 4.0);
    Collect(*form, {a});
    ASSERT_TRUE(Click(*form, section, 10, 10));
    // The second vector goes to the middle of a rail that already has both ends, so the rail holds
    // sections at 0, 0.5 and 1.
    ASSERT_TRUE(Click(*form, other, 10, 10));
    shpDriveRail* rail = form->GetRails()[0].get();
    ASSERT_EQ(rail->GetSections().size(), 3u);
    // The first vector changes, the other goes.
    section->GetContour()->LineTo2D({3, 19});
    // The contour is changed from outside, so its revision is raised by hand. The rebuilt sections
    // must carry that number as their reference word, which ties them to this state of the vector.
    section->IncrementRevision();
    // Click left `other` selected, so the selection is emptied before the object leaves its layer.
    document->ClearSelection();
    document->GetLayers().GetLayers().front()->RemoveObject(other);
    EXPECT_TRUE(form->RefreshSections());
    // The middle section goes with its vector. The two at the ends stay and take the new width of
    // 3.
    ASSERT_EQ(rail->GetSections().size(), 2u);
    for (const shpCrossSection* s : rail->GetSections()) {
        EXPECT_EQ(s->GetSourceId(), section->GetId());
        EXPECT_EQ(s->GetReferenceWord(), uint32_t(section->GetRevision()));
        EXPECT_NEAR(s->GetWidth(), 3.0, 1e-6);
    }
    ASSERT_EQ(form->GetSectionRecords().size(), 1u);
    EXPECT_EQ(form->GetSectionRecords()[0].id, section->GetId());
}

TEST_F(ExtrudeForm, ComponentsSweepAndADeletedOneFailsKeepingTheShape)
{
    cmObjectNode* component = AddComponent("Bead", 2.0f, 20);
    // The id is copied while the node exists, as it is used again after the node has been removed.
    const GUID id = component->GetId();
    auto form = Open(id);
    kcCadContour* a = AddRail(10);
    Collect(*form, {a});
    window.SetCheck(Form::ComponentMode, 1);
    form->OnCommand(Form::ComponentMode);
    ASSERT_FALSE(form->IsVectorMode());
    ASSERT_EQ(form->GetComponentIds(), std::vector<GUID>{id});
    // Switching to component mode places the component at both ends of the rail by itself; no
    // click is needed.
    ASSERT_EQ(form->GetRails()[0]->GetSections().size(), 2u);
    EXPECT_TRUE(form->GetRails()[0]->GetSections()[0]->HasComponentId());
    form->OnCommand(Form::Calculate);
    ASSERT_EQ(form->GetPendingMode(), 0);
    const cmMeshModel* shown = form->GetShapeGrid();
    ASSERT_FALSE(Empty(*shown));
    // Kept as a number, not read from the grid later: a failed build that wrote into the same grid
    // would pass the pointer check but not this one.
    const float highest = HighestOf(*shown);
    // The component goes from the tree: the build fails and the shape stays.
    ASSERT_NE(models->RemoveNode(id), nullptr);
    form->OnCommand(Form::Calculate);
    EXPECT_EQ(form->GetShapeGrid(), shown);
    EXPECT_EQ(HighestOf(*form->GetShapeGrid()), highest);
    EXPECT_EQ(models->GetPreviewOverlay(), shown);
}

// Switching to component mode gives both rails the first component. Rail b is then emptied, so it
// is the only one a choice with Shift may change.
TEST_F(ExtrudeForm, ShiftGivesAnotherComponentOnlyToRailsWithoutSections)
{
    const GUID first = AddComponent("Bead", 2.0f, 20)->GetId();
    const GUID second = AddComponent("Rope", 1.0f, 20)->GetId();
    auto form = Open(first);
    kcCadContour* a = AddRail(5);
    kcCadContour* b = AddRail(15);
    Collect(*form, {a, b});
    window.SetCheck(Form::ComponentMode, 1);
    form->OnCommand(Form::ComponentMode);
    // The order matters, as the list index chosen below is the position in these ids: 1 is "Rope".
    ASSERT_EQ(form->GetComponentIds(), (std::vector<GUID>{first, second}));
    form->GetRails()[1]->RemoveAllSections();
    shift = true;
    window.SetCurSel(Form::ComponentList, 1);
    form->OnCommand(Form::ComponentList, utNotify::SelChange);
    ASSERT_EQ(form->GetRails()[0]->GetSections().size(), 2u);
    ASSERT_EQ(form->GetRails()[1]->GetSections().size(), 2u);
    EXPECT_EQ(form->GetRails()[0]->GetSections()[0]->GetComponentId(), first);
    EXPECT_EQ(form->GetRails()[1]->GetSections()[0]->GetComponentId(), second);
    // Without Shift every rail takes the chosen one.
    shift = false;
    // The list index is unchanged; only the Shift state differs. The same notification must now
    // replace the component on rail a too.
    form->OnCommand(Form::ComponentList, utNotify::SelChange);
    EXPECT_EQ(form->GetRails()[0]->GetSections()[0]->GetComponentId(), second);
}

// The scale over has two saved values, one for use with an added base and one without. The field
// shows the one that fits the boxes, as a percentage: 0.6 becomes "60".
TEST_F(ExtrudeForm, WeaveScalesFollowTheirSet)
{
    ProfileSetDouble("uiExtrudeForm", "WeaveOverScale", 0.6);
    ProfileSetDouble("uiExtrudeForm", "WeaveOverAddBase", 0.6);
    ProfileSetBool("uiExtrudeForm", "DoWeave", true);
    auto form = Open();
    window.SetCheck(Form::AddBase, 1);
    window.SetCheck(Form::PlainWeave, 0);
    form->OnCommand(Form::AddBase);
    EXPECT_EQ(window.GetControlText(Form::OverScale), "60");
    // The plain weave raises it to 100 when read.
    window.SetCheck(Form::AddBase, 0);
    window.SetCheck(Form::PlainWeave, 1);
    form->OnCommand(Form::PlainWeave);
    // Passing true reads the controls into the form. The saved 0.6 is too low for the plain weave,
    // so both the parameter and the shown text must come out at the full value.
    form->UpdateData(true);
    EXPECT_EQ(form->GetWeaveParameters().overFactor, 1.0);
    EXPECT_EQ(window.GetControlText(Form::OverScale), "100");
}

TEST_F(ExtrudeForm, OverlapTakesATextEndingInABlankAtOnce)
{
    auto form = Open();
    // The field is in percent and the form keeps a fraction: 25 is stored as 0.25.
    window.SetControlText(Form::Overlap, "25");
    form->OnCommand(Form::Overlap, utNotify::EditChange);
    // The edit alone leaves the old value in place, as the user may still be typing. Leaving the
    // field takes it without a blank.
    EXPECT_EQ(form->GetOverlap(), 0.0);
    form->OnCommand(Form::Overlap, utNotify::KillFocus);
    EXPECT_EQ(form->GetOverlap(), 0.25) << "on focus loss";
    window.SetControlText(Form::Overlap, "30 ");
    form->OnCommand(Form::Overlap, utNotify::EditChange);
    EXPECT_EQ(form->GetOverlap(), 0.3);
    EXPECT_EQ(window.GetControlText(Form::Overlap), "30");
}

TEST_F(ExtrudeForm, TheDrawingShowsRailsChevronsWidthsAndMarkers)
{
    auto form = Open();
    // Runs from x = 2 to x = 14; at 0.1 units per pixel that is 12 / 0.1 = 120 pixels. The number
    // of chevrons expected below belongs to this length and scale.
    kcCadContour* a = AddVector({{2, 10}, {14, 10}});
    kcCadContour* section = AddSection();
    Collect(*form, {a});
    ASSERT_TRUE(Click(*form, section, 8, 10));
    testsupport::RecordingGraphicsView view;
    view.unitsPerPixel = 0.1; // the rail is 120 pixels long
    EXPECT_FALSE(form->OnDraw(document.get(), &view, false));
    std::vector<uint32_t> colours;
    int chevrons = 0, widths = 0;
    for (const auto& call : view.CallsOf("polyline")) {
        // Colour and number of points together tell the parts apart: a chevron is a line of 3
        // points, a width line one of 2.
        if (call.colour == sweeprails::kChevronColour && call.points.size() == 3)
            ++chevrons;
        if (call.colour == sweeprails::kWidthLineColour && call.points.size() == 2)
            ++widths;
        colours.push_back(call.colour);
    }
    // The rail's own line is drawn first, so that chevrons and width lines lie over it.
    EXPECT_EQ(view.CallsOf("polyline").front().colour, sweeprails::Rgb(255, 150, 50));
    EXPECT_EQ(chevrons, 5);
    EXPECT_GT(widths, 0);
    bool red = false;
    for (const auto& marker : view.CallsOf("marker"))
        red = red || marker.colour == sweeprails::kGroupColours[0];
    EXPECT_TRUE(red) << "the section vector's group colour";
    // Not picking: nothing drawn.
    form->OnToolDeactivated();
    // The earlier calls are dropped, otherwise the empty list expected below would hold the first
    // drawing.
    view.Clear();
    form->OnDraw(document.get(), &view, false);
    EXPECT_TRUE(view.calls.empty());
}

} // namespace

namespace {

TEST_F(ExtrudeForm, AShapeThatNoLongerFitsTheModelIsReportedNotKept)
{
    auto form = Open();
    kcCadContour* a = AddRail(10);
    kcCadContour* section = AddSection();
    Collect(*form, {a});
    Select({section});
    form->OnCommand(Form::Calculate);
    ASSERT_EQ(form->GetPendingMode(), 0);
    // The model's resolution changes under the shape.
    ASSERT_TRUE(models->CreateWorkingModel(20000, false, false));
    ASSERT_TRUE(models->CreateCompositeModel(false));
    // Guards the test itself: if the new size happened to match, the commit would be right to
    // succeed.
    ASSERT_FALSE(models->GetCompositeRelief()->SameSize(*form->GetShapeGrid()));
    boxes.Clear();
    // The grids cannot be matched cell by cell, so the commit gives up with a message. The pending
    // mode is cleared too, or each later commit would report the same shape again.
    EXPECT_FALSE(form->CommitPendingShape());
    EXPECT_EQ(Texts(), std::vector<std::string>{LoadStringId(Form::TextShapeNotKept)});
    EXPECT_EQ(form->GetPendingMode(), -1);
}

} // namespace

namespace {

TEST_F(ExtrudeForm, ASectionVectorThatCanNoLongerBeASectionGoesWithTheVanishedOnes)
{
    auto form = Open();
    kcCadContour* a = AddRail(10);
    kcCadContour* section = AddSection();
    kcCadContour* other = AddSection(1.0, 4.0);
    Collect(*form, {a});
    ASSERT_TRUE(Click(*form, section, 10, 10));
    ASSERT_TRUE(Click(*form, other, 10, 10));
    // The first vector is closed now, the other deleted: nothing of either may stay.
    section->GetContour()->LineTo2D({0, 19});
    section->GetContour()->JoinEnds();
    section->IncrementRevision();
    document->ClearSelection();
    document->GetLayers().GetLayers().front()->RemoveObject(other);
    // False here, though a vector that has merely vanished gives true: the result tells whether a
    // section failed to rebuild, not whether sections were dropped. The failure must not stop the
    // clean-up of the other vector.
    EXPECT_FALSE(form->RefreshSections()) << "a section could not be rebuilt";
    EXPECT_TRUE(form->GetRails()[0]->GetSections().empty());
    EXPECT_TRUE(form->GetSectionRecords().empty());
}

} // namespace

namespace {

using modellingtest::ShowingToolbox;
using modellingtest::ToolboxShell;

// A 2D view that keeps the cursor last set; the pick distance is 0.4.
class CursorView : public testsupport::RecordingGraphicsViewOf<kcICadView> {
public:
    // At 0.1 units per pixel the tests can place the mouse a few tenths of a unit from a rail end
    // and still hit it.
    CursorView() { unitsPerPixel = 0.1; }
    void SetCursor(int shape) override { cursor = shape; }
    int cursor = 0;
};

} // namespace

// In component mode the ends of the rails take the mouse through the real selector tool: a hover
// shows what a click does, a click on a rail's start or end removes its component or places it.
TEST_F(ExtrudeForm, PlacementModeTogglesTheComponentOfARailClickedAtItsEnd)
{
    const GUID id = AddComponent("Bead", 2.0f, 20)->GetId();
    auto form = Open(id);
    // The toolbox and the shell are declared after the form and so are destroyed before it.
    ShowingToolbox toolbox(form.get());
    ToolboxShell shell(&toolbox);
    kcCadContour* a = AddRail(5);
    kcCadContour* b = AddRail(15);
    Collect(*form, {a, b});
    CursorView view;
    // Vector mode: placement by mouse is not offered.
    bool handled = true;
    // `handled` starts as true, so finding it false proves that the call wrote it.
    EXPECT_FALSE(form->PlacementPick(&view, {2, 5}, handled));
    EXPECT_FALSE(handled);
    window.SetCheck(Form::ComponentMode, 1);
    form->OnCommand(Form::ComponentMode);
    auto* tool = dynamic_cast<kcSweepSelectorTool*>(document->GetActiveTool());
    ASSERT_NE(tool, nullptr);
    // In this mode the tool passes the mouse on to the form, so the moves and clicks below run
    // through both.
    ASSERT_EQ(tool->GetMode(), kcSweepSelectorTool::FormHandlesMouse);
    ASSERT_TRUE(form->AreComponentsPlaced());
    // References to the rails themselves; the clicks must change their sections and not replace
    // the rails.
    const auto& railA = *form->GetRails()[0];
    const auto& railB = *form->GetRails()[1];
    ASSERT_EQ(railA.GetSections().size(), 2u);
    const auto hover = [&](gePoint2 at) {
        // Reset before each move, so a hover that sets no cursor shows up as 0 and not as the
        // result of the one before.
        view.cursor = 0;
        tool->MouseMove(&view, 0, 0, 0, at);
        return view.cursor;
    };
    // Sends both halves of a click at the same point, as the tool gets them from a real mouse.
    const auto click = [&](gePoint2 at) {
        tool->LButtonDown(&view, 0, 0, 0, at);
        tool->LButtonUp(&view, 0, 0, 0, at);
    };
    // The first two points lie 0.2 and 0.3 from a rail end, inside the pick distance. (10, 5) is
    // on rail a but 8 units from its ends, and (2, 10) is 5 units from either rail.
    struct Case {
        gePoint2 at;
        int cursor;
    };
    // Over a rail end with sections: the section cursor; between the ends or off the rails: the
    // arrow.
    for (const Case& c :
         {Case{{2.2, 5}, kcSweepSelectorTool::kCursorSection}, Case{{18, 15.3}, kcSweepSelectorTool::kCursorSection},
          Case{{10, 5}, kCursorArrow}, Case{{2, 10}, kCursorArrow}})
        EXPECT_EQ(hover(c.at), c.cursor) << c.at.x << ", " << c.at.y;
    // A click at the end of rail a takes its component off; rail b keeps its own.
    click({18, 5.2});
    // One click at the end clears the whole rail, the start included, as a component is placed at
    // both ends or not at all.
    EXPECT_TRUE(railA.GetSections().empty());
    EXPECT_EQ(railB.GetSections().size(), 2u);
    // The cursor differs over the end of an empty rail, where a click would place the component
    // and not remove it.
    EXPECT_EQ(hover({2, 5}), kcSweepSelectorTool::kCursorClaimed);
    // A click beside the rails changes nothing.
    click({10, 10});
    EXPECT_TRUE(railA.GetSections().empty());
    EXPECT_EQ(railB.GetSections().size(), 2u);
    // A click at its start gives it the chosen component at both ends again.
    click({2, 5});
    ASSERT_EQ(railA.GetSections().size(), 2u);
    for (const shpCrossSection* section : railA.GetSections()) {
        EXPECT_TRUE(section->HasComponentId());
        EXPECT_EQ(section->GetComponentId(), id);
    }
    EXPECT_NEAR(railA.GetSections()[0]->GetPosition1(), 0.0, 1e-9);
    EXPECT_NEAR(railA.GetSections()[1]->GetPosition1(), 1.0, 1e-9);
    EXPECT_EQ(railB.GetSections().size(), 2u);
    form->OnCommand(Form::Calculate);
    // The sections placed by mouse must be as usable for a build as those placed by the mode
    // switch.
    EXPECT_EQ(form->GetPendingMode(), 0);
    // The toolbox lets go of the form before the locals are destroyed.
    toolbox.form = nullptr;
}

// Placing by mouse with the component gone from the tree places nothing and ends placement by
// mouse until the next placement.
TEST_F(ExtrudeForm, PlacementWithTheComponentGonePlacesNothing)
{
    const GUID id = AddComponent("Bead", 2.0f, 20)->GetId();
    auto form = Open(id);
    kcCadContour* a = AddRail(5);
    Collect(*form, {a});
    window.SetCheck(Form::ComponentMode, 1);
    form->OnCommand(Form::ComponentMode);
    // The first toggle takes the placed component off, so the second one has to place it and needs
    // the component itself.
    ASSERT_TRUE(form->TogglePlacementAt({2, 5}, 0.4));
    ASSERT_TRUE(form->GetRails()[0]->GetSections().empty());
    ASSERT_NE(models->RemoveNode(id), nullptr);
    EXPECT_FALSE(form->TogglePlacementAt({2, 5}, 0.4));
    EXPECT_TRUE(form->GetRails()[0]->GetSections().empty());
    EXPECT_FALSE(form->AreComponentsPlaced());
    // (2, 5) is exactly the rail's start, so the null result comes from placement having ended and
    // not from a missed point.
    EXPECT_EQ(form->HitPlacementEnd({2, 5}, 0.4, nullptr), nullptr);
}

// The two-rail sweep form on the strict fake window over a real job and the real two-rail engine:
// pairs of rails, sections shared by both rails of a pair, and the build of every pair.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "forms/modelling/tests/SweepJob.h"
#include "forms/modelling/uiTwoRailSweepForm.h"
#include "foundation/imaging/utFloatGrid.h"
#include "foundation/text/utStringTable.h"
#include "shapes/shpCrossSection.h"
#include "shapes/shpDriveRail.h"
#include "testsupport/FakeDialogWindow.h"

namespace {

using Form = uiTwoRailSweepForm;

// Each test opens the form into the member below and then drives it as a user would: select
// objects, send a command, and read back rails, message texts, menus, control states or grid
// heights. The member matters because At reads the grid through it, so a form held only in a local
// variable could not be probed.
class TwoRailSweepForm : public sweeptest::SweepJob {
protected:
    // The form was built on the raw document pointer, so it is destroyed before the base fixture
    // takes the job down.
    void TearDown() override
    {
        form.reset();
        SweepJob::TearDown();
    }
    // Attach comes before OnInitDialog so that the dialog's start-up finds the fake window. The
    // local variable hides the member of the same name; callers assign the result to that member.
    std::unique_ptr<Form> Open()
    {
        auto form = std::make_unique<Form>(document.get());
        form->Attach(&window);
        form->OnInitDialog();
        return form;
    }
    void Collect(Form& form, std::initializer_list<kcCadObject*> vectors)
    {
        Select(vectors);
        form.OnCommand(Form::SelectRails);
    }
    // The section to place is taken from the selection, so it is selected alone before the click
    // is passed on. The result is the form's own answer, which tests assert before they look at
    // sections.
    bool Click(Form& form, kcCadObject* section, double x, double y)
    {
        Select({section});
        return form.AddSectionAt({x, y}, 0.4);
    }
    // Turns a job position into a cell by its share of the grid's bounds. In a box from 0 to 20
    // with 200 columns, x = 10 gives column 100. The cast cuts the fraction off, and a point on
    // the upper edge would give an index one past the last cell, so probes belong inside the box.
    float At(double x, double y) const
    {
        const cmMeshModel& grid = *form->GetShapeGrid();
        geBox2 box;
        grid.GetBounds(box);
        return grid.GetHeight(int((x - box.min.x) / box.width() * grid.GetColumns()),
                              int((y - box.min.y) / box.height() * grid.GetRows()));
    }
    static bool Has(const std::vector<int>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

    testsupport::FakeDialogWindow window{Form::kTemplateId};
    std::unique_ptr<Form> form;
};

// Covers an empty selection, an odd count and an even count in turn. Three rails are refused as a
// whole: no pair is made from the first two.
TEST_F(TwoRailSweepForm, RailsComeInPairs)
{
    form = Open();
    document->ClearSelection();
    form->OnCommand(Form::SelectRails);
    EXPECT_EQ(Texts().back(), LoadStringId(Form::TextNoRailsTwoRail));
    kcCadContour* a = AddRail(4);
    kcCadContour* b = AddRail(8);
    kcCadContour* c = AddRail(12);
    Collect(*form, {a, b, c});
    EXPECT_EQ(Texts().back(), LoadStringId(Form::TextOddRails));
    EXPECT_TRUE(form->GetRails().empty());
    kcCadContour* d = AddRail(16);
    Collect(*form, {a, b, c, d});
    ASSERT_EQ(form->GetRails().size(), 4u);
    // Steps by two, so i is 0 and then 2, the first rail of each pair. The partner links must
    // point at each other in both directions.
    for (size_t i = 0; i < 4; i += 2) {
        EXPECT_EQ(form->GetRails()[i]->GetRailNumber(), 1);
        EXPECT_EQ(form->GetRails()[i + 1]->GetRailNumber(), 2);
        EXPECT_EQ(form->GetRails()[i]->GetPartner(), form->GetRails()[i + 1].get());
        EXPECT_EQ(form->GetRails()[i + 1]->GetPartner(), form->GetRails()[i].get());
    }
    // The third vector selected opens the second pair, which shows that pairs follow the selection
    // order.
    EXPECT_EQ(form->GetRails()[2]->GetSourceId(), c->GetId());
}

TEST_F(TwoRailSweepForm, SectionsAreSharedAndSwapWithTheRails)
{
    form = Open();
    kcCadContour* a = AddRail(5);
    kcCadContour* b = AddRail(15);
    kcCadContour* section = AddSection();
    kcCadContour* other = AddSection(2.0, 4.0);
    Collect(*form, {a, b});
    ASSERT_TRUE(Click(*form, section, 10, 5));
    shpDriveRail* first = form->GetRails()[0].get();
    shpDriveRail* second = form->GetRails()[1].get();
    ASSERT_EQ(first->GetSections().size(), 2u);
    // The lists hold pointers, so equality here means both rails refer to the very same section
    // objects and not to equal copies.
    EXPECT_EQ(first->GetSections(), second->GetSections());
    // A click on the second rail: the first rail's position follows from the bracket.
    ASSERT_TRUE(Click(*form, other, 10, 15));
    ASSERT_EQ(first->GetSections().size(), 3u);
    shpCrossSection* middle = first->GetSections()[1];
    EXPECT_NEAR(middle->GetPosition2(), 0.5, 0.01);
    EXPECT_NEAR(middle->GetPosition1(), 0.5, 0.01);
    // Two different positions are needed, since a swap of equal ones could not be seen.
    middle->SetPositions(0.3, 0.6);
    form->SwapRails(first);
    // The rails are fetched again after the swap, while the section pointer is kept on purpose:
    // the swap must exchange the positions inside the existing section.
    shpDriveRail* nowFirst = form->GetRails()[0].get();
    EXPECT_EQ(nowFirst->GetRailNumber(), 1);
    EXPECT_EQ(nowFirst->GetSourceId(), b->GetId());
    EXPECT_EQ(form->GetRails()[1]->GetSourceId(), a->GetId());
    EXPECT_EQ(middle->GetPosition1(), 0.6);
    EXPECT_EQ(middle->GetPosition2(), 0.3);
    EXPECT_EQ(nowFirst->GetSections(), form->GetRails()[1]->GetSections());
    // Deleting through the second rail deletes once from both.
    ASSERT_TRUE(form->DeleteSection(middle, form->GetRails()[1].get()));
    EXPECT_EQ(nowFirst->GetSections().size(), 2u);
    EXPECT_EQ(form->GetRails()[1]->GetSections().size(), 2u);
}

// One click on a closed pair gives two sections, and deleting the first of them must leave none on
// either rail. The open pair in the test above goes from three to two instead.
TEST_F(TwoRailSweepForm, ClosedPairsDeleteTheTwinWithTheStart)
{
    form = Open();
    kcCadContour* outer = AddSquare(2, 2, 18, 18);
    kcCadContour* inner = AddSquare(6, 6, 14, 14);
    kcCadContour* section = AddSection();
    Collect(*form, {outer, inner});
    ASSERT_TRUE(Click(*form, section, 10, 2));
    shpDriveRail* first = form->GetRails()[0].get();
    ASSERT_EQ(first->GetSections().size(), 2u);
    ASSERT_TRUE(form->DeleteSection(first->GetSections()[0], first));
    EXPECT_TRUE(first->GetSections().empty());
    EXPECT_TRUE(form->GetRails()[1]->GetSections().empty());
}

TEST_F(TwoRailSweepForm, SpanEndsNeedRailsOfEqualSpanCounts)
{
    form = Open();
    kcCadContour* a = AddRail(5, 3);
    kcCadContour* b = AddRail(15, 4);
    kcCadContour* section = AddSection();
    Collect(*form, {a, b});
    ASSERT_TRUE(Click(*form, section, 10, 5));
    shpDriveRail* first = form->GetRails()[0].get();
    // The refusal is checked twice: the menu entry is greyed, and the direct call below still says
    // no for callers that do not come through the menu.
    form->ShowSectionMenu(first->GetSections()[0], nullptr, 0, 0);
    EXPECT_TRUE(Has(menus.back().state.greyed, Form::MenuCopyToSpanEnds));
    // Earlier messages are dropped so that the comparison with a one-element list proves the copy
    // raised exactly one.
    boxes.Clear();
    EXPECT_FALSE(form->CopySectionToSpanEnds(first->GetSections()[0], first));
    EXPECT_EQ(Texts(), std::vector<std::string>{LoadStringId(Form::TextSpansDiffer)});
    EXPECT_EQ(first->GetSections().size(), 2u);
    // The rail menu of an open pair offers the swap.
    form->ShowRailMenu(first, nullptr, 0, 0, {10, 5});
    EXPECT_FALSE(Has(menus.back().state.removed, Form::MenuSwapRails));
    EXPECT_TRUE(Has(menus.back().state.removed, Form::MenuClosedRail));
}

TEST_F(TwoRailSweepForm, ShiftMakesThePairAndSweepsInOneCalculate)
{
    form = Open();
    kcCadContour* section = AddSection();
    kcCadContour* a = AddRail(5);
    kcCadContour* b = AddRail(15);
    // The section is selected ahead of the rails and no rails were collected before, so this one
    // command has to sort the selection out, make the pair and sweep it.
    Select({section, a, b});
    shift = true;
    form->OnCommand(Form::Calculate);
    ASSERT_EQ(form->GetRails().size(), 2u);
    ASSERT_EQ(form->GetPendingMode(), 0);
    // The rails are clicked at y = 5 and y = 15 elsewhere, so y = 10 lies in the gap and must hold
    // a height, while y = 2 lies outside the pair and must stay empty.
    EXPECT_NE(At(10, 10), utFloatGrid::NoValue) << "swept across the gap";
    EXPECT_EQ(At(10, 2), utFloatGrid::NoValue);
}

TEST_F(TwoRailSweepForm, APairWithoutSectionsIsSkipped)
{
    form = Open();
    kcCadContour* a = AddRail(2);
    kcCadContour* b = AddRail(6);
    kcCadContour* c = AddRail(12);
    kcCadContour* d = AddRail(16);
    kcCadContour* section = AddSection();
    Collect(*form, {a, b, c, d});
    ASSERT_TRUE(Click(*form, section, 10, 2));
    // Clearing the second pair by hand, with the assertion after it, fixes the starting state
    // whatever the click did to that pair.
    form->ClearRailSections(form->GetRails()[2].get());
    ASSERT_TRUE(form->GetRails()[2]->GetSections().empty());
    // With nothing selected, the build can only work from the rails and sections the form already
    // holds.
    document->ClearSelection();
    EXPECT_TRUE(form->BuildShape(0));
    EXPECT_NE(At(10, 4), utFloatGrid::NoValue);
    EXPECT_EQ(At(10, 14), utFloatGrid::NoValue);
}

// The two conditions are switched one at a time, so each disabled result has a single new cause
// and the enabled one appears only when both are met.
TEST_F(TwoRailSweepForm, FillCentreNeedsAClosedPairAndNoScaling)
{
    form = Open();
    kcCadContour* a = AddRail(5);
    kcCadContour* b = AddRail(15);
    Collect(*form, {a, b});
    EXPECT_FALSE(window.IsControlEnabled(Form::FillCentre)) << "scale with width is on";
    // The test sets the box and then sends its command itself, because the form reacts to the
    // command.
    window.SetCheck(Form::ScaleWithWidth, 0);
    form->OnCommand(Form::ScaleWithWidth);
    EXPECT_FALSE(window.IsControlEnabled(Form::FillCentre)) << "no closed pair";
    kcCadContour* outer = AddSquare(2, 2, 18, 18);
    kcCadContour* inner = AddSquare(6, 6, 14, 14);
    Collect(*form, {outer, inner});
    EXPECT_TRUE(window.IsControlEnabled(Form::FillCentre));
    window.SetCheck(Form::ScaleWithWidth, 1);
    form->OnCommand(Form::ScaleWithWidth);
    EXPECT_FALSE(window.IsControlEnabled(Form::FillCentre));
}

} // namespace

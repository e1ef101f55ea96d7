// The command router: the chain view -> job -> frame -> application, the enabling rule, the id
// ranges, the job's command table as its link and the posted commands.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/CommandRouter.h"
#include "app/tests/AppTexts.h"
#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "document/KorvaneCadDoc.h"
#include "foundation/services/umUndoRedoState.h"
#include "geometry/kdContour.h"
#include "testsupport/shell/ShellServicesFake.h"

namespace {

// A router over a view, the open job, a frame and an application, each a map of its own.
class Router : public ::testing::Test {
protected:
    void SetUp() override
    {
        apptest::UseTexts();
        // The source is asked through the lambda, so a test adds or removes the view by flipping
        // withView, without setting up the router again.
        router.SetViewSource([this] { return withView ? &view : nullptr; });
        router.SetDocumentTarget(&job);
        router.SetFrameTarget(&frame);
        router.SetApplicationTarget(&application);
    }
    void TearDown() override
    {
        // The job goes while the test's texts are still in place; only then does the English table
        // return.
        document.reset();
        apptest::UseEnglishTexts();
    }
    void OpenJob()
    {
        document = std::make_unique<KorvaneCadDoc>();
        document->OnNewDocument();
    }
    void AddSquare()
    {
        auto contour = std::make_unique<kdContour>();
        contour->MoveTo2D({0, 0});
        for (gePoint2 p : {gePoint2{10, 0}, gePoint2{10, 10}, gePoint2{0, 10}, gePoint2{0, 0}})
            contour->LineTo2D(p);
        document->GetLayers().GetActiveLayer()->AddObject(std::make_unique<kcCadContour>(std::move(contour)), false);
    }

    testsupport::ShellServicesFake shell;
    std::unique_ptr<KorvaneCadDoc> document;
    CommandMap view, frame, application;
    // Reads the pointer at each question, so the link follows OpenJob and document.reset() and
    // answers null while no job is open.
    DocumentCommandTarget job{[this] { return document.get(); }};
    bool withView = true;
    // Destroyed before the targets above it, to which it was given pointers.
    CommandRouter router;
};

// The first row of the job's table that matches.
template <class Pred> int FirstRow(Pred pred)
{
    for (const kcdCommandRow& row : kcdCommandTable::Rows())
        if (pred(row))
            return row.id;
    // 0 means that no row matched, so callers assert a non-zero id before they use it.
    return 0;
}

TEST_F(Router, TheFirstLinkWithAHandlerRunsItAndAViewShadowsTheJob)
{
    OpenJob();
    AddSquare();
    constexpr int kSelectAll = 32981;
    // Without a handler in the job's own table the shadowing below would prove nothing.
    ASSERT_NE(kcdCommandTable::Find(kSelectAll)->handler, nullptr);
    int viewRan = 0, frameRan = 0;
    view.On(kSelectAll, [&] { ++viewRan; });
    frame.On(kSelectAll, [&] { ++frameRan; });

    EXPECT_TRUE(router.Execute(kSelectAll));
    EXPECT_EQ(viewRan, 1);
    // The square is still unselected although the command ran, so the view's handler did not pass
    // the command on.
    EXPECT_TRUE(document->GetSelection().IsEmpty()) << "the job's handler is shadowed";

    withView = false;
    EXPECT_TRUE(router.Execute(kSelectAll));
    EXPECT_EQ(document->GetSelection().GetCount(), 1u) << "without the view the job's own runs";
    // With the view already gone, this leaves the frame as the first link that handles the id.
    document.reset();
    EXPECT_TRUE(router.Execute(kSelectAll));
    EXPECT_EQ(frameRan, 1) << "without a job the frame's";
    EXPECT_EQ(viewRan, 1);
    EXPECT_FALSE(router.Execute(12345)) << "nobody handles it";
}

TEST_F(Router, AHandlerAloneEnablesAStateHandlerDecidesAndAnUnhandledIdIsDisabled)
{
    frame.On(100, [] {});
    application.OnState(101, [](CmdUI& ui) { ui.SetCheck(1); }); // leaves the enabling alone
    application.On(
        102, [] {}, [](CmdUI& ui) { ui.Enable(false); });
    // State and handler sit in different links on purpose: the view supplies only the text, and
    // the application's handler, found later in the chain, makes the command enabled.
    view.OnState(103, [](CmdUI& ui) { ui.SetText("Shown"); });
    application.On(103, [] {});

    EXPECT_TRUE(router.IsEnabled(100));
    const CmdUI onlyState = router.QueryState(101);
    EXPECT_FALSE(onlyState.IsEnabled()) << "a state handler without any handler";
    EXPECT_EQ(onlyState.GetCheck(), 1);
    EXPECT_FALSE(router.IsEnabled(102)) << "the state handler overrules the handler";
    const CmdUI viewText = router.QueryState(103);
    EXPECT_TRUE(viewText.IsEnabled()) << "a handler further down the chain enables";
    EXPECT_EQ(viewText.GetText(), "Shown");
    // Nobody knows 104, so it is disabled and its text stays unset, which is not the same as an
    // empty text.
    EXPECT_FALSE(router.IsEnabled(104));
    EXPECT_FALSE(router.QueryState(104).GetText().has_value());

    const std::vector<int> ids = router.KnownIds();
    // The binary search needs sorted ids, so this checks the order of KnownIds as well as its
    // content.
    for (const int id : {100, 101, 102, 103})
        EXPECT_TRUE(std::binary_search(ids.begin(), ids.end(), id)) << id;
}

TEST_F(Router, RangesHandTheirHandlersTheOffset)
{
    std::vector<int> chosen;
    application.OnRange(
        kMachineMenuFirst, kMachineMenuLast, [&](int n) { chosen.push_back(n); },
        [](int n, CmdUI& ui) { ui.Enable(n < 6); });
    frame.OnRange(kRecentFileFirst, kRecentFileLast, [&](int n) { chosen.push_back(100 + n); });
    frame.On(kRecentFileFirst + 2, [&] { chosen.push_back(-1); }); // an id's own entry comes first

    // A handler receives the id minus the first id of its range: 3005 arrives as 5, and the last
    // recent file arrives as 15, stored as 115 by the frame's lambda.
    EXPECT_TRUE(router.Execute(3005));
    EXPECT_TRUE(router.Execute(kRecentFileLast));
    EXPECT_TRUE(router.Execute(kRecentFileFirst + 2));
    // The last id belongs to the range and the one after it does not, so nothing is added to the
    // list.
    EXPECT_FALSE(router.Execute(kMachineMenuLast + 1));
    EXPECT_EQ(chosen, (std::vector<int>{5, 115, -1}));
    // The state handler gets the same offset as the command: 5 < 6 enables 3005, and 6 < 6 is
    // false for 3006.
    EXPECT_TRUE(router.IsEnabled(3005));
    EXPECT_FALSE(router.IsEnabled(3006));
}

TEST_F(Router, TheJobsTableIsItsLinkAndAWaitingRowRunsNothing)
{
    // Rows are searched by their properties rather than by fixed ids, so the test does not depend
    // on which commands are still waiting.
    const int waiting = FirstRow([](const kcdCommandRow& row) { return row.waiting && row.rule == kcdRule::W; });
    const int plain = FirstRow([](const kcdCommandRow& row) { return row.command && row.handler && !row.HasUpdate(); });
    ASSERT_NE(waiting, 0);
    ASSERT_NE(plain, 0);

    EXPECT_FALSE(router.IsEnabled(plain)) << "no job: the table is not asked";
    OpenJob();
    EXPECT_TRUE(router.IsEnabled(plain)) << "a handled row without an update entry";
    EXPECT_TRUE(router.IsEnabled(waiting)) << "a waiting row shows its rule's state";
    EXPECT_FALSE(router.Execute(waiting)) << "and runs nothing";
    EXPECT_FALSE(document->IsModified());

    // Undo names the step by its record's text id.
    EXPECT_FALSE(router.IsEnabled(57643));
    // With a job but nothing to undo the command is disabled yet already has its plain text,
    // number 314 of the test table.
    EXPECT_EQ(router.QueryState(57643).GetText(), "Undo");
    // The record carries text id 9001, "move", which fills the %s of text 316, "Undo %s", to give
    // "Undo move".
    ASSERT_TRUE(document->AddUndoState(std::make_unique<umUndoRedoState>(9001)));
    const CmdUI undo = router.QueryState(57643);
    EXPECT_TRUE(undo.IsEnabled());
    EXPECT_EQ(undo.GetText(), "Undo move");
}

TEST_F(Router, AnIdlePassOfManyStatesFollowsChangesOfTheChain)
{
    const int plain = FirstRow([](const kcdCommandRow& row) { return row.command && row.handler && !row.HasUpdate(); });
    frame.On(
        200, [] {}, [](CmdUI& ui) { ui.SetCheck(1); });
    // Turns one idle pass into short lines, such as "200 on checked" or "57643 off Undo", so that
    // enabling, check and text are compared together. Each pass starts from fresh states, so
    // nothing carries over from the one before.
    const auto pass = [&] {
        std::vector<CmdUI> states{CmdUI(plain), CmdUI(200), CmdUI(201), CmdUI(57643)};
        router.UpdateStates(states);
        std::vector<std::string> shown;
        for (const CmdUI& ui : states)
            shown.push_back(std::to_string(ui.GetId()) + (ui.IsEnabled() ? " on" : " off") +
                            (ui.GetCheck() ? " checked" : "") + (ui.GetText() ? " " + *ui.GetText() : ""));
        return shown;
    };
    const std::string p = std::to_string(plain);
    // Without a job 57643 has no text at all, because the job's table, which supplies "Undo", is
    // not asked.
    EXPECT_EQ(pass(), (std::vector<std::string>{p + " off", "200 on checked", "201 off", "57643 off"}));
    OpenJob();
    EXPECT_EQ(pass(), (std::vector<std::string>{p + " on", "200 on checked", "201 off", "57643 off Undo"}));
    application.On(201, [] {});
    // The view comes before the frame, so its state handler replaces the frame's: 200 turns off
    // and also loses its check mark.
    view.OnState(200, [](CmdUI& ui) { ui.Enable(false); });
    EXPECT_EQ(pass(), (std::vector<std::string>{p + " on", "200 off", "201 on", "57643 off Undo"}));
    withView = false;
    document.reset();
    // Removing the view brings back the frame's state for 200, and removing the job takes away the
    // text of 57643; 201 stays on because the application handles it.
    EXPECT_EQ(pass(), (std::vector<std::string>{p + " off", "200 on checked", "201 on", "57643 off"}));
}

TEST_F(Router, PostedCommandsRunAfterTheHandlerThatPostedThem)
{
    std::vector<std::string> order;
    int wakes = 0;
    router.SetWakeHook([&] { ++wakes; });
    application.On(1, [&] {
        // Posting only queues: "1 ends" is recorded before 2 or 3 runs, and the second Post does
        // not wake again because the queue already holds work.
        router.Post(2);
        router.Post(3);
        order.push_back("1 ends");
    });
    application.On(2, [&] {
        order.push_back("2");
        router.Post(1); // posted while the queue runs: waits for the next pass
    });
    application.On(3, [&] { order.push_back("3"); });

    router.Execute(1);
    EXPECT_EQ(order, std::vector<std::string>{"1 ends"});
    EXPECT_EQ(wakes, 1) << "one wake for a queue that holds work";
    // The pass runs 2 and 3 in the order posted and returns how many it ran. The 1 that command 2
    // posts meanwhile is not counted and stays queued, so a command that posts itself again cannot
    // keep one pass going forever.
    EXPECT_EQ(router.RunPosted(), 2);
    EXPECT_EQ(order, (std::vector<std::string>{"1 ends", "2", "3"}));
    EXPECT_EQ(router.Posted(), std::vector<int>{1});
    EXPECT_EQ(wakes, 2) << "told again for what the pass left";
}

} // namespace

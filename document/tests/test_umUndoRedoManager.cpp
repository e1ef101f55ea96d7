// The undo manager: pushes, budget trimming, batches, steps and monitors, as scripts over probe
// records that log what is done to them.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/umUndoRedoManager.h"

namespace {

// A record of a given nominal size that logs its steps and its deletion; a step fails when asked.
struct Probe : umUndoRedoState {
    Probe(std::string name, std::vector<std::string>& log, int size = 32, bool failUndo = false, bool failRedo = false)
        : umUndoRedoState(0), name(std::move(name)), log(log), size(size), failUndo(failUndo), failRedo(failRedo)
    {
    }
    ~Probe() override { log.push_back("~" + name); }
    bool Undo(KorvaneCadDoc*) override
    {
        log.push_back("undo " + name);
        return !failUndo;
    }
    bool Redo(KorvaneCadDoc*) override
    {
        log.push_back("redo " + name);
        return !failRedo;
    }
    int SizeInBytes() const override { return size; }

    std::string name;
    std::vector<std::string>& log;
    int size;
    bool failUndo;
    bool failRedo;
};

struct Monitor : umUndoRedoMonitor {
    Monitor(std::string name, std::vector<std::string>& log, bool takes = false)
        : name(std::move(name)), log(log), takes(takes)
    {
    }
    bool OnUndo(umUndoRedoManager*, umUndoRedoState* record) override
    {
        log.push_back(name + " undo " + (record ? static_cast<Probe*>(record)->name : "none"));
        return takes;
    }
    bool OnRedo(umUndoRedoManager*, umUndoRedoState* record) override
    {
        log.push_back(name + " redo " + (record ? static_cast<Probe*>(record)->name : "none"));
        return takes;
    }
    std::string name;
    std::vector<std::string>& log;
    bool takes;
};

class UndoManager : public ::testing::Test {
public:
    bool Push(const std::string& name, int size = 32, bool failUndo = false)
    {
        return manager.AddState(std::make_unique<Probe>(name, log, size, failUndo));
    }
    bool Begin(int id = 7) { return manager.AddState(std::make_unique<umBatchUndoRedoState>(id, true)); }
    bool End(int id = 7) { return manager.AddState(std::make_unique<umBatchUndoRedoState>(id, false)); }
    // The undo list's names from the head; "batch" for a marker, "[...]" for a composite.
    static std::string Describe(const umUndoRedoState* state)
    {
        if (auto* probe = dynamic_cast<const Probe*>(state))
            return probe->name;
        if (auto* composite = dynamic_cast<const umCompositeUndoRedoState*>(state)) {
            std::string text = "[";
            for (const auto& inner : composite->GetStates())
                text += (text.size() > 1 ? " " : "") + Describe(inner.get());
            return text + "]";
        }
        return "batch";
    }
    std::vector<std::string> UndoList() const
    {
        std::vector<std::string> names;
        for (size_t i = 0; manager.GetUndoState(i); ++i)
            names.push_back(Describe(manager.GetUndoState(i)));
        return names;
    }
    std::vector<std::string> RedoList() const
    {
        std::vector<std::string> names;
        for (size_t i = 0; manager.GetRedoState(i); ++i)
            names.push_back(Describe(manager.GetRedoState(i)));
        return names;
    }

    std::vector<std::string> log; // before the manager, which logs into it when it goes
    umUndoRedoManager manager;
};

using Names = std::vector<std::string>;

TEST_F(UndoManager, TheBudgetDropsTheOldestButKeepsFiveRecords)
{
    EXPECT_EQ(manager.GetMemoryBudget(), 5000000);
    struct Case {
        int held;     // records of 100 bytes already in the history
        int incoming; // size of the pushed record
        Names expected;
    };
    const Case cases[] = {
        {5, 100, {"new", "r5", "r4", "r3", "r2", "r1"}},  // over budget, exactly 5: nothing goes
        {6, 100, {"new", "r6", "r5", "r4", "r3", "r2"}},  // 6: the oldest goes
        {4, 100, {"new", "r4", "r3", "r2", "r1"}},        // within budget
        {8, 5000, {"new", "r8", "r7", "r6", "r5", "r4"}}, // larger than the budget: trimmed to 5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        manager.Clear();
        manager.SetMemoryBudget(500);
        for (int i = 1; i <= c.held; ++i)
            Push("r" + std::to_string(i), 100);
        log.clear();
        ASSERT_TRUE(Push("new", c.incoming));
        EXPECT_EQ(UndoList(), c.expected);
        for (const std::string& gone : log)
            EXPECT_EQ(gone[0], '~'); // dropped records are deleted, never run
    }
}

TEST_F(UndoManager, TheBudgetCountsTheRedoListAndSkipsOpenBatches)
{
    manager.SetMemoryBudget(700);
    for (int i = 1; i <= 6; ++i)
        Push("r" + std::to_string(i), 100);
    EXPECT_EQ(manager.TotalSize(), 600);
    // Inside a batch nothing is trimmed; the composite trims with its own size when it closes.
    Begin();
    Push("a", 100);
    Push("b", 100);
    EXPECT_EQ(manager.GetUndoCount(), 9u);
    ASSERT_TRUE(End());
    EXPECT_EQ(UndoList(), (Names{"[a b]", "r6", "r5", "r4", "r3", "r2"}));
    EXPECT_EQ(manager.TotalSize(), 232 + 500);
    // An undone record still counts, until a push ends the redo history before it trims.
    ASSERT_TRUE(manager.Undo(nullptr));
    EXPECT_EQ(manager.TotalSize(), 232 + 500);
    Push("c", 100);
    EXPECT_EQ(UndoList(), (Names{"c", "r6", "r5", "r4", "r3", "r2"}));
}

TEST_F(UndoManager, AnyPushEndsTheRedoHistory)
{
    for (auto push :
         {+[](UndoManager& t) { t.Push("x"); }, +[](UndoManager& t) { t.Begin(); }, +[](UndoManager& t) { t.End(); }}) {
        manager.Clear();
        Push("a");
        ASSERT_TRUE(manager.Undo(nullptr));
        ASSERT_EQ(RedoList(), Names{"a"});
        push(*this);
        EXPECT_TRUE(RedoList().empty());
    }
}

TEST_F(UndoManager, BatchesFoldIntoOneStep)
{
    // An empty batch leaves nothing.
    Push("before");
    ASSERT_TRUE(Begin());
    EXPECT_EQ(manager.GetBatchDepth(), 1);
    EXPECT_FALSE(End());
    EXPECT_EQ(manager.GetBatchDepth(), 0);
    EXPECT_EQ(UndoList(), Names{"before"});

    // Nested: the inner composite is one record of the outer one.
    Begin(7);
    Push("a");
    Begin(8);
    Push("b");
    Push("c");
    EXPECT_TRUE(End(8));
    Push("d");
    EXPECT_TRUE(End(7));
    EXPECT_EQ(UndoList(), (Names{"[a [b c] d]", "before"}));
    EXPECT_EQ(manager.GetUndoState(0)->GetNameId(), 7);
    EXPECT_EQ(manager.GetUndoState(0)->SizeInBytes(), 32 + 32 + (32 + 64) + 32);

    // Undo newest first, redo oldest first.
    log.clear();
    ASSERT_TRUE(manager.Undo(nullptr));
    EXPECT_EQ(log, (Names{"undo d", "undo c", "undo b", "undo a"}));
    log.clear();
    ASSERT_TRUE(manager.Redo(nullptr));
    EXPECT_EQ(log, (Names{"redo a", "redo b", "redo c", "redo d"}));
    EXPECT_EQ(UndoList(), (Names{"[a [b c] d]", "before"}));
}

TEST_F(UndoManager, UnbalancedBatches)
{
    Push("a");
    // No batch open: false, nothing stored.
    EXPECT_FALSE(End());
    EXPECT_EQ(UndoList(), Names{"a"});

    // Another name id: the marker and what came after it go, the batch stays open.
    Begin(7);
    Push("b");
    EXPECT_FALSE(End(8));
    EXPECT_EQ(UndoList(), Names{"a"});
    EXPECT_EQ(manager.GetBatchDepth(), 1);

    // The history cleared inside the batch: what came since is discarded, all batches close.
    manager.Clear();
    Begin(7);
    Push("c");
    manager.Clear();
    Push("d");
    EXPECT_TRUE(End(7));
    EXPECT_EQ(manager.GetBatchDepth(), 0);
    EXPECT_TRUE(UndoList().empty());
}

TEST_F(UndoManager, AFailingRecordDeletesTheHistory)
{
    Push("old");
    Begin();
    Push("1");
    Push("2");
    Push("3", 32, true);
    Push("4");
    Push("5");
    End();
    Push("top");
    manager.Undo(nullptr);
    ASSERT_EQ(RedoList(), Names{"top"});
    log.clear();
    EXPECT_FALSE(manager.Undo(nullptr));
    // Newest first, stopping at the third; the rest of the history goes with it.
    EXPECT_EQ(log, (Names{"undo 5", "undo 4", "undo 3", "~top", "~old", "~1", "~2", "~3", "~4", "~5"}));
    EXPECT_EQ(manager.GetUndoCount() + manager.GetRedoCount(), 0u);
    EXPECT_FALSE(manager.Undo(nullptr));

    // A failed redo too.
    manager.AddState(std::make_unique<Probe>("r", log, 32, false, true));
    Push("s");
    manager.Undo(nullptr);
    manager.Undo(nullptr);
    EXPECT_FALSE(manager.Redo(nullptr));
    EXPECT_EQ(manager.GetUndoCount() + manager.GetRedoCount(), 0u);
}

TEST_F(UndoManager, MonitorsAreAskedNewestFirstEvenWithNothingToUndo)
{
    Monitor older("older", log);
    {
        Monitor newer("newer", log);
        EXPECT_FALSE(manager.Undo(nullptr));
        EXPECT_FALSE(manager.Redo(nullptr));
        EXPECT_EQ(log, (Names{"newer undo none", "older undo none", "newer redo none", "older redo none"}));
    }
    log.clear();
    Push("a");
    Monitor taker("taker", log, true);
    EXPECT_TRUE(manager.Undo(nullptr));
    EXPECT_EQ(log, Names{"taker undo a"}); // the step is the monitor's: no one else asked, nothing run
    EXPECT_EQ(UndoList(), Names{"a"});
    EXPECT_TRUE(RedoList().empty());
}

TEST_F(UndoManager, PopAndMoveHandRecordsOverWithoutRunningThem)
{
    Push("a");
    Push("b");
    Begin();
    EXPECT_EQ(manager.PopLastState(), nullptr);
    EXPECT_EQ(UndoList(), (Names{"batch", "b", "a"}));
    manager.Clear();
    EXPECT_EQ(manager.GetBatchDepth(), 1); // Clear leaves the depth
    End();

    Push("a");
    Push("b");
    manager.MoveLastUndoToRedo();
    EXPECT_EQ(RedoList(), Names{"b"});
    manager.MoveLastRedoToUndo();
    manager.MoveLastRedoToUndo(); // nothing left to move
    EXPECT_EQ(UndoList(), (Names{"b", "a"}));
    manager.Undo(nullptr);
    log.clear();
    std::unique_ptr<umUndoRedoState> popped = manager.PopLastState();
    ASSERT_NE(popped, nullptr);
    EXPECT_EQ(Describe(popped.get()), "a");
    EXPECT_EQ(log, Names{"~b"}); // the redo history ended
    EXPECT_EQ(manager.GetUndoCount() + manager.GetRedoCount(), 0u);
}

TEST_F(UndoManager, TextsAndIdentities)
{
    EXPECT_EQ(manager.UndoText(), std::nullopt);
    GUID id = GUID::Create();
    EXPECT_FALSE(manager.GetLastStateId(id));
    EXPECT_TRUE(id.IsNull());

    umUndoSerialNumbers::Get().Reset();
    manager.AddState(std::make_unique<umUndoRedoState>(999999)); // no text for this id
    manager.AddState(std::make_unique<umUndoRedoState>(125));    // "mm"
    EXPECT_EQ(manager.GetUndoState(1)->GetSerialNumber(), 0);
    EXPECT_EQ(manager.GetUndoState(0)->GetSerialNumber(), 1);
    EXPECT_EQ(umUndoSerialNumbers::Get().Peek(), 2);
    EXPECT_EQ(manager.UndoText(), std::optional<std::string>("mm"));
    ASSERT_TRUE(manager.GetLastStateId(id));
    EXPECT_EQ(id, manager.GetUndoState(0)->GetId());
    EXPECT_NE(id, manager.GetUndoState(1)->GetId());
    // The base record cannot be undone: the step fails and the history goes.
    EXPECT_FALSE(manager.Undo(nullptr));
    manager.AddState(std::make_unique<umUndoRedoState>(999999));
    EXPECT_EQ(manager.UndoText(), std::optional<std::string>(""));
    manager.MoveLastUndoToRedo();
    EXPECT_EQ(manager.RedoText(), std::optional<std::string>(""));
    EXPECT_EQ(manager.UndoText(), std::nullopt);
}

TEST_F(UndoManager, TheManagerDeletesWhatItHolds)
{
    {
        umUndoRedoManager local;
        local.AddState(std::make_unique<Probe>("kept", log));
        local.AddState(std::make_unique<Probe>("undone", log));
        local.Undo(nullptr);
        EXPECT_FALSE(local.AddState(nullptr));
    }
    EXPECT_EQ(log, (Names{"undo undone", "~undone", "~kept"}));
}

} // namespace

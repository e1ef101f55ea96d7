/*
 * Checks the layer manager of a CAD drawing through its public calls: layer order, active layer,
 * names, undo, object placement, picking, drawing, sheets, monitors and the stored form. Tests
 * build layers filled with probe objects whose names show where each one ended up, then compare
 * whole lists of names rather than single flags. Probes write to a shared draw log and the code
 * under test to a shared message list, so the fixture empties both before a test runs. Layers and
 * objects move into the manager as unique pointers, and the tests keep raw pointers that last only
 * as long as their owner holds the object.
 */
#include "cad/kcCadLayerManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerMonitor.h"
#include "cad/kcCadMarker.h"
#include "cad/kcCadObjectList.h"
#include "cad/kcCadSheetManager.h"
#include "cad/kcLayerPreviews.h"
#include "cad/kcLayerUndoStates.h"
#include "cad/tests/LayerFixtures.h"
#include "cad/umVectorUndoRedoState.h"
#include "foundation/services/umUndoRedoState.h"
#include "testsupport/AppScopes.h"
#include "testsupport/RecordBytes.h"
#include "testsupport/RecordingGraphicsView.h"
#include "testsupport/TestEnvironment.h"

using namespace layertest;

namespace {

// GoogleTest builds a new fixture for each test, so the manager starts without layers from an
// earlier one. It also owns what the tests add, which means raw layer pointers end with the
// fixture at the latest.
class Layers : public ::testing::Test {
protected:
    // The draw log and the messages are reached through free functions and outlive a fixture.
    // Without the clearing, entries left by an earlier test would turn up in the exact list
    // comparisons.
    void SetUp() override
    {
        RegisterProbes();
        DrawLog().clear();
        testsupport::Messages().Clear();
    }

    // A user layer with probes named name.1, name.2 ... covering the unit square at x.
    kcCadLayer* AddUserLayer(const std::string& name, int objects = 0, double x = 0.0)
    {
        // The raw pointer has to be read before the move, because afterwards the manager owns the
        // layer and the local unique pointer is null. It stays usable until a test deletes or
        // removes the layer.
        auto owned = std::make_unique<kcCadLayer>(name);
        kcCadLayer* layer = owned.get();
        manager.AddLayer(std::move(owned), -1);
        // Numbering starts at 1, so AddUserLayer("A", 2) gives objects A.1 and A.2. They all share
        // one box, which means position cannot tell them apart, only their names and order.
        for (int i = 1; i <= objects; ++i)
            layer->AddObject(std::make_unique<BoxProbe>(name + "." + std::to_string(i), geBox2({x, 0}, {x + 1, 1})),
                             true);
        return layer;
    }

    // Names come in list order and include system and bitmap layers, so one comparison checks the
    // order and that no extra layer has appeared.
    std::vector<std::string> LayerNames() const
    {
        std::vector<std::string> names;
        for (const kcCadLayer* layer : manager.GetLayers())
            names.push_back(layer->GetName());
        return names;
    }

    static std::vector<std::string> ObjectNames(const kcCadLayer& layer)
    {
        std::vector<std::string> names;
        for (const kcCadObject* object : layer.GetObjects())
            names.push_back(NameOf(object));
        return names;
    }

    std::vector<std::string> Boxes() const
    {
        std::vector<std::string> texts;
        for (const auto& box : testsupport::Messages().Boxes())
            texts.push_back(box.text);
        return texts;
    }

    kcCadLayerManager manager;
};

std::vector<uint8_t> Store(kcCadLayerManager& manager) { return testsupport::StoredRecord(manager); }

// A SerializeError thrown while reading is not caught here but passes to the caller; the test of
// damaged records relies on that.
void Load(kcCadLayerManager& manager, const std::vector<uint8_t>& bytes)
{
    MemoryArchiveStream stream(bytes);
    Archive ar(stream, Archive::Load);
    manager.Serialize(ar);
}

// --- Order of the list and the active layer -------------------------------------------------

TEST_F(Layers, SystemLayersLeadThenTheBitmapLayerThenUserLayers)
{
    // The first ordinary layer becomes active merely by being added, without a call to
    // SetActiveLayer.
    kcCadLayer* user = AddUserLayer("Mine");
    EXPECT_EQ(manager.PeekActiveLayer(), user);
    kcCadLayer* previews = manager.GetToolpathPreviewLayer(true);
    // This system layer is added after the preview layer yet ends up ahead of it, so -1 does not
    // mean the end of the list for system layers. The bitmap layer, asked for last of the three,
    // still lands between them and "Mine".
    manager.AddLayer(std::make_unique<kcCadLayer>("Other system", GUID::Create()), -1);
    kcCadLayer* bitmaps = manager.GetBitmapLayer();
    AddUserLayer("Second");
    EXPECT_EQ(LayerNames(),
              (std::vector<std::string>{"Other system", "Toolpath Previews", "Bitmap Layer", "Mine", "Second"}));
    EXPECT_TRUE(previews->IsSystemLayer());
    EXPECT_EQ(previews->GetId(), kToolpathPreviewLayerId);
    EXPECT_EQ(manager.GetToolpathPreviewLayer(false), previews);
    EXPECT_EQ(manager.GetBitmapLayer(), bitmaps);
    // The bitmap layer is reachable at index 0 of GetOrdinaryLayer, but CountOrdinaryLayers leaves
    // it out: "Mine" and "Second" make 2, and CountNonSystemLayers adds the bitmap layer to reach
    // 3. The count is therefore not the upper bound for the index.
    EXPECT_EQ(manager.GetOrdinaryLayer(0), bitmaps);
    EXPECT_EQ(manager.CountOrdinaryLayers(), 2);
    EXPECT_EQ(manager.CountNonSystemLayers(), 3);
}

TEST_F(Layers, OnlyAVisibleOrdinaryLayerBecomesActiveWhenAdded)
{
    kcCadLayer* first = AddUserLayer("First");
    // The bitmap and preview layers are created on request after "First"; neither may take over
    // the active role.
    manager.GetBitmapLayer();
    manager.GetToolpathPreviewLayer(true);
    auto owned = std::make_unique<kcCadLayer>("Hidden");
    owned->SetVisible(false);
    manager.AddLayer(std::move(owned), -1);
    EXPECT_EQ(manager.GetActiveLayer(), first);
    EXPECT_FALSE(manager.AddLayer(nullptr, -1));
    // Passes in two ways: SetActiveLayer refuses the system layer, or it returns true but the
    // active layer is still not a system one. The && makes the call run before the active layer is
    // looked at.
    EXPECT_FALSE(manager.SetActiveLayer(manager.GetToolpathPreviewLayer(false)) &&
                 manager.GetActiveLayer()->IsSystemLayer());
}

TEST_F(Layers, PositionsAreZeroBasedIndexesWhereverGiven)
{
    AddUserLayer("A");
    AddUserLayer("B");
    // Each step works on the list the previous one left. Index 0 gives head, A, B; index 2 gives
    // head, A, at 2, B; 99 lies past the end and appends, as does -1; the last call puts its layer
    // in front of them all. That final insertion is why "at 2" is found at index 3.
    manager.AddLayer(std::make_unique<kcCadLayer>("head"), 0);
    manager.InsertLayerAt(std::make_unique<kcCadLayer>("at 2"), 2);
    manager.AddLayer(std::make_unique<kcCadLayer>("beyond"), 99);
    manager.InsertLayerAt(std::make_unique<kcCadLayer>("appended"), -1);
    manager.CreateLayer("created at 0", 0, 0, false, true, false, nullptr);
    EXPECT_EQ(LayerNames(), (std::vector<std::string>{"created at 0", "head", "A", "at 2", "B", "beyond", "appended"}));
    EXPECT_EQ(manager.GetLayerIndex(manager.FindLayerByName("at 2")->GetId()), 3);
    // An id that no layer has gives -1 rather than a valid position.
    EXPECT_EQ(manager.GetLayerIndex(GUID::Create()), -1);
}

TEST_F(Layers, MovingSkipsSystemLayers)
{
    manager.GetToolpathPreviewLayer(true);
    kcCadLayer* a = AddUserLayer("A");
    kcCadLayer* b = AddUserLayer("B");
    // A stands first among the user layers with only the system layer above it, so moving up is
    // refused. The system layer itself cannot be moved either. B can pass A, because both are
    // ordinary.
    EXPECT_FALSE(manager.MoveLayerUp(a));
    EXPECT_FALSE(manager.MoveLayerUp(manager.GetToolpathPreviewLayer(false)));
    EXPECT_TRUE(manager.MoveLayerUp(b));
    EXPECT_EQ(LayerNames(), (std::vector<std::string>{"Toolpath Previews", "B", "A"}));
    EXPECT_TRUE(manager.MoveLayerDown(b));
    EXPECT_FALSE(manager.MoveLayerDown(b));
    EXPECT_EQ(LayerNames(), (std::vector<std::string>{"Toolpath Previews", "A", "B"}));
}

TEST_F(Layers, RemovingTheActiveLayerChoosesAnother)
{
    manager.GetToolpathPreviewLayer(true);
    manager.GetBitmapLayer();
    kcCadLayer* a = AddUserLayer("A");
    kcCadLayer* b = AddUserLayer("B");
    manager.SetSelectedLayer(b);
    ASSERT_EQ(manager.GetActiveLayer(), b);
    // The layer comes back as a unique pointer, so b still points to a living object held by
    // `removed`. That is what lets the test hand b to RemoveLayer a second time, where null means
    // the manager no longer holds it.
    std::unique_ptr<kcCadLayer> removed = manager.RemoveLayer(b);
    EXPECT_EQ(removed.get(), b);
    EXPECT_EQ(manager.GetActiveLayer(), a);
    // The selected layer follows along with the active one: b was selected when it left, and a
    // must hold both roles afterwards.
    EXPECT_EQ(manager.GetSelectedLayer(), a);
    EXPECT_EQ(manager.RemoveLayer(b), nullptr);

    // Only system layers left, then: a new default layer.
    std::unique_ptr<kcCadLayer> bitmaps = manager.RemoveLayer(manager.GetBitmapLayer());
    // With the bitmap layer already out, this takes the last layer that is not a system one. The
    // manager then fills the gap itself, and the new layer gets the first free default name.
    std::unique_ptr<kcCadLayer> last = manager.RemoveLayer(a);
    EXPECT_EQ(LayerNames(), (std::vector<std::string>{"Toolpath Previews", "Layer 1"}));
    EXPECT_EQ(manager.GetActiveLayer()->GetName(), "Layer 1");
}

TEST_F(Layers, ChoosingShowsAHiddenLayerWhenNoneIsVisible)
{
    auto owned = std::make_unique<kcCadLayer>("Hidden");
    kcCadLayer* hidden = owned.get();
    hidden->SetVisible(false);
    manager.AddLayer(std::move(owned), -1);
    // Visibility is checked only after GetActiveLayer has returned, so the test does not say
    // whether adding or asking showed the layer. What it does fix is that a caller never gets an
    // invisible active layer in this state.
    EXPECT_EQ(manager.GetActiveLayer(), hidden);
    EXPECT_TRUE(hidden->IsVisible());
}

// --- Names ------------------------------------------------------------------------------------

TEST_F(Layers, CreateLayerComparesTrimmedNamesExactly)
{
    AddUserLayer("Layer 1");
    // A null message means that the row expects no message box at all; otherwise exactly one box
    // with this text is expected.
    struct Case {
        const char* name;
        int32_t colour;
        bool created;
        const char* message;
    };
    // The rows run against the same manager, so the order counts. "  Layer 1 " is trimmed and
    // collides with the existing layer, while "layer 1" differs in case and is accepted. Tabs and
    // blanks trim to nothing and count as no name. For the colour only 0xFFFFFF itself is refused;
    // 0xFFFFFE, one less, goes through.
    const Case cases[] = {
        {"  Layer 1 ", 0, false,
         "A layer with the selected name already exists.\n\nPlease choose a unique name for the layer"},
        {"layer 1", 0, true, nullptr},
        {" \t ", 0, false, "Please enter a name for the new layer"},
        {"Snow", 0xFFFFFF, false,
         "The colour white is not suitable for a layer as it is the same color as the screen.\n\nPlease pick a different "
         "colour for the layer"},
        {" Cuts ", 0xFFFFFE, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing inside the loop keeps a box raised by one row from being counted in the next.
        testsupport::Messages().Clear();
        kcCadLayer* layer = manager.CreateLayer(c.name, -1, c.colour, false, true, false, nullptr);
        EXPECT_EQ(layer != nullptr, c.created);
        if (c.message) {
            // Has to be an ASSERT, since the next line indexes the first box and would read past
            // the end of an empty list.
            ASSERT_EQ(Boxes(), std::vector<std::string>{c.message});
            EXPECT_EQ(testsupport::Messages().Boxes()[0].flags, 128u);
        } else {
            EXPECT_TRUE(Boxes().empty());
        }
    }
    // The three refused rows must leave no layer behind, and accepted names are stored trimmed: "
    // Cuts " becomes "Cuts".
    EXPECT_EQ(LayerNames(), (std::vector<std::string>{"Layer 1", "layer 1", "Cuts"}));
}

TEST_F(Layers, NewLayerNamesRunOutAfterLayer100)
{
    AddUserLayer("Layer 2");
    EXPECT_EQ(manager.NextNewLayerName(), "Layer 1");
    // Passing no name makes CreateLayer pick the next free one. "Layer 2" already exists, so
    // skipping one round gives 99 creations that fill 1 and 3 to 100, with 2 stepped over.
    for (int i = 1; i <= 100; ++i)
        if (i != 2)
            manager.CreateLayer(std::nullopt, -1, 0, false, true, false, nullptr);
    EXPECT_NE(manager.FindLayerByName("Layer 100"), nullptr);
    EXPECT_EQ(manager.NextNewLayerName(), "");
    // With no default name left the picked name is empty, and creation fails with the same message
    // as a blank name typed by the user.
    EXPECT_EQ(manager.CreateLayer(std::nullopt, -1, 0, false, true, false, nullptr), nullptr);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Please enter a name for the new layer"});
}

// --- Deleting and undo ----------------------------------------------------------------------

TEST_F(Layers, UndoingTheDeletionOfTheHeadLayerRestoresItAndItsObjects)
{
    kcCadLayer* head = AddUserLayer("Head", 3);
    AddUserLayer("Other", 1);
    const GUID headId = head->GetId();
    // Ids are copied before the deletion because the test does not rely on the old pointers
    // afterwards. After undo it fetches the layer from the list again and compares it by id.
    const GUID secondId = (*std::next(head->GetObjects().begin()))->GetId();
    umUndoList undo;
    // Undo is called with a null document, so the records can reach the manager only through this
    // lookup, which ignores its argument. It has to stay in scope for each Undo and Redo of the
    // test.
    testsupport::ScopedUndoLayerManagerLookup lookup([this](KorvaneCadDoc*) { return &manager; });
    // No target layer is given, so the objects go with their layer: the second one can no longer
    // be found by id.
    ASSERT_TRUE(manager.DeleteLayer(head, nullptr, &undo));
    EXPECT_EQ(LayerNames(), std::vector<std::string>{"Other"});
    EXPECT_EQ(manager.FindObjectById(secondId), nullptr);

    // The layer must return to index 0, not merely to the end, and its objects in their old order
    // with their layer id pointing to it.
    ASSERT_TRUE(undo.Undo(nullptr));
    ASSERT_EQ(LayerNames(), (std::vector<std::string>{"Head", "Other"}));
    kcCadLayer* back = manager.GetLayers()[0];
    EXPECT_EQ(back->GetId(), headId);
    EXPECT_EQ(ObjectNames(*back), (std::vector<std::string>{"Head.1", "Head.2", "Head.3"}));
    EXPECT_EQ(manager.FindObjectById(secondId)->GetLayerId(), headId);

    // A full second round shows that redo stores anew what undo needs. The count goes from 1, the
    // single object of "Other", back to 4 with the three of "Head".
    ASSERT_TRUE(undo.Redo(nullptr));
    EXPECT_EQ(LayerNames(), std::vector<std::string>{"Other"});
    EXPECT_EQ(manager.GetObjectCount(), 1u);
    ASSERT_TRUE(undo.Undo(nullptr));
    EXPECT_EQ(manager.GetObjectCount(), 4u);
}

TEST_F(Layers, UndoingADeletionIntoATargetMovesTheObjectsBack)
{
    kcCadLayer* a = AddUserLayer("A", 2);
    kcCadLayer* b = AddUserLayer("B", 1);
    umUndoList undo;
    testsupport::ScopedUndoLayerManagerLookup lookup([this](KorvaneCadDoc*) { return &manager; });
    // With a target the objects are appended behind B.1 in their own order. Undo then has to pick
    // out exactly those two again and leave B.1 where it is.
    ASSERT_TRUE(manager.DeleteLayer(a, b, &undo));
    EXPECT_EQ(ObjectNames(*b), (std::vector<std::string>{"B.1", "A.1", "A.2"}));
    ASSERT_TRUE(undo.Undo(nullptr));
    EXPECT_EQ(LayerNames(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(ObjectNames(*manager.GetLayers()[0]), (std::vector<std::string>{"A.1", "A.2"}));
    EXPECT_EQ(ObjectNames(*b), std::vector<std::string>{"B.1"});
}

TEST_F(Layers, UndoingTheCreationOfTheHeadLayer)
{
    AddUserLayer("A");
    umUndoList undo;
    // Index 0 puts the new layer ahead of A. Redo must restore that place as well, so a record
    // that knew only the layer and not its position would fail the last check.
    kcCadLayer* created = manager.CreateLayer("New", 0, 0, true, true, false, &undo);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(manager.GetActiveLayer(), created);
    ASSERT_TRUE(undo.Undo(nullptr));
    EXPECT_EQ(LayerNames(), std::vector<std::string>{"A"});
    ASSERT_TRUE(undo.Redo(nullptr));
    EXPECT_EQ(LayerNames(), (std::vector<std::string>{"New", "A"}));
}

TEST_F(Layers, TheLastOrdinaryLayerIsKeptButTheBitmapLayerGoes)
{
    kcCadLayer* only = AddUserLayer("Only", 1);
    kcCadLayer* bitmaps = manager.GetBitmapLayer();
    manager.GetToolpathPreviewLayer(true);
    // The bitmap layer and the preview layer do not count as replacements: although two other
    // layers exist, the last ordinary one is refused. A null undo list is accepted and simply
    // leaves no record.
    EXPECT_FALSE(manager.DeleteLayer(only, nullptr, nullptr));
    EXPECT_TRUE(manager.DeleteLayer(bitmaps, nullptr, nullptr));
    EXPECT_EQ(LayerNames(), (std::vector<std::string>{"Toolpath Previews", "Only"}));
}

TEST_F(Layers, MergingVisibleLayersMovesTheirObjectsIntoTheActiveOne)
{
    kcCadLayer* a = AddUserLayer("A", 1);
    AddUserLayer("B", 1);
    kcCadLayer* hidden = AddUserLayer("Hidden", 1);
    manager.HideLayer(hidden);
    // The active layer is the destination of the merge, so it is set explicitly after the three
    // additions. B is visible, gives up its object and disappears; the hidden layer keeps both its
    // place and its object.
    manager.SetActiveLayer(a);
    manager.MergeVisibleLayers(nullptr);
    EXPECT_EQ(LayerNames(), (std::vector<std::string>{"A", "Hidden"}));
    EXPECT_EQ(ObjectNames(*a), (std::vector<std::string>{"A.1", "B.1"}));
}

// --- Objects ----------------------------------------------------------------------------------

TEST_F(Layers, PreviewsKeepOneRunAtTheFront)
{
    // The two boxes are on the layer first, yet each preview goes ahead of them. P2 lands behind
    // P1, so the previews keep the order in which they were added.
    kcCadLayer* layer = AddUserLayer("L", 2);
    layer->AddObject(std::make_unique<PreviewProbe>("P1", geBox2{}), false);
    layer->AddObject(std::make_unique<PreviewProbe>("P2", geBox2{}), false);
    EXPECT_EQ(ObjectNames(*layer), (std::vector<std::string>{"P1", "P2", "L.1", "L.2"}));

    kcCadObject* top = layer->GetObjects().GetTail();
    // With true the object moves one place towards the head, with false one place towards the
    // tail. L.2 swaps with L.1 and stops short of the previews; P1 swaps with P2 and stays inside
    // their run.
    EXPECT_TRUE(layer->MoveObjectInOrder(top, true));
    EXPECT_EQ(ObjectNames(*layer), (std::vector<std::string>{"P1", "P2", "L.2", "L.1"}));
    EXPECT_TRUE(layer->MoveObjectInOrder(layer->GetObjects().GetHead(), false));
    EXPECT_EQ(ObjectNames(*layer), (std::vector<std::string>{"P2", "P1", "L.2", "L.1"}));
    // Lives on the stack and was never added, so the layer must recognise that it does not hold it
    // and refuse, without changing the list.
    BoxProbe stranger("stranger", {});
    EXPECT_FALSE(layer->MoveObjectInOrder(&stranger, true));

    auto after = std::make_unique<BoxProbe>("after P1", geBox2{});
    // After the moves above, the second object is P1, whose id serves as the anchor.
    EXPECT_TRUE(layer->InsertObjectAfter(std::move(after), (*std::next(layer->GetObjects().begin()))->GetId(), false));
    // False here means that the anchor id was not found, not that the object was turned away:
    // "end" is taken over and appended, as the list below shows.
    EXPECT_FALSE(layer->InsertObjectAfter(std::make_unique<BoxProbe>("end", geBox2{}), GUID::Create(), false));
    EXPECT_EQ(ObjectNames(*layer), (std::vector<std::string>{"P2", "P1", "after P1", "L.2", "L.1", "end"}));
}

// A list of another kind than the plain one, whose objects go over one by one through its slots.
class OtherKindOfList : public kcCadObjectList {
public:
    using kcCadObjectList::kcCadObjectList;
};

TEST_F(Layers, DistributedObjectsGoToTheirOwnLayersBitmapsToTheBitmapLayer)
{
    // From a plain list the links move over; from another kind each object is taken and added.
    for (const bool plain : {true, false}) {
        SCOPED_TRACE(plain ? "plain list" : "other kind of list");
        // Both passes share the fixture's manager, so the tag keeps the layers and pictures of the
        // second pass apart from those of the first.
        const std::string tag = plain ? "plain " : "other ";
        kcCadLayer* a = AddUserLayer(tag + "A");
        kcCadLayer* b = AddUserLayer(tag + "B");
        // A run of previews already on the layer: the new ones follow it, in order.
        ASSERT_TRUE(a->AddObject(std::make_unique<BoxProbe>("old", geBox2{}), false));
        ASSERT_TRUE(a->AddObject(std::make_unique<PreviewProbe>("old preview", geBox2{}), false));
        ASSERT_EQ(ObjectNames(*a), (std::vector<std::string>{"old preview", "old"}));
        manager.SetActiveLayer(a);
        manager.SetActiveSheet(0);
        // The bitmap layer still holds the first pass's picture when the second begins. Comparing
        // with this earlier count instead of a fixed 1 makes the check hold in both passes.
        const size_t pictures = manager.GetBitmapLayer()->GetObjectCount();
        std::unique_ptr<kcCadObjectList> list =
            plain ? std::make_unique<kcCadObjectList>(true) : std::make_unique<OtherKindOfList>(true);
        auto owned = std::make_unique<BoxProbe>("own", geBox2{});
        // Stays valid through the moves below, because only ownership changes hands. The checks
        // after AddObjects read the same object through this pointer.
        BoxProbe* own = owned.get();
        own->SetLayer(b->GetId());
        // Sheet 3 is deliberately not the active one. Adding must replace it with active sheet 0,
        // although the object's own layer is respected.
        own->SetSheetIndex(3);
        list->AddTail(std::move(owned));
        list->AddTail(std::make_unique<PictureProbe>(tag + "picture", geBox2{}));
        list->AddTail(std::make_unique<PreviewProbe>("preview", geBox2{}));
        list->AddTail(std::make_unique<BoxProbe>("loose", geBox2{}));
        list->AddTail(std::make_unique<PreviewProbe>("second preview", geBox2{}));
        // Only "own" names a layer and goes to B; the picture goes to the bitmap layer and the
        // other three to the active layer A. There both previews join the run behind "old preview"
        // while "loose" goes to the end, so their interleaving in the source list is undone.
        ASSERT_TRUE(manager.AddObjects(list.get(), true, false));
        EXPECT_TRUE(list->IsEmpty());
        EXPECT_EQ(ObjectNames(*b), std::vector<std::string>{"own"});
        EXPECT_EQ(own->GetSheetIndex(), 0);
        EXPECT_EQ(own->GetLayerId(), b->GetId());
        ASSERT_EQ(manager.GetBitmapLayer()->GetObjectCount(), pictures + 1);
        EXPECT_EQ(NameOf(manager.GetBitmapLayer()->GetObjects().GetTail()), tag + "picture");
        EXPECT_EQ(ObjectNames(*a),
                  (std::vector<std::string>{"old preview", "preview", "second preview", "old", "loose"}));
        for (const kcCadObject* object : a->GetObjects())
            EXPECT_EQ(object->GetLayerId(), a->GetId()) << NameOf(object);
        // The first call emptied the list, and adding an empty list reports false.
        EXPECT_FALSE(manager.AddObjects(list.get(), true, false));
    }
}

TEST_F(Layers, AddedPreviewFollowsTheLastPreviewWhereverItStands)
{
    // A preview put after another object: vectors that come first in the added list go to the end,
    // and the preview after them still finds the layer's last preview.
    kcCadLayer* layer = AddUserLayer("L", 1);
    ASSERT_TRUE(layer->AddObject(std::make_unique<PreviewProbe>("P", geBox2{}), false));
    // Inserting behind the tail is how a preview gets outside the front run. The layer now reads
    // P, L.1, Q, so its last preview is at the end rather than the front.
    ASSERT_TRUE(layer->InsertObjectAfter(std::make_unique<PreviewProbe>("Q", geBox2{}),
                                         layer->GetObjects().GetTail()->GetId(), false));
    ASSERT_EQ(ObjectNames(*layer), (std::vector<std::string>{"P", "L.1", "Q"}));
    manager.SetActiveLayer(layer);
    auto list = std::make_unique<kcCadObjectList>(true);
    list->AddTail(std::make_unique<BoxProbe>("v1", geBox2{}));
    list->AddTail(std::make_unique<BoxProbe>("v2", geBox2{}));
    list->AddTail(std::make_unique<PreviewProbe>("N", geBox2{}));
    ASSERT_TRUE(manager.AddObjects(list.get(), false, false));
    // N follows Q, not P, and stands ahead of v1 and v2, although those came first in the added
    // list.
    EXPECT_EQ(ObjectNames(*layer), (std::vector<std::string>{"P", "L.1", "Q", "N", "v1", "v2"}));
}

// After each kind of change, a preview added next lands right after the layer's last preview as
// a walk over its objects finds it, whatever the layer kept of an earlier walk.
TEST_F(Layers, AddedPreviewFollowsTheLastPreviewAfterEveryChange)
{
    const auto preview = [](const char* name) { return std::make_unique<PreviewProbe>(name, geBox2{}); };
    // Returns null when the name is unknown, and the cases dereference the result directly, so
    // they may only ask for objects that are on the layer. std::as_const makes this lookup read
    // through the const layer, whereas one case below changes the list through the non-const one.
    const auto find = [](kcCadLayer& layer, const std::string& name) {
        for (kcCadObject* object : std::as_const(layer).GetObjects())
            if (NameOf(object) == name)
                return object;
        // The cast is needed because both return statements of a lambda without a declared return
        // type must have the same type; a bare nullptr would not compile.
        return static_cast<kcCadObject*>(nullptr);
    };
    struct Case {
        const char* change;
        // Receives a layer that reads P, L.1. The expected list beside it describes the state
        // after the preview N has been added as well, not right after the change.
        std::function<void(kcCadLayer&)> make;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"a preview put after a vector",
         [&](kcCadLayer& layer) {
             // A failing ASSERT inside a lambda returns from the lambda only, not from the test,
             // so the loop would still go on to add N and compare.
             ASSERT_TRUE(layer.InsertObjectAfter(preview("Q"), find(layer, "L.1")->GetId(), false));
         },
         {"P", "L.1", "Q", "N"}},
        {"the last preview taken out, a vector before it",
         [&](kcCadLayer& layer) {
             // Builds P, L.1, Q, M and then takes out M and Q from the back. The last preview is
             // now P at the front, so N must land between P and L.1; a remembered position of M or
             // Q would point to a destroyed object.
             ASSERT_TRUE(layer.InsertObjectAfter(preview("Q"), find(layer, "L.1")->GetId(), false));
             ASSERT_TRUE(layer.AddObject(preview("M"), false));
             ASSERT_EQ(ObjectNames(layer), (std::vector<std::string>{"P", "L.1", "Q", "M"}));
             ASSERT_TRUE(layer.RemoveObject(find(layer, "M")));
             ASSERT_TRUE(layer.RemoveObject(find(layer, "Q")));
         },
         {"P", "N", "L.1"}},
        {"the only preview taken out from the front",
         [&](kcCadLayer& layer) { ASSERT_TRUE(layer.RemoveObject(find(layer, "P"))); },
         {"N", "L.1"}},
        {"a preview linked through the list itself",
         [&](kcCadLayer& layer) { ASSERT_TRUE(layer.GetObjects().AddTail(preview("R"))); },
         {"P", "L.1", "R", "N"}},
        {"a vector added at the end",
         [&](kcCadLayer& layer) { ASSERT_TRUE(layer.AddObject(std::make_unique<BoxProbe>("V", geBox2{}), false)); },
         {"P", "N", "L.1", "V"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.change);
        kcCadLayer* layer = AddUserLayer("L", 1);
        ASSERT_TRUE(layer->AddObject(preview("P"), false));
        ASSERT_EQ(ObjectNames(*layer), (std::vector<std::string>{"P", "L.1"}));
        test.make(*layer);
        ASSERT_TRUE(layer->AddObject(preview("N"), false));
        EXPECT_EQ(ObjectNames(*layer), test.expected);
        // On the first pass this is the only ordinary layer, which DeleteLayer keeps. That does no
        // harm to later passes, since each works on the new layer it has just added.
        manager.DeleteLayer(layer, nullptr, nullptr);
    }
}

TEST_F(Layers, UndoRecordsFindTheDrawingThroughTheInstalledLookup)
{
    kcCadLayer* layer = AddUserLayer("L", 2);
    const kcCadObject* first = layer->GetObjects().GetHead();
    // The record makes its own copy of the object at construction, so it has to be built before
    // the object is removed.
    umVectorDeleteState record(kUndoNameDeleteLayer, first);
    // RemoveObject hands over ownership and reset destroys the object at once. From here on
    // `first` dangles, and only the copy inside the record is left.
    layer->RemoveObject(const_cast<kcCadObject*>(first)).reset();
    ASSERT_EQ(ObjectNames(*layer), std::vector<std::string>{"L.2"});
    // The application's document class is not ours; an address stands for it.
    int documentStandIn = 0;
    // The lookups in this test ignore the pointer or store it for comparison; they never read
    // through it.
    auto* document = reinterpret_cast<KorvaneCadDoc*>(&documentStandIn);
    {
        testsupport::ScopedUndoLayerManagerLookup none([](KorvaneCadDoc*) { return nullptr; });
        EXPECT_FALSE(record.Undo(document)) << "no drawing to put the objects back into";
    }
    ASSERT_EQ(record.GetBeforeCopy(), nullptr) << "the copy is consumed by the failed step";
    EXPECT_EQ(layer->GetObjectCount(), 1u);

    // The first record is spent, so a new one is made from L.2, the only object left, before the
    // layer is emptied.
    umVectorDeleteState second(kUndoNameDeleteLayer, layer->GetObjects().GetHead());
    layer->DeleteAllObjects();
    std::vector<KorvaneCadDoc*> asked;
    // The lambda refers to `asked`, which is declared earlier and therefore destroyed later than
    // this scope object. The reference cannot dangle while the lookup is installed.
    testsupport::ScopedUndoLayerManagerLookup scope([&](KorvaneCadDoc* d) {
        asked.push_back(d);
        return &manager;
    });
    EXPECT_TRUE(second.Undo(document));
    EXPECT_EQ(ObjectNames(*layer), std::vector<std::string>{"L.2"});
    // Undo gives the stored copy to the layer, which leaves the record empty. Redo takes the
    // object out again and fills the record anew, so the pair can be repeated.
    EXPECT_EQ(second.GetBeforeCopy(), nullptr);
    EXPECT_TRUE(second.Redo(document));
    EXPECT_TRUE(layer->GetObjects().IsEmpty());
    ASSERT_NE(second.GetBeforeCopy(), nullptr);
    // Two entries mean one lookup per step, each with the document that was passed to that step.
    EXPECT_EQ(asked, (std::vector<KorvaneCadDoc*>{document, document}));
}

TEST_F(Layers, TakingAndCollectingById)
{
    kcCadLayer* a = AddUserLayer("A", 2);
    kcCadLayer* b = AddUserLayer("B", 1);
    const GUID a2 = a->GetObjects().GetTail()->GetId();
    const GUID b1 = b->GetObjects().GetHead()->GetId();
    // Collecting leaves the objects on their layers, so the returned list must not own them. The
    // unknown id in the middle is skipped without leaving a gap, hence a count of 2.
    std::unique_ptr<kcCadObjectList> seen = manager.CollectObjectsById({b1, GUID::Create(), a2});
    ASSERT_NE(seen, nullptr);
    EXPECT_FALSE(seen->OwnsObjects());
    EXPECT_EQ(seen->GetCount(), 2u);
    // Taking moves the objects out, and the returned list owns them. Order follows the ids, so B.1
    // leads although its layer comes second; only A.1 remains in the drawing.
    std::unique_ptr<kcCadObjectList> taken = manager.TakeObjectsById({b1, a2});
    ASSERT_NE(taken, nullptr);
    EXPECT_TRUE(taken->OwnsObjects());
    EXPECT_EQ(NameOf(taken->GetHead()), "B.1");
    EXPECT_EQ(manager.GetObjectCount(), 1u);
    // B.1 has already left the manager. When nothing is found the result is a null pointer, not an
    // empty list, and the same holds for an empty set of ids, so callers have to test for null.
    EXPECT_EQ(manager.TakeObjectsById({b1}), nullptr);
    EXPECT_EQ(manager.TakeObjectsById({}), nullptr);
}

// The lists by id come from one hashed pass over the drawing; they must find what a search per id
// from the first layer finds: the first holder of a GUID shared by two objects (on two layers and
// within one), the next holder when an id comes again while taking, nothing for unknown ids, and
// the order of the ids.
TEST_F(Layers, ListsByIdFindWhatASearchPerIdFinds)
{
    kcCadLayer* a = AddUserLayer("A", 3);
    kcCadLayer* b = AddUserLayer("B", 3);
    const GUID shared = GUID::Create();
    // A.2, B.1 and B.3 now share one id: the first two lie on different layers, the last two on
    // the same one.
    for (kcCadObject* twin :
         {*std::next(a->GetObjects().begin()), b->GetObjects().GetHead(), b->GetObjects().GetTail()})
        twin->SetId(shared);
    const GUID a1 = a->GetObjects().GetHead()->GetId(), a3 = a->GetObjects().GetTail()->GetId();
    const GUID b2 = (*std::next(b->GetObjects().begin()))->GetId();
    const std::vector<GUID> ids = {b2, shared, GUID::Create(), a3, shared, a1, shared, shared, b2};

    // The reference answer, built with one search per id. Searching changes nothing, so the shared
    // id yields A.2 each of the four times.
    std::vector<std::string> searched;
    for (const GUID& id : ids)
        if (kcCadObject* object = manager.FindObjectById(id))
            searched.push_back(NameOf(object));
    std::unique_ptr<kcCadObjectList> seen = manager.CollectObjectsById(ids);
    ASSERT_NE(seen, nullptr);
    std::vector<std::string> collected;
    for (const kcCadObject* object : *seen)
        collected.push_back(NameOf(object));
    EXPECT_EQ(collected, searched);
    // Nine ids, one of them unknown, give eight entries; repeated ids are repeated in the result.
    EXPECT_EQ(collected, (std::vector<std::string>{"B.2", "A.2", "A.3", "A.2", "A.1", "A.2", "A.2", "B.2"}));

    // Taking differs from collecting, because an object already taken cannot be found again. Of
    // nine ids the unknown one, the fourth shared one and the second b2 find nothing, which leaves
    // six, and these are all the objects of the drawing.
    std::unique_ptr<kcCadObjectList> taken = manager.TakeObjectsById(ids);
    ASSERT_NE(taken, nullptr);
    std::vector<std::string> names;
    for (const kcCadObject* object : *taken)
        names.push_back(NameOf(object));
    // The shared GUID is taken from A, then from the head and the tail of B; a fourth finds none.
    EXPECT_EQ(names, (std::vector<std::string>{"B.2", "A.2", "A.3", "B.1", "A.1", "B.3"}));
    EXPECT_EQ(manager.GetObjectCount(), 0u);
}

// Removing many objects at once gives what removing each in turn gives: the objects in the order
// asked, each once, from the layer its layer id names (an object that layer does not hold stays),
// the walk of a layer that gives up many and the search for each of a few alike.
TEST_F(Layers, RemovingManyObjectsRemovesWhatRemovingEachWould)
{
    kcCadLayer* a = AddUserLayer("A", 12);
    kcCadLayer* b = AddUserLayer("B", 3);
    // The pointers are copied out up front because the lists change during removal. Index and name
    // differ by one: as[6] is A.7.
    std::vector<kcCadObject*> as(a->GetObjects().begin(), a->GetObjects().end());
    std::vector<kcCadObject*> bs(b->GetObjects().begin(), b->GetObjects().end());
    // Only the id inside the object changes; A's list still holds it. Removal looks on the layer
    // the id names, which is B, does not find it there and leaves it on A.
    as[6]->SetLayer(b->GetId()); // A.7, on A, claims B
    // Fourteen entries give eleven removed objects: the null pointer, the misplaced A.7 and the
    // second as[2] drop out. A loses nine of its twelve objects and B two of its three, so one
    // call covers a layer that gives up many and one that gives up few.
    const std::vector<kcCadObject*> asked = {as[11], bs[1], as[0], as[4], nullptr, as[2],  as[6],
                                             as[8],  as[2], as[9], as[1], as[3],   as[10], bs[2]};
    std::vector<std::string> names;
    // The returned vector lives for the duration of the loop and destroys the objects afterwards.
    // That is why names are collected as strings, and why the removed entries of `as` and `bs`
    // must not be used later.
    for (const std::unique_ptr<kcCadObject>& object : manager.RemoveObjects(asked))
        names.push_back(NameOf(object.get()));
    EXPECT_EQ(names, (std::vector<std::string>{"A.12", "B.2", "A.1", "A.5", "A.3", "A.9", "A.10", "A.2", "A.4", "A.11",
                                               "B.3"}));
    EXPECT_EQ(ObjectNames(*a), (std::vector<std::string>{"A.6", "A.7", "A.8"}));
    EXPECT_EQ(ObjectNames(*b), (std::vector<std::string>{"B.1"}));
    EXPECT_TRUE(manager.RemoveObjects({}).empty());
}

// --- Picking and drawing ----------------------------------------------------------------------

TEST_F(Layers, VectorsArePickedBeforeBitmapsWhateverTheListOrder)
{
    kcCadLayer* vectors = AddUserLayer("Vectors", 1);
    kcCadLayer* bitmaps = manager.GetBitmapLayer();
    // The picture covers the same unit square as the vector, so the point (0.5, 0.5) hits both and
    // only the precedence decides.
    bitmaps->AddObject(std::make_unique<PictureProbe>("picture", geBox2({0, 0}, {1, 1})), true);
    for (bool bitmapLayerOnTop : {false, true}) {
        SCOPED_TRACE(bitmapLayerOnTop);
        if (bitmapLayerOnTop) {
            // Moving down goes towards the end of the list and takes the bitmap layer past
            // "Vectors". The ASSERT that follows confirms the order of each pass before picking is
            // tried.
            ASSERT_TRUE(manager.MoveLayerDown(bitmaps));
        }
        ASSERT_EQ(manager.GetLayers().back() == bitmaps, bitmapLayerOnTop);
        // The query carries its own result, so each pass starts with a new one and cannot read a
        // hit left from the last.
        kcHitTestQuery query(nullptr, {0.5, 0.5}, 0.1, kcHitTestQuery::TestSpans | kcHitTestQuery::TestBitmaps);
        ASSERT_TRUE(manager.HitTestLayers(query));
        EXPECT_EQ(NameOf(query.result->object), "Vectors.1");
    }
    // Off the vectors, the picture is still found.
    vectors->GetObjects().GetHead()->SetStateFlag(kcCadObject::Shown, false);
    kcHitTestQuery query(nullptr, {0.5, 0.5}, 0.1, kcHitTestQuery::TestBitmaps);
    ASSERT_TRUE(manager.HitTestLayers(query));
    EXPECT_EQ(NameOf(query.result->object), "picture");
}

TEST_F(Layers, HiddenLockedAndOtherSheetObjectsAreNeverPicked)
{
    kcCadLayer* layer = AddUserLayer("L", 1);
    // Two sheets are needed for index 1 to be an existing sheet. The active one remains 0, so
    // objects moved to sheet 1 are out of reach.
    manager.SetupSheets(2, geBox2({0, 0}, {10, 10}), false);
    struct Case {
        const char* name;
        bool hidden, locked;
        int32_t sheet;
        bool picked;
    };
    const Case cases[] = {
        {"plain", false, false, 0, true},
        {"hidden", true, false, 0, false},
        {"locked", false, true, 0, false},
        {"other sheet", false, false, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row sets visibility, lock and sheet in both directions, so nothing carries over
        // from the row before and exactly one condition differs from the plain case.
        c.hidden ? manager.HideLayer(layer) : manager.ShowLayer(layer);
        c.locked ? manager.LockLayer(layer) : manager.UnlockLayer(layer);
        layer->SetSheetIndexAll(c.sheet);
        kcHitTestQuery query(nullptr, {0.5, 0.5}, 0.1, kcHitTestQuery::TestSpans);
        EXPECT_EQ(manager.HitTestLayers(query), c.picked);
    }
}

TEST_F(Layers, DrawingPassesSplitSelectedObjectsAndDrawImagesOnce)
{
    kcCadLayer* layer = AddUserLayer("L", 2);
    layer->AddObject(std::make_unique<PictureProbe>("picture", geBox2{}), true);
    kcCadObject* selected = layer->GetObjects().GetHead();
    selected->SetSelected(true);
    auto hiddenObject = std::make_unique<BoxProbe>("not shown", geBox2{});
    // Both flags are cleared while the test still owns the object; it must then be missing from
    // the pass for unselected objects and from the one for selected objects.
    hiddenObject->SetFlag(kcCadObject::AlwaysDrawn, false);
    hiddenObject->SetStateFlag(kcCadObject::Shown, false);
    layer->AddObject(std::move(hiddenObject), true);
    // The flag chooses which objects are drawn: false the unselected ones, true the selected ones.
    // The picture appears in the first pass and not again in the second. The view may be null here
    // because the probes only write their names to the log.
    layer->DrawObjects(nullptr, false);
    EXPECT_EQ(DrawLog(), (std::vector<std::string>{"L.2", "picture"}));
    DrawLog().clear();
    layer->DrawObjects(nullptr, true);
    EXPECT_EQ(DrawLog(), std::vector<std::string>{"L.1"});
    DrawLog().clear();
    manager.HideLayer(layer);
    layer->DrawObjects(nullptr, false);
    EXPECT_TRUE(DrawLog().empty());
}

// A view that paints only where its strips lie, as after a small pan.
struct StripView : testsupport::RecordingGraphicsView {
    // In the same coordinates as the object boxes. A box counts as painted when it overlaps at
    // least one strip.
    std::vector<geBox2> strips;
    bool IsBoxPainted(const geBox2& box) override
    {
        // An object without extents cannot be ruled out by position, so it is reported as painted
        // for any set of strips.
        if (box.isUnset())
            return true;
        for (const geBox2& strip : strips)
            if (box.overlaps(strip, true, 0.0))
                return true;
        return false;
    }
};

// A large layer painted in strips draws exactly what a walk over every object would, in list
// order, while its objects move, come, go and change places between paints.
TEST_F(Layers, PaintingAStripOfALargeLayerDrawsWhatTheWholeWalkWould)
{
    kcCadLayer* layer = AddUserLayer("L");
    std::vector<BoxProbe*> probes;
    for (int i = 0; i < 400; ++i) {
        // Puts probe i in column i % 20 and row i / 20 of a grid with a pitch of 2. Probe 25, for
        // example, sits in column 5, row 1, with its box from (10, 2) to (11, 3).
        const double x = 2.0 * (i % 20), y = 2.0 * (i / 20);
        auto probe = std::make_unique<BoxProbe>(std::to_string(i), geBox2({x, y}, {x + 1, y + 1}));
        probes.push_back(probe.get());
        layer->AddObject(std::move(probe), true);
        if (i == 200) // one without a box, which every paint draws
            layer->AddObject(std::make_unique<BoxProbe>("unboxed", geBox2{}), true);
    }
    StripView view;
    // The upright strip covers column 5 and the flat one row 15, twenty probes each with probe 305
    // in both. The first paint therefore draws 39 probes and the one without a box, 40 of 401
    // objects.
    view.strips = {geBox2({10, -5}, {11.5, 50}), geBox2({-5, 30.5}, {50, 31})};
    // Walks the whole list with the same overlap test the view offers to the layer. It captures by
    // reference, so it follows later changes of the strips and of the objects.
    const auto expected = [&] {
        std::vector<std::string> names;
        for (const kcCadObject* object : layer->GetObjects())
            if (view.IsBoxPainted(const_cast<kcCadObject*>(object)->GetExtents()))
                names.push_back(NameOf(object));
        return names;
    };
    const auto paintTwice = [&](const char* step) {
        SCOPED_TRACE(step);
        const std::vector<std::string> want = expected();
        // The second paint starts from whatever the layer kept of the first and must give the same
        // list. Clearing the log inside the loop keeps the two from adding up.
        for (int pass = 0; pass < 2; ++pass) {
            DrawLog().clear();
            layer->DrawObjects(&view, false);
            EXPECT_EQ(DrawLog(), want) << "paint " << pass;
        }
    };
    paintTwice("first paints");
    // Probe 399 started at (38, 38), outside both strips, and now lies in the upright one. Probe
    // 25 takes the opposite way. Neither was reported to the layer by the test, so the layer has
    // to notice a changed box on its own.
    probes[399]->SetBox(geBox2({10.5, 45}, {11, 46}));  // into a strip, from far away
    probes[25]->SetBox(geBox2({100, 100}, {101, 101})); // out of both strips
    paintTwice("moved");
    layer->AddObject(std::make_unique<BoxProbe>("new", geBox2({10, 10}, {11, 11})), true);
    // Probe 5 stood at (10, 0) in the upright strip. The unique pointer keeps it alive to the end
    // of the test, but it no longer belongs to the layer and must not be drawn.
    std::unique_ptr<kcCadObject> removed = layer->RemoveObject(probes[5]);
    ASSERT_TRUE(removed);
    paintTwice("added and removed");
    // Probe 385 lies at (10, 38) in the upright strip; 395 at (30, 38) is outside both and is
    // painted only with the strip of the last step.
    layer->MoveObjectInOrder(probes[395], false);
    layer->MoveObjectInOrder(probes[385], true);
    paintTwice("reordered");
    // Now only column 15 is covered: probes 15, 35 and so on up to 395, twenty in all, plus the
    // one without a box. Nothing kept for the old strips may limit what is drawn.
    view.strips = {geBox2({30, -5}, {31, 50})};
    paintTwice("another strip");
}

// Writes all notices into one list, so a test can check the order between different kinds of
// events and also that nothing else was sent. The text is built at once from the layer's name,
// which leaves no layer pointers behind.
class Recorder : public kcCadLayerMonitor {
public:
    using kcCadLayerMonitor::kcCadLayerMonitor;
    ~Recorder() = default;
    void LayerAdded(kcCadLayer* layer) override { heard.push_back("added " + layer->GetName()); }
    void LayerRemoved(kcCadLayer* layer) override { heard.push_back("removed " + layer->GetName()); }
    void LayerChanged(kcCadLayer* layer) override { heard.push_back("changed " + layer->GetName()); }
    // The new active layer is dereferenced without a check, so this recorder relies on being told
    // a layer that exists. The previous one is not recorded.
    void ActiveLayerChanged(kcCadLayer* active, kcCadLayer*) override
    {
        heard.push_back("active " + active->GetName());
    }
    void LayerHidden(kcCadLayer* layer) override { heard.push_back("hidden " + layer->GetName()); }
    void LayerListChanged() override { heard.push_back("list"); }
    void ObjectAdded(kcCadLayer* layer) override { heard.push_back("object+ " + layer->GetName()); }
    void ObjectRemoved(kcCadLayer* layer) override { heard.push_back("object- " + layer->GetName()); }
    std::vector<std::string> heard;
};

// --- Sheets of the drawing -------------------------------------------------------------------

TEST_F(Layers, TheActiveSheetStaysWithinTheSheets)
{
    Recorder recorder(&manager);
    manager.SetupSheets(3, geBox2({0, 0}, {100, 50}), false);
    // Three sheets have the indexes 0 to 2, so 3 is just past the end. The refusal must leave the
    // active sheet as it was.
    EXPECT_FALSE(manager.SetActiveSheet(3));
    EXPECT_EQ(manager.GetActiveSheet(), 0);
    // Drops whatever the set-up of the sheets caused, so the next comparison covers the two calls
    // below alone.
    recorder.heard.clear();
    EXPECT_TRUE(manager.SetActiveSheet(2));
    // Choosing the sheet that is already active succeeds but sends nothing, hence a single "list"
    // entry for two calls.
    EXPECT_TRUE(manager.SetActiveSheet(2));
    EXPECT_EQ(recorder.heard, std::vector<std::string>{"list"});
    // New objects land on the active sheet.
    kcCadLayer* layer = AddUserLayer("L", 1);
    EXPECT_EQ(layer->GetObjects().GetHead()->GetSheetIndex(), 2);
}

TEST_F(Layers, SetupSheetsWithAnUnsetBoxKeepsTheSize)
{
    manager.SetupSheets(2, geBox2({10, 20}, {110, 70}), false);
    // The unset box means that size and origin stay; only the number of sheets changes. The first
    // box ran from (10, 20) to (110, 70), which gives the 100 by 50 checked below.
    ASSERT_TRUE(manager.SetupSheets(4, geBox2(), false));
    const kcCadSheetManager& sheets = manager.GetSheets();
    EXPECT_EQ(sheets.GetSheetCount(), 4);
    EXPECT_EQ(sheets.GetWidth(), 100);
    EXPECT_EQ(sheets.GetHeight(), 50);
    EXPECT_EQ(sheets.GetOrigin(), gePoint2(10, 20));
    // The point is (165, 45), the middle of the placeholder to the right of the working area:
    // origin 10, width 100 plus a gap of 5, and half a width. That placeholder stands for sheet 0.
    EXPECT_EQ(manager.FindSheetAt({10 + 105 + 50, 20 + 25}, true), 0);
}

TEST_F(Layers, RemovingExtraSheetsDeletesOrKeepsTheirObjects)
{
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        // A manager of its own for each pass, since removing the sheets cannot be taken back for
        // the second one.
        kcCadLayerManager drawing;
        drawing.SetupSheets(3, geBox2({0, 0}, {100, 50}), false);
        auto owned = std::make_unique<kcCadLayer>("L");
        kcCadLayer* layer = owned.get();
        drawing.AddLayer(std::move(owned), -1);
        // Sheet 0 comes twice, first and last, so two objects survive on it and one each is lost
        // from sheets 1 and 2. New objects take the active sheet, which is why it is switched
        // before each addition.
        for (int32_t sheet : {0, 1, 2, 0}) {
            drawing.SetActiveSheet(sheet);
            layer->AddObject(std::make_unique<BoxProbe>("on " + std::to_string(sheet), geBox2{}), true);
        }
        EXPECT_TRUE(drawing.HasObjectsOnOtherSheets());
        kcCadObjectList kept(true);
        // With a list the objects of the removed sheets pass into it, and it owns them; with null
        // they are deleted. What stays on the layer is the same either way.
        ASSERT_TRUE(drawing.RemoveExtraSheets(keep ? &kept : nullptr));
        EXPECT_EQ(ObjectNames(*layer), (std::vector<std::string>{"on 0", "on 0"}));
        EXPECT_EQ(kept.GetCount(), keep ? 2u : 0u);
        EXPECT_FALSE(drawing.HasObjectsOnOtherSheets());
        EXPECT_EQ(drawing.GetSheetCount(), 1);
        EXPECT_EQ(drawing.GetActiveSheet(), 0);
    }
}

TEST_F(Layers, OtherSheetsAreDrawnAsPlaceholdersWithTheirObjects)
{
    kcCadLayer* layer = AddUserLayer("L");
    manager.SetupSheets(2, geBox2({0, 0}, {100, 50}), false);
    layer->AddObject(std::make_unique<BoxProbe>("here", geBox2{}), true);
    manager.SetActiveSheet(1);
    layer->AddObject(std::make_unique<BoxProbe>("there", geBox2{}), true);
    manager.SetActiveSheet(0);
    auto owned = std::make_unique<kcCadLayer>("Hidden");
    kcCadLayer* hidden = owned.get();
    manager.AddLayer(std::move(owned), -1);
    // The object has to be created while sheet 1 is active to belong there. Going back to sheet 0
    // afterwards makes sheet 1 a placeholder again when the sheets are drawn.
    manager.SetActiveSheet(1);
    hidden->AddObject(std::make_unique<BoxProbe>("hidden there", geBox2{}), true);
    manager.SetActiveSheet(0);
    manager.HideLayer(hidden);

    testsupport::RecordingGraphicsView view;
    const std::string format = "Sheet %d", first = "Material";
    manager.DrawSheets(&view, &format, &first);
    // Sheet 1 lies at (0, 55); only its visible objects are drawn, moved there.
    EXPECT_EQ(DrawLog(), std::vector<std::string>{"there@0,55"});
    std::vector<std::string> texts;
    for (const auto& call : view.CallsOf("text"))
        texts.push_back(call.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Sheet 1", "Material"}));
    // Both outlines, and the active sheet's placeholder crossed out.
    const auto lines = view.CallsOf("polyline");
    // Four polylines: the outline of the active sheet's placeholder, the two strokes of its cross,
    // and the outline of sheet 1. The cross runs from (105, 0) to (205, 50), and the far corner of
    // sheet 1 is (100, 105), that is its offset (0, 55) plus the sheet size.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].points.size(), 5u);
    EXPECT_EQ(lines[0].points[0], gePoint2(105, 0));
    EXPECT_EQ(lines[1].points, (std::vector<gePoint2>{{105, 0}, {205, 50}}));
    EXPECT_EQ(lines[3].points[2], gePoint2(100, 105));
    EXPECT_EQ(lines[3].colour, 0xC8C8C8u);
    // The pen must end at 0 and not keep the 0xC8C8C8 used for the outlines.
    EXPECT_EQ(view.penColour, 0u);
}

// --- Monitors ---------------------------------------------------------------------------------

TEST_F(Layers, APendingMonitorHearsAJobOnlyOnceItOpens)
{
    // Built without a manager, the recorder waits in the pending state and hears nothing until it
    // is attached. That is why "Before" leaves no trace.
    Recorder pending;
    AddUserLayer("Before");
    EXPECT_TRUE(pending.heard.empty());
    AttachPendingLayerMonitors(&manager);
    EXPECT_EQ(pending.GetManager(), &manager);
    kcCadLayer* layer = AddUserLayer("After", 1);
    manager.HideLayer(layer);
    EXPECT_NE(layer->RemoveObject(layer->GetObjects().GetHead()), nullptr);
    // Adding a layer reports the layer, then the list, then the new active layer. Hiding reports a
    // change before the hiding itself, and no "active" entry follows although "After" was the
    // active layer.
    EXPECT_EQ(pending.heard, (std::vector<std::string>{"added After", "list", "active After", "object+ After",
                                                       "changed After", "hidden After", "object- After"}));
    // Detaching ends the notices but does not destroy the monitor; it is pending again and can be
    // attached to the next manager.
    DetachPendingLayerMonitors();
    pending.heard.clear();
    AddUserLayer("Detached");
    EXPECT_TRUE(pending.heard.empty());

    // The next job hears it again; a monitor made with a manager is not pending.
    kcCadLayerManager next;
    // Attaching to `next` must move only the pending recorder; this one was bound at construction
    // and keeps its manager. Locals are destroyed in reverse order, so `next` goes before
    // `pending`, which is still attached to it.
    Recorder direct(&manager);
    AttachPendingLayerMonitors(&next);
    EXPECT_EQ(pending.GetManager(), &next);
    EXPECT_EQ(direct.GetManager(), &manager);
}

// --- Stored form ------------------------------------------------------------------------------

class LayerStream : public Layers {
protected:
    // A drawing of system, bitmap and user layers with objects on two of three sheets.
    void Fill()
    {
        // The sheets come first, so that the later switch to sheet 2 is valid. Objects up to
        // "component" land on sheet 0 and those of "Engrave" on sheet 2, while sheet 1 stays
        // empty.
        manager.SetupSheets(3, geBox2({0, 0}, {100, 50}), false);
        manager.GetToolpathPreviewLayer(true)->AddObject(
            std::make_unique<BoxProbe>("preview path", geBox2({0, 0}, {1, 2})), true);
        kcCadLayer* bitmaps = manager.GetBitmapLayer();
        bitmaps->AddObject(std::make_unique<PictureProbe>("picture", geBox2({0, 0}, {5, 5})), true);
        kcCadLayer* a = AddUserLayer("Cuts", 3);
        a->SetColour(0x0000FF);
        a->SetLayerValue(7);
        manager.LockLayer(a);
        // The layer is already locked, which does not stop objects from being added by code. As a
        // preview the component goes ahead of Cuts.1.
        a->AddObject(std::make_unique<PreviewProbe>("component", geBox2{}), true);
        manager.SetActiveSheet(2);
        kcCadLayer* b = AddUserLayer("Engrave", 2, 5);
        b->AddObject(std::make_unique<kcCadMarker>(gePoint2{3, 4}, "Left", 1, 5, 150, false, 0xFFFFFF), true);
        b->SetSnapping(false);
        manager.HideLayer(b);
        // Adding "Engrave" made it the active layer, so "Cuts" is chosen again to give the reading
        // test a known active layer.
        manager.SetActiveLayer(a);
    }
};

TEST_F(LayerStream, WriteReadWriteGivesTheSameBytes)
{
    Fill();
    const std::vector<uint8_t> first = Store(manager);
    kcCadLayerManager read;
    Load(read, first);
    // Comparing the bytes of a second store covers fields that the single checks below do not
    // name, as long as they are written at all.
    EXPECT_EQ(Store(read), first);

    ASSERT_EQ(read.GetLayerCount(), 4u);
    EXPECT_EQ(read.GetActiveLayer()->GetName(), "Cuts");
    const kcCadLayer* cuts = read.FindLayerByName("Cuts");
    EXPECT_EQ(ObjectNames(*cuts), (std::vector<std::string>{"component", "Cuts.1", "Cuts.2", "Cuts.3"}));
    EXPECT_TRUE(cuts->IsLocked());
    EXPECT_EQ(cuts->GetLayerValue(), 7);
    EXPECT_FALSE(read.FindLayerByName("Engrave")->IsVisible());
    EXPECT_EQ(read.GetSheetCount(), 3);
    EXPECT_EQ(read.GetObjectCount(), manager.GetObjectCount());
    // The objects' own layer ids must agree with the layer that holds them after reading too,
    // since removal finds an object's layer through that id.
    for (const kcCadLayer* layer : read.GetLayers())
        for (const kcCadObject* object : layer->GetObjects())
            EXPECT_EQ(object->GetLayerId(), layer->GetId());
}

TEST_F(LayerStream, ReadingPlacesLayersByKindWhateverTheStoredOrder)
{
    Fill();
    kcCadLayer* bitmaps = manager.GetBitmapLayer();
    // Runs until the layer is at the end of the list and the call returns false; here that takes
    // two moves, past "Cuts" and "Engrave".
    while (manager.MoveLayerDown(bitmaps)) {}
    ASSERT_EQ(LayerNames(), (std::vector<std::string>{"Toolpath Previews", "Cuts", "Engrave", "Bitmap Layer"}));
    kcCadLayerManager read;
    Load(read, Store(manager));
    std::vector<std::string> names;
    for (const kcCadLayer* layer : read.GetLayers())
        names.push_back(layer->GetName());
    // Reading brings the bitmap layer back ahead of the user layers, although it was stored last.
    // The user layers keep their stored order.
    EXPECT_EQ(names, (std::vector<std::string>{"Toolpath Previews", "Bitmap Layer", "Cuts", "Engrave"}));
}

TEST_F(LayerStream, AFilterThatRefusesEveryObjectStillWritesTheLayers)
{
    Fill();
    // The filter works on the objects alone; the four layers are written even when none of their
    // contents pass.
    manager.SetObjectFilter([](const kcCadObject&) { return false; });
    kcCadLayerManager read;
    Load(read, Store(manager));
    EXPECT_EQ(read.GetLayerCount(), 4u);
    EXPECT_EQ(read.GetObjectCount(), 0u);

    // Reading through a filter keeps only what it accepts.
    manager.SetObjectFilter({});
    kcCadLayerManager pictures;
    pictures.SetObjectFilter([](const kcCadObject& object) { return object.IsImageObject(); });
    Load(pictures, Store(manager));
    EXPECT_EQ(pictures.GetObjectCount(), 2u); // the picture and the component
}

TEST_F(LayerStream, ProgressStepsOncePerLayerAndPer101Objects)
{
    AddUserLayer("Many", 250);
    AddUserLayer("Few", 3);
    int steps = 0;
    // The hook counts through a reference to `steps`, which is declared earlier and so outlives
    // the hooks.
    testsupport::ScopedFileProgressHooks hooks({[&steps] { ++steps; }});
    const std::vector<uint8_t> bytes = Store(manager);
    // The third step within a layer would come only at object 303, beyond the 250 here, and the
    // three objects of "Few" reach no step at all.
    EXPECT_EQ(steps, 2 + 2); // two layers; objects 101 and 202 of the first
    // The hooks stay installed, so the counter has to restart for reading to be measured by
    // itself. Reading must give the same 4.
    steps = 0;
    kcCadLayerManager read;
    Load(read, bytes);
    EXPECT_EQ(steps, 4);
}

TEST_F(LayerStream, WrongVersionsAndDamagedCounts)
{
    using testsupport::Bytes;
    const GUID nil{};
    Bytes layerHead;
    layerHead.newClass("kcCadLayer").i32(5);
    struct Case {
        const char* name;
        Bytes bytes;
        const char* text;
    };
    // Each record is valid up to the one value in question. Manager version 4 is refused while 3
    // passes on to the layer count; layer version 5 is refused while 4 is read down to its object
    // count, where -1 is caught.
    const Case cases[] = {
        {"manager version 4", Bytes().i32(4).i32(0), "kcCadLayerManager::Serialize - wrong version"},
        {"negative layer count", Bytes().i32(3).i32(-2), "kcCadLayerManager::Serialize - bad layer count"},
        {"layer version 5", Bytes().i32(3).i32(1).append(layerHead), "kcCadLayer::Serialize - wrong version"},
        {"negative object count",
         Bytes().i32(3).i32(1).newClass("kcCadLayer").i32(4).raw(&nil, 16).text("L").i32(0).i32(0).u8(0).u8(1).i32(-1),
         "kcCadLayer::Serialize - bad object count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new manager for each row, so nothing a failed read left behind reaches the next one.
        kcCadLayerManager read;
        try {
            Load(read, c.bytes.data);
            // Reached only if Load did not throw. An exception of another type is not caught here,
            // and GoogleTest reports it as a failure of the test.
            ADD_FAILURE() << "read";
        } catch (const SerializeError& e) {
            EXPECT_EQ(std::string(e.what()), c.text);
        }
    }
}

TEST_F(LayerStream, OlderLayerVersionsAreVisibleOrdinaryLayers)
{
    using testsupport::Bytes;
    const GUID id = GUID::Create();
    Bytes stream = Bytes().i32(1).i32(1).newClass("kcCadLayer").i32(1).raw(&id, 16).text("Old");
    // The two bytes give the lock and the snapping, 1 and 0, which the checks below find as locked
    // and not snapping. The final zero is the object count. This version holds no visibility or
    // kind, so the reader has to fill in visible and ordinary.
    stream.i32(0x00FF00).i32(3).u8(1).u8(0).i32(0);
    kcCadLayerManager read;
    Load(read, stream.data);
    ASSERT_EQ(read.GetLayerCount(), 1u);
    const kcCadLayer* layer = read.GetLayers()[0];
    EXPECT_EQ(layer->GetId(), id);
    EXPECT_TRUE(layer->IsVisible());
    EXPECT_TRUE(layer->IsLocked());
    EXPECT_FALSE(layer->IsSnapping());
    EXPECT_TRUE(layer->IsOrdinary());
    EXPECT_EQ(read.GetActiveLayer(), layer);
    EXPECT_EQ(read.GetSheetCount(), 1); // version 1 stores no sheets
}

} // namespace

namespace {

using layertest::BoxProbe;

// A drawing object's class that becomes a preview class only once a test says so.
class LatePreviewProbe : public BoxProbe {
    // Registration goes by class, so the test needs one that RegisterProbes leaves unregistered;
    // the first two expectations depend on that.
    CALVORA_DECLARE_SERIAL(LatePreviewProbe)
public:
    using BoxProbe::BoxProbe;
};
CALVORA_IMPLEMENT_SERIAL(LatePreviewProbe, BoxProbe, 1)

} // namespace

// The answer for a class is remembered between objects: a class registered later must still count.
TEST(LayerPreviews, AClassRegisteredAfterItsObjectsWereAskedAboutCountsFromThen)
{
    // Has to be called here because this test does not use the fixture, whose SetUp would
    // otherwise do it.
    layertest::RegisterProbes();
    const LatePreviewProbe late("late", geBox2(gePoint2(0, 0), gePoint2(1, 1)));
    const LatePreviewProbe other("other", geBox2(gePoint2(0, 0), gePoint2(1, 1)));
    const layertest::PreviewProbe preview("preview", geBox2(gePoint2(0, 0), gePoint2(1, 1)));
    EXPECT_FALSE(kcIsLayerPreview(&late));
    EXPECT_FALSE(kcIsLayerPreview(&other));
    EXPECT_TRUE(kcIsLayerPreview(&preview));
    // Going from one class to the other and back checks that a remembered answer is not handed to
    // an object of a different class.
    EXPECT_FALSE(kcIsLayerPreview(&other));
    kcRegisterLayerPreviewClass(CALVORA_CLASS(LatePreviewProbe));
    // The last answer given for this class was false. Registering has to discard it, for objects
    // that already existed as well as for new ones, and must not disturb the answer for
    // PreviewProbe.
    EXPECT_TRUE(kcIsLayerPreview(&other));
    EXPECT_TRUE(kcIsLayerPreview(&late));
    EXPECT_TRUE(kcIsLayerPreview(&preview));
    EXPECT_FALSE(kcIsLayerPreview(nullptr));
}

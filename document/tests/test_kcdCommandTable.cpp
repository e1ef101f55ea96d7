// The job document's command table: its rows, the rules that enable commands over a table of
// application states, the selection tests and the check marks.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "cad/kcCadObjectGroup.h"
#include "cad/umVectorUndoRedoState.h"
#include "components/ComponentPreviews.h"
#include "components/rlfDrawableRelief.h"
#include "document/kcClipboard.h"
#include "document/kcdCommandTable.h"
#include "document/tests/CommandFixture.h"
#include "geometry/kdSpan.h"
#include "toolpaths/RotaryWrapState.h"
#include "toolpaths/mcDrawableMaterialBlock.h"

using documenttest::DocumentCommands;
using documenttest::Recording3dView;
using documenttest::RecordingCommandState;

namespace {

using CommandTable = DocumentCommands;

std::vector<int> IdsWithRule(kcdRule rule)
{
    std::vector<int> ids;
    for (const kcdCommandRow& row : kcdCommandTable::Rows())
        if (row.rule == rule)
            ids.push_back(row.id);
    return ids;
}

} // namespace

TEST(CommandTableRows, HoldsEveryIdOnceWithItsEntries)
{
    const auto rows = kcdCommandTable::Rows();
    EXPECT_EQ(rows.size(), 125u);
    EXPECT_EQ(std::adjacent_find(rows.begin(), rows.end(),
                                 [](const kcdCommandRow& a, const kcdCommandRow& b) { return a.id >= b.id; }),
              rows.end())
        << "ids ascend and none repeats";
    const auto commands = std::count_if(rows.begin(), rows.end(), [](const kcdCommandRow& row) { return row.command; });
    const auto updates =
        std::count_if(rows.begin(), rows.end(), [](const kcdCommandRow& row) { return row.HasUpdate(); });
    const auto ruled =
        std::count_if(rows.begin(), rows.end(), [](const kcdCommandRow& row) { return row.rule != kcdRule::None; });
    EXPECT_EQ(commands, 123);
    EXPECT_EQ(updates, 74);
    EXPECT_EQ(ruled, 71);

    std::set<int> stateOnly;
    for (const kcdCommandRow& row : rows) {
        if (!row.command)
            stateOnly.insert(row.id);
        // A row waits exactly when it is a command without a handler, and says so.
        const bool waits = row.command && !row.handler;
        EXPECT_EQ(row.waiting != nullptr, waits) << row.id;
        if (waits) {
            EXPECT_STREQ(row.waiting, "not yet connected") << row.id;
        }
        EXPECT_EQ(kcdCommandTable::Find(row.id), &row);
    }
    EXPECT_EQ(stateOnly, (std::set<int>{33194, 33195}));
    EXPECT_EQ(kcdCommandTable::Find(32786), nullptr);
    EXPECT_EQ(kcdCommandTable::Find(57645), nullptr);
}

TEST(CommandTableRows, TheCommandsOfToolsFormsAndUndoAreConnected)
{
    for (int id : {32787, 32826, 32827, 32831, 32923, 32924, 32926, 33055, 33058, 33130, 33142, 33151, 33175,
                   33179, 33189, 33228, 33229, 33237, 33246, 33340, 33354, 33607, 33608, 33610, 33633, 33634,
                   33653, 33691, 33692, 57643, 57644, 32861, 32862, 32863, 32864, 33077, 33078, 33091, 33092,
                   33093, 33095, 33096, 33097, 33370, 32958, 33202, 57603, 57604, 33061, 57634, 57635, 57637,
                   32938, 32945, 32981, 33002, 33082, 33141, 33159, 33160, 33362, 33645, 33675, 33678, 33374})
        EXPECT_NE(kcdCommandTable::Find(id)->handler, nullptr) << id;
    // The model commands.
    for (int id : {33247, 33255, 33355, 33385, 33643})
        EXPECT_NE(kcdCommandTable::Find(id)->handler, nullptr) << id;
    // The imports of models, bitmaps and clipart.
    for (int id : {33211, 33218, 33125, 33088, 33089, 33106, 33632})
        EXPECT_NE(kcdCommandTable::Find(id)->handler, nullptr) << id;
    // The component commands.
    for (int id : {33182, 33188, 33196, 33197, 33219, 33227, 33332, 33341, 33689})
        EXPECT_NE(kcdCommandTable::Find(id)->handler, nullptr) << id;
    for (int id : {32937, 33251})
        EXPECT_EQ(kcdCommandTable::Find(id)->handler, nullptr) << id;
}

TEST_F(CommandTable, RulesFollowTheApplicationState)
{
    kcCadContour* vector = AddOpenVector({{0, 0}, {5, 5}, {10, 0}});
    Select({vector});
    document->ActivateSelectTool(0, 0);

    struct Case {
        const char* what;
        bool busy, setup, sculpting, modellingForm;
        bool w, m, s;
    };
    const Case cases[] = {
        {"idle", false, false, false, false, true, true, true},
        {"busy", true, false, false, false, false, false, false},
        {"job setup open", false, true, false, false, false, false, true},
        {"sculpting", false, false, true, false, false, false, false},
        {"modelling form", false, false, false, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<utWorkingFlag> busy;
        if (c.busy)
            busy.emplace();
        SetJobSetupOpen(c.setup);
        shell.modelling.formClasses.clear();
        if (c.sculpting)
            shell.modelling.formClasses = {"uiSculptingForm"};
        else if (c.modellingForm)
            shell.modelling.formClasses = {"uiExtrudeForm"};

        for (int id : IdsWithRule(kcdRule::W))
            EXPECT_EQ(State(id).enabled, c.w) << id;
        for (int id : IdsWithRule(kcdRule::M))
            EXPECT_EQ(State(id).enabled, c.m) << id;
        for (int id : IdsWithRule(kcdRule::S))
            EXPECT_EQ(State(id).enabled, c.s) << id;
        // The openers without a rule have no update entry: the router enables them.
        for (int id : {32787, 32827, 32925, 33127, 33613}) {
            const RecordingCommandState state = State(id);
            EXPECT_FALSE(state.enabled.has_value()) << id;
        }
    }
}

TEST_F(CommandTable, PasteIsOfferedForTheProgramsDataABitmapOrScriptTextWhenIdle)
{
    kcMemoryClipboard& clipboard = GetMemoryClipboard();
    const auto offered = [&](auto offer, bool busy) {
        clipboard.Clear();
        offer();
        std::optional<utWorkingFlag> working;
        if (busy)
            working.emplace();
        return State(57637).enabled.value_or(false);
    };
    const uint16_t own = KorvaneCadDoc::GetClipboardFormat();
    const auto nothing = [] {};
    const auto ownData = [&] { clipboard.Offer(own, {1, 2, 3}); };
    const auto bitmap = [&] { clipboard.Offer(kClipboardFormatDib, {1}); };
    const auto script = [&] { clipboard.OfferText("-- KORVANE LUA SCRIPT\nprint(1)"); };
    const auto plainText = [&] { clipboard.OfferText("hello"); };
    EXPECT_FALSE(offered(nothing, false));
    EXPECT_TRUE(offered(ownData, false));
    EXPECT_TRUE(offered(bitmap, false));
    EXPECT_TRUE(offered(script, false));
    EXPECT_FALSE(offered(plainText, false));
    EXPECT_FALSE(offered(ownData, true));
    clipboard.Clear();
}

TEST_F(CommandTable, OpenersWithoutARuleStillOpenWhileBusy)
{
    utWorkingFlag busy;
    EXPECT_TRUE(Run(32787));
    EXPECT_EQ(forms.Classes(), std::vector<std::string>{"CCircleForm"});
}

TEST_F(CommandTable, StateOnlyIdsShowTheirRuleAndDoNothing)
{
    for (int id : {33194, 33195}) {
        EXPECT_EQ(State(id).enabled, true);
        {
            utWorkingFlag busy;
            EXPECT_EQ(State(id).enabled, false);
        }
        EXPECT_FALSE(Run(id));
    }
    EXPECT_TRUE(shell.log.empty());
}

TEST_F(CommandTable, OpenCommandsAreAcceptedAndDoNothing)
{
    for (int id : {33246, 33692}) {
        EXPECT_EQ(State(id).enabled, true) << id;
        EXPECT_TRUE(Run(id)) << id;
    }
    // The model import ids have no rule of their own: always offered, and nothing done.
    for (int id : {33088, 33089, 33106, 33632}) {
        EXPECT_FALSE(State(id).enabled.has_value()) << id;
        EXPECT_TRUE(Run(id)) << id;
    }
    keys = {kKeyShift, kKeyAlt};
    EXPECT_TRUE(Run(33175));
    EXPECT_TRUE(shell.log.empty());
    EXPECT_TRUE(forms.made.empty());
    EXPECT_FALSE(document->IsModified());
}

TEST_F(CommandTable, WaitingRowsShowTheirRuleAndReachNothing)
{
    EXPECT_EQ(State(33251).enabled, true); // program options, rule W
    EXPECT_FALSE(Run(33251));
    EXPECT_FALSE(Run(32937)); // the job setup form, the application's
    EXPECT_EQ(State(33077).enabled, true);
}

TEST_F(CommandTable, TheSingleVectorTestRefusesLoneStraightAndLinkSpans)
{
    document->ActivateSelectTool(0, 0);
    for (int32_t code = 0; code <= 16; ++code) {
        if (code == kdSpan::TypePoint)
            continue; // a lone point is no vector
        SCOPED_TRACE(code);
        auto contour = std::make_unique<kdContour>();
        contour->AddLine2D({0, 0}, {10, 0});
        contour->GetSpan(0)->SetTypeCode(code);
        kcCadContour* vector = AddObject(std::make_unique<kcCadContour>(std::move(contour)));
        Select({vector});
        const bool refused = (code >= 1 && code <= 4) || (code >= 7 && code <= 10) || code == 14 || code == 15;
        EXPECT_EQ(kcdCommandTable::IsSingleVectorSelected(*document), !refused);
        EXPECT_EQ(State(33095).enabled, !refused);
        document->ClearSelection();
    }
}

TEST_F(CommandTable, SelectionRulesOverSmallDrawings)
{
    kcCadContour* open1 = AddOpenVector({{0, 0}, {10, 0}, {10, 10}});
    kcCadContour* open2 = AddOpenVector({{20, 0}, {30, 0}, {30, 10}});
    kcCadContour* closed = AddSquare(40);
    kcCadContour* other = AddOpenVector({{0, 50}, {10, 50}, {10, 60}}, 1);
    kcCadObjectGroup* group = AddObject(std::make_unique<kcCadObjectGroup>());
    kcCadModelPreview* preview = AddObject(std::make_unique<kcCadModelPreview>());

    struct Case {
        const char* what;
        const char* tool;
        std::vector<kcCadObject*> selected;
        bool j, c, g, u, l;
    };
    const Case cases[] = {
        {"nothing", "kcSelectTool", {}, false, false, false, false, false},
        {"one open vector", "kcSelectTool", {open1}, true, true, false, false, true},
        {"two open vectors", "kcSelectTool", {open1, open2}, true, false, true, false, true},
        {"open and closed", "kcSelectTool", {open1, closed}, false, false, true, false, true},
        {"one closed", "kcSelectTool", {closed}, false, false, false, false, true},
        {"across layers", "kcSelectTool", {open1, other}, true, false, true, false, false},
        {"a group", "kcSelectTool", {group, open1}, false, false, true, true, true},
        {"a component preview", "kcSelectTool", {preview}, false, false, false, true, true},
        {"node editing one vector", "kcHandleEditTool", {open1}, true, true, false, false, true},
        {"node editing two vectors", "kcHandleEditTool", {open1, open2}, false, false, false, false, true},
        {"zooming one vector", "kcZoomTool", {open1}, false, false, false, false, true},
        {"zooming a group", "kcZoomTool", {group}, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        document->ClearSelection();
        ASSERT_TRUE(document->ActivateTool(c.tool));
        for (kcCadObject* object : c.selected)
            document->AddToSelection(object);
        EXPECT_EQ(State(33091).enabled, c.j);
        EXPECT_EQ(State(33096).enabled, c.c);
        EXPECT_EQ(State(33078).enabled, c.g);
        EXPECT_EQ(State(33370).enabled, c.u);
        EXPECT_EQ(State(33645).enabled, c.l);
    }
}

TEST_F(CommandTable, TheSimulationRuleNeedsTheSimulationRelief)
{
    KorvaneModelManager& model = *document->GetModelManager();
    EXPECT_EQ(State(33247).enabled, false);
    ASSERT_TRUE(model.CreateSimulation(20, 10, 200, 100, 0, 0, 0));
    EXPECT_EQ(State(33247).enabled, true);
    shell.modelling.formClasses = {"uiShapeForm"};
    EXPECT_EQ(State(33247).enabled, false);
    shell.modelling.formClasses.clear();
    SetJobSetupOpen(true);
    EXPECT_EQ(State(33247).enabled, false);
}

TEST_F(CommandTable, CheckMarksFollowTheDrawing)
{
    KorvaneModelManager& model = MakeModel();
    RecordingCommandState transparent = State(33188);
    EXPECT_EQ(transparent.enabled, true);
    EXPECT_EQ(transparent.checked, 0);
    ASSERT_NE(model.GetCompositeRelief(), nullptr);
    model.GetCompositeRelief()->SetTransparency(0.4f);
    EXPECT_EQ(State(33188).checked, 1);

    // The material block's 3D check needs a 3D view; it follows the flat drawable here.
    EXPECT_EQ(State(33202).enabled, false);
    Recording3dView view3d;
    document->Set3dView(&view3d);
    EXPECT_EQ(State(33202).enabled, true);
    EXPECT_EQ(State(33202).checked, 0);
    document->GetFlatMaterialDrawable()->SetVisible(true, false);
    EXPECT_EQ(State(33202).checked, 1);
    // Wrapped, the check follows the wrapped drawable.
    ASSERT_TRUE(SetRotaryWrapping(1, &block, 20));
    EXPECT_EQ(State(33202).checked, 0);
    document->GetRotaryMaterialDrawable()->SetVisible(true, false);
    EXPECT_EQ(State(33202).checked, 1);
    ResetRotaryWrapping();
    document->Set3dView(nullptr);

    const RecordingCommandState preview = State(33219);
    EXPECT_EQ(preview.enabled, true);
    EXPECT_EQ(preview.checked, document->IsWorkingPreviewOn() ? 1 : 0);

    const RecordingCommandState guides = State(33159);
    EXPECT_EQ(guides.enabled, document->GetGuideLineManager() != nullptr);
}

TEST_F(CommandTable, UndoAndRedoItemsNameTheirSteps)
{
    RecordingCommandState undo = State(57643);
    EXPECT_EQ(undo.enabled, false);
    EXPECT_EQ(undo.text, "Undo");
    kcCadContour* vector = AddOpenVector({{0, 0}, {10, 0}, {10, 10}});
    kcCadObjectList moved(false);
    moved.AddTail(vector);
    ASSERT_TRUE(document->AddUndoState(std::make_unique<umVectorModifyState>(9001, &moved)));
    undo = State(57643);
    EXPECT_EQ(undo.enabled, true);
    EXPECT_EQ(undo.text, "Undo move");
    EXPECT_EQ(State(57644).enabled, false);
}

// The job document's commands: tool switching, the forms and dialogs they open, the pane
// layouts, and Undo and Redo.
#include <gtest/gtest.h>

#include <cfloat>

#include "cad/keEntityGroup.h"
#include "cad/umVectorUndoRedoState.h"
#include "components/ComponentPreviews.h"
#include "components/rlfDrawableRelief.h"
#include "document/tests/CommandFixture.h"
#include "foundation/ge/geMatrix3.h"
#include "text/txtBlock.h"
#include "toolpaths/RotaryWrapState.h"
#include "toolpaths/mcToolpath.h"
#include "tools/mcTool.h"

using documenttest::CommandToolbox;
using documenttest::DocumentCommands;
using documenttest::Recording3dView;
using Shown = CommandToolbox::Shown;

namespace {

using Commands = DocumentCommands;

// Keeps every centre it is told in order, so a test can check how many times the select tool
// reported as well as which point it reported.
struct RecordingMonitor : kcRotationHandleMonitor {
    void CentreSet(const gePoint2& point) override { centres.push_back(point); }
    std::vector<gePoint2> centres;
};

} // namespace

// -- Tools

TEST_F(Commands, ActivateToolFindsToolsByNameWithoutCase)
{
    // Starting from a known tool and then emptying the log means the first row's "deactivate
    // kcSelectTool" can come only from that row.
    ASSERT_TRUE(document->ActivateTool("kcSelectTool"));
    toolLog.clear();
    struct Case {
        const char* name;
        bool found;
        const char* active;
        std::vector<std::string> told;
    };
    // The rows run in order on one document, so each builds on the tool the row before left
    // active. "KCZOOMTOOL" finds the tool that is already active, so it returns true and tells no
    // tool anything. The two unknown names return false and leave kcZoomTool in place, which is
    // why the last row still deactivates kcZoomTool.
    const Case cases[] = {
        {"kcZoomTool", true, "kcZoomTool", {"deactivate kcSelectTool", "activate kcZoomTool"}},
        {"KCZOOMTOOL", true, "kcZoomTool", {}},
        {"", false, "kcZoomTool", {}},
        {"kcNoSuchTool", false, "kcZoomTool", {}},
        {"kcpantool", true, "kcPanTool", {"deactivate kcZoomTool", "activate kcPanTool"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(document->ActivateTool(c.name), c.found);
        EXPECT_EQ(document->GetActiveTool()->GetName(), c.active);
        EXPECT_TRUE(document->IsToolActive(c.active));
        EXPECT_EQ(toolLog, c.told);
        toolLog.clear();
    }
    // An empty name matches no tool, even though one is active at this point.
    EXPECT_FALSE(document->IsToolActive(""));
}

TEST_F(Commands, ToolCommandsSwitchTools)
{
    // The last check covers all three ids together: switching tools this way must not open a form
    // in either toolbox.
    const std::pair<int, const char*> cases[] = {
        {32826, "kcDrawSmoothPolylineTool"}, {32924, "kcHandleEditTool"}, {33058, "kcTextEditTool"}};
    for (const auto& [id, tool] : cases) {
        EXPECT_TRUE(Run(id));
        EXPECT_EQ(document->GetActiveTool()->GetName(), tool) << id;
    }
    EXPECT_TRUE(forms.made.empty());
}

// Two commands lead to the same select tool with different settings: 33142 gives mode 1 with flag
// 1, 32923 gives mode 0 with flag 0. What 32923 does to the selection depends on which tool was
// active when it ran.
TEST_F(Commands, SelectToolModes)
{
    document->ActivateTool("kcZoomTool");
    // The count is compared with "greater than" later, so the test asks for at least one redraw
    // and does not fix how many there are.
    const int redraws = Invalidations();
    EXPECT_TRUE(Run(33142));
    auto* select = dynamic_cast<kcSelectTool*>(document->GetActiveTool());
    // An assertion, not an expectation, because the pointer is dereferenced next and is used again
    // after the second command.
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->GetSelectionMode(), 1);
    EXPECT_EQ(select->GetModeFlag(), 1);
    EXPECT_GT(Invalidations(), redraws);

    // Back to mode 0 keeps the flag given with it.
    kcCadContour* vector = AddOpenVector({{0, 0}, {10, 0}});
    Select({vector});
    EXPECT_TRUE(Run(32923));
    EXPECT_EQ(select->GetSelectionMode(), 0);
    EXPECT_EQ(select->GetModeFlag(), 0);
    EXPECT_TRUE(document->GetSelection().IsEmpty()) << "the select tool was active: the selection is cleared";
    EXPECT_NE(std::find(shell.log.begin(), shell.log.end(), "selection status"), shell.log.end());

    // From another tool the selection stays.
    Select({vector});
    // The selection has to survive two steps here, the switch to the zoom tool and then the
    // command that brings the select tool back. In the case above the select tool was already
    // active and the same command emptied it.
    document->ActivateTool("kcZoomTool");
    EXPECT_TRUE(Run(32923));
    EXPECT_TRUE(document->IsToolActive("kcSelectTool"));
    EXPECT_EQ(document->GetSelection().GetCount(), 1u);
}

// One command id has two outcomes. With Ctrl held it activates a tool and leaves the document
// unmodified; without Ctrl it opens a form and marks the document modified.
TEST_F(Commands, CircularCopyWithCtrlIsATool)
{
    keys = {kKeyControl};
    EXPECT_TRUE(Run(33653));
    EXPECT_TRUE(document->IsToolActive("kcContourSelectorTool"));
    EXPECT_TRUE(forms.made.empty());
    EXPECT_FALSE(document->IsModified());
    // The key set stays as the test left it until it is changed, so Ctrl has to be let go
    // explicitly before the second run.
    keys.clear();
    EXPECT_TRUE(Run(33653));
    EXPECT_EQ(forms.Classes(), std::vector<std::string>{"uiCircularCopyForm"});
    EXPECT_TRUE(document->IsModified());
}

TEST_F(Commands, TheAnchorBelongsToTheSelectTool)
{
    RecordingMonitor monitor;
    // While another tool is active the setter has no effect, reading the anchor gives DBL_MAX in
    // both coordinates as the answer for no anchor, and a monitor is refused with false.
    document->ActivateTool("kcZoomTool");
    document->SetSelectToolAnchor(3, 4);
    EXPECT_EQ(document->GetSelectToolAnchor().x, DBL_MAX);
    EXPECT_EQ(document->GetSelectToolAnchor().y, DBL_MAX);
    EXPECT_FALSE(document->AddRotationHandleMonitor(&monitor));

    // From here the same calls succeed. One centre in the monitor means that the single accepted
    // anchor was reported once and the earlier, ignored one was not reported at all.
    document->ActivateSelectTool(0, 0);
    EXPECT_TRUE(document->AddRotationHandleMonitor(&monitor));
    document->SetSelectToolAnchor(3, 4);
    EXPECT_EQ(document->GetSelectToolAnchor().x, 3);
    EXPECT_EQ(document->GetSelectToolAnchor().y, 4);
    ASSERT_EQ(monitor.centres.size(), 1u);
    EXPECT_EQ(monitor.centres[0].x, 3);
}

// -- Form openers

TEST_F(Commands, OpenersFollowTheirToolboxAndSteps)
{
    // One row is one press of a command in a given situation: which toolbox takes editing forms,
    // which keys are held and which toolboxes show a form already. The rest is the whole expected
    // outcome, with the shell log compared in exact order.
    struct Case {
        int id;
        bool editingIsModelling;
        std::set<int> keys;
        // When set, the loop puts a form class into that toolbox before the command runs. Whether
        // this stops the command depends on the toolbox the command would use and on the command
        // itself.
        bool modellingShowsForm, drawingShowsForm;
        const char* form; // none: nothing opens
        std::vector<std::string> log;
        std::vector<Shown> drawing, modelling;
        bool modified;
    };
    // Rows that share an id differ in one condition. 32925 goes to whichever toolbox takes editing
    // forms and opens nothing if the modelling one it needs is occupied. 32928 opens over an
    // existing drawing form, where 32927 and 32926 do not. 33175 and plain 33179 switch the pane
    // before they find the toolbox occupied, so their refusals still log "modelling pane 0". With
    // Ctrl, 33179 opens another form class despite the occupied toolbox.
    const Case cases[] = {
        {32827,
         false,
         {},
         false,
         false,
         "RectangleEllipseForm",
         {"drawing pane 01", "show RectangleEllipseForm in drawing"},
         {{"RectangleEllipseForm", 234, 213, 234}},
         {},
         true},
        {32829,
         false,
         {},
         false,
         false,
         "RectangleEllipseForm",
         {"drawing pane 01", "show RectangleEllipseForm in drawing"},
         {{"RectangleEllipseForm", 425, 214, 32829}},
         {},
         true},
        {32787,
         false,
         {},
         false,
         false,
         "CCircleForm",
         {"drawing pane 01", "show CCircleForm in drawing"},
         {{"CCircleForm", 236, 119, 236}},
         {},
         false},
        {32925,
         false,
         {},
         false,
         false,
         "MoveForm",
         {"show MoveForm in drawing", "editing pane"},
         {{"MoveForm", 230, 164, 230}},
         {},
         true},
        {32925,
         true,
         {},
         false,
         false,
         "MoveForm",
         {"show MoveForm in modelling", "editing pane"},
         {},
         {{"MoveForm", 230, 164, 230}},
         true},
        {32925, true, {}, true, false, nullptr, {}, {}, {}, false},
        {32927, false, {}, false, true, nullptr, {}, {}, {}, false},
        {32928,
         false,
         {},
         false,
         true,
         "MirrorForm",
         {"show MirrorForm in drawing", "editing pane"},
         {{"MirrorForm", 233, 185, 233}},
         {},
         true},
        {32926, false, {}, false, true, nullptr, {}, {}, {}, false},
        {33133, false, {kKeyControl}, false, false, nullptr, {}, {}, {}, false},
        {33133,
         false,
         {},
         false,
         false,
         "BlockCopyForm",
         {"show BlockCopyForm in drawing", "editing pane"},
         {{"BlockCopyForm", 424, 487, 424}},
         {},
         true},
        {33613,
         false,
         {},
         false,
         false,
         "uiDimensioningForm",
         {"drawing pane 01", "show uiDimensioningForm in drawing", "editing pane"},
         {{"uiDimensioningForm", 963, 924, 963}},
         {},
         false},
        {32994, false, {}, false, true, nullptr, {}, {}, {}, false},
        {32994, true, {}, true, false, nullptr, {}, {}, {}, false},
        {32994,
         true,
         {},
         false,
         false,
         "JoinForm",
         {"drawing pane 01", "show JoinForm in drawing"},
         {{"JoinForm", 249, 222, 249}},
         {},
         true},
        {33175,
         false,
         {},
         false,
         false,
         "uiShapeForm",
         {"modelling pane 0", "show uiShapeForm in modelling"},
         {},
         {{"uiShapeForm", 509, 539, 509}},
         false},
        {33175, false, {}, true, false, nullptr, {"modelling pane 0"}, {}, {}, false},
        {33179,
         false,
         {},
         false,
         false,
         "uiTwoRailSweepForm",
         {"modelling pane 0", "show uiTwoRailSweepForm in modelling"},
         {},
         {{"uiTwoRailSweepForm", 969, 956, 510}},
         false},
        {33179, false, {}, true, false, nullptr, {"modelling pane 0"}, {}, {}, false},
        {33179,
         false,
         {kKeyControl},
         true,
         false,
         "ui2RailSweepForm",
         {"modelling pane 0", "show ui2RailSweepForm in modelling"},
         {},
         {{"ui2RailSweepForm", 510, 551, 510}},
         false},
        {33340,
         false,
         {},
         true,
         false,
         "uiComponentParamsDialog",
         {"modelling pane 0", "clear modelling", "show uiComponentParamsDialog in modelling", "fit modelling"},
         {},
         {{"uiComponentParamsDialog", 613, 774, 613}},
         false},
        {33607,
         false,
         {},
         false,
         false,
         "uiExtrudeForm",
         {"modelling pane 0", "show uiExtrudeForm in modelling"},
         {},
         {{"uiExtrudeForm", 964, 880, 964}},
         false},
    };
    // All rows share one document and one shell, so everything a row can change is put back first.
    // Without that, a row could fail, or pass, because of the row before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        shell.log.clear();
        // Removing the form must also drop the classes set for an earlier row. The row for 32994
        // with an occupied modelling toolbox is followed directly by one without, which expects
        // JoinForm to open.
        shell.drawing.RemoveForm();
        shell.modelling.RemoveForm();
        shell.drawing.shown.clear();
        shell.modelling.shown.clear();
        forms.made.clear();
        // Some openers mark the document modified and others leave it alone, so the flag must
        // start false for either expectation to mean anything.
        document->SetModifiedFlag(false);
        shell.editingIsModelling = c.editingIsModelling;
        keys = c.keys;
        if (c.modellingShowsForm)
            shell.modelling.formClasses = {"uiExtendForm"};
        if (c.drawingShowsForm)
            shell.drawing.formClasses = {"CCircleForm"};

        // True is expected in the refusing rows too: the result says that the command was handled,
        // not that a form appeared.
        EXPECT_TRUE(Run(c.id));
        EXPECT_EQ(forms.Classes(), c.form ? std::vector<std::string>{c.form} : std::vector<std::string>{});
        EXPECT_EQ(shell.log, c.log);
        EXPECT_EQ(shell.drawing.shown, c.drawing);
        EXPECT_EQ(shell.modelling.shown, c.modelling);
        EXPECT_EQ(document->IsModified(), c.modified);
    }
}

// The forms' classes do not tell these commands apart, so the arguments are checked instead. 32827
// and 32829 both open RectangleEllipseForm and differ in the mode they pass.
TEST_F(Commands, FormArguments)
{
    EXPECT_TRUE(Run(32827));
    EXPECT_EQ(forms.made.back().second.mode, 1) << "rectangle";
    EXPECT_EQ(forms.made.back().second.document, document.get());
    EXPECT_TRUE(Run(32829));
    EXPECT_EQ(forms.made.back().second.mode, 0) << "ellipse";

    // Leaves the modelling toolbox empty, so an earlier form plays no part in what 33175 does
    // next.
    shell.modelling.RemoveForm();
    keys = {kKeyControl};
    EXPECT_TRUE(Run(33175));
    EXPECT_EQ(forms.made.back().second.mode, 1) << "the shape form learns Ctrl";

    // Ctrl is still held for both runs of 33691, so the difference in otherToolbox comes from
    // editingIsModelling alone.
    shell.editingIsModelling = true;
    EXPECT_TRUE(Run(33691));
    EXPECT_TRUE(forms.made.back().second.otherToolbox);
    shell.editingIsModelling = false;
    EXPECT_TRUE(Run(33691));
    EXPECT_FALSE(forms.made.back().second.otherToolbox);
}

TEST_F(Commands, AFormThatClearsItsToolboxEmptiesItFirst)
{
    // Only the class named here is treated as one that clears its toolbox. The log shows the
    // clearing ahead of both the pane switch and the form, so the new form cannot be swept away by
    // its own clearing.
    forms.clearing = {"StarForm"};
    EXPECT_TRUE(Run(33155));
    EXPECT_EQ(shell.log, (std::vector<std::string>{"clear drawing", "drawing pane 01", "show StarForm in drawing"}));
    shell.log.clear();
    // StarForm has been shown in the drawing toolbox by now, yet no "clear drawing" is logged: the
    // clearing depends on the form being opened, not on what is there already.
    EXPECT_TRUE(Run(32828));
    EXPECT_EQ(shell.log, (std::vector<std::string>{"drawing pane 01", "show PolygonForm in drawing"}));
}

TEST_F(Commands, BusyRefusesOnlyTheOpenersThatSaySo)
{
    // The flag counts as set for as long as this local lives, here to the end of the test. The
    // refused commands still return true, so the empty list of forms is the real evidence.
    utWorkingFlag busy;
    for (int id : {33126, 33221, 33265, 33175, 33179, 33228, 33229, 33340, 33607, 33608, 33151, 33610})
        EXPECT_TRUE(Run(id)) << id;
    EXPECT_TRUE(forms.made.empty());
    // These two run under the same flag and open their forms in order, which shows that busyness
    // is checked by the single opener and not once for all commands.
    for (int id : {33127, 32929})
        EXPECT_TRUE(Run(id));
    EXPECT_EQ(forms.Classes(), (std::vector<std::string>{"uiMeasureForm", "uiAlignmentForm"}));
}

// The command falls back to a tool change when the modelling toolbox is occupied. The resulting
// flag is 0, unlike the 1 that command 33142 sets with the same selection mode.
TEST_F(Commands, SizeWithAModellingFormOnlyTakesTheSelectTool)
{
    shell.editingIsModelling = true;
    shell.modelling.formClasses = {"uiExtendForm"};
    document->ActivateTool("kcZoomTool");
    EXPECT_TRUE(Run(32926));
    EXPECT_TRUE(forms.made.empty());
    auto* select = dynamic_cast<kcSelectTool*>(document->GetActiveTool());
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->GetSelectionMode(), 1);
    EXPECT_EQ(select->GetModeFlag(), 0);
    EXPECT_FALSE(document->IsModified());
}

TEST_F(Commands, ModellingFormsTakeComponentsOutOfTheDrawingSelection)
{
    kcCadContour* vector = AddOpenVector({{0, 0}, {10, 0}});
    kcCadModelPreview* first = AddObject(std::make_unique<kcCadModelPreview>());
    kcCadModelPreview* second = AddObject(std::make_unique<kcCadModelPreview>());
    const GUID component = GUID::Create();
    // The id is kept in a variable because the extrusion form must later receive exactly this one;
    // the second preview's id only has to be different.
    first->SetComponentId(component);
    second->SetComponentId(GUID::Create());

    // The shape form is busy elsewhere: no form opens, the previews leave all the same.
    shell.modelling.formClasses = {"uiShapeForm"};
    // The vector is the only selected object that is no component preview, so it alone should be
    // left after the command.
    Select({vector, first, second});
    EXPECT_TRUE(Run(33175));
    EXPECT_TRUE(forms.made.empty());
    EXPECT_EQ(document->GetSelection().GetCount(), 1u);
    EXPECT_EQ(document->GetSelection().GetHead(), vector);

    // With Ctrl the previews stay.
    shell.modelling.formClasses.clear();
    // Select adds to what is already selected. The vector is still there from the step above, so
    // with the first preview the count is 2, and Ctrl keeps it at 2.
    Select({first});
    keys = {kKeyControl};
    EXPECT_TRUE(Run(33175));
    EXPECT_EQ(document->GetSelection().GetCount(), 2u);

    // The extrusion takes the first preview's component.
    shell.modelling.RemoveForm();
    keys.clear();
    // The selection now holds the vector, the first preview and the second. The form gets the
    // first preview's component, although the second was added last, and both previews leave, so
    // one object remains.
    Select({second});
    EXPECT_TRUE(Run(33607));
    ASSERT_EQ(forms.made.back().first, "uiExtrudeForm");
    EXPECT_EQ(forms.made.back().second.componentId, component);
    EXPECT_EQ(document->GetSelection().GetCount(), 1u);
}

// The layout mode is read from the selected text blocks, first from a parameter and otherwise from
// saved layout data. The four blocks cover a parameter that is true, one that is false, saved data
// without the parameter, and neither.
TEST_F(Commands, TextFormsFollowTheSelectedText)
{
    txtBlock* automatic = AddObject(std::make_unique<txtBlock>());
    automatic->SetBoolParameter("altdAutoLayout", true);
    txtBlock* plain = AddObject(std::make_unique<txtBlock>());
    plain->SetBoolParameter("altdAutoLayout", false);
    txtBlock* laidOut = AddObject(std::make_unique<txtBlock>());
    txtAutoLayoutData data;
    // This block gets no parameter in the test. Its saved data is the only thing that says its
    // layout is not automatic, and both commands must take that into account.
    data.autoLayout = false;
    ASSERT_TRUE(data.SaveToObject(laidOut, "ABC"));
    txtBlock* unmarked = AddObject(std::make_unique<txtBlock>());

    struct Case {
        int id;
        std::vector<kcCadObject*> selected;
        Shown shown;
        int mode;
    };
    const Shown autoMode{"uiTextAutoLayoutForm", 279, 363, 279}, plainMode{"uiTextAutoLayoutForm", 344, 366, 344};
    // The two commands agree on the single blocks both are tried with and differ where the blocks
    // give no single answer. With nothing selected, or with an automatic and a plain block
    // together, 32831 opens the plain mode and 33055 the automatic one.
    const Case cases[] = {
        {32831, {}, plainMode, 0},        {32831, {automatic}, autoMode, 1},
        {32831, {plain}, plainMode, 0},   {32831, {automatic, plain}, plainMode, 0},
        {32831, {unmarked}, autoMode, 1}, {32831, {laidOut}, plainMode, 0},
        {33055, {}, autoMode, 1},         {33055, {automatic}, autoMode, 1},
        {33055, {plain}, plainMode, 0},   {33055, {automatic, plain}, autoMode, 1},
        {33055, {laidOut}, plainMode, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " with " << c.selected.size() << " selected");
        // Adding to the selection keeps what is there, so the previous row's blocks have to go
        // first or a row for one block would be tested with several.
        document->ClearSelection();
        for (kcCadObject* object : c.selected)
            document->AddToSelection(object);
        // Cleared for each row, so that exactly one entry afterwards means this row showed the
        // form once.
        shell.drawing.shown.clear();
        document->SetModifiedFlag(false);
        EXPECT_TRUE(Run(c.id));
        ASSERT_EQ(shell.drawing.shown.size(), 1u);
        EXPECT_EQ(shell.drawing.shown[0], c.shown);
        EXPECT_EQ(forms.made.back().second.mode, c.mode);
        EXPECT_TRUE(document->IsModified());
    }
    // Opening the form is enough to change the object: the row with the unmarked block ran 32831,
    // and the block has carried the parameter since then.
    EXPECT_TRUE(unmarked->HasParameter("altdAutoLayout", utParameter::Bool)) << "the default is added";
}

// -- Messages of the model forms and the dialogs

TEST_F(Commands, ModelFormsNeedAModel)
{
    // The model exists but holds no component yet. Each of the four commands has its own message
    // for this, shown in the order the commands ran, and none of them opens a form.
    KorvaneModelManager& model = MakeModel();
    EXPECT_TRUE(Run(33228));
    EXPECT_TRUE(Run(33229));
    EXPECT_TRUE(Run(33237));
    EXPECT_TRUE(Run(33608));
    EXPECT_EQ(Boxes(),
              (std::vector<std::string>{"nothing to scale", "nothing to triangulate", "nothing to slice", "no draft"}));
    EXPECT_TRUE(forms.made.empty());

    // A flat composite has no draft either.
    rlfDrawableRelief* composite = model.GetCompositeRelief();
    ASSERT_NE(composite, nullptr);
    // Every cell gets the same height, so the composite has data but no difference between its
    // lowest and highest point. The draft command treats that like an empty model.
    composite->Reset(-1.0f);
    boxes.Clear();
    EXPECT_TRUE(Run(33608));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"no draft"});

    // Heights from -1 to 2: every form opens; slicing learns the range and the thickness.
    composite->SetHeight(3, 3, 2.0f);
    // One raised cell is enough for a range: the highest point is 2, the lowest is -1, and 2 -
    // (-1) gives the 3.0 that the slicing form must receive.
    boxes.Clear();
    shell.log.clear();
    for (int id : {33228, 33229, 33237, 33608})
        EXPECT_TRUE(Run(id));
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(forms.Classes(), (std::vector<std::string>{"uiScaleModelDialog", "uiTriangulateModelDialog",
                                                         "uiSlicingDialog", "uiAddDraftDialog"}));
    // The third form made is the slicing dialog, as the list of classes above confirms, so the
    // index depends on the order of the ids in the loop.
    const kcFormArguments& slicing = forms.made[2].second;
    EXPECT_DOUBLE_EQ(slicing.heightRange, 3.0);
    EXPECT_DOUBLE_EQ(slicing.materialThickness, 10.0);
    EXPECT_EQ(std::count(shell.log.begin(), shell.log.end(), "modelling pane 0"), 3) << "slicing keeps the pane";
}

TEST_F(Commands, ModalDialogs)
{
    EXPECT_TRUE(Run(33151));
    EXPECT_EQ(shell.log, std::vector<std::string>{"modal uiSnappingDialog"});
    forms.made.clear();

    // Plate production needs a selection.
    EXPECT_TRUE(Run(33130));
    // The command reports the empty selection instead of opening the dialog. A single open vector
    // is enough to get past this check.
    EXPECT_EQ(Boxes(), std::vector<std::string>{"nothing selected"});
    EXPECT_TRUE(forms.made.empty());
    Select({AddOpenVector({{0, 0}, {1, 1}})});
    EXPECT_TRUE(Run(33130));
    EXPECT_EQ(shell.log.back(), "modal uiPlateProductionDialog");
    EXPECT_EQ(State(33130).enabled, true);
}

TEST_F(Commands, TilingRefusesWhatItCannotTile)
{
    // The block has its origin at the centre, the one condition that is wrong here, so the single
    // message names the cause.
    block.SetBlock(true, 200, 100, 10, mcMaterialBlock::XYCentre, {0, 0}, 0);
    EXPECT_TRUE(Run(33354));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"origin not lower left"});

    // The origin is put right before the toolpath is added. Otherwise the refusal over the origin
    // could hide the one over the drill tool.
    block.SetBlock(true, 200, 100, 10, mcMaterialBlock::XYLowerLeft, {0, 0}, 0);
    manager.Add(std::make_unique<mcToolpath>("drill", std::make_unique<mcTool>(13, mcToolData{}), mcToolpathPosData(),
                                             nullptr));
    boxes.Clear();
    EXPECT_TRUE(Run(33354));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"drill banks"});
    EXPECT_TRUE(forms.made.empty());
}

TEST_F(Commands, TilingAsksToLeaveTheRotaryDisplayAndMakesItsDialogOnce)
{
    Recording3dView view3d;
    document->Set3dView(&view3d);
    ASSERT_TRUE(SetRotaryWrapping(1, &block, 20));

    // The answer must be queued before the command runs, because the box is answered while Run is
    // still on the stack.
    boxes.QueueAnswer(IDNO);
    EXPECT_TRUE(Run(33354));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"leave rotary?"});
    EXPECT_EQ(boxes.Boxes()[0].flags & MB_YESNO, unsigned(MB_YESNO));
    EXPECT_TRUE(forms.made.empty());
    // After No, the view has been told nothing and no dialog has been made, so declining leaves
    // everything as it was.
    EXPECT_TRUE(view3d.calls.empty());

    // After Yes the view is turned flat and the dialog is made. The pointer kept below lets the
    // later presses be counted on the same dialog object.
    boxes.QueueAnswer(IDYES);
    EXPECT_TRUE(Run(33354));
    EXPECT_EQ(view3d.calls, std::vector<std::string>{"flat"});
    ASSERT_EQ(forms.made.size(), 1u);
    EXPECT_EQ(forms.made[0].first, "uiToolpathDicerDialog");
    EXPECT_EQ(forms.made[0].second.templateId, 622);
    EXPECT_EQ(shell.log.back(), "modeless uiToolpathDicerDialog");
    documenttest::RecordingForm* dialog = forms.last;

    // Later presses toggle the one dialog: shown, it hides itself; hidden, it shows and reloads.
    ResetRotaryWrapping();
    EXPECT_TRUE(Run(33354));
    EXPECT_EQ(forms.made.size(), 1u) << "made once";
    EXPECT_EQ(dialog->cancels, 1) << "shown already: hidden";
    EXPECT_EQ(dialog->refreshes, 0);
    // Taking the dialog out of the shell's set of shown windows makes it count as hidden. The next
    // press must then refresh it, and the cancel count has to stay at 1.
    shell.shownWindows.erase(dialog);
    EXPECT_TRUE(Run(33354));
    EXPECT_EQ(forms.made.size(), 1u);
    EXPECT_EQ(dialog->refreshes, 1) << "hidden: shown again and reloaded";
    EXPECT_EQ(dialog->cancels, 1);
    // The view is a local of this test, so the document must let go of the pointer before the view
    // is destroyed.
    document->Set3dView(nullptr);
}

TEST_F(Commands, TheDepthCameraWizardWaitsForTheDrawingForm)
{
    shell.drawing.formClasses = {"CCircleForm"};
    // With a drawing form open, the command does nothing but post itself again for later.
    EXPECT_TRUE(Run(33610));
    EXPECT_EQ(shell.log, std::vector<std::string>{"repost 33610"});
    EXPECT_TRUE(forms.made.empty());
    // The test does not take the drawing form out itself, so this run can open the wizard only if
    // the first run has dealt with it. The third run shows the same wizard again: one form made,
    // shown twice.
    EXPECT_TRUE(Run(33610));
    EXPECT_TRUE(Run(33610));
    EXPECT_EQ(forms.Classes(), std::vector<std::string>{"uiKinectWizardDialog"});
    EXPECT_EQ(forms.made[0].second.templateId, 674);
    EXPECT_EQ(std::count(shell.log.begin(), shell.log.end(), "modeless uiKinectWizardDialog"), 2);
}

TEST_F(Commands, LayoutCommands)
{
    // 33189 is a toggle that goes by whether the modelling pane is visible. Hidden, it switches to
    // modelling; once the flag below is set, the same id switches back to the drawing pane.
    EXPECT_TRUE(Run(33189));
    shell.modellingVisible = true;
    EXPECT_TRUE(Run(33189));
    EXPECT_TRUE(Run(33633));
    EXPECT_TRUE(Run(33634));
    EXPECT_EQ(shell.log,
              (std::vector<std::string>{"modelling pane 0", "drawing pane 00", "design panes", "drawing panes"}));

    shell.log.clear();
    shell.modelling.formClasses = {"uiSculptingForm"};
    for (int id : {33189, 33633, 33634})
        EXPECT_TRUE(Run(id));
    // The sculpting form is taken away first, so in the block below the working flag is the only
    // thing left that can stop the commands.
    shell.modelling.formClasses.clear();
    {
        utWorkingFlag busy;
        for (int id : {33189, 33633, 33634})
            EXPECT_TRUE(Run(id));
    }
    // One check covers all six runs, three with the sculpting form and three while busy, as the
    // log was emptied before the first of them.
    EXPECT_TRUE(shell.log.empty());
}

TEST_F(Commands, Show3dViewAsksTheShell)
{
    document->Show3dView();
    EXPECT_EQ(shell.log, std::vector<std::string>{"3d view"});
}

// -- Undo and Redo

namespace {

// A step that asks the composite for two updates and notes whether they were held back.
struct CompositeStep : umUndoRedoState {
    // The step writes to a list that the test owns, and does so only in Undo and Redo. The list
    // must therefore be alive whenever the history is stepped.
    explicit CompositeStep(std::vector<std::string>* log) : umUndoRedoState(9001), m_log(log) {}
    bool Undo(KorvaneCadDoc* document) override { return Step(document, "undo"); }
    bool Redo(KorvaneCadDoc* document) override { return Step(document, "redo"); }
    bool Step(KorvaneCadDoc* document, const std::string& what)
    {
        KorvaneModelManager* model = document->GetModelManager();
        // Two requests in a row give the lock something to gather. Run without a lock, each of
        // them would update the composite by itself.
        model->UpdateCompositeModel(false, false);
        model->UpdateCompositeModel(false, false);
        // "deferred" needs both conditions at this moment: the lock held by whoever runs the step
        // and the update still waiting. If either is missing the step notes "at once" and the
        // tests that compare the text fail.
        m_log->push_back(what + (model->IsLockHeld() && model->IsUpdatePending() ? " deferred" : " at once"));
        return true;
    }
    std::vector<std::string>* m_log;
};

} // namespace

TEST_F(Commands, UndoAndRedoStepTheHistoryOnce)
{
    KorvaneModelManager& model = MakeModel();
    std::vector<std::string> steps;
    ASSERT_TRUE(document->AddUndoState(std::make_unique<CompositeStep>(&steps)));
    document->ActivateTool("kcZoomTool");
    // Emptied after the tool switch, so that only what undo and redo tell the tool is in the log.
    toolLog.clear();
    const int redraws = Invalidations();

    EXPECT_TRUE(Run(57643));
    EXPECT_EQ(steps, std::vector<std::string>{"undo deferred"});
    EXPECT_FALSE(model.IsUpdatePending()) << "the update ran at the lock's release";
    EXPECT_EQ(document->GetUndoManager().GetRedoCount(), 1u);
    EXPECT_GT(Invalidations(), redraws);

    EXPECT_TRUE(Run(57644));
    EXPECT_EQ(steps, (std::vector<std::string>{"undo deferred", "redo deferred"}));
    // The tool is told once for each step. The redo that follows finds an empty list and must
    // leave the log at these two entries.
    EXPECT_EQ(toolLog, (std::vector<std::string>{"undo told kcZoomTool", "redo told kcZoomTool"}));

    // Empty lists: nothing, the tool told nothing.
    EXPECT_TRUE(Run(57644));
    EXPECT_EQ(toolLog.size(), 2u);
}

// Both obstacles are tried on the same waiting step. One undo entry and an empty list of steps at
// the end show that neither attempt used it up.
TEST_F(Commands, NothingWhileBusyOrSculpting)
{
    MakeModel();
    std::vector<std::string> steps;
    ASSERT_TRUE(document->AddUndoState(std::make_unique<CompositeStep>(&steps)));
    {
        utWorkingFlag busy;
        EXPECT_TRUE(Run(57643));
    }
    // The busy flag's block has ended, so from here the sculpting form alone holds the undo back.
    shell.modelling.formClasses = {"uiSculptingForm"};
    EXPECT_TRUE(Run(57643));
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 1u);
}

// While such a form is editing, both commands reset the form instead of moving through the
// history.
TEST_F(Commands, AnEditingShapeOrSweepFormTakesUndoAndRedo)
{
    MakeModel();
    std::vector<std::string> steps;
    ASSERT_TRUE(document->AddUndoState(std::make_unique<CompositeStep>(&steps)));
    ASSERT_TRUE(document->AddUndoState(std::make_unique<CompositeStep>(&steps)));
    // Two steps are added and one is undone, so both lists hold one entry. Undo and redo each have
    // something they could take, and leaving it alone is the form's doing.
    ASSERT_TRUE(Run(57643));
    steps.clear();
    // Set before the openers run, because the forms they make have to be in the editing state from
    // the start.
    forms.editing = true;

    const std::pair<int, std::set<int>> openers[] = {{33175, {}}, {33179, {}}, {33179, {kKeyControl}}};
    for (const auto& [id, held] : openers) {
        SCOPED_TRACE(id);
        // Without Ctrl these commands refuse an occupied modelling toolbox, so the form of the
        // round before has to go first.
        shell.modelling.RemoveForm();
        keys = held;
        ASSERT_TRUE(Run(id));
        // Ctrl only chooses which sweep form opens, and it is let go before undo and redo are
        // tried.
        keys.clear();
        documenttest::RecordingForm* form = shell.modelling.Form();
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(Run(57643));
        EXPECT_TRUE(Run(57644));
        EXPECT_EQ(form->resets, 2) << "undo and redo both reset the form";
        // This is the decisive check. An undo followed by a redo through the history would leave
        // both counts at 1 as well, but it would have written to this list.
        EXPECT_TRUE(steps.empty());
        EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 1u);
        EXPECT_EQ(document->GetUndoManager().GetRedoCount(), 1u);
    }

    // A form that edits nothing leaves the step to the history.
    shell.modelling.Form()->editing = false;
    EXPECT_TRUE(Run(57643));
    EXPECT_EQ(steps, std::vector<std::string>{"undo deferred"});
    EXPECT_EQ(shell.modelling.Form()->resets, 2);
}

TEST_F(Commands, UndoOfAMoveSelectsTheMovedObjectsAgain)
{
    kcCadContour* vector = AddOpenVector({{0, 0}, {10, 0}, {10, 10}});
    const GUID id = vector->GetId();
    // The state is recorded before the move, so it holds the vector as it was at x 0. Recorded
    // afterwards, the undo would bring back the moved shape.
    ASSERT_TRUE(document->AddUndoState(std::make_unique<umVectorModifyState>(9001, vector)));
    // The vector's left edge goes from 0 to 50, and the final check for 0.0 proves that the undo
    // restored it.
    vector->Transform(geMatrix3::translation({50, 0}));
    Select({vector});

    EXPECT_TRUE(Run(57643));
    // From here the object is looked up by id and the old pointer is left alone, since the undo
    // may have put another object in its place. The selection must hold the very object that the
    // layers hold under that id.
    kcSelectionList& selection = document->GetSelection();
    ASSERT_EQ(selection.GetCount(), 1u);
    EXPECT_EQ(selection.GetHead()->GetId(), id);
    EXPECT_EQ(selection.GetHead(), document->GetLayers().FindObjectById(id));
    EXPECT_DOUBLE_EQ(selection.GetHead()->GetExtents().min.x, 0.0);
}

TEST_F(Commands, UndoOfADeletionLeavesTheSelectionEmpty)
{
    kcCadContour* vector = AddOpenVector({{0, 0}, {10, 0}, {10, 10}});
    const GUID id = vector->GetId();
    Select({vector});
    // The state is made while the vector still exists and is selected, so an empty selection at
    // the end is a real result and not just the starting condition.
    ASSERT_TRUE(document->AddUndoState(std::make_unique<umVectorDeleteState>(9001, vector)));
    // The selection is emptied before the object goes, so that it does not keep pointing at
    // something destroyed on the next line.
    document->ClearSelection();
    // Removal hands the ownership back, and the reset destroys the object at once. The pointer is
    // unusable after this, and only the id is used below.
    document->GetLayers().RemoveObjectById(id).reset();

    EXPECT_TRUE(Run(57643));
    EXPECT_NE(document->GetLayers().FindObjectById(id), nullptr);
    EXPECT_TRUE(document->GetSelection().IsEmpty());
}

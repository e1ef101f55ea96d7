// The document's component commands: which component goes under edit, what one step holds, and
// that an attempt that comes to nothing leaves the job and its history as they were.

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "cad/kcCadBitmap.h"
#include "components/ComponentPreviews.h"
#include "components/cmActiveComponentNode.h"
#include "components/cmComponentUndoStates.h"
#include "components/cmGroupNode.h"
#include "components/cmInstanceNode.h"
#include "components/cmMeshModel.h"
#include "components/k3dTextureImage.h"
#include "components/rlfDrawableRelief.h"
#include "document/tests/CommandFixture.h"
#include "foundation/imaging/KorvaneImage.h"
#include "foundation/services/k3dDisplayList.h"
#include "foundation/services/utPopupMenu.h"
#include "foundation/settings/utProfile.h"

using documenttest::CommandShell;
using documenttest::CommandToolbox;
using documenttest::DocumentCommands;
using documenttest::Recording3dView;
using documenttest::RecordingForm;

namespace {

// The value of a cell that holds no data, as distinct from a cell with height 0.
constexpr float kNone = utFloatGrid::NoValue;

// A modelling form that takes over the record it is made with, as the real forms do.
class HoldingForm : public RecordingForm {
public:
    HoldingForm(std::string cls, const kcFormArguments& args)
        : RecordingForm(std::move(cls), args, false, false, nullptr)
    {
        // The record may be absent. When there is one it is moved, which leaves the caller's
        // pointer empty and makes the record live as long as the form.
        if (args.heldRecord)
            held = std::move(*args.heldRecord);
    }
    std::unique_ptr<umUndoRedoState> held;
};

// The shell whose modal dialogs answer as the test says, after running what the test gives.
class ModalShell : public CommandShell {
public:
    int RunModalDialog(utTaskPanelDlg& dialog) override
    {
        // The base class runs first, so the dialog is recorded as usual. The test's action follows
        // before the answer is returned, so the command already sees its effects when the dialog
        // comes back. With any answer but IDOK the action is skipped.
        CommandShell::RunModalDialog(dialog);
        if (answer == IDOK && onOk)
            onOk();
        return answer;
    }
    int answer = IDOK;
    std::function<void()> onOk;
};

// Adds to the base fixture a model with its working relief, words in place of the message texts,
// recording factories for four forms, and a table that answers picks in the 3D view. Tests build
// components on the working grid, select their previews and compare the history before and after a
// command.
class ComponentCommands : public DocumentCommands {
protected:
    void SetUp() override
    {
        // The base fixture has to be ready first, as the factories extended below are the ones
        // already in place.
        DocumentCommands::SetUp();
        SetStringTable({{570, "nothing to delete"},
                        {631, "too few"},
                        {633, "one bitmap"},
                        {646, "cannot smooth"},
                        {647, "no model to smooth"},
                        {650, "nothing to emboss"},
                        {792, "only one hidden"},
                        {793, "selected hidden"},
                        {868, "split needs"},
                        {782, "split describes nothing"},
                        {783, "one sided"},
                        {837, "nothing to edit"},
                        {1016, "not imported"},
                        {800, " - Merged"}});
        // Starts from the installed factories and replaces only the four classes listed, so the
        // other forms go on being made as before.
        kcFormFactories factories = GetFormFactories();
        for (const char* cls :
             {"uiSculptingForm", "uiSmoothModelDialog", "uiEmbossComponentForm", "uiComponentNewDialog"})
            factories[cls] = [this, name = std::string(cls)](const kcFormArguments& args) {
                auto form = std::make_unique<HoldingForm>(name, args);
                // The raw pointer is noted before the form is handed to the caller, who owns it
                // from then on.
                made.push_back(form.get());
                madeClasses.push_back(name);
                return form;
            };
        InstallFormFactories(std::move(factories));
        model = &MakeModel();
        working = model->GetWorkingRelief();
        // Pixel positions are looked up under x * 10000 + y, so (1, 1) is 10001 and (2, 2) is
        // 20002; y must stay below 10000 to keep the keys apart. A position that no test
        // registered yields a default point, which the click test uses as a spot with nothing
        // under it.
        k3dDisplayList::Get().SetPickHook([this](int x, int y) {
            auto found = picks.find(x * 10000 + y);
            return found == picks.end() ? gePoint3{} : found->second;
        });
    }
    void TearDown() override
    {
        // Both hooks are global to the process and refer to this fixture or to a test's locals, so
        // they must be gone before the fixture is.
        k3dDisplayList::Get().SetPickHook(nullptr);
        InstallPopupMenuHook(nullptr);
        DocumentCommands::TearDown();
    }

    // A component of height h over the working cells [c0, c1) x [r0, r1), with its preview.
    cmObjectNode* AddComponent(const char* name, int c0, int r0, int c1, int r1, float h)
    {
        // The clone supplies a grid that matches the working relief, and the reset makes every
        // cell empty, so only the given rectangle carries data. The upper bounds are excluded: 20
        // to 70 on both axes gives 50 x 50 = 2500 cells. The relief is freed on return.
        std::unique_ptr<cmMeshModel> relief = working->Clone(false);
        relief->Reset(kNone);
        for (int r = r0; r < r1; ++r)
            for (int c = c0; c < c1; ++c)
                relief->SetHeight(c, r, h);
        cmObjectNode* node =
            model->AddComponentFromRelief(relief.get(), cmCombineMode::Add, true, name, false, nullptr, true, false);
        // Brings the composite up to date, so a test starts with the new component already in it.
        model->UpdateCompositeModel(false, false);
        return node;
    }
    void ClearComponents()
    {
        // The selection is emptied first, so it does not hold previews of components that are
        // about to be deleted.
        document->ClearSelection();
        // The head is read again in each round, because every deletion changes the list that is
        // being emptied.
        while (model->GetRoot().GetCount() > 0)
            model->DeleteComponentWithId(model->GetRoot().GetHead()->GetId(), false);
    }
    kcCadObject* PreviewOf(cmObjectNode* node) { return document->FindComponentPreview(node); }
    // The world point of a working cell.
    gePoint2 At(double c, double r) const
    {
        // Cell positions may be fractional: 29.5 lands halfway between the points of cells 29 and
        // 30, which keeps a rectangle's edges off the samples.
        return {working->GetOriginX() + c * working->GetCellSizeX(),
                working->GetOriginY() + r * working->GetCellSizeY()};
    }
    // A closed rectangle over working cells, corners between samples.
    kcCadContour* AddRect(double c0, double r0, double c1, double r1)
    {
        const gePoint2 a = At(c0, r0), b = At(c1, r1);
        auto contour = std::make_unique<kdContour>();
        contour->MoveTo2D(a);
        // The last point repeats the first corner, so the outline returns to its start before the
        // ends are joined.
        for (gePoint2 p : {gePoint2{b.x, a.y}, b, gePoint2{a.x, b.y}, a})
            contour->LineTo2D(p);
        contour->JoinEnds();
        return AddObject(std::make_unique<kcCadContour>(std::move(contour)));
    }
    // A five-pointed star round the cell centre.
    kcCadContour* AddStar(double cc, double rc, double outer, double inner)
    {
        auto contour = std::make_unique<kdContour>();
        // Ten corners, 36 degrees apart and starting straight up, take the outer radius at even
        // and the inner one at odd positions: corner 0 lies at 90 degrees outside, corner 1 at 126
        // degrees inside.
        for (int i = 0; i < 10; ++i) {
            const double radius = i % 2 ? inner : outer, angle = M_PI / 2 + i * M_PI / 5;
            const gePoint2 p = At(cc + radius * std::cos(angle), rc + radius * std::sin(angle));
            i == 0 ? contour->MoveTo2D(p) : contour->LineTo2D(p);
        }
        // Returns to the first corner, which lies straight above the centre, because the loop
        // stops at the tenth corner and JoinEnds needs the ends to meet.
        contour->LineTo2D(At(cc, rc + outer));
        contour->JoinEnds();
        return AddObject(std::make_unique<kcCadContour>(std::move(contour)));
    }
    // The cells with data of the named component's grid; -1 for none.
    int CellsWithHeight(const char* name)
    {
        // The component is found by name each time, so the count also works after an undo has
        // brought one back. A missing name and a node without a grid both give -1, which keeps
        // them apart from a grid whose cells are all empty.
        cmObjectNode* node = model->FindTopComponentByName(name);
        const cmMeshModel* grid = node ? node->GetMeshModel() : nullptr;
        if (!grid)
            return -1;
        int count = 0;
        for (int r = 0; r < grid->GetRows(); ++r)
            for (int c = 0; c < grid->GetColumns(); ++c)
                count += grid->Get(c, r) != kNone;
        return count;
    }
    // What the history shows: its count and its newest record.
    std::pair<size_t, GUID> History()
    {
        GUID id;
        // If there is no step the id keeps its default value. Together with the count, the id
        // reveals a step that was replaced by another, which the count alone would miss.
        document->GetLastUndoStateId(id);
        return {document->GetUndoManager().GetUndoCount(), id};
    }
    void ClearHistory()
    {
        // Besides the steps this resets the modified flag and the recorded message boxes, so what
        // a test checks afterwards comes from the command and not from its preparation.
        document->GetUndoManager().Clear();
        document->SetModifiedFlag(false);
        boxes.Clear();
    }
    // The height of 1.0 sets a registered point apart from the default point given for unknown
    // pixels.
    void Pick(int x, int y, gePoint2 point) { picks[x * 10000 + y] = gePoint3(point, 1.0); }

    ModalShell modalShell;
    KorvaneModelManager* model = nullptr;
    rlfDrawableRelief* working = nullptr;
    // These pointers do not own the forms, and a form may be gone while its entry remains. The
    // tests only ask whether the list is empty.
    std::vector<HoldingForm*> made;
    // Kept separately from the pointers, as the class names stay readable after the forms are
    // gone.
    std::vector<std::string> madeClasses;
    std::map<int, gePoint3> picks;
};

} // namespace

TEST_F(ComponentCommands, AFailedAttemptLeavesTheJobAndTheHistoryAsTheyWere)
{
    // Each command is tried with a selection it cannot use; a component is there already, and the
    // history holds one step of an earlier edit.
    struct Case {
        const char* what;
        std::function<void()> setUp;
        int command;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"sculpt: the new-component dialog cancelled",
         [this] {
             // With two components and none selected, sculpting cannot choose by itself and opens
             // the new-component dialog, which this row cancels.
             AddComponent("Second", 100, 20, 120, 40, 1.0f);
             modalShell.answer = IDCANCEL;
         },
         33182,
         {}},
        {"sculpt: the only component hidden",
         [this] { model->FindTopComponentByName("Boss")->SetVisible(false); },
         33182,
         {"only one hidden"}},
        {"smooth: a selected component hidden",
         [this] {
             // The component is selected while visible and hidden afterwards, so the command meets
             // a selected component that it cannot use. Two messages are expected, the reason
             // first.
             cmObjectNode* second = AddComponent("Second", 100, 20, 120, 40, 1.0f);
             Select({PreviewOf(second)});
             second->SetVisible(false);
         },
         33227,
         {"selected hidden", "cannot smooth"}},
        {"split: a component alone",
         [this] { Select({PreviewOf(model->FindTopComponentByName("Boss"))}); },
         33341,
         {"split needs"}},
        {"split: a vector that misses the component",
         [this] {
             // The rectangle covers cells 200 to 220 by 100 to 120, far from Boss at 20 to 70, so
             // the whole component lies on one side of the split.
             Select({PreviewOf(model->FindTopComponentByName("Boss")), AddRect(200, 100, 220, 120)});
         },
         33341,
         {"one sided"}},
        {"delete inside: a vector away from the component",
         [this] {
             Select({PreviewOf(model->FindTopComponentByName("Boss")), AddRect(200, 100, 220, 120)});
         },
         33196,
         {"nothing to delete"}},
        {"delete inside: the component alone",
         [this] { Select({PreviewOf(model->FindTopComponentByName("Boss"))}); },
         33196,
         {"too few"}},
        {"delete outside: a vector and no component",
         [this] {
             // Two objects are selected, but neither is a component, so the size of the selection
             // alone does not satisfy the command.
             Select({AddRect(0, 0, 10, 10), AddRect(5, 5, 8, 8)});
         },
         33197,
         {"too few"}},
        {"emboss: no component becomes active",
         [this] {
             AddComponent("Second", 100, 20, 120, 40, 1.0f);
             keys.clear();
         },
         33689,
         {"nothing to emboss"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets a new Boss, because an earlier row may have hidden it or added a second
        // component beside it.
        ClearComponents();
        cmObjectNode* boss = AddComponent("Boss", 20, 20, 70, 70, 2.0f);
        ASSERT_NE(boss, nullptr);
        // The first row makes the dialog cancel, and without this line the later rows would
        // inherit that answer.
        modalShell.answer = IDOK;
        c.setUp();
        // Comes after the row's own preparation, as adding and hiding components must not count as
        // history, change or message.
        ClearHistory();
        // The earlier edit is a batch: a state with true opens it, the name change is its content,
        // and a state with false closes it. The command under test must leave it exactly as the
        // newest entry.
        document->AddUndoState(std::make_unique<umBatchUndoRedoState>(9001, true));
        document->AddUndoState(std::make_unique<umComponentPropertyChange>(umComponentPropertyChange::NameChanged,
                                                                           std::vector<cmObjectNode*>{boss}, 4));
        document->AddUndoState(std::make_unique<umBatchUndoRedoState>(9001, false));
        // Cleared again in case adding the states set it, since the loop expects the flag to be
        // false after most commands.
        document->SetModifiedFlag(false);
        const auto before = History();
        const int bossCells = CellsWithHeight("Boss");
        made.clear();

        Run(c.command);

        EXPECT_EQ(History(), before);
        EXPECT_EQ(cmActiveComponentNode::GetLiveCount(), 0);
        EXPECT_EQ(CellsWithHeight("Boss"), bossCells);
        // The class names are not emptied between rows, so their last entry means something only
        // when this row made a form. The one form allowed is the dialog that the first row
        // cancels.
        EXPECT_TRUE(made.empty() || madeClasses.back() == "uiComponentNewDialog");
        EXPECT_EQ(Boxes(), c.messages);
        if (c.command != 33689) {
            EXPECT_FALSE(document->IsModified());
        }
    }
}

TEST_F(ComponentCommands, SculptAndSmoothTakeTheOnlyComponentAndHandTheirFormTheActivation)
{
    cmObjectNode* boss = AddComponent("Boss", 20, 20, 70, 70, 2.0f);
    ASSERT_NE(boss, nullptr);
    Recording3dView view3d;
    document->Set3dView(&view3d);
    // These two parameters make the job a wrapped one. The view must then receive "flat" before
    // "top" when sculpting starts.
    document->GetParameters().SetInt("WrapAxis", 1);
    document->GetParameters().SetDouble("WrapDiameter", 50.0);
    ClearHistory();

    Run(33182);
    ASSERT_EQ(madeClasses, std::vector<std::string>{"uiSculptingForm"});
    // One component is under edit for as long as the form is open, and the check below makes sure
    // it is Boss, which nobody selected.
    EXPECT_EQ(cmActiveComponentNode::GetLiveCount(), 1);
    GUID active;
    EXPECT_TRUE(model->GetActiveComponentId(active));
    EXPECT_EQ(active, boss->GetId());
    EXPECT_EQ(modalShell.modelling.shown.back(), (CommandToolbox::Shown{"uiSculptingForm", 508, 544, 508}));
    // A wrapped job is sculpted flat, from the top.
    EXPECT_EQ(view3d.calls, (std::vector<std::string>{"flat", "top"}));
    // Opening the form adds no step to the history by itself.
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 0u);
    // Ends the edit, so that the smoothing command starts with no component active and has to
    // activate one itself.
    model->FinishComponentEditing(false);
    document->Set3dView(nullptr);

    Run(33227);
    ASSERT_EQ(madeClasses.back(), "uiSmoothModelDialog");
    EXPECT_EQ(modalShell.modelling.shown.back(), (CommandToolbox::Shown{"uiSmoothModelDialog", 557, 645, 557}));
    EXPECT_TRUE(model->GetActiveComponentId(active));
    model->FinishComponentEditing(false);

    // With several components and none selected, sculpt asks for a new one; what the dialog
    // selects is then taken.
    cmObjectNode* second = AddComponent("Second", 100, 20, 120, 40, 1.0f);
    // The selection is made while the dialog is running, as the new-component dialog would do, so
    // the command must look at the selection again after the dialog returns.
    modalShell.onOk = [&] { Select({PreviewOf(second)}); };
    Run(33182);
    // The dialog comes first and the sculpting form second, so the last two entries show the order
    // in which they were made.
    EXPECT_EQ(madeClasses[madeClasses.size() - 2], "uiComponentNewDialog");
    EXPECT_EQ(madeClasses.back(), "uiSculptingForm");
    EXPECT_TRUE(model->GetActiveComponentId(active));
    EXPECT_EQ(active, second->GetId());
    model->FinishComponentEditing(false);
}

TEST_F(ComponentCommands, SmoothingWithoutAModelSaysSo)
{
    // The model has no component at all, which has its own message, different from the one for a
    // component that cannot be smoothed.
    Run(33227);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"no model to smooth"});
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 0u);
}

TEST_F(ComponentCommands, DeletingInsideOrOutsideClearsTheCellsOfOneStep)
{
    struct Case {
        const char* what;
        bool outside;
        bool star;
        int left; // cells of the 50 x 50 component left
    };
    // The square runs from sample 30 to sample 50 of both axes; its mask holds the cells inside
    // and along its outline, 30..50: 441 cells.
    const Case cases[] = {
        {"inside a square", false, false, 2500 - 441},
        {"outside a square", true, false, 441},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearComponents();
        cmObjectNode* boss = AddComponent("Boss", 20, 20, 70, 70, 2.0f);
        ASSERT_EQ(CellsWithHeight("Boss"), 2500);
        // The corners at 29.5 and 49.5 fall between samples. Of the component's 2500 cells the
        // mask takes 21 x 21 = 441, which leaves 2500 - 441 = 2059 inside the square's case and
        // 441 in the other.
        Select({PreviewOf(boss), AddRect(29.5, 29.5, 49.5, 49.5)});
        ClearHistory();

        EXPECT_TRUE(document->DeleteModelInsideOutsideVectors(c.outside, true));
        EXPECT_TRUE(Boxes().empty());
        EXPECT_EQ(CellsWithHeight("Boss"), c.left);
        EXPECT_EQ(cmActiveComponentNode::GetLiveCount(), 0);
        // Activating the component, clearing its cells and ending the edit together make one step,
        // whose name id tells inside (629) from outside (630).
        EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 1u);
        EXPECT_EQ(document->GetUndoManager().GetUndoState(0)->GetNameId(), c.outside ? 630 : 629);
        EXPECT_TRUE(document->IsModified());

        // One undo gives the whole component back, with its preview, none under edit.
        document->OnEditUndo();
        EXPECT_EQ(CellsWithHeight("Boss"), 2500);
        EXPECT_EQ(cmActiveComponentNode::GetLiveCount(), 0);
        EXPECT_EQ(model->FindTopComponentByName("Boss")->GetId(), boss->GetId());
        kcCadObject* back = PreviewOf(model->FindTopComponentByName("Boss"));
        ASSERT_NE(back, nullptr);
        document->ClearSelection();
        // Selecting the preview that came back must also mark its component as selected, which
        // shows that the two are linked again after the undo.
        EXPECT_TRUE(document->AddToSelection(back));
        EXPECT_TRUE(model->FindTopComponentByName("Boss")->IsSelected());

        // The component that came back outlives the step it was undone from.
        ClearHistory();
        ASSERT_NE(model->FindTopComponentByName("Boss"), nullptr);
        EXPECT_EQ(CellsWithHeight("Boss"), 2500);
        // It takes the same delete again; selecting its preview twice leaves one entry.
        Select({back, AddRect(29.5, 29.5, 49.5, 49.5)});
        EXPECT_TRUE(document->DeleteModelInsideOutsideVectors(c.outside, true));
        ASSERT_NE(model->FindTopComponentByName("Boss"), nullptr);
        // The second delete gives the same count as the first, so the restored grid behaves like
        // the original one.
        EXPECT_EQ(CellsWithHeight("Boss"), c.left);
    }
}

TEST_F(ComponentCommands, AStarClearsTheCellsWhoseSamplesItCovers)
{
    cmObjectNode* boss = AddComponent("Boss", 20, 20, 70, 70, 2.0f);
    // The points reach 20 cells from (45, 45), to between 25 and 65, so the star lies wholly
    // inside the component at 20 to 70.
    kcCadContour* star = AddStar(45, 45, 20, 8);
    // The oracle: the cells of the component whose sample point the star holds go, and of the
    // others only those the mask's outline passes through, within a cell of the star's edges.
    std::vector<gePoint2> edge;
    star->GetContour()->GetPolyline(edge, 0.001);
    const auto nearTheEdge = [&](const gePoint2& p) {
        // j trails i by one and starts at the last point, so the closing segment from the last
        // point to the first is measured too.
        for (size_t i = 0, j = edge.size() - 1; i < edge.size(); j = i++)
            if (gePoint2::vectorToSegment(p, edge[j], edge[i], false).length() <= 1.0)
                return true;
        return false;
    };
    // A cell counts as near only when its sample is not inside, so the two counts do not overlap
    // and can be added for the lower bound.
    int inside = 0, near = 0;
    for (int r = 20; r < 70; ++r)
        for (int c = 20; c < 70; ++c) {
            const gePoint2 sample = working->CellToWorld(c, r);
            if (star->GetContour()->IsPointInside(sample))
                ++inside;
            else if (nearTheEdge(sample))
                ++near;
        }
    // Guards the comparison below against an empty oracle. The star's area is about 5 x 20 x 8 x
    // sin 36°, or 470 cells, well above this limit.
    ASSERT_GT(inside, 200);
    Select({PreviewOf(boss), star});
    ClearHistory();
    EXPECT_TRUE(document->DeleteModelInsideOutsideVectors(false, true)) << testing::PrintToString(Boxes());
    // Samples lying on the star's edges may go either way.
    EXPECT_LE(CellsWithHeight("Boss"), 2500 - inside + 10);
    // At most the covered cells and those along the outline may be gone. The check before it
    // demands that nearly all covered cells are, and the one after it that more than 20 further
    // cells went as well.
    EXPECT_GE(CellsWithHeight("Boss"), 2500 - inside - near);
    EXPECT_LT(CellsWithHeight("Boss"), 2500 - inside - 20); // the outline goes too
}

TEST_F(ComponentCommands, DeletingOutsideAStarUndoesAndRedoesToTheExactGridAndComposite)
{
    // A sloped component beside a flat one, trimmed by a star: the step's composite is the one a
    // full rebuild gives, and undo and redo bring back exactly the grids and pictures before and
    // after it.
    std::unique_ptr<cmMeshModel> relief = working->Clone(false);
    relief->Reset(kNone);
    // The heights change with both column and row, so a grid restored with shifted cells would
    // differ. Cell (15, 15), for example, gets 0.25 + 0.15 + 0.003 x (225 % 17 = 4) = 0.412.
    for (int r = 15; r < 75; ++r)
        for (int c = 15; c < 75; ++c)
            relief->SetHeight(c, r, 0.25f + 0.01f * float(c) + 0.003f * float(r * r % 17));
    cmObjectNode* boss =
        model->AddComponentFromRelief(relief.get(), cmCombineMode::Add, true, "Boss", false, nullptr, true, false);
    AddComponent("Flat", 5, 5, 12, 90, 1.5f);
    model->UpdateCompositeModel(false, false);
    // Holds copies of the component's grid, the composite and the displayed picture, so later
    // edits cannot alter a saved state. Equality is exact, value by value and byte by byte.
    struct State {
        std::vector<float> component, composite;
        std::vector<uint8_t> picture;
        bool operator==(const State&) const = default;
    };
    auto now = [&] {
        State state;
        // Looked up by name on every call, so the state is read from whichever component currently
        // carries the name.
        const cmMeshModel* grid = model->FindTopComponentByName("Boss")->GetMeshModel();
        state.component.assign(grid->GetData(), grid->GetData() + grid->GetCellCount());
        const cmMeshModel* composite = model->GetCompositeRelief();
        state.composite.assign(composite->GetData(), composite->GetData() + composite->GetCellCount());
        const k3dTextureImage* picture = model->GetDisplayTexture();
        state.picture.assign(picture->GetBits(), picture->GetBits() + picture->GetRowStride() * picture->GetHeight());
        return state;
    };
    const State before = now();
    Select({PreviewOf(boss), AddStar(45, 45, 25, 10)});
    ClearHistory();
    ASSERT_TRUE(document->DeleteModelInsideOutsideVectors(true, true));
    const State after = now();
    // The component has 60 x 60 = 3600 cells, and the star must leave less than half. With the
    // next check this makes sure that the step changed something, so equality after undo is not
    // empty.
    EXPECT_LT(CellsWithHeight("Boss"), 3600 / 2);
    EXPECT_NE(after.composite, before.composite);
    // Rebuilds the composite in full without touching the component. Equal states mean that the
    // step's own update had already reached the same result.
    model->UpdateCompositeModel(false, false);
    EXPECT_TRUE(now() == after);

    document->OnEditUndo();
    EXPECT_TRUE(now() == before);
    document->OnEditRedo();
    EXPECT_TRUE(now() == after);
    // The second undo shows that the redo left a record that can be undone again, to the same
    // exact state.
    document->OnEditUndo();
    EXPECT_TRUE(now() == before);
}

TEST_F(ComponentCommands, OutsideAVectorAroundTheWholeComponentIsAChangeWithoutMessage)
{
    cmObjectNode* boss = AddComponent("Boss", 20, 20, 70, 70, 2.0f);
    // The rectangle from 10 to 80 encloses the component at 20 to 70, so nothing lies outside it
    // and no cell is cleared. The command still succeeds and records one step.
    Select({PreviewOf(boss), AddRect(10, 10, 80, 80)});
    ClearHistory();
    EXPECT_TRUE(document->DeleteModelInsideOutsideVectors(true, true));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(CellsWithHeight("Boss"), 2500);
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 1u);
    EXPECT_EQ(cmActiveComponentNode::GetLiveCount(), 0);
}

TEST_F(ComponentCommands, InsideWithoutVectorsTheOtherComponentIsTheMask)
{
    // Two touching components: the second overlaps the first's right ten columns.
    cmObjectNode* first = AddComponent("First", 20, 20, 70, 70, 2.0f);
    cmObjectNode* second = AddComponent("Second", 60, 20, 90, 70, 1.0f);
    second->SetCombineMode(cmCombineMode::Multiply); // masks all the same
    Select({PreviewOf(first), PreviewOf(second)});
    ClearHistory();
    EXPECT_TRUE(document->DeleteModelInsideOutsideVectors(false, true));
    EXPECT_EQ(CellsWithHeight("First"), 2500 - 500);
    EXPECT_EQ(CellsWithHeight("Second"), 1500);
    EXPECT_EQ(second->GetCombineMode(), cmCombineMode::Multiply);
    // The working relief holds nothing of the mask afterwards.
    EXPECT_TRUE(working->IsTransparent());
    document->OnEditUndo();
    EXPECT_EQ(CellsWithHeight("First"), 2500);
}

TEST_F(ComponentCommands, SplitMakesTwoPartsInOneStep)
{
    cmObjectNode* boss = AddComponent("Boss", 20, 20, 70, 70, 2.0f);
    // The square lies within the component, so there are cells on both sides, which the command
    // needs in order to make two parts.
    Select({PreviewOf(boss), AddRect(29.5, 29.5, 49.5, 49.5)});
    ClearHistory();
    Run(33341);
    EXPECT_TRUE(Boxes().empty());
    // The mask holds the square's inside and its outline: 21 x 21 cells.
    EXPECT_EQ(CellsWithHeight("Boss - A"), 441);
    // The parts add up to the whole, 441 + 2059 = 2500, so no cell is lost and none is in both.
    EXPECT_EQ(CellsWithHeight("Boss - B"), 2059);
    EXPECT_EQ(model->FindTopComponentByName("Boss"), nullptr);
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 1u);
    // A single undo must remove both parts and bring the original back, which is why the split has
    // to be one step.
    document->OnEditUndo();
    EXPECT_EQ(CellsWithHeight("Boss"), 2500);
    EXPECT_EQ(model->FindTopComponentByName("Boss - A"), nullptr);
    EXPECT_EQ(cmActiveComponentNode::GetLiveCount(), 0);
}

TEST_F(ComponentCommands, ClicksInThe3dViewBuildAndTrimTheSelection)
{
    cmObjectNode* first = AddComponent("First", 20, 20, 70, 70, 2.0f);
    cmObjectNode* second = AddComponent("Second", 100, 20, 150, 70, 1.0f);
    // Two points lie on the components and the third on neither. Pixel (9, 9), clicked later, is
    // deliberately not registered here, so the pick hook returns its default point.
    Pick(1, 1, At(45, 45));
    Pick(2, 2, At(125, 45));
    Pick(3, 3, At(200, 120)); // on the composite, no component there
    const auto selected = [&] {
        return std::pair<bool, bool>{PreviewOf(first)->IsSelected(), PreviewOf(second)->IsSelected()};
    };

    EXPECT_TRUE(document->OnView3dLButtonDown(0, {1, 1}));
    EXPECT_EQ(selected(), (std::pair<bool, bool>{true, false}));
    EXPECT_TRUE(document->OnView3dLButtonDown(KorvaneCadDoc::ClickShift, {2, 2}));
    EXPECT_EQ(selected(), (std::pair<bool, bool>{true, true}));
    // The components' own flags are checked beside those of the previews, as both have to change
    // together.
    EXPECT_TRUE(first->IsSelected() && second->IsSelected());
    // A selected one clicked again leaves the selection.
    document->OnView3dLButtonDown(KorvaneCadDoc::ClickShift, {1, 1});
    EXPECT_EQ(selected(), (std::pair<bool, bool>{false, true}));
    // Without Shift a click starts again.
    document->OnView3dLButtonDown(0, {1, 1});
    EXPECT_EQ(selected(), (std::pair<bool, bool>{true, false}));
    // Nothing under the cursor, or no component there: nothing selected.
    document->OnView3dLButtonDown(0, {3, 3});
    EXPECT_EQ(selected(), (std::pair<bool, bool>{false, false}));
    document->OnView3dLButtonDown(0, {1, 1});
    document->OnView3dLButtonDown(0, {9, 9});
    EXPECT_EQ(selected(), (std::pair<bool, bool>{false, false}));

    // While the toolpath preview form is open the view keeps the left click.
    modalShell.toolpaths.formClasses = {"CSimulationForm"};
    // False leaves the click to the view. The selection was emptied just before, so an unselected
    // preview confirms that the click was not used as well.
    EXPECT_FALSE(document->OnView3dLButtonDown(0, {1, 1}));
    EXPECT_FALSE(PreviewOf(first)->IsSelected());
    // Removed before the sculpting form is set, so each of the two forms is tested as the only
    // reason.
    modalShell.toolpaths.formClasses.clear();
    // While sculpting the view keeps the click.
    modalShell.modelling.formClasses = {"uiSculptingForm"};
    EXPECT_FALSE(document->OnView3dLButtonDown(0, {1, 1}));
    EXPECT_FALSE(document->OnView3dRButtonDown(0, {1, 1}));
    EXPECT_FALSE(PreviewOf(first)->IsSelected());
}

TEST_F(ComponentCommands, TheContextMenuChecksAndSetsTheCombineMode)
{
    cmObjectNode* first = AddComponent("First", 20, 20, 70, 70, 2.0f);
    // A mode other than the Add that components are created with, so the checked entry must come
    // from this component's current mode.
    first->SetCombineMode(cmCombineMode::MergeLowest);
    Pick(1, 1, At(45, 45));
    std::vector<int> checkedSeen;
    utPixelPoint at;
    int choice = KorvaneCadDoc::CommandModeSubtract;
    // The hook refers to the locals above, so the test can change the choice between clicks and
    // read what the latest menu was given.
    InstallPopupMenuHook([&](int menu, const utPixelPoint& point, const utPopupMenuState& state) {
        EXPECT_EQ(menu, 619);
        checkedSeen = state.checked;
        at = point;
        return choice;
    });
    ClearHistory();

    EXPECT_TRUE(document->OnView3dRButtonDown(0, {1, 1}));
    // Exactly one entry is checked, the one for the mode the component has before the choice is
    // applied.
    EXPECT_EQ(checkedSeen, std::vector<int>{33303});
    // The click was at x 1 and the menu is asked for at x 3, so the point is translated on its way
    // to the menu.
    EXPECT_EQ(at.x, 3);
    EXPECT_EQ(first->GetCombineMode(), cmCombineMode::Subtract);
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 1u);
    EXPECT_EQ(document->GetUndoManager().GetUndoState(0)->GetNameId(), 607);
    // Besides testing the undo, this empties the undo list, and the count of 0 after the dismissed
    // menu relies on that.
    document->OnEditUndo();
    EXPECT_EQ(first->GetCombineMode(), cmCombineMode::MergeLowest);

    // A dismissed menu changes nothing; hide, then show every component from another one.
    choice = 0;
    document->OnView3dRButtonDown(0, {1, 1});
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 0u);
    choice = KorvaneCadDoc::CommandHideComponent;
    document->OnView3dRButtonDown(0, {1, 1});
    EXPECT_FALSE(first->IsVisible());
    // A value that no menu supplies here. If it is still there after the click, the hook was not
    // called, although the click itself counts as handled.
    checkedSeen = {1};
    EXPECT_TRUE(document->OnView3dRButtonDown(0, {1, 1})); // no height there now: no menu
    EXPECT_EQ(checkedSeen, std::vector<int>{1});
    // The hidden component can no longer be hit, so a second one is needed to reach the menu that
    // shows them all. It has the Add mode, for which entry 33300 is checked.
    cmObjectNode* second = AddComponent("Second", 100, 20, 150, 70, 1.0f);
    ASSERT_NE(second, nullptr);
    Pick(2, 2, At(125, 45));
    choice = KorvaneCadDoc::CommandShowAllComponents;
    document->OnView3dRButtonDown(0, {2, 2});
    EXPECT_EQ(checkedSeen, std::vector<int>{33300});
    EXPECT_TRUE(first->IsVisible());
}

TEST_F(ComponentCommands, ASelectedBitmapBecomesAComponentNamedAfterItsFile)
{
    auto image = std::make_unique<KorvaneImage>(8, 8, 24);
    // A grey ramp from left to right: the last column reaches 7 x 30 = 210, which still fits in a
    // byte.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            image->SetPixelColor(x, y, utPaletteEntry{uint8_t(x * 30), uint8_t(x * 30), uint8_t(x * 30), 0});
    kcCadBitmap* bitmap = AddObject(std::make_unique<kcCadBitmap>(std::move(image), gePoint2{10, 10}, 20, 20,
                                                                  "/home/user/pictures/Rose.Garden.png"));
    kcCadContour* vector = AddRect(0, 0, 10, 10);
    ClearHistory();

    // A vector beside the bitmap is enough for a refusal, as the command wants the bitmap to be
    // the only selected object.
    Select({bitmap, vector});
    EXPECT_FALSE(document->CreateComponentFromSelectedBitmap());
    EXPECT_EQ(Boxes(), std::vector<std::string>{"one bitmap"});
    document->ClearSelection();
    Select({bitmap});
    EXPECT_TRUE(document->CreateComponentFromSelectedBitmap());
    // The folder and only the last extension are dropped, so the dot within the file's name
    // survives.
    EXPECT_NE(model->FindTopComponentByName("Rose.Garden"), nullptr);
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 1u);
}

TEST_F(ComponentCommands, FindComponentPreviewFollowsTheSelectionAndForgetsStaleIds)
{
    cmObjectNode* boss = AddComponent("Boss", 20, 20, 70, 70, 2.0f);
    kcCadObject* preview = PreviewOf(boss);
    ASSERT_NE(preview, nullptr);

    // The selected preview wins and the node's link is refreshed from it.
    boss->SetPreviewId(GUID::Create());
    Select({preview});
    EXPECT_EQ(PreviewOf(boss), preview);
    EXPECT_EQ(boss->GetPreviewId(), preview->GetId());
    // With nothing selected the lookups below have to go by the stored id, which is what they
    // test.
    document->ClearSelection();

    // An id that names another kind of object is stale and forgotten; one that names nothing is
    // kept for a preview made again under it.
    kcCadContour* vector = AddRect(0, 0, 10, 10);
    // The id belongs to a vector that exists, so the lookup finds an object of the wrong kind,
    // returns null and clears the link.
    boss->SetPreviewId(vector->GetId());
    EXPECT_EQ(PreviewOf(boss), nullptr);
    EXPECT_TRUE(boss->GetPreviewId().IsNull());
    const GUID missing = GUID::Create();
    boss->SetPreviewId(missing);
    EXPECT_EQ(PreviewOf(boss), nullptr);
    EXPECT_EQ(boss->GetPreviewId(), missing);
    // The correct link is restored before the grouping, so the null afterwards is due to the group
    // and not to a bad id.
    boss->SetPreviewId(preview->GetId());

    // None for a node inside a group, nor for the component under edit.
    cmObjectNode* second = AddComponent("Second", 100, 20, 120, 40, 1.0f);
    cmGroupNode* group = model->GroupComponentsWithIds({boss->GetId(), second->GetId()}, nullptr, true, 0);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(PreviewOf(boss), nullptr);
}

TEST_F(ComponentCommands, EmbossAsksBeforeAComponentThatWasNotImported)
{
    ASSERT_NE(AddComponent("Boss", 20, 20, 70, 70, 2.0f), nullptr);
    ClearHistory();
    // Cancel is queued for the question. The component activated for embossing must be released
    // again, with no form made and no step recorded.
    boxes.QueueAnswer(IDCANCEL);
    Run(33689);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"not imported"});
    EXPECT_TRUE(made.empty());
    EXPECT_EQ(cmActiveComponentNode::GetLiveCount(), 0);
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 0u);

    // A tick under the question with OK: the form opens, and from then on at once.
    boxes.Clear();
    boxes.QueueAnswer(IDOK);
    boxes.QueueCheck(true);
    Run(33689);
    ASSERT_EQ(Boxes(), std::vector<std::string>{"not imported"});
    // The tick is stored under the message's own id, so it silences this question and not the
    // others.
    EXPECT_EQ(ProfileGetInt("DoNotShowAgain", "1016", 0), 1);
    // Ends the first edit, so that the next run activates the component afresh and the live count
    // of 1 belongs to it.
    model->FinishComponentEditing(false);
    boxes.Clear();
    made.clear();
    madeClasses.clear();
    // No answer is queued this time. The question must not appear, and the form opens directly.
    Run(33689);
    EXPECT_TRUE(Boxes().empty());
    ASSERT_EQ(madeClasses, std::vector<std::string>{"uiEmbossComponentForm"});
    EXPECT_EQ(modalShell.modelling.shown.back(), (CommandToolbox::Shown{"uiEmbossComponentForm", 895, 902, 895}));
    EXPECT_EQ(cmActiveComponentNode::GetLiveCount(), 1);
    model->FinishComponentEditing(false);
}

TEST_F(ComponentCommands, BakingReplacesTheSourcesUnlessCtrlIsHeld)
{
    cmObjectNode* first = AddComponent("First", 20, 20, 70, 70, 2.0f);
    cmObjectNode* second = AddComponent("Second", 60, 20, 90, 70, 1.0f);
    Select({PreviewOf(first), PreviewOf(second)});
    ClearHistory();
    // With Ctrl the sources stay and the baked component joins them, 2 + 1 = 3. It is appended at
    // the end and takes over the selection.
    keys = {kKeyControl};
    Run(33332);
    ASSERT_EQ(model->GetRoot().GetCount(), 3u);
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 1u);
    cmGroupNode::Position last = model->GetRoot().GetTailPosition();
    EXPECT_TRUE(model->GetRoot().GetAt(last)->IsSelected());
    EXPECT_FALSE(first->IsSelected());
    // The undo must leave just the two sources, which the second half then bakes again.
    document->OnEditUndo();
    EXPECT_EQ(model->GetRoot().GetCount(), 2u);

    keys.clear();
    // Select adds to what is there, so the selection is emptied first to leave exactly the two
    // sources in it.
    document->ClearSelection();
    Select({PreviewOf(first), PreviewOf(second)});
    Run(33332);
    // Without Ctrl the sources are replaced, so the single component left is the baked one, again
    // selected.
    ASSERT_EQ(model->GetRoot().GetCount(), 1u);
    EXPECT_TRUE(model->GetRoot().GetHead()->IsSelected());
}

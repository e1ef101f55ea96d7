// The geometry selector over the strict fake window: the live selection and its typing delay, the
// layer boxes, OK's refusal, Cancel's restore, the Z range of the selection, and the document's
// select-by-geometry command reaching the dialog by its class name.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadObjectGroup.h"
#include "cad/kcGeometryFilter.h"
#include "cad/kcSelectionList.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "forms/toolpath/ToolpathForms.h"
#include "forms/toolpath/uiGeometrySelectorDialog.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/text/utStringTable.h"
#include "geometry/kdContour.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeClock.h"
#include "testsupport/FakeDialogWindow.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"

namespace {

using Dialog = uiGeometrySelectorDialog;

// Takes the place of real message boxes: it records each text and answers OK at once, so a test
// does not wait for a user.
class Messages : public MessageHandler {
public:
    int Show(WindowHandle, const std::string& text, const std::string&, unsigned) override
    {
        shown.push_back(text);
        return IDOK;
    }
    std::vector<std::string> shown;
};

// A millimetre job of two layers: a 10 mm square and a 6 mm circle on the first, an open vector on
// the second.
class GeometrySelector : public ::testing::Test {
protected:
    // Registration comes first because the document's command finds the dialog by its class name.
    // The string table must be filled before a dialog opens, as the summary and the Z texts are
    // built from it.
    void SetUp() override
    {
        RegisterToolpathForms();
        ASSERT_TRUE(block.SetBlock(true, 100, 50, 10, 0, {0, 0}, 0));
        SetStringTable({{125, "mm"},
                        {806, "none"},
                        {807, "%s objects, %s closed, %s open"},
                        {919, "; Z differs"},
                        {920, "; Z %s %s"},
                        {921, "; nothing selected"},
                        {922, "; no Z"},
                        {955, "check a layer"}});
        document = std::make_unique<KorvaneCadDoc>(&manager);
        for (const char* name : {"Layer 1", "Layer 2"}) {
            // The plain pointer is taken before the layer is moved into the document, which owns
            // it from then on.
            auto layer = std::make_unique<kcCadLayer>(name);
            layers.push_back(layer.get());
            document->GetLayers().AddLayer(std::move(layer), -1);
        }
        // The square and the circle go on layer 0 and the open vector on layer 1. Results listing
        // the square before the circle follow this order of adding.
        square = AddSquare(0, 0);
        circle = AddCircle(50, 3, 0);
        auto open = std::make_unique<kdContour>();
        open->MoveTo2D({0, 20});
        open->LineTo2D({30, 25});
        openVector = Add(std::make_unique<kcCadContour>(std::move(open)), 1);
    }
    // The string table is global, so it is emptied for the tests that follow.
    void TearDown() override { SetStringTable({}); }

    // The layer takes ownership; the returned pointer is for comparing and stays good as long as
    // the document holds the object.
    template <class T> T* Add(std::unique_ptr<T> object, int layer)
    {
        T* raw = object.get();
        layers[static_cast<size_t>(layer)]->AddObject(std::move(object), true);
        return raw;
    }
    kcCadContour* AddSquare(double x, int layer)
    {
        auto contour = std::make_unique<kdContour>();
        contour->MoveTo2D({x, 0});
        for (gePoint2 p : {gePoint2{x + 10, 0}, gePoint2{x + 10, 10}, gePoint2{x, 10}, gePoint2{x, 0}})
            contour->LineTo2D(p);
        // The last line already returns to the starting point. Joining the ends is what turns the
        // contour into a closed one, and the closed count depends on that.
        contour->JoinEnds();
        return Add(std::make_unique<kcCadContour>(std::move(contour)), layer);
    }
    kcCadContour* AddCircle(double x, double radius, int layer)
    {
        return Add(std::make_unique<kcCadContour>(CreateCircleContour(x, 5, radius, 0.001, 0)), layer);
    }
    // The dialog gets the address of the fixture's filter, so its changes can be read there while
    // it is still open. The window is attached before OnInitDialog fills it.
    std::unique_ptr<Dialog> Open(bool showUseFilter = true, bool depth = true)
    {
        auto dialog = std::make_unique<Dialog>(&filter, showUseFilter, depth, document.get());
        dialog->Attach(&window);
        dialog->OnInitDialog();
        return dialog;
    }
    void Click(Dialog& dialog, int id, int state)
    {
        // The state is set before the command is sent, because the handler reads it from the
        // window.
        window.SetCheck(id, state);
        dialog.OnCommand(id);
    }
    // Copies the selection into a vector, so a test can compare content and order in one step.
    std::vector<kcCadObject*> Selected()
    {
        std::vector<kcCadObject*> objects;
        for (kcCadObject* object : document->GetSelection())
            objects.push_back(object);
        return objects;
    }

    testsupport::ScopedSettings settings;
    mcMaterialBlock block;
    // The hooks return the address of the block, so the block is declared before them and outlives
    // them. The same rule orders messages before handler and manager before document.
    testsupport::ScopedJobHooks jobHooks{{{}, [this] { return &block; }, [this] { return &block; }}};
    Messages messages;
    testsupport::ScopedMessageHandler handler{&messages};
    testsupport::FakeClock clock;
    mcToolpathManager manager;
    std::unique_ptr<KorvaneCadDoc> document;
    std::vector<kcCadLayer*> layers;
    kcCadContour* square = nullptr;
    kcCadContour* circle = nullptr;
    kcCadContour* openVector = nullptr;
    kcGeometryFilter filter;
    // One window serves every dialog a test opens. The dialogs are locals of the tests, so they
    // are gone before the window, filter and document are destroyed.
    testsupport::FakeDialogWindow window{Dialog::kTemplateId};
};

// Check boxes act on the selection at once, whereas typing in the diameter field waits, so that
// half-typed numbers do not select anything.
TEST_F(GeometrySelector, CriteriaSelectLiveAndATypedDiameterWaitsForTheTimerOrFocusLoss)
{
    // With the limit to ticked layers off, the criteria alone decide what is selected.
    filter.onlyOnLayers = false;
    auto dialog = Open();
    EXPECT_EQ(window.GetControlText(Dialog::Summary), "none");
    // The filter cannot be used until a criterion is chosen; the same control is enabled once
    // closed vectors are ticked.
    EXPECT_FALSE(window.IsControlEnabled(Dialog::UseFilter));

    Click(*dialog, Dialog::SelectClosed, 1);
    EXPECT_EQ(Selected(), (std::vector<kcCadObject*>{square, circle}));
    EXPECT_EQ(window.GetControlText(Dialog::Summary), "2 objects, 2 closed, 0 open");
    EXPECT_TRUE(window.IsControlEnabled(Dialog::UseFilter));

    // No command goes with this change; it is picked up when the next click makes the dialog read
    // the window.
    window.SetCheck(Dialog::AnyClosed, 0);
    Click(*dialog, Dialog::CirclesOnly, 1);
    Click(*dialog, Dialog::CirclesAny, 0);
    Click(*dialog, Dialog::CirclesGivenDia, 1);
    EXPECT_TRUE(window.IsControlEnabled(Dialog::Diameter));
    EXPECT_TRUE(Selected().empty()) << "no circle of diameter 0";

    window.SetControlText(Dialog::Diameter, "6");
    dialog->OnCommand(Dialog::Diameter, utNotify::EditChange);
    // The delay is 750 on the fake clock: at 749 the old, empty selection still stands, and one
    // more step runs the update.
    clock.Advance(749);
    EXPECT_TRUE(Selected().empty()) << "still typing";
    clock.Advance(1);
    // The circle has a radius of 3, so it matches the typed diameter of 6.
    EXPECT_EQ(Selected(), std::vector<kcCadObject*>{circle});
    EXPECT_EQ(filter.circDia, 6.0);

    window.SetControlText(Dialog::Diameter, "8");
    dialog->OnCommand(Dialog::Diameter, utNotify::EditChange);
    // Losing the focus does the update itself without waiting for the timer that the change has
    // just started.
    dialog->OnCommand(Dialog::Diameter, utNotify::KillFocus);
    EXPECT_TRUE(Selected().empty()) << "leaving the field updates at once";
    clock.Advance(1000); // the pending timer was stopped: nothing runs twice

    // Standard number parsing accepts "nan" and "inf", so checking that the text is a number is
    // not enough; the value has to be finite too.
    for (const char* bad : {"abc", "nan", "inf"}) {
        window.SetControlText(Dialog::Diameter, bad);
        dialog->OnCommand(Dialog::Diameter, utNotify::KillFocus);
        EXPECT_EQ(filter.circDia, 8.0) << bad << " keeps the last good diameter";
    }
}

TEST_F(GeometrySelector, HiddenLayersCannotBeTickedLockedOnesShowTheirIconAndCan)
{
    // The layer states are set before opening, so the rows are built with them.
    layers[0]->SetLocked(true);
    layers[1]->SetVisible(false);
    filter.selectOpen = true;
    filter.selectClosed = true;
    auto dialog = Open();
    ASSERT_EQ(dialog->GetLayerRows().size(), 2u);
    // A row's image is an index into the icon table and not an icon id, so it is looked up there
    // first.
    EXPECT_EQ(Dialog::kLayerIcons[dialog->GetLayerRows()[0].image], 418u);
    EXPECT_EQ(Dialog::kLayerIcons[dialog->GetLayerRows()[1].image], 415u);
    EXPECT_EQ(window.GetCount(Dialog::LayerList), 2);
    // The question before the change can veto it: false leaves the tick as it was. A hidden layer
    // refuses, a locked one does not.
    EXPECT_FALSE(dialog->OnLayerCheckChanging(1, true));
    EXPECT_TRUE(dialog->OnLayerCheckChanging(0, true));

    // The test plays the list control and sends the second notice itself; this one changes the
    // filter.
    dialog->OnLayerCheckChanged(0, true);
    EXPECT_EQ(filter.layerNames, std::vector<std::string>{"Layer 1"});
    // Open vectors are wanted as well, but the open one lies on the second layer, which is not
    // ticked.
    EXPECT_EQ(Selected(), (std::vector<kcCadObject*>{square, circle}));
    dialog->OnLayerCheckChanged(0, false);
    EXPECT_TRUE(filter.layerNames.empty());
}

// OK needs a ticked layer when the filter is to be used and limited to layers. The second dialog
// leaves the filter unused, and the same OK is accepted.
TEST_F(GeometrySelector, OkWithNoLayerCheckedStaysOpenAndCancelPutsEverythingBack)
{
    // Selected before the dialog opens, so that Cancel has something to put back that differs from
    // what the criteria select.
    document->AddToSelection(openVector);
    auto dialog = Open();
    Click(*dialog, Dialog::UseFilter, 1);
    Click(*dialog, Dialog::SelectClosed, 1);
    dialog->OnCommand(Dialog::Ok);
    EXPECT_EQ(messages.shown, std::vector<std::string>{"check a layer"});
    // An answer of 0 means the dialog has not been ended.
    EXPECT_EQ(dialog->GetEndAnswer(), 0) << "stays open";

    Click(*dialog, Dialog::AllLayers, 1);
    // The other button of the pair is cleared by hand and the command sent again, so the dialog
    // reads both in their final state.
    window.SetCheck(Dialog::OnlyCheckedLayers, 0);
    dialog->OnCommand(Dialog::AllLayers);
    EXPECT_EQ(Selected(), (std::vector<kcCadObject*>{square, circle}));
    dialog->OnCommand(Dialog::Cancel);
    EXPECT_EQ(dialog->GetEndAnswer(), IDCANCEL);
    // Cancel undoes the changes in the shared filter as well as the selection; after OK, further
    // down, the change stays.
    EXPECT_FALSE(filter.selectClosed);
    EXPECT_TRUE(filter.onlyOnLayers);
    EXPECT_EQ(Selected(), std::vector<kcCadObject*>{openVector}) << "the selection as it was at opening";

    auto again = Open();
    Click(*again, Dialog::SelectClosed, 1);
    again->OnCommand(Dialog::Ok);
    EXPECT_EQ(again->GetEndAnswer(), IDOK) << "the filter is not used, so no layer is needed";
    EXPECT_TRUE(filter.selectClosed);
}

TEST_F(GeometrySelector, ZRangeOfTheSelectionFromDxfZ)
{
    struct Case {
        double a, b;
        bool ok;
        std::string text;
    };
    // Z values 0.005 apart count as one height, shown as their middle, (2.000 + 2.005) / 2 =
    // 2.0025. Values 0.02 apart do not, yet the minimum and maximum are still filled in.
    for (const Case& c : {Case{2.000, 2.005, true, "; Z 2.0025 mm"}, Case{2.000, 2.02, false, "; Z differs"}}) {
        document->ClearSelection();
        square->SetDoubleParameter("DXF_Z", c.a);
        circle->SetDoubleParameter("DXF_Z", c.b);
        document->AddToSelection(square);
        document->AddToSelection(circle);
        // The starting values are ones the call must change, so a result that was not written
        // would be noticed.
        double minZ = -1, maxZ = -1;
        bool nothing = true;
        std::string text;
        EXPECT_EQ(GetSelectionZRange(document.get(), minZ, maxZ, nothing, text), c.ok) << c.b;
        EXPECT_EQ(text, c.text);
        EXPECT_FALSE(nothing);
        EXPECT_EQ(minZ, c.a);
        EXPECT_EQ(maxZ, c.b);
    }

    double minZ = 0, maxZ = 0;
    bool nothing = false;
    std::string text;
    document->ClearSelection();
    EXPECT_FALSE(GetSelectionZRange(document.get(), minZ, maxZ, nothing, text));
    EXPECT_EQ(text, "; nothing selected");
    EXPECT_TRUE(nothing);
    // A null document is accepted and answered with false and a fixed text that is not in the
    // string table.
    EXPECT_FALSE(GetSelectionZRange(nullptr, minZ, maxZ, nothing, text));
    EXPECT_EQ(text, "INVALID DATA");

    // A group counts as one object with its members' range; one member without a Z spoils it.
    kcCadObjectGroup group;
    auto member = [](double z) {
        auto contour = std::make_unique<kcCadContour>(std::make_unique<kdContour>());
        // A member made with 0 gets no DXF_Z at all, which is how the group below receives one
        // without a height.
        if (z > 0)
            contour->SetDoubleParameter("DXF_Z", z);
        return contour;
    };
    group.AddChild(member(1.0));
    group.AddChild(member(3.0));
    // While this flag is true the first height found replaces both limits. Without it the minimum
    // would stay at the starting 0 instead of becoming 1.
    bool first = true;
    minZ = maxZ = 0;
    EXPECT_TRUE(GetObjectDxfZ(&group, minZ, maxZ, first));
    EXPECT_EQ(minZ, 1.0);
    EXPECT_EQ(maxZ, 3.0);
    group.AddChild(member(0));
    // The flag is changed by the call, so it is set again before a new range is begun.
    first = true;
    EXPECT_FALSE(GetObjectDxfZ(&group, minZ, maxZ, first));
    kcCadObjectGroup empty;
    // An empty group succeeds, as it has no member that lacks a Z.
    EXPECT_TRUE(GetObjectDxfZ(&empty, minZ, maxZ, first));
}

TEST_F(GeometrySelector, TheDocumentsSelectByGeometryRunsTheDialogByClassName)
{
    // Replaces the application shell for this test, so that running a modal dialog changes the
    // filter and answers at once.
    class Shell : public IKorvaneAppShell {
    public:
        // Installing returns the shell that was there before. It is kept and put back by the
        // destructor, so the global pointer does not outlive this local object.
        Shell() : m_saved(InstallAppShell(this)) {}
        ~Shell() override { InstallAppShell(m_saved); }
        int RunModalDialog(utTaskPanelDlg& dialog) override
        {
            // Any other dialog is cancelled, and the selection expected below would then stay
            // empty.
            auto* selector = dynamic_cast<Dialog*>(&dialog);
            if (!selector)
                return IDCANCEL;
            // Just the filter is changed here and no window is attached, so the selection checked
            // below shows that the command applies the filter after an OK.
            selector->GetFilter().selectClosed = true;
            selector->GetFilter().onlyOnLayers = false;
            return IDOK;
        }

    private:
        IKorvaneAppShell* m_saved;
    } shell;
    document->OnSelectByGeometry();
    EXPECT_EQ(Selected(), (std::vector<kcCadObject*>{square, circle}));
}

} // namespace

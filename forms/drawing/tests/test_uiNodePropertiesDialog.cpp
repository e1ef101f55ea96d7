// The node properties dialog over the strict fake window, and the node handle's X key opening it
// through the shell's modal loop.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcContourHandleList.h"
#include "document/KorvaneAppShell.h"
#include "forms/drawing/uiNodePropertiesDialog.h"
#include "geometry/kdSpan.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeCadDocument.h"
#include "testsupport/FakeDialogWindow.h"

namespace {

using Dialog = uiNodePropertiesDialog;

// Puts a dialog into the state a user would find it in: the constructor attaches the fake window
// and then runs OnInitDialog, so a test can read the filled fields at once. The dialog is held by
// reference and must outlive this object.
struct Opened {
    explicit Opened(Dialog& dialog) : dialog(dialog)
    {
        dialog.Attach(&window);
        dialog.OnInitDialog();
    }
    // The text goes into the control before the EditChange notification, so a handler that reads
    // the control finds the new text.
    void Type(int id, const std::string& text)
    {
        window.SetControlText(id, text);
        dialog.OnCommand(id, utNotify::EditChange);
    }
    void Click(int id)
    {
        window.SetCheck(id, 1);
        dialog.OnCommand(id);
    }
    Dialog& dialog;
    testsupport::FakeDialogWindow window{Dialog::kTemplateId};
};

// The shell's modal loop: the function plays the user over the strict window.
class NodeShell : public IKorvaneAppShell {
public:
    // m_run is declared before m_saved, so the function is already in place when InstallAppShell
    // makes this shell reachable. The shell it replaced is put back by the destructor.
    explicit NodeShell(std::function<int(Opened&)> run) : m_run(std::move(run)), m_saved(InstallAppShell(this)) {}
    ~NodeShell() override { InstallAppShell(m_saved); }
    // A form of another type is cancelled without being counted, so shown counts node dialogs
    // alone. The function's return value becomes the modal result.
    int RunModalDialog(utTaskPanelDlg& form) override
    {
        auto* dialog = dynamic_cast<Dialog*>(&form);
        if (!dialog)
            return IDCANCEL;
        ++shown;
        Opened opened(*dialog);
        return m_run(opened);
    }
    int shown = 0;

private:
    std::function<int(Opened&)> m_run;
    IKorvaneAppShell* m_saved;
};

} // namespace

TEST(NodePropertiesDialog, SeveralNodesAllowOnlyTheOffsetStartingAtZero)
{
    Dialog dialog(12.5, 7, false);
    Opened o(dialog);
    EXPECT_FALSE(o.window.IsControlEnabled(Dialog::Absolute));
    EXPECT_EQ(o.window.GetCheck(Dialog::Offset), 1);
    EXPECT_EQ(o.window.GetControlText(Dialog::XEdit), "0");
    EXPECT_EQ(o.window.GetControlText(Dialog::YEdit), "0");
    // Click sends the command even though the radio is disabled, so the dialog's own handler has
    // to refuse the mode.
    o.Click(Dialog::Absolute); // cannot be chosen
    EXPECT_FALSE(dialog.absolute);
    EXPECT_EQ(o.window.GetControlText(Dialog::XEdit), "0");
}

TEST(NodePropertiesDialog, OkWaitsForAFiniteChange)
{
    Dialog dialog(12.5, 7, true);
    Opened o(dialog);
    EXPECT_EQ(o.window.GetControlText(Dialog::XEdit), "12.5");
    EXPECT_FALSE(o.window.IsControlEnabled(Dialog::Ok));
    // Each bad text replaces the one before it. x has to stay at 12.5 throughout, so a refused
    // entry leaves nothing behind in the results.
    for (const char* refused : {"nan", "inf", "1/0", "abc"}) {
        o.Type(Dialog::XEdit, refused);
        EXPECT_FALSE(o.window.IsControlEnabled(Dialog::Ok)) << refused;
        EXPECT_FALSE(dialog.edited) << refused;
        EXPECT_EQ(dialog.x, 12.5) << refused;
    }
    o.Type(Dialog::XEdit, "20");
    EXPECT_TRUE(o.window.IsControlEnabled(Dialog::Ok));
    EXPECT_EQ(o.window.defaultButton, Dialog::Ok);
    EXPECT_TRUE(dialog.edited && dialog.absolute);
    EXPECT_EQ(dialog.x, 20);

    o.Click(Dialog::Offset); // the offset mode shows its own values
    EXPECT_EQ(o.window.GetControlText(Dialog::XEdit), "0");
    o.Click(Dialog::Offset); // chosen again: the same values
    EXPECT_EQ(o.window.GetControlText(Dialog::XEdit), "0");
    // Returning to absolute shows the opening 12.5 and not the typed 20, so a change of mode drops
    // what was typed.
    o.Click(Dialog::Absolute);
    EXPECT_EQ(o.window.GetControlText(Dialog::XEdit), "12.5");
}

TEST(NodePropertiesDialog, TheNodeKeyAppliesOnlyAChangeWithOneRecord)
{
    testsupport::FakeCadDocument document;
    testsupport::ScopedActiveCadDocument active{&document};
    auto owned = std::make_unique<kcCadLayer>("Layer 1");
    kcCadLayer* layer = owned.get();
    document.layers.AddLayer(std::move(owned), -1);
    auto vector = std::make_unique<kcCadContour>(std::make_unique<kdContour>(0.001));
    // Two spans, (0, 0) to (10, 0) to (20, 0), give the contour one inner node, shared by both.
    vector->GetContour()->AddLine2D({0, 0}, {10, 0});
    vector->GetContour()->LineTo2D({20, 0});
    kcCadContour* object = vector.get();
    layer->AddObject(std::move(vector), true);
    kcContourHandleList list(object, object->GetContour());
    kcHandle* node = list.HandleAt(2); // the inner node at (10, 0)
    ASSERT_EQ(node->position, (gePoint2{10, 0}));
    node->SetSelected(true, &list, true);

    {
        // shown is 1 although OnKey returns false, which tells an unchanged OK from a dialog that
        // never opened. The block removes this shell before the next one is installed.
        NodeShell shell([](Opened&) { return int(IDOK); }); // OK without a change
        EXPECT_FALSE(node->OnKey(&list, nullptr, 'X', 0));
        EXPECT_EQ(shell.shown, 1);
        EXPECT_TRUE(document.undo.empty());
    }
    NodeShell shell([](Opened& o) {
        // Only Y is typed. The node lies at (10, 0), so 5 gives (10, 5) whether it is read as a
        // position or as an offset.
        o.Type(Dialog::YEdit, "5");
        return int(IDOK);
    });
    ASSERT_TRUE(node->OnKey(&list, nullptr, 'X', 0));
    ASSERT_EQ(document.undo.size(), 1u);
    EXPECT_EQ(document.undo[0]->GetNameId(), 499);
    EXPECT_EQ(object->GetContour()->FirstSpan()->GetEnd(), (gePoint3{10, 5, 0}));
}

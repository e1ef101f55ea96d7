// The guide properties dialog over the strict fake window: the copy count's clamps and spin, the
// copies at a spacing, the zero spacing, the program-wide values and Delete with its undo.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "forms/drawing/tests/ViewedFormFixture.h"
#include "forms/drawing/uiGuidePropertiesDialog.h"
#include "foundation/text/utStringTable.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeDialogWindow.h"
#include "view2d/kcGuideLineManager.h"

namespace {

using Dialog = uiGuidePropertiesDialog;

// Drives the guide dialog against a document holding one vertical guide at x = 5 and reads the
// outcome back as guide positions, control texts and undo steps. OpenDialog makes the fake window
// that Press and TypeIn write to, so a test has to call it before either. The copy count and the
// spacing are reached without a dialog object and outlive one, so the set-up puts both back to 1
// to keep one test's values out of the next.
class GuideDialogTest : public drawingformtest::ViewedFormTest {
protected:
    void SetUp() override
    {
        ViewedFormTest::SetUp();
        Dialog::CopyCount() = 1;
        Dialog::Spacing() = 1.0;
        guides = dynamic_cast<kcGuideLineManager*>(document->GetGuideLineManager());
        ASSERT_NE(guides, nullptr);
        guide = dynamic_cast<kcGuideLine*>(document->AddVerticalGuide(&view, {5, 0}));
        ASSERT_NE(guide, nullptr);
    }
    std::unique_ptr<Dialog> OpenDialog()
    {
        auto dialog = std::make_unique<Dialog>(guide, &view, document.get());
        fake = std::make_unique<testsupport::FakeDialogWindow>(Dialog::kTemplateId);
        // The window has to be attached before OnInitDialog, which fills its controls. The fixture
        // owns the window and the test owns the dialog, so the dialog goes first at the end of a
        // test.
        dialog->Attach(fake.get());
        dialog->OnInitDialog();
        return dialog;
    }
    void TypeIn(Dialog& dialog, int id, const std::string& text)
    {
        // The text goes in before the notification, because the change notification is what makes
        // the dialog read its fields.
        fake->SetControlText(id, text);
        dialog.OnCommand(id, utNotify::EditChange);
    }
    void Press(Dialog& dialog, int id)
    {
        // The fake window does not switch a radio pair by itself, so the pressed button is checked
        // and its partner cleared before the command reaches the dialog.
        if (id == Dialog::CopyAtPosition || id == Dialog::CopiesAtSpacing)
            fake->SetCheck(id, 1),
                fake->SetCheck(id == Dialog::CopyAtPosition ? Dialog::CopiesAtSpacing : Dialog::CopyAtPosition, 0);
        dialog.OnCommand(id);
    }
    std::vector<double> Xs() const
    {
        std::vector<double> xs;
        // Positions come in the manager's own order, so comparing the whole vector also checks
        // where a new or restored guide was put in the list.
        for (kcGuideLine* g : guides->GetGuides())
            xs.push_back(g->GetPosition().x);
        return xs;
    }

    kcGuideLineManager* guides = nullptr;
    kcGuideLine* guide = nullptr;
    std::unique_ptr<testsupport::FakeDialogWindow> fake;
    RecordingMessageHandler messages;
    // Declared after messages so that it is destroyed first: the handler is uninstalled while the
    // object it points to still exists.
    testsupport::ScopedMessageHandler messageScope{&messages};
};

} // namespace

TEST_F(GuideDialogTest, CopyCountIsClampedAndTheSpinStepsIt)
{
    auto dialog = OpenDialog();
    EXPECT_EQ(fake->GetControlText(Dialog::Reference), "5.000");
    Press(*dialog, Dialog::CopiesAtSpacing);
    // Counts are held to 1..999: "0" and "-3" rise to 1, "1200" and the huge "1e12" drop to 999.
    // The pair with 7 has to stay last, as the spin steps below start from it.
    for (auto [typed, kept] : {std::pair{"0", "1"}, {"1200", "999"}, {"1e12", "999"}, {"-3", "1"}, {"7", "7"}}) {
        // The count is written without a notification of its own; the change reported for the
        // position field is enough to have it read and clamped.
        fake->SetControlText(Dialog::Count, typed);
        TypeIn(*dialog, Dialog::Position, "5");
        EXPECT_EQ(fake->GetControlText(Dialog::Count), kept) << typed;
    }
    dialog->OnCommand(Dialog::CountSpin, utNotify::SpinUp);
    EXPECT_EQ(Dialog::CopyCount(), 8);
    dialog->OnCommand(Dialog::CountSpin, utNotify::SpinDown);
    dialog->OnCommand(Dialog::CountSpin, utNotify::SpinDown);
    EXPECT_EQ(fake->GetControlText(Dialog::Count), "6");
}

TEST_F(GuideDialogTest, CopiesAtASpacingAndTheValuesLastIntoTheNextOpening)
{
    {
        auto dialog = OpenDialog();
        Press(*dialog, Dialog::CopiesAtSpacing);
        fake->SetControlText(Dialog::Count, "3");
        // A spacing of zero leaves the button usable but makes nothing: the press gives one
        // message and the guide at 5 stays alone.
        TypeIn(*dialog, Dialog::NewValue, "0");
        Press(*dialog, Dialog::CreateCopies);
        EXPECT_EQ(Xs(), (std::vector<double>{5}));
        ASSERT_EQ(messages.Boxes().size(), 1u);
        EXPECT_EQ(messages.Boxes()[0].text, LoadStringId(511));
        // Text that gives no finite number is handled earlier than a zero: the button itself is
        // disabled, so there is no second message.
        for (const char* refused : {"nan", "1/0"}) {
            TypeIn(*dialog, Dialog::NewValue, refused);
            EXPECT_FALSE(fake->IsControlEnabled(Dialog::CreateCopies)) << refused;
        }
        TypeIn(*dialog, Dialog::NewValue, "10");
        // Forgets the redraws so far, so the sum below counts those of this press alone.
        surface.calls.clear();
        Press(*dialog, Dialog::CreateCopies);
        // Copies stand at whole multiples of the spacing from the guide: 5 + 10, 5 + 20 and 5 +
        // 30.
        EXPECT_EQ(Xs(), (std::vector<double>{5, 15, 25, 35}));
        EXPECT_EQ(surface.CallsOf("invalidate all").size() + surface.CallsOf("invalidate").size(), 1u)
            << "the three copies are one redraw";
    }
    // The first dialog ended with its block, so OpenDialog can replace the window it was attached
    // to. What shows now can come only from the program-wide values.
    auto again = OpenDialog();
    Press(*again, Dialog::CopiesAtSpacing);
    EXPECT_EQ(fake->GetControlText(Dialog::Count), "3");
    EXPECT_EQ(fake->GetControlText(Dialog::NewValue), "10");
}

TEST_F(GuideDialogTest, MoveAndACopyAtAPosition)
{
    auto dialog = OpenDialog();
    EXPECT_FALSE(fake->IsControlEnabled(Dialog::Move));
    TypeIn(*dialog, Dialog::Position, "12");
    ASSERT_TRUE(fake->IsControlEnabled(Dialog::Move));
    Press(*dialog, Dialog::Move);
    EXPECT_EQ(Xs(), (std::vector<double>{12}));
    TypeIn(*dialog, Dialog::NewValue, "12"); // the guide's own place: nothing made
    Press(*dialog, Dialog::CreateCopies);
    EXPECT_EQ(Xs(), (std::vector<double>{12}));
    TypeIn(*dialog, Dialog::NewValue, "40");
    Press(*dialog, Dialog::CreateCopies);
    EXPECT_EQ(Xs(), (std::vector<double>{12, 40}));
    // After a copy the dialog goes on with the new guide at 40, not with the one it was opened on.
    EXPECT_EQ(dialog->GetGuide(), guides->GetGuides().back());
}

TEST_F(GuideDialogTest, DeleteEndsWithEightAndOneUndoBringsTheGuideBack)
{
    // A second guide at 30 shows that Delete takes just the dialog's guide, and that undo puts it
    // back in front of the other one rather than at the end.
    document->AddVerticalGuide(&view, {30, 0});
    guide->SetLocked(true);
    // The id is copied out beforehand, because the guide pointer is not to be used once Delete has
    // run; the restored guide is found through the manager instead.
    const GUID id = guide->GetId();
    auto dialog = OpenDialog();
    Press(*dialog, Dialog::Delete);
    EXPECT_EQ(fake->endAnswer, Dialog::kDeleted);
    EXPECT_EQ(Xs(), (std::vector<double>{30}));
    ASSERT_TRUE(document->GetUndoManager().Undo(document.get()));
    ASSERT_EQ(Xs(), (std::vector<double>{5, 30}));
    EXPECT_EQ(guides->GetGuides().front()->GetId(), id);
    EXPECT_TRUE(guides->GetGuides().front()->IsLocked());
    ASSERT_TRUE(document->GetUndoManager().Redo(document.get()));
    EXPECT_EQ(Xs(), (std::vector<double>{30}));
}

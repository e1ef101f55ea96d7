// The visibility form on the strict fake window: the images show only after the form's own
// message and never in check-box mode, exactly one at a time, and clicks toggle the state (the
// mixed state gives StateAfterMixed).
#include <gtest/gtest.h>

#include <vector>

#include "app/uiVisbilityIconForm.h"
#include "foundation/services/utDialogTemplate.h"
#include "testsupport/FakeDialogWindow.h"

namespace {

constexpr int kLayersForm = 60732;

utDialogTemplate LayersTemplate()
{
    utDialogTemplate t(kLayersForm, 120, 40);
    uiVisbilityIconForm::AddVisibilityControls(t, 4, 4);
    return t;
}

class LayersForm : public uiVisbilityIconForm {
public:
    using uiVisbilityIconForm::uiVisbilityIconForm;
    void ApplyVisibility(int state) override
    {
        applied.push_back(state);
        SetVisibilityState(state);
    }
    std::vector<int> applied;
};

std::vector<int> ShownImages(const utTaskPanelDlg& form)
{
    std::vector<int> shown;
    for (int id :
         {uiVisbilityIconForm::kVisibleImage, uiVisbilityIconForm::kHiddenImage, uiVisbilityIconForm::kMixedImage})
        if (const utTaskPanelDlgImage* image = form.FindImage(id); image && image->state != 0)
            shown.push_back(id);
    return shown;
}

struct Shown {
    explicit Shown(int state, bool checkBoxMode) : form(state, checkBoxMode), window(LayersTemplate())
    {
        form.Attach(&window);
        form.OnInitDialog();
    }
    ~Shown() { form.Attach(nullptr); }
    LayersForm form;
    testsupport::FakeDialogWindow window;
};

TEST(VisibilityIconForm, ExactlyOneImageShowsOnceInitialised)
{
    for (int state : {0, 1, 2}) {
        Shown s(state, false);
        EXPECT_TRUE(ShownImages(s.form).empty()); // not before the form's own message
        EXPECT_EQ(s.window.posted, std::vector<int>{uiVisbilityIconForm::kImagesReadyMessage});
        s.window.DeliverPosted(s.form);
        const int expected[] = {419, 1014, 1013};
        EXPECT_EQ(ShownImages(s.form), std::vector<int>{expected[state]}) << state;
    }
}

TEST(VisibilityIconForm, CheckBoxModeNeverShowsAnImage)
{
    Shown s(1, true);
    s.window.DeliverPosted(s.form);
    s.form.SetVisibilityState(0);
    s.form.OnCommand(1001);
    EXPECT_TRUE(ShownImages(s.form).empty());
    EXPECT_EQ(s.window.GetCheck(1001), 0); // hidden again after the click: unchecked
}

TEST(VisibilityIconForm, ClicksToggleAndTheMixedImageAppliesVisible)
{
    Shown s(2, false);
    s.window.DeliverPosted(s.form);
    s.form.OnCommand(1013); // the mixed image
    s.form.OnCommand(419);
    s.form.OnCommand(1001);
    EXPECT_EQ(s.form.applied, (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(ShownImages(s.form), std::vector<int>{419});
    EXPECT_EQ(s.window.GetCheck(1001), 1);
    // Reading the check box: indeterminate is mixed.
    s.window.SetCheck(1001, 2);
    s.form.UpdateData(true);
    EXPECT_EQ(s.form.GetVisibilityState(), 2);
    EXPECT_EQ(ShownImages(s.form), std::vector<int>{1013});
}

} // namespace

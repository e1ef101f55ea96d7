// A form's own display list shown in the 3D view in place of the job's, and the job's given back.
#include <gtest/gtest.h>

#include "foundation/services/k3dDisplayList.h"
#include "foundation/services/k3dDrawable.h"
#include "testsupport/AppScopes.h"
#include "view3d/k3dGraphicsView.h"

namespace {

class Box : public k3dDrawable {
public:
    explicit Box(const geBox3& box) : m_box(box) {}
    bool Draw(IKorvaneGraphicsView*) override { return true; }

protected:
    void ComputeBounds() override { SetCachedBounds(m_box); }

private:
    geBox3 m_box;
};

TEST(k3dGraphicsViewFormList, AFormsListIsShownOrthographicAndTheJobsComesBackInPerspective)
{
    testsupport::ScopedSettings settings;
    k3dDisplayList job, form;
    Box cube(geBox3(gePoint3(0, 0, 0), gePoint3(100, 100, 100)));
    Box model(geBox3(gePoint3(10, 20, 0), gePoint3(30, 40, 4)));
    job.Add(&cube, false, false);
    form.Add(&model, false, false);
    k3dGraphicsView view;
    view.SetDisplayList(&job);
    view.OnSize(400, 300);
    ASSERT_FALSE(view.IsOrthographic());

    view.ShowFormDisplayList(&form);
    EXPECT_EQ(view.GetDisplayList(), &form);
    EXPECT_EQ(form.GetView(), &view);
    EXPECT_TRUE(view.IsOrthographic());
    EXPECT_EQ(view.GetRotationCentre(), gePoint3(20, 30, 2)) << "fitted to the form's model";
    // Shown again (a new calculation): the job's list is still the one to come back.
    view.ShowFormDisplayList(&form);

    view.ShowFormDisplayList(nullptr);
    EXPECT_EQ(view.GetDisplayList(), &job);
    EXPECT_EQ(form.GetView(), nullptr) << "the form's list lets go of the view";
    EXPECT_FALSE(view.IsOrthographic());
    EXPECT_EQ(view.GetRotationCentre(), gePoint3(50, 50, 50));
    // Nothing to give back a second time.
    view.ShowFormDisplayList(nullptr);
    EXPECT_EQ(view.GetDisplayList(), &job);
}

} // namespace

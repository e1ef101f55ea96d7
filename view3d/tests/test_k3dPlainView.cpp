/*
 * Exercises the arithmetic between window pixels and job coordinates, the pixel image and depth
 * grid made on request, and the tie between a view and the display list that names it. Most
 * geometry uses one job unit per pixel, so expected values can be worked out by hand. The
 * attachment tests share the global list of k3dDisplayList::Get(): their views are locals, and
 * their going must clear that list again before the next test. The last test renders a relief
 * twice into one image and compares the bytes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "components/rlfDrawableRelief.h"
#include "components/tests/ReliefViewFixtures.h"
#include "foundation/services/k3dDisplayList.h"
#include "view3d/k3dPlainView.h"

namespace {

// A top view: looking down -Z at the origin, 200 job units across a 200 x 100 window.
void TopView(k3dPlainView& view)
{
    // 200 units over 200 columns make a pixel one unit wide, and the 100 rows then cover 100
    // units. The window spans x from -100 to 100 and y from -50 to 50.
    view.SetClientSize(200, 100);
    view.SetCamera(gePoint3(0, 0, 100), gePoint3(0, 0, 0), gePoint3(0, 1, 0));
    view.SetOrthographic(200);
}

} // namespace

TEST(k3dPlainView, AnOrthographicTopViewStepsOneUnitAPixel)
{
    k3dPlainView view;
    TopView(view);
    EXPECT_TRUE(view.IsOrthographic());
    EXPECT_EQ(view.GetViewDirection(), gePoint3(0, 0, -1));
    EXPECT_EQ(view.GetColumnStep(), gePoint3(1, 0, 0));
    EXPECT_EQ(view.GetRowStep(), gePoint3(0, 1, 0));
    // Pixels stand for their centres: the window's corner is at (-100, -50), and the centre of its
    // bottom left pixel half a unit further in on both axes.
    EXPECT_EQ(view.GetBottomLeftPoint(), gePoint3(-99.5, -49.5, 0));
    EXPECT_EQ(view.GetVisibleWidth(), 200.0);
    EXPECT_EQ(view.GetVisibleHeight(), 100.0);
    gePoint3 p;
    // Window rows count down from the top, so the bottom row is 99, while the row step points up.
    view.PixelToWorld({0, 99}, p);
    EXPECT_EQ(p, view.GetBottomLeftPoint());
    view.PixelToWorld({100, 0}, p);
    EXPECT_EQ(p, gePoint3(0.5, 49.5, 0));
    // Projection takes the pixel's point back to the pixel.
    double x = 0, y = 0;
    // The z of -30 differs from the point PixelToWorld gave, which must not matter in a parallel
    // projection looking along Z.
    ASSERT_TRUE(view.Project(gePoint3(0.5, 49.5, -30), x, y));
    EXPECT_DOUBLE_EQ(x, 100.0);
    EXPECT_DOUBLE_EQ(y, 0.0);
    // The window-to-job transform takes the eye's origin to the eye and its -Z to the direction.
    const geMatrix4 m = view.GetWindowToJob();
    EXPECT_EQ(m.transformPoint(gePoint3(0, 0, 0)), view.GetEyePoint());
    // transformPoint adds the translation as well, so the eye is subtracted to leave the bare
    // direction.
    EXPECT_EQ(m.transformPoint(gePoint3(0, 0, -1)) - view.GetEyePoint(), view.GetViewDirection());
}

TEST(k3dPlainView, PerspectiveShowsTheFieldOfViewAtTheTarget)
{
    k3dPlainView view;
    view.SetClientSize(300, 100);
    view.SetCamera(gePoint3(0, -100, 0), gePoint3(0, 0, 0), gePoint3(0, 0, 1));
    view.SetPerspective(30);
    EXPECT_FALSE(view.IsOrthographic());
    // Half of 30 degrees is pi / 12, and the eye is 100 from its target: 2 x 100 x tan(15 degrees)
    // is about 53.6 units of height. The 300 x 100 window makes the width three times that.
    EXPECT_NEAR(view.GetVisibleHeight(), 200.0 * std::tan(std::numbers::pi / 12), 1e-9);
    EXPECT_NEAR(view.GetVisibleWidth(), 3 * view.GetVisibleHeight(), 1e-9);
    EXPECT_EQ(view.GetViewDirection(), gePoint3(0, 1, 0));
    // A point twice as far projects twice as near the centre.
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    ASSERT_TRUE(view.Project(gePoint3(10, 0, 0), x1, y1));
    ASSERT_TRUE(view.Project(gePoint3(10, 100, 0), x2, y2));
    // 149.5 is the centre column, (300 - 1) / 2. The two points are 100 and 200 in front of the
    // eye, so the same 10 units sideways give about 18.7 and 9.3 pixels.
    EXPECT_NEAR(x2 - 149.5, (x1 - 149.5) / 2, 1e-9);
    EXPECT_FALSE(view.Project(gePoint3(0, -150, 0), x1, y1)) << "behind the eye";
    // An eye on its target projects nothing.
    k3dPlainView blind;
    blind.SetClientSize(10, 10);
    blind.SetCamera(gePoint3(1, 1, 1), gePoint3(1, 1, 1), gePoint3(0, 0, 1));
    EXPECT_FALSE(blind.Project(gePoint3(0, 0, 0), x1, y1));
    utPixelRect r;
    EXPECT_FALSE(blind.ProjectBox(geBox3(gePoint3(0, 0, 0), gePoint3(1, 1, 1)), r, false));
    // An up along the view direction is replaced.
    view.SetCamera(gePoint3(0, 0, 100), gePoint3(0, 0, 0), gePoint3(0, 0, 1));
    // An up parallel to the direction has a zero cross product with it, and normalizing that would
    // spread NaN through the steps. A usable step times the 300 columns gives the visible width
    // again.
    EXPECT_NEAR(view.GetColumnStep().length() * 300, view.GetVisibleWidth(), 1e-9);
    EXPECT_FALSE(std::isnan(view.GetRowStep().x));
}

TEST(k3dPlainView, BoxesRectanglesClipAndClampToTheWindow)
{
    k3dPlainView view;
    TopView(view);
    utPixelRect r;
    ASSERT_TRUE(view.ProjectBox(geBox3(gePoint3(-10, -10, 0), gePoint3(10, 10, 5)), r, true));
    // Edges are counted from the window's border, not from a pixel centre: x = -10 is 90 units
    // right of -100, and y = 10 is 40 below 50.
    EXPECT_EQ(r.left, 90);
    EXPECT_EQ(r.right, 110);
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(r.bottom, 60);
    // Wholly outside: false with clip, the rectangle as it is without.
    EXPECT_FALSE(view.ProjectBox(geBox3(gePoint3(500, 0, 0), gePoint3(600, 10, 0)), r, true));
    EXPECT_TRUE(view.ProjectBox(geBox3(gePoint3(500, 0, 0), gePoint3(600, 10, 0)), r, false));
    EXPECT_GT(r.left, 199);
    // Partly outside, clamped to the last pixel.
    ASSERT_TRUE(view.ProjectBox(geBox3(gePoint3(50, 0, 0), gePoint3(600, 10, 0)), r, true));
    // x = 600 would be column 700. With clip it stops at 199, the last column, not at the width of
    // 200.
    EXPECT_EQ(r.right, 199);

    int left = -5, top = -5, right = 500, bottom = 500;
    view.ClipRect(left, top, right, bottom);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(top, 0);
    EXPECT_EQ(right, 200) << "right goes to the width";
    EXPECT_EQ(bottom, 99) << "but bottom to the height - 1";
    utPixelRect inverted{150, 80, 500, -20};
    // The right is cut from 500 to 199 and the bottom raised from -20 to 0. The top of 80 would
    // then lie below the bottom, so it follows it to 0.
    view.ClampRect(inverted);
    EXPECT_EQ(inverted.left, 150);
    EXPECT_EQ(inverted.right, 199);
    EXPECT_EQ(inverted.top, 0) << "top lowered to bottom";
    EXPECT_EQ(inverted.bottom, 0);
}

TEST(k3dPlainView, ThePixelImageAndDepthGridAreMadeOnRequestInTheWindowSize)
{
    k3dPlainView view;
    EXPECT_EQ(view.GetPixelImage(), nullptr) << "no size, no image";
    EXPECT_EQ(view.GetDepthGrid(), nullptr);
    TopView(view);
    k3dImageBuffer* image = view.GetPixelImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 200);
    // Four bytes a pixel: 200 x 4.
    EXPECT_EQ(image->GetStride(), 800);
    EXPECT_EQ(image->GetHeight(), 100);
    EXPECT_EQ(view.GetPixelImage(), image) << "the same buffer afterwards";
    utFloatGrid* depth = view.GetDepthGrid();
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->GetColumns(), 200);
    // A new grid starts at 1, the far plane, so anything drawn in front of that is nearer.
    EXPECT_EQ(depth->GetHeight(3, 4), 1.0f);
    // Both buffers are asked for again after the resize, because the pointers held above belong to
    // the former size.
    view.SetClientSize(50, 40);
    EXPECT_EQ(view.GetPixelImage()->GetWidth(), 50);
    EXPECT_EQ(view.GetDepthGrid()->GetRows(), 40);
}

TEST(k3dPlainView, AViewThatGoesDetachesOnlyTheListItDraws)
{
    k3dDisplayList preview;
    k3dPlainView main;
    // No list was set, so Attach ties the view to the global one. The small view below sets its
    // own first and is tied to that instead.
    main.Attach();
    ASSERT_EQ(k3dDisplayList::Get().GetView(), static_cast<IKorvaneGraphicsView*>(&main));
    {
        k3dPlainView small;
        small.SetDisplayList(&preview);
        small.Attach();
        EXPECT_EQ(preview.GetView(), static_cast<IKorvaneGraphicsView*>(&small));
    }
    EXPECT_EQ(preview.GetView(), nullptr);
    EXPECT_EQ(k3dDisplayList::Get().GetView(), static_cast<IKorvaneGraphicsView*>(&main))
        << "the main view keeps its list";
    k3dDisplayList::Get().Redraw();
    // Exactly one also shows that the small view's coming and going did not invalidate the main
    // view.
    EXPECT_EQ(main.GetInvalidateCount(), 1);
}

TEST(k3dPlainView, AViewThatGoesWhileShowingAFormsListLetsGoOfTheJobsToo)
{
    // A form shows its own list in the main view; the view goes before the form gives the job's
    // list back, which must not keep the view it names (its next redraw would reach a view that
    // is gone).
    k3dDisplayList form;
    {
        k3dPlainView main;
        // The order matters: Attach comes while the view still draws the global list, and only
        // then is the form's list put in. Both lists now name the view, though it draws just one
        // of them.
        main.Attach();
        main.SetDisplayList(&form);
        form.SetView(&main);
    }
    EXPECT_EQ(form.GetView(), nullptr);
    EXPECT_EQ(k3dDisplayList::Get().GetView(), nullptr);
}

TEST(k3dPlainView, TheSimulationsRedrawOfARectangleRendersTheReliefThereAlone)
{
    // The list gets a bare pointer to the relief, and a view lets go of its list when destroyed.
    // Declaring relief, list and view in this order destroys them in reverse, so nothing is left
    // pointing at something gone.
    std::unique_ptr<rlfDrawableRelief> relief = relieftest::Dome();
    k3dDisplayList list;
    list.Add(relief.get(), false, false);
    k3dPlainView view;
    view.SetDisplayList(&list);
    view.SetClientSize(80, 60);
    view.SetCamera(gePoint3(0, 0, 100), gePoint3(0, 0, 0), gePoint3(0, 1, 0));
    view.SetOrthographic(80);
    view.RenderWhole();
    k3dImageBuffer& image = *view.GetPixelImage();
    // A copy is needed, since the redraw below writes into the same buffer. Zeroing that buffer
    // afterwards makes every pixel the redraw leaves alone recognizable by its alpha of 0.
    const std::vector<uint8_t> whole(image.GetData(), image.GetData() + image.GetByteCount());
    std::memset(image.GetData(), 0, image.GetByteCount());

    const utPixelRect rect{10, 5, 30, 25};
    view.RedrawRect(rect);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x) {
            // Window row y is image row 59 - y.
            const uint8_t* pixel = image.GetPixel(x, 59 - y);
            // Right and bottom are exclusive: columns 10 to 29 and rows 5 to 24 are redrawn.
            const bool inside = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
            // A row takes 80 x 4 = 320 bytes. Window pixel (10, 5) is in image row 54, at byte 54
            // x 320 + 40 = 17320.
            const uint8_t* expected = inside ? &whole[size_t(59 - y) * 320 + size_t(x) * 4] : nullptr;
            if (inside)
                ASSERT_EQ(std::memcmp(pixel, expected, 4), 0) << x << " " << y;
            else
                ASSERT_EQ(pixel[3], 0) << x << " " << y;
        }
}

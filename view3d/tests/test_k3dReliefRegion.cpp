// Local updates of a relief in the 3D view: the pen's eraser end reaches the callbacks, a
// rectangle of the cached frame is presented alone (the whole view drawn again while none is
// cached), a box of the relief is rendered into the frame without being shown, and the clean
// picture the brush circle is erased from is a snapshot apart from the shown one.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "components/k3dTextureImage.h"
#include "components/rlfDrawableRelief.h"
#include "components/tests/ReliefViewFixtures.h"
#include "foundation/services/k3dDisplayList.h"
#include "testsupport/AppScopes.h"
#include "view3d/k3dGraphicsView.h"
#include "view3d/k3dReliefRegion.h"
#include "view3d/k3dTablet.h"

namespace {

struct Recorder {
    std::vector<k3dViewEventDetail> details;
    static bool Call(k3dIGraphicsView*, unsigned, int, int, const k3dViewEventDetail& detail, void* user)
    {
        static_cast<Recorder*>(user)->details.push_back(detail);
        return true;
    }
};

struct MainView : ::testing::Test {
    MainView()
    {
        view.SetDisplayList(&list);
        view.SetClock([this] { return now; });
        view.OnSize(300, 200);
    }
    testsupport::ScopedSettings settings;
    k3dDisplayList list;
    k3dGraphicsView view;
    int64_t now = 10000;
};

bool Same(const utPixelRect& a, const utPixelRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

TEST_F(MainView, ThePensEraserEndReachesTheMoveAndButtonCallbacks)
{
    TabletStartup([] { return k3dTabletDevice{true, 0, 1}; });
    view.OnTabletProximity(true, true);
    ASSERT_TRUE(view.IsTabletActive());
    Recorder moves, downs;
    view.AddMouseMoveCallback(&Recorder::Call, &moves);
    view.AddButtonDownCallback(&Recorder::Call, &downs);
    const struct {
        bool eraser;
        int expected;
    } cases[] = {{true, 1}, {false, 0}, {true, 1}};
    for (const auto& c : cases) {
        ASSERT_TRUE(view.OnTabletPacket(0, 40, 30, 0.25, c.eraser));
        EXPECT_EQ(moves.details.back().eraser, c.expected);
        EXPECT_EQ(moves.details.back().tablet, 1);
        EXPECT_FLOAT_EQ(moves.details.back().pressure, 0.25f);
    }
    // The press Qt makes of the pen tells the end of the last packet.
    view.OnLButtonDown(kMkLButton, 40, 30);
    ASSERT_EQ(downs.details.size(), 1u);
    EXPECT_EQ(downs.details[0].eraser, 1);
    EXPECT_FLOAT_EQ(downs.details[0].pressure, 0.25f);
    // Out of range: the mouse is the mouse again.
    view.OnTabletProximity(false, true);
    now += 1000;
    view.OnLButtonDown(kMkLButton, 40, 30);
    EXPECT_EQ(downs.details.back().eraser, 0);
    EXPECT_FLOAT_EQ(downs.details.back().pressure, 1.0f);
    TabletShutdown();
}

TEST_F(MainView, PresentShowsARectangleOfTheCachedFrameAndDrawsAllWithoutOne)
{
    std::vector<utPixelRect> presented;
    int redraws = 0;
    view.SetPresentHook([&](const utPixelRect& r) { presented.push_back(r); });
    view.SetRedrawHook([&] { ++redraws; });
    // No frame cached yet: the whole view is drawn again.
    view.PresentRect({10, 10, 20, 20});
    EXPECT_TRUE(presented.empty());
    EXPECT_EQ(redraws, 1);
    view.MarkFrameShown();
    view.PresentRect({-5, 190, 40, 260});
    ASSERT_EQ(presented.size(), 1u);
    EXPECT_TRUE(Same(presented[0], {0, 190, 40, 199}));
    EXPECT_TRUE(Same(view.GetLastPresentedRect(), presented[0]));
    // Wholly outside, or turned inside out: nothing.
    view.PresentRect({300, 0, 320, 10});
    view.PresentRect({30, 30, 20, 40});
    EXPECT_EQ(presented.size(), 1u);
    EXPECT_EQ(view.GetPresentCount(), 2);
    // A change of the view drops the cached frame.
    view.Invalidate(true);
    view.PresentRect({10, 10, 20, 20});
    EXPECT_EQ(presented.size(), 1u);
    EXPECT_EQ(redraws, 3);

    std::vector<int> cursors;
    view.SetCursorHook([&](int cursor) { cursors.push_back(cursor); });
    view.SetViewCursor(675);
    view.SetViewCursor(0);
    EXPECT_EQ(cursors, (std::vector<int>{675, 0}));
    EXPECT_EQ(view.GetViewCursor(), 0);
}

TEST(k3dReliefRegion, ABoxIsRenderedIntoTheFrameAloneAndPresentedGrown)
{
    std::unique_ptr<rlfDrawableRelief> relief = relieftest::Dome();
    relieftest::ReliefView view(160, 120);
    view.LookAt(gePoint3(40, -70, 60), gePoint3(0, 0, 2), gePoint3(0, 0, 1), 40);
    ASSERT_TRUE(relief->Render(view));
    k3dImageBuffer& image = *view.GetPixelImage();
    const std::vector<uint8_t> whole(image.GetData(), image.GetData() + image.GetByteCount());
    std::memset(image.GetData(), 0, image.GetByteCount());
    view.shown.clear();

    const geBox3 box(gePoint3(-6, -6, 0), gePoint3(6, 6, 12));
    utPixelRect rect;
    ASSERT_TRUE(DrawReliefRegion(*relief, box, view, rect));
    EXPECT_TRUE(view.shown.empty()) << "rendered, not shown";
    ASSERT_LT(rect.left, rect.right);
    ASSERT_LT(rect.top, rect.bottom);
    int inside = 0, outsideChanged = 0, insideWrong = 0;
    const int stride = image.GetStride();
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) {
            // Rows of the image count from the bottom.
            const size_t at = size_t(119 - y) * size_t(stride) + size_t(x) * 4;
            const bool in = x >= rect.left && x < rect.right && y >= rect.top && y <= rect.bottom;
            const bool same = std::memcmp(image.GetData() + at, whole.data() + at, 3) == 0;
            const bool blank = image.GetData()[at] == 0 && image.GetData()[at + 1] == 0 && image.GetData()[at + 2] == 0;
            inside += in;
            insideWrong += in && !same;
            outsideChanged += !in && !blank;
        }
    EXPECT_GT(inside, 100);
    EXPECT_EQ(insideWrong, 0);
    EXPECT_EQ(outsideChanged, 0);

    ASSERT_TRUE(PresentGrownRect(view, rect, 1));
    ASSERT_EQ(view.shown.size(), 1u);
    EXPECT_TRUE(Same(view.shown[0], {rect.left - 1, rect.top - 1, rect.right + 1, rect.bottom + 1}));
    // A box behind the view's edge gives nothing to draw.
    EXPECT_FALSE(DrawReliefRegion(*relief, geBox3(gePoint3(500, 500, 0), gePoint3(510, 510, 1)), view, rect));
    EXPECT_FALSE(PresentGrownRect(view, {400, 10, 420, 20}, 1));
}

TEST(k3dReliefRegion, TheCleanPictureIsASnapshotApartFromTheShownOne)
{
    std::unique_ptr<rlfDrawableRelief> relief = relieftest::Dome();
    k3dReliefPictures pictures;
    EXPECT_FALSE(pictures.Bind(relief.get(), nullptr)) << "no picture to show";
    k3dTextureImage texture(64, 64);
    texture.SetPixel(3, 4, 0x102030);
    relief->SetTextureImage(&texture);
    ASSERT_TRUE(pictures.Bind(relief.get(), nullptr));
    EXPECT_EQ(pictures.Shown(), &texture);
    ASSERT_NE(pictures.Clean(), &texture);
    EXPECT_FALSE(pictures.UsesManagersBase());
    EXPECT_EQ(pictures.Clean()->GetPixel(3, 4), 0x102030u);
    texture.SetPixel(3, 4, 0xFFFFFF);
    EXPECT_EQ(pictures.Clean()->GetPixel(3, 4), 0x102030u);
    ASSERT_TRUE(pictures.Snapshot());
    EXPECT_EQ(pictures.Clean()->GetPixel(3, 4), 0xFFFFFFu);
    relief->SetTextureImage(nullptr);
}

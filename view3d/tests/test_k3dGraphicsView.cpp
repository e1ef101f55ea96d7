#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "cad/kcCadToolpathPreview.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/services/AppMainWindow.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/k3dDisplayList.h"
#include "foundation/services/k3dDrawable.h"
#include "foundation/services/k3dScreenLayout.h"
#include "foundation/services/mcIToolpath.h"
#include "foundation/settings/AppDefaults.h"
#include "foundation/settings/AppDefaultsServices.h"
#include "output/mcSimulationController.h"
#include "testsupport/AppScopes.h"
#include "testsupport/TestEnvironment.h"
#include "toolpaths/RotaryWrapState.h"
#include "tools/mcMaterialBlock.h"
#include "view3d/View3dServices.h"
#include "view3d/k3dGraphicsView.h"
#include "view3d/k3dTablet.h"

namespace {

// A drawable of a fixed box; as a surface it takes part in the bounds only while surfaces show.
class BoxDrawable : public k3dDrawable {
public:
    BoxDrawable(const geBox3& box, bool surface = false) : m_box(box), m_surface(surface) {}
    bool Draw(IKorvaneGraphicsView*) override { return true; }
    bool IsSurface() const override { return m_surface; }

protected:
    void ComputeBounds() override { SetCachedBounds(m_box); }

private:
    geBox3 m_box;
    bool m_surface;
};

// A 400 x 400 main view over a list of its own, fresh settings, and a clock the test moves.
struct ViewSetup {
    testsupport::ScopedSettings settings;
    k3dDisplayList list;
    k3dGraphicsView view;
    int64_t now = 10000;

    explicit ViewSetup(bool orthographic = false)
    {
        view.SetDisplayList(&list);
        view.SetOrthographicProjection(orthographic);
        view.SetClock([this] { return now; });
    }
    void Show(int width = 400, int height = 400) { view.OnSize(width, height); }
};

struct ViewFixture : ::testing::Test, ViewSetup {};

const geBox3 kCube(gePoint3(0, 0, 0), gePoint3(100, 100, 100));

// Records the calls of one list.
struct Recorder {
    std::vector<k3dViewEventDetail> details;
    bool answer = false;
    static bool Call(k3dIGraphicsView*, unsigned, int, int, const k3dViewEventDetail& detail, void* user)
    {
        auto* self = static_cast<Recorder*>(user);
        self->details.push_back(detail);
        return self->answer;
    }
};

std::pair<int, int> P(const utPixelPoint& p) { return {p.x, p.y}; }

} // namespace

TEST_F(ViewFixture, ZoomAllFitsTheEmptyJobAndTheCubeInPerspective)
{
    Show();
    // The empty job is the box from -50 to 50: a 100-unit cube about the origin.
    EXPECT_EQ(view.GetRotationCentre(), gePoint3(0, 0, 0));
    EXPECT_NEAR(view.GetScale(), 0.0491769, 1e-7);
    EXPECT_NEAR(view.GetViewDistance(), 12.1550, 1e-4);
    EXPECT_NEAR(view.GetVisibleWidth(), 132.457, 1e-3);
    BoxDrawable cube(kCube);
    list.Add(&cube, false, false);
    view.OnZoomAll();
    EXPECT_EQ(view.GetRotationCentre(), gePoint3(50, 50, 50));
    EXPECT_NEAR(view.GetScale(), 0.0491769, 1e-7);
    EXPECT_NEAR(view.GetViewDistance(), 12.1550, 1e-4);
    EXPECT_NEAR(view.GetVisibleWidth(), 132.457, 1e-3);
    // The cube's centre is the window's centre.
    EXPECT_EQ(P(view.WorldToPixel(gePoint3(50, 50, 50))), std::make_pair(200, 199));
}

TEST(k3dGraphicsView, TheOrthographicFitTightensToTheBoxsPictureOnTheSecondFit)
{
    ViewSetup f(true);
    f.Show();
    // First without a picture of the box: its diagonal, widened by 5 %.
    EXPECT_NEAR(f.view.GetVisibleWidth(), 1.05 * std::sqrt(3.0) * 100.0, 1e-9);
    EXPECT_EQ(f.view.GetRotationCentre(), gePoint3(0, 0, 0));
    // Then the -50 to 50 square seen from the top, widened by 5 % (to a pixel).
    f.view.OnZoomAll();
    EXPECT_NEAR(f.view.GetVisibleWidth(), 105.0, 1.05 * f.view.GetColumnStep().length());
    EXPECT_EQ(f.view.GetVisibleHeight(), f.view.GetVisibleWidth());
    EXPECT_EQ(P(f.view.WorldToPixel(gePoint3(0, 0, 0))), std::make_pair(200, 199));
}

TEST(k3dGraphicsView, EveryCornerPixelComesBackInBothProjections)
{
    for (const bool orthographic : {false, true}) {
        ViewSetup f(orthographic);
        f.Show(400, 300);
        BoxDrawable cube(kCube);
        f.list.Add(&cube, false, false);
        f.view.OnCommand(kCmdViewIso);
        for (const utPixelPoint pixel : {utPixelPoint{0, 0}, utPixelPoint{399, 0}, utPixelPoint{399, 299},
                                         utPixelPoint{0, 299}, utPixelPoint{200, 150}}) {
            gePoint3 p;
            f.view.PixelToWorld(pixel, p);
            EXPECT_EQ(P(f.view.WorldToPixel(p)), P(pixel)) << orthographic << " " << pixel.x << "," << pixel.y;
        }
        // The steps span the corner pixels, which are width - 1 and height - 1 apart.
        const gePoint3 br = f.view.ScreenToWorld(399, 299, 0), bl = f.view.ScreenToWorld(0, 299, 0);
        EXPECT_NEAR((f.view.GetColumnStep() * 399.0 - (br - bl)).length(), 0.0, 1e-9);
    }
}

TEST(k3dGraphicsView, APointBoxFitsOrthographicallyWithoutNaN)
{
    ViewSetup f(true);
    f.Show();
    const gePoint3 at(5, 6, 7);
    ASSERT_TRUE(f.view.FitBox(geBox3(at, at)));
    // Grown to a unit cube: at most its diagonal across.
    EXPECT_GT(f.view.GetVisibleWidth(), 0.5);
    EXPECT_LE(f.view.GetVisibleWidth(), 1.05 * std::sqrt(3.0));
    EXPECT_EQ(P(f.view.WorldToPixel(at)), std::make_pair(200, 199));
    EXPECT_TRUE(std::isfinite(f.view.GetColumnStep().x));
}

TEST_F(ViewFixture, AWindowWithoutSizeOrTheMainWindowsSizeKeepsTheView)
{
    Show();
    const double width = view.GetVisibleWidth();
    view.OnSize(0, 0);
    EXPECT_FALSE(view.FitBox(geBox3()));
    const k3dMainWindowState main{600, 500};
    view.OnSize(600, 500, &main);
    EXPECT_EQ(view.GetWidth(), 400);
    EXPECT_EQ(view.GetVisibleWidth(), width);
    view.OnSize(500, 400, &main);
    EXPECT_EQ(view.GetWidth(), 500);
}

TEST_F(ViewFixture, WheelNotchesScaleTheExtentsAndFineWheelsAddUpToANotch)
{
    Show();
    struct Case {
        unsigned flags;
        std::vector<int> deltas;
        double ratio;
    };
    const Case cases[] = {
        {0, {120}, 0.8},
        {0, {-120}, 1.2},
        {kMkControl, {120}, 0.6},
        {kMkControl, {-120}, 1.4},
        {0, std::vector<int>(8, 15), 0.8},
        {0, std::vector<int>(7, 15), 1.0},
        {0, {60, -60, 60}, 1.0},
        {0, {60, -60, -60}, 1.2},
    };
    for (const Case& c : cases) {
        view.OnZoomAll();
        view.OnMouseWheel(0, 1, 0, 0); // a partial step left over is dropped by the next fit's notch
        view.OnMouseWheel(0, -1, 0, 0);
        const double before = view.GetVisibleWidth();
        for (int delta : c.deltas)
            EXPECT_TRUE(view.OnMouseWheel(c.flags, delta, 200, 200));
        EXPECT_NEAR(view.GetVisibleWidth() / before, c.ratio, 1e-12) << c.deltas.size();
    }
}

TEST_F(ViewFixture, ARightDragZoomsBeyondFivePixels)
{
    Show(400, 600);
    struct Case {
        int dy;
        double ratio;
    };
    for (const Case c : {Case{-5, 1.0}, Case{5, 1.0}, Case{-6, 0.9}, Case{6, 1.1}, Case{-60, 0.9}, Case{60, 1.1}}) {
        view.OnZoomAll();
        const double before = view.GetVisibleWidth();
        view.OnRButtonDown(kMkRButton, 200, 300);
        view.OnMouseMove(kMkRButton, 200, 300 + c.dy);
        EXPECT_NEAR(view.GetVisibleWidth() / before, c.ratio, 1e-12) << c.dy;
        view.OnRButtonUp(0, 200, 300 + c.dy);
    }
}

TEST(k3dGraphicsView, PanButtonsAndTheRotationCentreFollowingThePan)
{
    struct Case {
        unsigned downFlags;
        bool right, middle;
    };
    for (const Case c : {Case{kMkLButton | kMkRButton, true, false}, Case{kMkLButton | kMkControl, false, false},
                         Case{kMkMButton, false, true}}) {
        ViewSetup f(true);
        f.Show();
        BoxDrawable cube(kCube);
        f.list.Add(&cube, false, false);
        f.view.OnZoomAll();
        if (c.middle)
            f.view.OnMButtonDown(c.downFlags, 200, 200);
        else
            f.view.OnLButtonDown(c.downFlags, 200, 200);
        if (c.right)
            f.view.OnRButtonDown(c.downFlags, 200, 200);
        // Dragging the job 40 pixels right puts a point 40 pixels left of the old centre under the
        // window's centre; it lies in the cube, so it becomes the rotation centre.
        const gePoint3 target = f.view.ScreenToWorld(160, 200, 0);
        f.view.OnMouseMove(c.downFlags, 240, 200);
        EXPECT_NEAR((f.view.GetRotationCentre() - target).length(), 0.0, 1e-6) << c.downFlags;
        EXPECT_EQ(f.view.GetPanX(), 0.0);
        EXPECT_EQ(P(f.view.WorldToPixel(target)), std::make_pair(200, 199));
        // A pan off the job keeps the centre and leaves the pan.
        f.view.OnMouseMove(c.downFlags, 400, 200);
        EXPECT_GT(f.view.GetPanX(), 0.0);
    }
}

TEST_F(ViewFixture, CallbacksTakeTheButtonBeforeTheViewUnlessALongOperationRuns)
{
    Show();
    Recorder down;
    down.answer = true;
    EXPECT_TRUE(view.AddButtonDownCallback(&Recorder::Call, &down));
    EXPECT_FALSE(view.AddButtonDownCallback(&Recorder::Call, &down));
    view.OnLButtonDown(kMkLButton, 100, 100);
    ASSERT_EQ(down.details.size(), 1u);
    EXPECT_EQ(down.details[0].pressure, 1.0f);
    EXPECT_FALSE(view.HasCapture());
    EXPECT_FALSE(view.GetController(0).IsDragging());

    ChangeWorkingCount(true);
    view.OnLButtonDown(kMkLButton, 100, 100);
    ChangeWorkingCount(false);
    EXPECT_EQ(down.details.size(), 1u);
    EXPECT_TRUE(view.HasCapture());
    EXPECT_TRUE(view.GetController(0).IsDragging());
    view.OnLButtonUp(kMkLButton, 100, 100);

    EXPECT_TRUE(view.RemoveButtonDownCallback(&Recorder::Call, &down));
    EXPECT_FALSE(view.RemoveButtonDownCallback(&Recorder::Call, &down));
    // Double-clicks go to their own lists only.
    Recorder left, right;
    view.AddLButtonDblClkCallback(&Recorder::Call, &left);
    view.AddRButtonDblClkCallback(&Recorder::Call, &right);
    view.OnLButtonDblClk(0, 5, 5);
    EXPECT_EQ(left.details.size(), 1u);
    EXPECT_EQ(right.details.size(), 0u);
}

TEST_F(ViewFixture, PresetViewsLookAlongTheirAxes)
{
    Show();
    struct Case {
        int command;
        gePoint3 direction;
    };
    for (const Case c :
         {Case{kCmdViewTop, {0, 0, -1}}, Case{kCmdViewFront, {0, 1, 0}}, Case{kCmdViewSide, {1, 0, 0}}}) {
        view.OnCommand(c.command);
        EXPECT_NEAR((view.GetViewDirection() - c.direction).length(), 0.0, 1e-6) << c.command;
    }
}

TEST_F(ViewFixture, AJobOffTheOriginFitsAboutItsCentreAndTheIsoViewTiltsIt)
{
    // A wide window over a 300 x 200 job with its corner at the origin, as a job's relief lies.
    Show(1029, 690);
    BoxDrawable job(geBox3(gePoint3(0, 0, 0), gePoint3(300, 200, 5)));
    list.Add(&job, false, false);
    const gePoint3 centre(150, 100, 2.5);
    // On screen, in pixels with y upwards, from the job's centre.
    const auto along = [&](const gePoint3& d) {
        const utPixelPoint a = view.WorldToPixel(centre), b = view.WorldToPixel(centre + d);
        return gePoint3(b.x - a.x, a.y - b.y, 0);
    };
    for (int command : {kCmdViewTop, kCmdViewIso}) {
        view.OnCommand(command);
        const utPixelPoint middle = view.WorldToPixel(centre);
        EXPECT_NEAR(middle.x, 514, 1) << command;
        EXPECT_NEAR(middle.y, 344, 1) << command;
        // Zoom all shows the whole job: its corners lie inside the window.
        for (const gePoint3& corner : {gePoint3(0, 0, 0), gePoint3(300, 200, 5), gePoint3(0, 200, 0)})
            EXPECT_TRUE(view.IsInsideWindow(view.WorldToPixel(corner))) << command;
    }
    // The iso view turns the job a little about its own vertical (X runs up to the right at about
    // 13 degrees), then tilts it away: heights show, upwards, and the depth (Y) is foreshortened.
    const gePoint3 x = along({50, 0, 0}), y = along({0, 50, 0}), z = along({0, 0, 50});
    EXPECT_NEAR(std::atan2(x.y, x.x) * 180 / std::numbers::pi, 13.1, 2.0);
    EXPECT_GT(z.y, 0.5 * z.length());
    EXPECT_GT(z.length(), 0.5 * x.length());
    EXPECT_LT(y.length(), 0.95 * x.length());
}

TEST(k3dGraphicsView, TheSimulationMaterialsNameIsTheChosenEntrysWhenThereIsOne)
{
    testsupport::ScopedSettings settings;
    const std::filesystem::path root = testsupport::FreshFolder("view3d_materials");
    std::filesystem::create_directories(root / "01_Woods");
    std::ofstream(root / "01_Woods" / "Oak.bmp").put('x');
    mcSimulationController::ClearMaterialList();
    ASSERT_TRUE(mcSimulationController::LoadMaterialFolder(root));
    const int chosen = mcSimulationController::GetSettings().materialIndex;
    struct Case {
        int index;
        const char* name; // none: false, and the text is left alone (0 is the plain colour)
    };
    for (const Case c : {Case{1, "Oak"}, Case{0, nullptr}, Case{9, nullptr}, Case{-1, nullptr}}) {
        mcSimulationController::GetSettings().materialIndex = c.index;
        std::string name = "kept";
        EXPECT_EQ(k3dGraphicsView::GetSimulationMaterialName(name), c.name != nullptr) << c.index;
        if (c.name)
            EXPECT_NE(name.find(c.name), std::string::npos) << name;
        else
            EXPECT_EQ(name, "kept");
    }
    mcSimulationController::GetSettings().materialIndex = chosen;
    mcSimulationController::ClearMaterialList();
}

TEST_F(ViewFixture, HidingTheSurfacesGoesOrthographicOnWhiteWithoutThem)
{
    Show();
    BoxDrawable relief(geBox3(gePoint3(-1000, -1000, -1000), gePoint3(1000, 1000, 1000)), true);
    BoxDrawable cube(kCube);
    list.Add(&relief, false, false);
    list.Add(&cube, false, false);
    view.OnZoomAll();
    EXPECT_EQ(view.GetRotationCentre(), gePoint3(0, 0, 0));
    bool enabled = false, checked = false;
    view.OnCommand(kCmdShowSurfaces);
    EXPECT_TRUE(view.IsOrthographic());
    EXPECT_EQ(view.GetClearColour(), 0xFFFFFFu);
    EXPECT_EQ(view.GetRotationCentre(), gePoint3(50, 50, 50));
    ASSERT_TRUE(view.GetCommandState(kCmdShowSurfaces, enabled, checked));
    EXPECT_FALSE(checked);
    view.OnCommand(kCmdShowSurfaces);
    EXPECT_FALSE(view.IsOrthographic());
    EXPECT_EQ(view.GetClearColour(), view.GetTopBackgroundColour());
}

TEST_F(ViewFixture, TheShadingCommandFlattensToTheSavedTopAndBack)
{
    Show();
    const uint32_t top = Get3dViewTopShadedBackgroundColour(), bottom = Get3dViewBottomShadedBackgroundColour();
    ASSERT_NE(top, bottom);
    view.ApplyBackgroundSettings();
    EXPECT_EQ(view.GetBottomBackgroundColour(), bottom);
    bool enabled = false, checked = false;
    view.OnCommand(kCmdShadedBackground);
    EXPECT_EQ(view.GetTopBackgroundColour(), top);
    EXPECT_EQ(view.GetBottomBackgroundColour(), top);
    EXPECT_FALSE(Get3dViewUseShadedBackground());
    view.GetCommandState(kCmdShadedBackground, enabled, checked);
    EXPECT_FALSE(checked);
    view.OnCommand(kCmdShadedBackground);
    EXPECT_EQ(view.GetBottomBackgroundColour(), bottom);
    EXPECT_TRUE(Get3dViewUseShadedBackground());
    // The preferences' working colours are the program's current ones.
    AppDefaultsServices::Installed().set3dViewBackgroundColour(false, 0x123456);
    EXPECT_EQ(view.GetBottomBackgroundColour(), 0x123456u);
    view.ApplyBackgroundSettings();
}

TEST_F(ViewFixture, AClickOnTheStripPostsItsButtonsCommand)
{
    Show();
    std::vector<int> posted;
    PlatformWindow* window = reinterpret_cast<PlatformWindow*>(&posted);
    testsupport::ScopedWindowHooks hooks(
        {[window] { return window; }, nullptr, [&posted](int command) { posted.push_back(command); }});
    view.OnLButtonDown(kMkLButton, 400 - 5 - 125 + 30, 10);
    view.OnLButtonDown(kMkLButton, 400 - 5 - 1, 26);
    EXPECT_EQ(posted, (std::vector<int>{kCmdViewIso, kCmdViewFront}));
    EXPECT_FALSE(view.HasCapture());
    EXPECT_EQ(view.ViewStripCommandAt(400 - 5, 10), 0);
}

TEST(k3dCamera, TheViewportsCornersAndStepsOverTheCornerPixels)
{
    k3dCamera camera;
    k3dCameraSetViewport(camera, 400, 400, -1, -8000, 30);
    const double t = std::tan(15.0 * std::acos(-1.0) / 180.0);
    const gePoint3 expected[4] = {{-t, -t, -1}, {t, -t, -1}, {t, t, -1}, {-t, t, -1}};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR((camera.cameraCorners[i] - expected[i]).length(), 0.0, 1e-12) << i;
    EXPECT_NEAR(camera.columnStep.x, 2 * t / 399, 1e-15);
    EXPECT_NEAR(camera.rowStep.y, 2 * t / 399, 1e-15);
    // Moved, the corners follow the camera.
    k3dCameraMove(camera, gePoint3(10, 20, 99), 280, geMatrix4::identity());
    EXPECT_EQ(camera.position, gePoint3(10, 20, 280));
    EXPECT_NEAR((camera.jobCorners[0] - gePoint3(10 - t, 20 - t, 279)).length(), 0.0, 1e-12);
}

TEST(k3dTablet, PressuresAndTheContextOverTheMonitors)
{
    testsupport::ScopedSettings settings;
    struct Case {
        double minimum, maximum, pressure, expected;
    };
    const Case cases[] = {
        {0, 0, 0.2, 1.0},   {0, 0, 0, 0.0},      {0, 1023, 1023, 1.0},  {0, 1023, 2000, 1.0},
        {0, 1023, -5, 0.0}, {0, 1023, NAN, 0.0}, {0, 1023, 511.5, 0.5},
    };
    for (const Case& c : cases) {
        TabletStartup([&] { return k3dTabletDevice{true, c.minimum, c.maximum}; });
        EXPECT_EQ(NormalisePressure(c.pressure), c.expected) << c.maximum << " " << c.pressure;
    }
    const MonitorListHook saved = InstallMonitorList([] {
        return std::vector<utPixelRect>{{0, 0, 1920, 1080}, {1920, 0, 3840, 1080}};
    });
    TabletStartup([] { return k3dTabletDevice{true, 0, 1}; });
    const k3dTabletContext context = GetTabletContext();
    EXPECT_EQ(context.originX, 0);
    EXPECT_EQ(context.originY, 0);
    EXPECT_EQ(context.extentX, 3840);
    EXPECT_EQ(context.extentY, -1080);
    InstallMonitorList(saved);
    SetUseTabletDriver(false);
    TabletStartup([] { return k3dTabletDevice{true, 0, 1}; });
    EXPECT_FALSE(IsTabletPresent());
    TabletShutdown();
}

TEST_F(ViewFixture, PenPacketsDriveTheMoveCallbacksAndSilenceThePensMouseForAWhile)
{
    Show();
    // The window system hands pressures from 0 to 1.
    TabletStartup([] { return k3dTabletDevice{true, 0, 1}; });
    view.OnTabletProximity(true, true);
    ASSERT_TRUE(IsTabletInUse());
    Recorder move;
    view.AddMouseMoveCallback(&Recorder::Call, &move);
    EXPECT_TRUE(view.OnTabletPacket(0, 50, 50, 0.5));
    ASSERT_EQ(move.details.size(), 1u);
    EXPECT_EQ(move.details[0].wheelDelta, 0);
    EXPECT_EQ(move.details[0].pressure, 0.5f);
    EXPECT_EQ(move.details[0].tablet, 1);
    // The move the window system makes up from the pen is not passed on, nor the mouse's while
    // the pen presses.
    view.OnMouseMove(kMkLButton, 50, 50, true);
    now += 100;
    view.OnMouseMove(0, 51, 50);
    EXPECT_EQ(move.details.size(), 1u);
    // A leave of the range that never came: half a second later the mouse is heard again.
    now += 500;
    view.OnMouseMove(0, 52, 50);
    EXPECT_EQ(move.details.size(), 2u);
    EXPECT_EQ(move.details[1].pressure, 1.0f);
    // Outside the window the packet is not the view's.
    EXPECT_FALSE(view.OnTabletPacket(0, 500, 50, 0.5));
    view.OnTabletProximity(false, true);
    EXPECT_FALSE(IsTabletInUse());
    TabletShutdown();
}

TEST_F(ViewFixture, TheDocumentsHandlersAndTheFormsHearTheDoubleClicksThroughTheLists)
{
    Show();
    std::vector<std::string> heard;
    bool documentTakes = true;
    view.SetClickHandlers(
        [&](unsigned, const utPixelPoint& p) {
            heard.push_back("left " + std::to_string(p.x));
            return documentTakes;
        },
        [&](unsigned, const utPixelPoint& p) {
            heard.push_back("right " + std::to_string(p.x));
            return true;
        });
    // A form registered through the drawing interface comes after the document and hears what the
    // document leaves (it steps aside while such a form shows).
    Recorder form;
    k3dIGraphicsView& drawing = view;
    EXPECT_TRUE(drawing.AddEventCallback(kViewLButtonDblClk, &Recorder::Call, &form));
    view.OnLButtonDblClk(kMkControl, 7, 8);
    view.OnRButtonDblClk(0, 9, 8);
    EXPECT_EQ(form.details.size(), 0u);
    documentTakes = false;
    view.OnLButtonDblClk(0, 5, 8);
    EXPECT_EQ(form.details.size(), 1u);
    view.SetClickHandlers(nullptr, nullptr);
    view.OnLButtonDblClk(0, 3, 8);
    view.OnRButtonDblClk(0, 4, 8);
    EXPECT_EQ(heard, (std::vector<std::string>{"left 7", "right 9", "left 5"}));
    EXPECT_EQ(form.details.size(), 2u);
    EXPECT_TRUE(drawing.RemoveEventCallback(kViewLButtonDblClk, &Recorder::Call, &form));
    EXPECT_FALSE(drawing.RemoveEventCallback(kViewLButtonDblClk, &Recorder::Call, &form));
}

TEST_F(ViewFixture, RotaryCommandsWrapAboutTheirAxisAndFlattenOnlyWhileWrapped)
{
    Show();
    mcMaterialBlock block;
    ASSERT_TRUE(block.SetBlock(true, 300, 200, 10, mcMaterialBlock::XYLowerLeft, {0, 0}, mcMaterialBlock::ZSurface));
    testsupport::ScopedJobHooks job({nullptr, [&] { return &block; }, nullptr});
    ResetRotaryWrapping();
    bool enabled = false, checked = false;
    view.GetCommandState(kCmdRotaryFlat, enabled, checked);
    EXPECT_TRUE(checked);
    view.OnCommand(kCmdRotaryX);
    EXPECT_EQ(GetRotaryWrapState().axis, 1);
    EXPECT_TRUE(GetRotaryWrapState().IsActive());
    EXPECT_EQ(view.GetRotaryDisplayMode(), 1);
    view.GetCommandState(kCmdRotaryX, enabled, checked);
    EXPECT_TRUE(checked);
    view.OnCommand(kCmdRotaryY);
    EXPECT_EQ(GetRotaryWrapState().axis, 2);
    view.OnCommand(kCmdRotaryFlat);
    EXPECT_EQ(GetRotaryWrapState().axis, 0);
    // Flat already: set up an axis without a circumference; the flat command leaves it.
    SetRotaryWrapping(1, nullptr, 0.0);
    ASSERT_FALSE(GetRotaryWrapState().IsActive());
    view.OnCommand(kCmdRotaryFlat);
    EXPECT_EQ(GetRotaryWrapState().axis, 1);
    // Through the toolpath code's switch.
    SetRotaryDisplay(true);
    EXPECT_TRUE(GetRotaryWrapState().IsActive());
    SetRotaryDisplay(false);
    EXPECT_FALSE(GetRotaryWrapState().IsActive());
    ResetRotaryWrapping();
}

TEST_F(ViewFixture, TheListsRedrawsReachTheWindowOnceTheViewHasASize)
{
    int redraws = 0;
    view.SetRedrawHook([&] { ++redraws; });
    list.Redraw();
    EXPECT_EQ(redraws, 0);
    Show();
    view.MarkFrameShown();
    redraws = 0;
    list.Redraw();
    EXPECT_EQ(redraws, 1);
    EXPECT_FALSE(view.IsFrameShown());
    // A paint of a shown frame puts it back instead of drawing the surfaces again.
    view.MarkFrameShown();
    const k3dPaintPlan plan = view.BeginPaint();
    view.EndPaint();
    EXPECT_TRUE(plan.draw);
    EXPECT_TRUE(plan.restoreFrame);
    EXPECT_FALSE(plan.drawSurfaces);
}

TEST_F(ViewFixture, TheCameraModeTakesTheStepsFromTheCamera)
{
    Show();
    view.OnCommand(kCmdViewIso, kMkControl, false);
    EXPECT_FALSE(view.IsCameraMode());
    view.OnCommand(kCmdViewIso, kMkControl, true);
    ASSERT_TRUE(view.IsCameraMode());
    EXPECT_EQ(view.GetColumnStep(), view.GetCamera()->columnStep);
    EXPECT_EQ(view.GetBottomLeftPoint(), view.GetCamera()->jobCorners[0]);
    // The fit backs the camera off until the empty job's cube fills the field of view.
    const double distance = (view.GetCamera()->position - gePoint3(0, 0, 0)).length();
    EXPECT_GT(distance, 100.0 / (2.0 * std::tan(15.0 * std::acos(-1.0) / 180.0)) - 1e-6);
    const double before = distance;
    view.OnMouseWheel(0, 120, 200, 200);
    EXPECT_LT((view.GetCamera()->position - gePoint3(0, 0, 0)).length(), before);
    // The target (where the marker cube sits) lies on the camera's line of sight, at the window's
    // centre, before and after a pan.
    const auto onAxis = [&] {
        const k3dCamera& camera = *view.GetCamera();
        const gePoint3 ahead = camera.rotation.transformPoint(gePoint3(0, 0, 1));
        const gePoint3 target = view.GetCameraTarget();
        const double along = gePoint3::dot(camera.position - target, ahead);
        return (camera.position - ahead * along - target).length();
    };
    EXPECT_NEAR(onAxis(), 0.0, 1e-3);
    view.OnMButtonDown(kMkMButton, 200, 200);
    view.OnMouseMove(kMkMButton, 230, 180);
    EXPECT_NE(view.GetCameraTarget(), gePoint3(0, 0, 0));
    EXPECT_NEAR(onAxis(), 0.0, 1e-3);
    view.OnCommand(kCmdViewIso, kMkControl, true);
    EXPECT_FALSE(view.IsCameraMode());
}

// What the library registers reaches the main view: moving a toolpath's outline in the drawing
// moves the toolpath and redraws the 3D view.
TEST(k3dGraphicsView, TheRegisteredSeamsReachTheMainView)
{
    testsupport::ScopedToolpathHooks toolpathHooks(mcToolpathHooks{});
    testsupport::ScopedAppHooks appHooks(utAppHooks{});
    RegisterView3dServices();
    // With no main view the seams are filled and do nothing.
    Redraw3dView();

    struct Moved : mcIToolpath {
        int moves = 0;
        bool IsVisible() const override { return true; }
        void Transform2D(const geMatrix3&) override { ++moves; }
    } toolpath;
    const GUID id = GUID::Create();
    mcToolpathHooks lookup = InstallToolpathHooks({});
    lookup.findToolpath = [&](const GUID& wanted) -> mcIToolpath* { return wanted == id ? &toolpath : nullptr; };
    InstallToolpathHooks(lookup);

    ViewSetup setup;
    setup.Show();
    int redraws = 0;
    setup.view.SetRedrawHook([&] { ++redraws; });
    kcCadToolpathOutline outline;
    outline.AddToolpathId(id);
    outline.Transform(geMatrix3::translation({5, 0}));
    EXPECT_EQ(toolpath.moves, 1);
    EXPECT_EQ(redraws, 1);
}

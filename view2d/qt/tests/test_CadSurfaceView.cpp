// The 2D view's Qt surface: the pixel rules of its primitives, inverting feedback, pans that scroll
// the picture, and golden pictures of the primitives and of a view of bed, material and contours.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QFontDatabase>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPrinter>
#include <QScrollBar>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadObject.h"
#include "cad/kcSelectionList.h"
#include "document/CKorvaneThumbnailExtractor.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcCadTool.h"
#include "document/kcdDrawDocEventCB.h"
#include "document/kcdFileImporters.h"
#include "document/umUndoRedoManager.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "testsupport/AppScopes.h"
#include "testsupport/TestEnvironment.h"
#include "testsupport/qt/QtTestSupport.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMachineProperties.h"
#include "tools/mcMaterialBlock.h"
#include "view2d/kcViewSelectTool.h"
#include "view2d/qt/CadSurfaceView.h"
#include "view2d/qt/CadViewPrinting.h"

namespace {

constexpr uint32_t Rgb(int r, int g, int b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; }

// The text font of the pictures: a file of a package the build installs, so that the pictures do
// not change with the fonts the system offers for "Times New Roman".
QFont TestFont()
{
    static const int id = QFontDatabase::addApplicationFont("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");
    QFont font(id >= 0 ? QFontDatabase::applicationFontFamilies(id).value(0) : QString("DejaVu Serif"));
    font.setPixelSize(12);
    return font;
}

// A bare surface of that size mapped one pixel a job unit, origin at the bottom-left pixel.
struct BareSurface {
    explicit BareSurface(int width, int height)
    {
        surface.SetTextFont(TestFont());
        surface.ResizePicture(width, height);
        surface.View().SetMapping({0, 0}, 1);
        surface.PaintPending();
    }
    QRgb At(int x, int y) const { return surface.Picture().pixel(x, y) & 0xFFFFFFu; }
    CadSurfaceView surface;
};

TEST(CadSurfaceView, PolylinesDrawTheirEndPixelAndNothingForOnePoint)
{
    BareSurface bare(40, 30);
    kcCadView& view = bare.surface.View();
    const QImage before = bare.surface.Picture();
    view.SetPen(0, false, false);
    const utPixelPoint one[1] = {{5, 5}};
    view.DrawPixelPolyline(one, 1, false);
    EXPECT_EQ(bare.surface.Picture(), before) << "one point draws nothing";

    const utPixelPoint two[2] = {{10, 10}, {20, 10}};
    view.DrawPixelPolyline(two, 2, false);
    for (int x = 10; x <= 20; ++x)
        EXPECT_EQ(bare.At(x, 10), 0u) << x;
    EXPECT_EQ(bare.At(9, 10), 0xFFFFFFu);
    EXPECT_EQ(bare.At(21, 10), 0xFFFFFFu) << "only the end pixel is added";

    // A closed figure inverted draws each pixel once: its corners show like its sides.
    view.SetPen(Rgb(120, 120, 20), false, false);
    const utPixelPoint square[5] = {{2, 20}, {8, 20}, {8, 26}, {2, 26}, {2, 20}};
    view.DrawPixelPolyline(square, 5, true);
    EXPECT_EQ(bare.At(2, 20), qRgb(135, 135, 235) & 0xFFFFFFu) << "the start corner";
    EXPECT_EQ(bare.At(8, 26), qRgb(135, 135, 235) & 0xFFFFFFu);
    EXPECT_EQ(bare.At(5, 23), 0xFFFFFFu);
}

// Lines inside the picture are stepped without tests of their pixels, lines across its edge with
// them: a polyline of every slope and of lengths from none to many pixels, drawn whole inside and
// again moved half out over the left edge, shows the same pixels where both lie in the picture.
TEST(CadSurfaceView, LinesInsideAndAcrossTheEdgeStepTheSamePixels)
{
    std::vector<utPixelPoint> star;
    for (int k = 0; k < 48; ++k) {
        const double angle = k * M_PI / 24 + 0.1;
        const int length = std::array{0, 1, 2, 3, 7, 30}[k % 6];
        star.push_back({0, 0});
        star.push_back({int(std::lround(length * std::cos(angle))), int(std::lround(length * std::sin(angle)))});
    }
    star.push_back({0, 0});
    const auto moved = [&](int dx, int dy) {
        std::vector<utPixelPoint> points = star;
        for (utPixelPoint& p : points)
            p = {p.x + dx, p.y + dy};
        return points;
    };
    const std::vector<utPixelPoint> inside = moved(100, 40), across = moved(10, 40);
    for (const bool xorMode : {false, true}) {
        SCOPED_TRACE(xorMode ? "inverted" : "solid");
        BareSurface whole(150, 80), cut(150, 80);
        whole.surface.View().SetPen(Rgb(120, 30, 200), false, false);
        cut.surface.View().SetPen(Rgb(120, 30, 200), false, false);
        whole.surface.View().DrawPixelPolyline(inside.data(), int(inside.size()), xorMode);
        cut.surface.View().DrawPixelPolyline(across.data(), int(across.size()), xorMode);
        int drawn = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 60; ++x) {
                EXPECT_EQ(cut.At(x, y), whole.At(x + 90, y)) << x << ", " << y;
                drawn += cut.At(x, y) != 0xFFFFFFu;
            }
        EXPECT_GT(drawn, 40);
    }
}

TEST(CadSurfaceView, AnInvertedRubberBandDrawnTwiceLeavesThePictureAsItWas)
{
    BareSurface bare(60, 40);
    kcCadView& view = bare.surface.View();
    view.SetPen(Rgb(200, 0, 0), false, false);
    const gePoint2 line[3] = {{0, 0}, {59, 39}, {59, 0}};
    view.DrawPolyline(line, 3, false);
    const QImage before = bare.surface.Picture().copy();
    for (const bool dotted : {false, true}) {
        view.DrawXorRectangle({5, 5}, {40, 30}, dotted, Rgb(120, 120, 20));
        EXPECT_NE(bare.surface.Picture(), before);
        EXPECT_EQ(bare.At(5, 5), qRgb(135, 135, 235) & 0xFFFFFFu);
        view.DrawXorRectangle({5, 5}, {40, 30}, dotted, Rgb(120, 120, 20));
        EXPECT_EQ(bare.surface.Picture(), before) << (dotted ? "dotted" : "solid");
    }
    EXPECT_EQ(view.GetPenColour(), Rgb(200, 0, 0)) << "the pen is put back";
}

TEST(CadSurfaceView, PrimitivesMatchTheGoldenPicture)
{
    BareSurface bare(160, 100);
    kcCadView& view = bare.surface.View();
    view.SetPen(Rgb(0, 0, 255), false, false);
    const gePoint2 zigzag[4] = {{5, 95}, {40, 60}, {60, 90}, {75, 62}};
    view.DrawPolyline(zigzag, 4, false);
    view.SetPen(Rgb(0, 128, 0), true, false);
    const gePoint2 dotted[2] = {{5, 50}, {75, 50}};
    view.DrawPolyline(dotted, 2, false);
    view.SetPen(Rgb(0, 0, 0), false, false);
    uint32_t previous = 0;
    view.SetBrush(Rgb(255, 220, 120), &previous);
    const gePoint2 triangle[3] = {{90, 95}, {150, 95}, {120, 60}};
    view.DrawPolygon(triangle, 3);
    view.DrawCircle({120, 30}, 20);
    view.DrawMarker({20, 25}, 4, Rgb(255, 0, 0), false, true, Rgb(255, 255, 0));
    view.DrawMarker({40, 25}, 3, Rgb(0, 0, 0), false, false, 0);
    utPixelRect rect;
    EXPECT_TRUE(view.DrawText("Ag 12\nxy", 60, 58, &rect, nullptr, false, 9, Rgb(128, 0, 0)));
    view.DrawXorRectangle({3, 3}, {156, 96}, true, Rgb(120, 120, 20));
    EXPECT_TRUE(testsupport::MatchesGolden(bare.surface.Picture(), "view2d-primitives"));
}

TEST(CadSurfaceView, ImagesWithoutPixelsAndFarPointsDrawNothingWrapped)
{
    BareSurface bare(50, 40);
    kcCadView& view = bare.surface.View();
    const QImage before = bare.surface.Picture().copy();
    const KorvaneImage empty;
    view.DrawImage(&empty, 0, 40, 50, 40);
    view.DrawImage(nullptr, 0, 40, 50, 40);
    EXPECT_EQ(bare.surface.Picture(), before);

    // Points past any window at a high zoom: a line between two of them stays off the window.
    view.SetMapping({0, 0}, 100000);
    view.SetPen(0, false, false);
    const gePoint2 far[2] = {{1e300, 1e300}, {-1e300, 1e300}};
    view.DrawPolyline(far, 2, false);
    const gePoint2 broken[2] = {{std::numeric_limits<double>::quiet_NaN(), 1e6}, {1e6, 1e6}};
    view.DrawPolyline(broken, 2, false);
    EXPECT_EQ(bare.surface.Picture(), before);
    // One from the window to a far point is drawn as far as the window's edge.
    const gePoint2 out[2] = {{0.0001, 0.0001}, {1e300, 0.0001}};
    view.DrawPolyline(out, 2, false);
    EXPECT_EQ(bare.At(49, 29), 0u);
}

// A job: a 100 x 50 block at the origin with two contours, on a 160 x 90 bed 20 left and 10 below.
class CadSurfaceJob : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(block.SetBlock(true, 100, 50, 10, 0, {0, 0}, 0));
        machine.OriginOffsetX = 20;
        machine.OriginOffsetY = 10;
        document = std::make_unique<KorvaneCadDoc>(&manager);
        ASSERT_TRUE(document->OnNewDocument());
        ASSERT_TRUE(block.SetBlock(true, 100, 50, 10, 0, {0, 0}, 0));
        AddSquare(10, 10, 40);
        AddSquare(60, 5, 30);
        document->ActivateSelectTool();
        surface.SetTextFont(TestFont());
        surface.View().SetMachine(&machine);
        surface.View().SetDocument(document.get());
        surface.ResizePicture(300, 200);
        surface.View().ZoomToBox(machine.GetBedBox(), 0.05);
        surface.PaintPending();
    }
    void AddSquare(double x, double y, double size)
    {
        auto contour = std::make_unique<kdContour>(0.01);
        contour->MoveToXY(x, y);
        contour->LineToXY(x + size, y);
        contour->LineToXY(x + size, y + size);
        contour->LineToXY(x, y + size);
        contour->LineToXY(x, y);
        contour->JoinEnds();
        auto group = std::make_unique<kdContourGroup>();
        group->AddContour(std::move(contour));
        ASSERT_NE(document->AddContourGroup(std::move(group), false, false, 0, false, nullptr, -1, GUID::Null()),
                  nullptr);
    }

    testsupport::ScopedSettings settings;
    mcMaterialBlock block;
    testsupport::ScopedJobHooks jobHooks{{{}, [this] { return &block; }, [this] { return &block; }}};
    mcToolpathManager manager;
    mcMachineProperties machine{"Test bed", 160, 90, true, Rgb(180, 200, 230)};
    std::unique_ptr<KorvaneCadDoc> document;
    CadSurfaceView surface;
};

TEST_F(CadSurfaceJob, BedMaterialAndContoursMatchTheGoldenPicture)
{
    EXPECT_TRUE(testsupport::MatchesGolden(surface.Picture(), "view2d-bed-material-contours"));
    const QImage& picture = surface.Picture();
    EXPECT_EQ(picture.pixel(1, 1) & 0xFFFFFFu, qRgb(220, 220, 220) & 0xFFFFFFu) << "the band around the bed";
    const utPixelPoint inMaterial = surface.View().WorldToScreen({5, 45});
    EXPECT_EQ(picture.pixel(inMaterial.x, inMaterial.y) & 0xFFFFFFu, 0xFFFFFFu);
    const utPixelPoint onBed = surface.View().WorldToScreen({-10, -5});
    EXPECT_EQ(picture.pixel(onBed.x, onBed.y) & 0xFFFFFFu, qRgb(180, 200, 230) & 0xFFFFFFu);
}

TEST_F(CadSurfaceJob, SmallPansScrollThePictureAndRepaintOnlyTheStrips)
{
    // A scale and origin of exact binary fractions, so that a pan moves every point by whole pixels.
    surface.View().SetMapping({-30, -25}, 2);
    surface.InvalidateAll(true);
    surface.PaintPending();
    for (const gePoint2 shift : {gePoint2(3, 0), gePoint2(-2, 5), gePoint2(0, -4)}) {
        const gePoint2 from{10, 10};
        const double s = surface.View().GetScale();
        const gePoint2 to{from.x + shift.x / s, from.y - shift.y / s};
        ASSERT_TRUE(surface.View().PanBy(from, to));
        const QImage panned = surface.Picture().copy();
        surface.InvalidateAll(true);
        surface.PaintPending();
        EXPECT_EQ(testsupport::CountDifferentPixels(panned, surface.Picture()), 0)
            << "a pan of " << shift.x << ", " << shift.y << " shows what a full repaint does";
    }
}

// A paint steps the lines of the job onto the picture's pixels itself while they lie inside the
// part painted, and leaves lines across its edge, inverted and dotted ones to the surface: the
// same polylines drawn in a paint and drawn after it onto the same picture show the same pixels.
TEST_F(CadSurfaceJob, PolylinesOfAPaintStepTheSamePixelsAsTheSurface)
{
    surface.View().SetMapping({-30, -25}, 2);
    struct Pen {
        uint32_t colour;
        bool dotted, xorMode;
    };
    // Stars of every slope and of lengths from none to many pixels, one point repeated, ending
    // away from their start (the end pixel is added) or on it; one lies across the right edge.
    std::vector<std::vector<gePoint2>> stars;
    for (const gePoint2 centre : {gePoint2(10, 30), gePoint2(70, 20), gePoint2(60, 60), gePoint2(118, 40)}) {
        std::vector<gePoint2> star;
        for (int k = 0; k < 48; ++k) {
            const double angle = k * M_PI / 24 + 0.1, length = std::array{0.0, 0.5, 1.0, 1.5, 3.5, 15.0}[k % 6];
            star.push_back(centre);
            star.push_back({centre.x + length * std::cos(angle), centre.y + length * std::sin(angle)});
        }
        star.push_back(centre);
        stars.push_back(star);
        stars.push_back({centre, {centre.x + 4, centre.y + 1}, {centre.x + 4, centre.y + 1}, {centre.x + 9, centre.y}});
    }
    const Pen pens[] = {
        {Rgb(120, 30, 200), false, false}, {Rgb(0, 160, 0), true, false}, {Rgb(90, 90, 20), false, true}};
    const auto drawStars = [&](kcCadView& view) {
        for (size_t i = 0; i < stars.size(); ++i) {
            const Pen& pen = pens[i % std::size(pens)];
            view.SetPen(pen.colour, pen.dotted, false);
            view.DrawPolyline(stars[i].data(), int(stars[i].size()), pen.xorMode);
        }
    };
    struct Stars : kcdDrawDocEventCB {
        std::function<void(IKorvaneGraphicsView*)> draw;
        bool OnDraw(KorvaneCadDoc*, IKorvaneGraphicsView* view, bool before) override
        {
            if (!before)
                draw(view);
            return false;
        }
    } inPaint;
    inPaint.draw = [&](IKorvaneGraphicsView* view) {
        ASSERT_EQ(view, &surface.View());
        drawStars(surface.View());
    };
    ASSERT_TRUE(inPaint.IsRegistered()) << "with the open job";
    surface.InvalidateAll(true);
    surface.PaintPending();
    const QImage painted = surface.Picture().copy();
    ASSERT_TRUE(inPaint.Unregister());

    surface.InvalidateAll(true);
    surface.PaintPending();
    const QImage job = surface.Picture().copy();
    drawStars(surface.View());
    EXPECT_EQ(testsupport::CountDifferentPixels(painted, surface.Picture()), 0);
    EXPECT_GT(testsupport::CountDifferentPixels(job, surface.Picture()), 400) << "the stars show";
}

} // namespace

namespace {

// A tool that keeps the names of the events it hears, with their flags and pixels.
class ListeningTool : public kcCadTool {
public:
    ListeningTool(KorvaneCadDoc* document) : kcCadTool("listening", "listening", document) {}
    void LButtonDown(kcICadView*, uint32_t f, int32_t x, int32_t y, const gePoint2&) override
    {
        Hear("ldown", f, x, y);
    }
    void LButtonUp(kcICadView*, uint32_t f, int32_t x, int32_t y, const gePoint2&) override { Hear("lup", f, x, y); }
    void LButtonDblClk(kcICadView*, uint32_t f, int32_t x, int32_t y, const gePoint2&) override
    {
        Hear("ldouble", f, x, y);
    }
    void RButtonDown(kcICadView*, uint32_t f, int32_t x, int32_t y, const gePoint2&) override
    {
        Hear("rdown", f, x, y);
    }
    void MouseMove(kcICadView*, uint32_t f, int32_t x, int32_t y, const gePoint2&) override { Hear("move", f, x, y); }
    void KeyDown(kcICadView*, int key, int, uint32_t, int32_t, int32_t, const gePoint2&) override
    {
        heard.push_back("key " + std::to_string(key));
    }
    std::vector<std::string> heard;

private:
    void Hear(const char* what, uint32_t flags, int32_t x, int32_t y)
    {
        heard.push_back(std::string(what) + " " + std::to_string(flags) + " " + std::to_string(x) + "," +
                        std::to_string(y));
    }
};

void Send(QWidget* to, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, QPoint at,
          Qt::KeyboardModifiers modifiers = {})
{
    QMouseEvent event(type, QPointF(at), to->mapToGlobal(QPointF(at)), button, buttons, modifiers);
    QApplication::sendEvent(to, &event);
}

TEST_F(CadSurfaceJob, QtInputReachesTheToolInTheFrameworksTerms)
{
    auto owned = std::make_unique<ListeningTool>(document.get());
    ListeningTool* tool = owned.get();
    ASSERT_TRUE(document->GetTools().Add(std::move(owned)));
    ASSERT_TRUE(document->GetTools().SetActive(tool, &surface.View()));
    QWidget* port = surface.viewport();
    Send(port, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {10, 20}, Qt::ShiftModifier);
    Send(port, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {12, 21});
    Send(port, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {12, 21});
    // A double click as the framework sends it: press, release, double click, release.
    Send(port, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {5, 5});
    Send(port, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {5, 5});
    Send(port, QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, {5, 5});
    Send(port, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {5, 5});
    Send(port, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, {7, 8}, Qt::ControlModifier);
    Send(port, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, {7, 8});
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QApplication::sendEvent(&surface, &left);
    EXPECT_EQ(tool->heard, (std::vector<std::string>{"ldown 5 10,20", "move 1 12,21", "lup 0 12,21", "ldown 1 5,5",
                                                     "lup 0 5,5", "ldouble 1 5,5", "lup 0 5,5", "key 37"}))
        << "Ctrl and the right button pan: the tool hears none of it";

    // A wheel step zooms in about the cursor; with a button held it does nothing.
    const double scale = surface.View().GetScale();
    QWheelEvent held(QPointF(50, 50), port->mapToGlobal(QPointF(50, 50)), {}, {0, 120}, Qt::MiddleButton, {},
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(port, &held);
    EXPECT_EQ(surface.View().GetScale(), scale);
    QWheelEvent step(QPointF(50, 50), port->mapToGlobal(QPointF(50, 50)), {}, {0, -120}, Qt::NoButton, {},
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(port, &step);
    EXPECT_DOUBLE_EQ(surface.View().GetScale(), scale * 0.8);
}

// An arrow key that reached the view while another widget held the keyboard (the main window
// passes keys on) nudges the selection and gives the view the keyboard.
TEST_F(CadSurfaceJob, ANudgeGivesTheViewTheKeyboard)
{
    auto owned = std::make_unique<kcViewSelectTool>("select", document.get(), false, true);
    kcViewSelectTool* tool = owned.get();
    ASSERT_TRUE(document->GetTools().Add(std::move(owned)));
    ASSERT_TRUE(document->GetTools().SetActive(tool, &surface.View()));
    surface.show();
    QApplication::setActiveWindow(&surface);
    surface.clearFocus();
    ASSERT_FALSE(surface.hasFocus());
    document->SelectAll(false, false, false);
    ASSERT_FALSE(document->GetSelection().IsEmpty());
    const double left = document->GetSelection().GetExtents().min.x;
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QApplication::sendEvent(&surface, &key);
    EXPECT_LT(document->GetSelection().GetExtents().min.x, left);
    EXPECT_TRUE(surface.hasFocus());
}

TEST_F(CadSurfaceJob, ScrollBarsRunOverAThousandAndPageTheView)
{
    QScrollBar* bar = surface.horizontalScrollBar();
    EXPECT_EQ(bar->maximum() + bar->pageStep(), 1000);
    EXPECT_EQ(bar->pageStep(), surface.View().GetHorizontalPage());
    const double before = surface.View().GetOrigin().x;
    const double shown = surface.View().GetVisibleBox().width();
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_NEAR(surface.View().GetOrigin().x, before + shown / 2, 1e-9) << "half a page";
    const int value = bar->value();
    surface.View().UpdateScrollBars();
    EXPECT_EQ(bar->value(), value) << "the view set the bar, not the slider's own step";
}

TEST_F(CadSurfaceJob, BufferedFeedbackReachesThePictureOnceAtTheEnd)
{
    const QImage before = surface.Picture().copy();
    {
        kcCadViewBufferedPaint paint(&surface.View());
        surface.View().DrawXorRectangle({10, 10}, {100, 80}, false, Rgb(120, 120, 20));
        EXPECT_EQ(surface.Picture(), before) << "drawn into the copy";
        paint.End();
        EXPECT_NE(surface.Picture(), before);
        paint.End(); // once only
    }
    {
        kcCadViewBufferedPaint paint(&surface.View());
        surface.View().DrawXorRectangle({10, 10}, {100, 80}, false, Rgb(120, 120, 20));
    }
    EXPECT_EQ(surface.Picture(), before) << "the destructor ends it";
}

// The preview is painted by the surface's own drawing into a picture of its own: the window's
// picture and state stay as they were, and a saved job carries it at 512 pixels.
TEST_F(CadSurfaceJob, ThePreviewIsPaintedOffTheWindowAndSavedWithTheJob)
{
    const QImage window = surface.Picture();
    const kcCadViewState before = surface.View().SaveState();
    const std::unique_ptr<KorvaneImage> preview = surface.View().CreatePreviewImage(200);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->GetWidth(), 200);
    EXPECT_EQ(preview->GetHeight(), 100);
    EXPECT_EQ(surface.Picture(), window);
    EXPECT_EQ(surface.View().GetScale(), before.scale);
    EXPECT_EQ(surface.View().GetOrigin().x, before.origin.x);
    // The picture's rows count from the bottom: the square at (10, 10)-(50, 50) of the 100 x 50
    // material, zoomed with 5 % around it, has its left side at column 200 * (2.5 + 10) / 105.
    const int left = int(200 * 12.5 / 105), middleRow = int(100 * (1.25 + 30) / 52.5);
    int dark = 0;
    for (int x = left - 1; x <= left + 1; ++x)
        dark += preview->GetPixelColor(x, middleRow).red < 128;
    EXPECT_EQ(dark, 1) << "one pixel of the square's side at its middle";
    EXPECT_EQ(preview->GetPixelColor(left + 10, middleRow).red, 255) << "the inside stays white";

    const std::filesystem::path folder = testsupport::FreshFolder("view2d-preview");
    const std::string path = (folder / "job.kjb3d").string();
    ASSERT_TRUE(document->SaveJobFile(path, "Calvora", true, true));
    CKorvaneThumbnailExtractor extractor;
    ASSERT_EQ(extractor.Extract(path, true), CKorvaneThumbnailExtractor::StatusOk);
    ASSERT_NE(extractor.GetPicture(), nullptr);
    EXPECT_EQ(extractor.GetPicture()->width, 512);
    EXPECT_EQ(extractor.GetPicture()->height, 256);
}

// Drops sent as the shell sends them: one local file of a kind the view reads is taken.
TEST_F(CadSurfaceJob, DropsTakeOneLocalFileOfAnAcceptedKind)
{
    const auto enter = [&](const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent event(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(surface.viewport(), &event);
        return event.isAccepted();
    };
    EXPECT_TRUE(enter({QUrl::fromLocalFile("/jobs/part.dxf")}));
    EXPECT_FALSE(enter({QUrl::fromLocalFile("/jobs/part.txt")}));
    EXPECT_FALSE(enter({QUrl::fromLocalFile("/jobs/a.dxf"), QUrl::fromLocalFile("/jobs/b.dxf")}));
    EXPECT_FALSE(enter({QUrl("https://example.com/part.dxf")})) << "no local file";

    // A job file that cannot be read: the drop is not taken and the message names it.
    testsupport::Messages().Clear();
    const std::string missing = (testsupport::SandboxFolder() / "gone.kjb").string();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(missing))});
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(surface.viewport(), &drop);
    EXPECT_FALSE(drop.isAccepted());
    ASSERT_FALSE(testsupport::Messages().Boxes().empty());
    EXPECT_NE(testsupport::Messages().Boxes().back().text.find(missing), std::string::npos);
}

// A drawing importer that reads one 20 x 10 rectangle far from the material, on a layer of its own.
class RectangleDrawing : public odaDwgImporter {
public:
    bool ReadFile(const std::string&, bool, unsigned) override
    {
        auto contour = std::make_unique<kdContour>(0.01);
        contour->MoveToXY(500, 300);
        contour->LineToXY(520, 300);
        contour->LineToXY(520, 310);
        contour->LineToXY(500, 310);
        contour->LineToXY(500, 300);
        contour->JoinEnds();
        auto layer = std::make_unique<kcCadLayer>("Drawing");
        layer->AddObject(std::make_unique<kcCadContour>(std::move(contour)), false);
        GetLayerManager().AddLayer(std::move(layer), -1);
        return true;
    }
};

// A file dragged in and dropped at the pixel, with the keys held; whether the view took it. Qt
// hands the drop to the widget that took the drag's entry.
bool DropFile(CadSurfaceView& surface, const std::string& path, QPoint at, Qt::KeyboardModifiers keys)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, keys);
    QApplication::sendEvent(surface.viewport(), &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, keys);
    QApplication::sendEvent(surface.viewport(), &drop);
    return drop.isAccepted();
}

gePoint2 CentreOf(const geBox2& box) { return {(box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2}; }

// What a drop brings in is selected and centred on the drop point, as one undo step.
TEST_F(CadSurfaceJob, DroppedVectorsAreCentredOnTheDropPoint)
{
    kcCadView& view = surface.View();
    const gePoint2 at = view.ScreenToWorld({120, 80});
    kcdFileImporters importers;
    importers.dxf = [] { return std::make_unique<RectangleDrawing>(); };
    const kcdFileImporters saved = InstallFileImporters(std::move(importers));
    const size_t undo = document->GetUndoManager().GetUndoCount();
    geBox2 dbg;
    const bool taken = DropFile(surface, "/jobs/part.dxf", {120, 80}, Qt::NoModifier);
    InstallFileImporters(saved);
    ASSERT_TRUE(taken);
    kcSelectionList& selection = document->GetSelection();
    ASSERT_EQ(selection.GetCount(), 1u);
    const geBox2 box = selection.GetExtents();
    EXPECT_NEAR(CentreOf(box).x, at.x, 1e-9);
    EXPECT_NEAR(CentreOf(box).y, at.y, 1e-9);
    EXPECT_NEAR(box.max.x - box.min.x, 20, 1e-9) << "moved, not scaled";
    EXPECT_GT(document->GetUndoManager().GetUndoCount(), undo);

    // A 3D job's vectors, with Shift and without (it has no relief to make a component of): both
    // come in selected and centred on their drop points, with no message.
    const std::string job = (testsupport::FreshFolder("view2d-drop") / "squares.kjb3d").string();
    ASSERT_TRUE(document->SaveJobFile(job, "Calvora", true, true));
    for (const auto& [keys, pixel] :
         {std::pair{Qt::ShiftModifier, QPoint(200, 60)}, std::pair{Qt::NoModifier, QPoint(90, 150)}}) {
        SCOPED_TRACE(keys == Qt::ShiftModifier ? "shift" : "plain");
        testsupport::Messages().Clear();
        ASSERT_TRUE(DropFile(surface, job, pixel, Qt::KeyboardModifiers(keys)));
        EXPECT_TRUE(testsupport::Messages().Boxes().empty());
        ASSERT_EQ(selection.GetCount(), 3u) << "the saved job's two squares and rectangle";
        const gePoint2 point = view.ScreenToWorld({pixel.x(), pixel.y()});
        EXPECT_NEAR(CentreOf(selection.GetExtents()).x, point.x, 1e-9);
        EXPECT_NEAR(CentreOf(selection.GetExtents()).y, point.y, 1e-9);
    }
}

// The rendering of a PDF file's first page at 48 dots an inch, by pdftoppm or else Ghostscript;
// empty when neither is installed or the file does not render.
QImage RenderPdfPage(const std::filesystem::path& pdf)
{
    const std::filesystem::path png = pdf.parent_path() / "page";
    std::string command;
    if (std::system("command -v pdftoppm > /dev/null 2>&1") == 0)
        command = "pdftoppm -r 48 -png -singlefile '" + pdf.string() + "' '" + png.string() + "'";
    else if (std::system("command -v gs > /dev/null 2>&1") == 0)
        command = "gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=png16m -r48 -sOutputFile='" + png.string() + ".png' '" +
                  pdf.string() + "'";
    else
        return {};
    if (std::system((command + " > /dev/null 2>&1").c_str()) != 0)
        return {};
    return QImage(QString::fromStdString(png.string() + ".png"));
}

// Printing into a PDF file: one page with the view's picture centred on it, the view as it was.
TEST_F(CadSurfaceJob, PrintingToAPdfFileGivesOnePageWithThePictureCentred)
{
    kcCadView& view = surface.View();
    view.ZoomToBox(geBox2({0, 0}, {100, 50}), 0.05);
    const kcCadViewState before = view.SaveState();
    const std::filesystem::path pdf = testsupport::FreshFolder("view2d-print") / "page.pdf";
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    ASSERT_TRUE(PrintCadView(view, printer, true));
    EXPECT_EQ(view.GetScale(), before.scale);
    EXPECT_EQ(view.GetOrigin().y, before.origin.y);
    EXPECT_EQ(view.GetClientWidth(), before.width);

    std::ifstream in(pdf, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.rfind("%PDF", 0), 0u);
    EXPECT_NE(bytes.find("/Count 1"), std::string::npos) << "one page";

    const QImage page = RenderPdfPage(pdf);
    if (page.isNull())
        GTEST_SKIP() << "neither pdftoppm nor Ghostscript renders the page";
    // The material's outline is the drawing's extent: its box is centred on the page.
    int left = page.width(), right = -1, top = page.height(), bottom = -1;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 128) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, 0) << "nothing printed";
    EXPECT_NEAR((left + right) / 2.0, page.width() / 2.0, 3);
    EXPECT_NEAR((top + bottom) / 2.0, page.height() / 2.0, 3);
    EXPECT_GT(right - left, page.width() / 2) << "the drawing fills the page's width";
}

} // namespace

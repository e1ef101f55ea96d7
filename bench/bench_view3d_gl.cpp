// The GL frame on a context without a window (Mesa's llvmpipe), each beside plain GL drawing of the
// same picture in the same run: the relief's software cast of a 1000 x 1000 grid into 1920 x 1080
// beside the grid drawn as 2 M lit triangles from a vertex buffer; the restore of a 3840 x 2160
// cached frame (colour and depth) beside a colour-only glDrawPixels; 200 toolpaths of 5,000 segments
// each over the cached frame beside the same vertices from vertex arrays; the main view turning a
// 2000 x 2000 relief (the frame of each drag step, and the full frame after the drag). Every GL
// figure ends with glFinish. Run with LP_NUM_THREADS=3 and OMP_NUM_THREADS=3 (the turn on 2 cores).

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "components/rlfDrawableRelief.h"
#include "components/tests/ReliefViewFixtures.h"
#include "foundation/imaging/k3dImageBuffer.h"
#include "foundation/imaging/utFloatGrid.h"
#include "foundation/services/k3dDisplayList.h"
#include "view3d/gl/k3dGlMainView.h"
#include "view3d/gl/k3dGlRenderer.h"
#include "view3d/gl/tests/EglContext.h"

namespace {

constexpr int kGrid = 1000;

float Height(int c, int r)
{
    return float(3.0 + 2.0 * std::sin(c * 0.02) * std::cos(r * 0.015) + 0.5 * std::sin((c + r) * 0.05));
}

// A perspective looking at the 100 x 100 grid about the origin from 30 or 60 degrees above it.
void LoadGridView(k3dGlRenderer& renderer, int width, int height, double tilt)
{
    const double distance = 160.0, t = std::tan(20.0 * std::numbers::pi / 180.0), aspect = double(width) / height;
    const double n = 10.0, f = 400.0;
    const geMatrix4 projection(gePoint4(1 / (t * aspect), 0, 0, 0), gePoint4(0, 1 / t, 0, 0),
                               gePoint4(0, 0, -(f + n) / (f - n), -2 * f * n / (f - n)), gePoint4(0, 0, -1, 0));
    gePoint3 x(1, 0, 0);
    const geMatrix4 modelView = geMatrix4::translation(gePoint3(0, 0, -distance)) * geMatrix4::rotation(x, tilt - 90.0);
    renderer.LoadTransforms(projection, modelView);
}

bool Target(int width, int height)
{
    gltest::EglContext* context = gltest::EglContext::Get();
    return context && context->Target(width, height);
}

template <class F> void Load(F& function, const char* name) { function = reinterpret_cast<F>(eglGetProcAddress(name)); }

void BM_ReliefCastInto1080p(benchmark::State& state)
{
    static std::unique_ptr<rlfDrawableRelief> relief;
    static std::unique_ptr<relieftest::ReliefView> view;
    if (!relief) {
        relief = std::make_unique<rlfDrawableRelief>(kGrid, kGrid, 100.0, 100.0);
        relief->SetOrigin(-50, -50, 0);
        for (int r = 0; r < kGrid; ++r)
            for (int c = 0; c < kGrid; ++c)
                relief->SetHeight(c, r, Height(c, r));
        relief->SetMaterial(6.0f, 8.0f, false);
        view = std::make_unique<relieftest::ReliefView>(1920, 1080);
    }
    const double tilt = double(state.range(0)) * std::numbers::pi / 180.0, distance = 160.0;
    view->LookAt(gePoint3(0, -distance * std::cos(tilt), distance * std::sin(tilt)), gePoint3(0, 0, 2),
                 gePoint3(0, 0, 1), 40);
    for (auto _ : state)
        benchmark::DoNotOptimize(relief->RenderRegionForView(0, 0, 1920, 1080, *view, true));
}
BENCHMARK(BM_ReliefCastInto1080p)->Arg(30)->Arg(60)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LitTrianglesFromAVertexBuffer(benchmark::State& state)
{
    if (!Target(1920, 1080)) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    PFNGLGENBUFFERSPROC genBuffers = nullptr;
    PFNGLBINDBUFFERPROC bindBuffer = nullptr;
    PFNGLBUFFERDATAPROC bufferData = nullptr;
    PFNGLDELETEBUFFERSPROC deleteBuffers = nullptr;
    Load(genBuffers, "glGenBuffers");
    Load(bindBuffer, "glBindBuffer");
    Load(bufferData, "glBufferData");
    Load(deleteBuffers, "glDeleteBuffers");
    // Interleaved position and normal of each grid point; two triangles a cell.
    std::vector<float> vertices;
    vertices.reserve(size_t(kGrid) * kGrid * 6);
    for (int r = 0; r < kGrid; ++r)
        for (int c = 0; c < kGrid; ++c) {
            const float dx = Height(c + 1, r) - Height(c - 1, r), dy = Height(c, r + 1) - Height(c, r - 1);
            const float length = std::sqrt(dx * dx + dy * dy + 0.04f);
            vertices.insert(vertices.end(), {c * 0.1f - 50.0f, r * 0.1f - 50.0f, Height(c, r), -dx / length,
                                             -dy / length, 0.2f / length});
        }
    std::vector<uint32_t> indices;
    indices.reserve(size_t(kGrid - 1) * (kGrid - 1) * 6);
    for (int r = 0; r + 1 < kGrid; ++r)
        for (int c = 0; c + 1 < kGrid; ++c) {
            const uint32_t a = uint32_t(r * kGrid + c), b = a + 1, d = a + kGrid, e = d + 1;
            indices.insert(indices.end(), {a, b, e, a, e, d});
        }
    GLuint buffers[2];
    genBuffers(2, buffers);
    bindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    bufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(), GL_STATIC_DRAW);
    bindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    bufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)), indices.data(), GL_STATIC_DRAW);
    k3dGlRenderer renderer;
    renderer.Initialise(0xFAB4B4);
    renderer.Resize(1920, 1080);
    LoadGridView(renderer, 1920, 1080, double(state.range(0)));
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_NORMALIZE);
    const float light[4] = {1.0f, 1.0f, 2.0f, 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, light);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 6 * sizeof(float), nullptr);
    glNormalPointer(GL_FLOAT, 6 * sizeof(float), reinterpret_cast<const void*>(3 * sizeof(float)));
    for (auto _ : state) {
        renderer.ClearFrame();
        glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_INT, nullptr);
        glFinish();
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisable(GL_LIGHTING);
    bindBuffer(GL_ARRAY_BUFFER, 0);
    bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    deleteBuffers(2, buffers);
    state.counters["triangles"] = double(indices.size() / 3);
}
BENCHMARK(BM_LitTrianglesFromAVertexBuffer)->Arg(30)->Arg(60)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 3840 x 2160 cached frame: a gradient with depths across it.
struct CachedFrame {
    static constexpr int kWidth = 3840, kHeight = 2160;
    k3dImageBuffer image{kWidth, kHeight};
    utFloatGrid depths{kWidth, kHeight, 1.0f};
    CachedFrame()
    {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                uint8_t* p = image.GetPixel(x, y);
                p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = uint8_t(x + y), p[3] = 255;
                depths.SetHeight(x, y, float(x) / kWidth);
            }
    }
};

CachedFrame& TheFrame()
{
    static CachedFrame frame;
    return frame;
}

// (plain): the renderer's restore of colour and depth, or a colour-only glDrawPixels of the picture.
void BM_RestoreFrame2160p(benchmark::State& state)
{
    CachedFrame& frame = TheFrame();
    if (!Target(frame.kWidth, frame.kHeight)) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    const bool plain = state.range(0) != 0;
    k3dGlRenderer renderer;
    renderer.Initialise(0);
    renderer.Resize(frame.kWidth, frame.kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glRasterPos2d(-1.0, -1.0);
    for (auto _ : state) {
        if (plain)
            glDrawPixels(frame.kWidth, frame.kHeight, GL_RGBA, GL_UNSIGNED_BYTE, frame.image.GetData());
        else
            renderer.RestoreFrame(frame.image, frame.depths);
        glFinish();
    }
}
BENCHMARK(BM_RestoreFrame2160p)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

static_assert(sizeof(gePoint3) == 3 * sizeof(double), "points are read as vertex arrays");

// 200 toolpaths of 5,000 segments, zigzags over the grid at rising heights.
const std::vector<std::vector<gePoint3>>& Toolpaths()
{
    static const std::vector<std::vector<gePoint3>> paths = [] {
        std::vector<std::vector<gePoint3>> made(200);
        for (size_t i = 0; i < made.size(); ++i) {
            made[i].reserve(5001);
            for (int k = 0; k <= 5000; ++k)
                made[i].emplace_back(-50.0 + k * 0.02, -50.0 + double(i) * 0.5 + (k % 2) * 0.3, 6.0 + i * 0.01);
        }
        return made;
    }();
    return paths;
}

// (vertex arrays): the renderer's line strips, or the same vertices from client vertex arrays.
void BM_ToolpathsOverTheCachedFrame(benchmark::State& state)
{
    static k3dImageBuffer image(1920, 1080);
    static utFloatGrid depths(1920, 1080, 1.0f);
    if (!Target(1920, 1080)) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    const bool arrays = state.range(0) != 0;
    const auto& paths = Toolpaths();
    k3dGlRenderer renderer;
    renderer.Initialise(0);
    renderer.Resize(1920, 1080);
    renderer.SetColour(0x0000FF);
    for (auto _ : state) {
        renderer.ClearFrame();
        renderer.RestoreFrame(image, depths);
        LoadGridView(renderer, 1920, 1080, 30.0);
        if (arrays) {
            glEnableClientState(GL_VERTEX_ARRAY);
            for (const auto& path : paths) {
                glVertexPointer(3, GL_DOUBLE, sizeof(gePoint3), path.data());
                glDrawArrays(GL_LINE_STRIP, 0, GLsizei(path.size()));
            }
            glDisableClientState(GL_VERTEX_ARRAY);
        } else
            for (const auto& path : paths)
                renderer.DrawPolyline(path, 0);
        glFinish();
    }
    state.counters["segments"] = 200.0 * 5000.0;
}
BENCHMARK(BM_ToolpathsOverTheCachedFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

namespace {

// The main view turning a 2000 x 2000 relief in a 1600 x 1000 window: the frame drawn for each
// step of a left-button drag, and the full frame drawn when the button comes up. Run on 2 cores
// (taskset -c A,B with LP_NUM_THREADS=2 and OMP_NUM_THREADS=2) for the frames a second of a turn.
constexpr int kTurnGrid = 2000, kTurnWidth = 1600, kTurnHeight = 1000;

struct TurningView {
    rlfDrawableRelief relief{kTurnGrid, kTurnGrid, 100.0, 100.0};
    k3dDisplayList list;
    k3dGlMainView view;
    TurningView()
    {
        relief.SetOrigin(-50, -50, 0);
        for (int r = 0; r < kTurnGrid; ++r)
            for (int c = 0; c < kTurnGrid; ++c)
                relief.SetHeight(c, r, Height(c / 2, r / 2));
        relief.SetMaterial(6.0f, 8.0f, false);
        list.Add(&relief, false, false);
        view.SetDisplayList(&list);
        view.SetViewStripVisible(false);
        view.InitialiseContext();
        view.OnSize(kTurnWidth, kTurnHeight);
        view.OnCommand(kCmdViewIso);
    }
};

TurningView* TheTurningView()
{
    static std::unique_ptr<TurningView> made;
    if (!made && Target(kTurnWidth, kTurnHeight))
        made = std::make_unique<TurningView>();
    return made.get();
}

void BM_TurnReliefFrame(benchmark::State& state)
{
    TurningView* turning = TheTurningView();
    if (!turning) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    k3dGlMainView& view = turning->view;
    view.PaintFrame();
    view.OnLButtonDown(kMkLButton, kTurnWidth / 2, kTurnHeight / 2);
    int x = kTurnWidth / 2;
    for (auto _ : state) {
        x = x >= kTurnWidth / 2 + 200 ? kTurnWidth / 2 - 200 : x + 4;
        view.OnMouseMove(kMkLButton, x, kTurnHeight / 2 + 10);
        view.PaintFrame();
        glFinish();
    }
    view.OnLButtonUp(0, x, kTurnHeight / 2 + 10);
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TurnReliefFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The full frame after the drag: the button released, the frame drawn afresh.
void BM_TurnReliefFrameAfterTheDrag(benchmark::State& state)
{
    TurningView* turning = TheTurningView();
    if (!turning) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    k3dGlMainView& view = turning->view;
    int x = kTurnWidth / 2;
    for (auto _ : state) {
        state.PauseTiming();
        view.OnLButtonDown(kMkLButton, x, kTurnHeight / 2);
        x = x >= kTurnWidth / 2 + 200 ? kTurnWidth / 2 - 200 : x + 4;
        view.OnMouseMove(kMkLButton, x, kTurnHeight / 2 + 10);
        view.OnLButtonUp(0, x, kTurnHeight / 2 + 10);
        state.ResumeTiming();
        view.PaintFrame();
        glFinish();
    }
}
BENCHMARK(BM_TurnReliefFrameAfterTheDrag)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

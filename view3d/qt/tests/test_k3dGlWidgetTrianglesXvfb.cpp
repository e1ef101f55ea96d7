// A triangle model drawn by the GL widget on a real display (a virtual X server; skipped
// elsewhere): a hemisphere in a form's own display list shown in place of the job's, lit, fills
// between a twentieth and two thirds of the window; the job's list comes back without it.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QTest>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include "calc/models/triIndexedTriMesh.h"
#include "calc/models/triModel.h"
#include "foundation/services/k3dDisplayList.h"
#include "view3d/qt/k3dGlWidget.h"

namespace {

constexpr int kW = 320, kH = 240;

int CountPixels(const QImage& image, const std::function<bool(QColor)>& test)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += test(image.pixelColor(x, y));
    return count;
}

// The model's colour (60, 170, 200) lit: clearly greener than it is red, unlike the background.
bool ModelColour(QColor c) { return c.green() - c.red() > 40; }

// A hemisphere of radius r on z = 0, its faces turned outward as meshes turn them (the normal
// is the negated cross product of the edges).
std::unique_ptr<triModel> Hemisphere(double r)
{
    constexpr int kAround = 32, kUp = 12;
    const auto at = [r](int i, int j) {
        const double a = 2 * std::numbers::pi * i / kAround, b = std::numbers::pi / 2 * j / kUp;
        return gePoint3(r * std::cos(b) * std::cos(a), r * std::cos(b) * std::sin(a), r * std::sin(b));
    };
    std::vector<std::array<gePoint3, 3>> triangles;
    for (int i = 0; i < kAround; ++i)
        for (int j = 0; j < kUp; ++j) {
            triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            triangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    auto mesh = std::make_unique<triIndexedTriMesh>(int32_t(triangles.size()), uint32_t(3 * triangles.size()));
    for (size_t f = 0; f < triangles.size(); ++f) {
        std::array<gePoint3, 3>& t = triangles[f];
        const gePoint3 u = t[1] - t[0], v = t[2] - t[0], centre = (t[0] + t[1] + t[2]) / 3;
        const gePoint3 cross(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
        if (cross.x * centre.x + cross.y * centre.y + cross.z * centre.z > 0)
            std::swap(t[1], t[2]);
        for (int k = 0; k < 3; ++k) {
            mesh->GetVertices()[3 * f + k] = {float(t[k].x), float(t[k].y), float(t[k].z)};
            mesh->GetFaces()[f].v[k] = int32_t(3 * f + k);
        }
    }
    mesh->SetName("FrontFace");
    auto model = std::make_unique<triModel>();
    model->AddMesh(std::move(mesh));
    model->ComputeNormals();
    return model;
}

} // namespace

TEST(k3dGlWidgetTrianglesXvfb, AHemisphereInAFormsListIsDrawnLitInPlaceOfTheJob)
{
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X display (the xvfb label runs it)";
    // The lists outlive the view that shows them.
    k3dDisplayList job;
    std::unique_ptr<triModel> model = Hemisphere(40);
    k3dDisplayList form;
    std::unique_ptr<QWidget> window(Make3dViewWidget());
    auto* widget = qobject_cast<k3dGlWidget*>(window.get());
    ASSERT_TRUE(widget) << "no GL widget on this display";
    widget->View().SetDisplayList(&job);
    widget->View().SetViewStripVisible(false);
    widget->resize(kW, kH);
    widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));

    form.Add(model.get(), false, false);
    widget->View().ShowFormDisplayList(&form);
    EXPECT_TRUE(widget->View().IsOrthographic());
    const QImage shown = widget->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.width(), kW);
    const int covered = CountPixels(shown, ModelColour);
    EXPECT_GT(covered, kW * kH / 20);
    EXPECT_LT(covered, kW * kH * 2 / 3);
    // Lit, not flat: the faces facing the light are brighter than those turned away.
    int darkest = 255, brightest = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (const QColor c = shown.pixelColor(x, y); ModelColour(c)) {
                darkest = std::min(darkest, c.green());
                brightest = std::max(brightest, c.green());
            }
    EXPECT_GT(brightest - darkest, 40);

    widget->View().ShowFormDisplayList(nullptr);
    EXPECT_EQ(widget->View().GetDisplayList(), &job);
    EXPECT_FALSE(widget->View().IsOrthographic());
    const QImage back = widget->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(CountPixels(back, ModelColour), 0);
}

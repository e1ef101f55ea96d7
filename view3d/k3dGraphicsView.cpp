/*
 * Turns window sizes, mouse, wheel, key and pen input and menu commands into the matrices of a 3D
 * view. The first accepted size attaches the view and shows the top preset; FitBox then sets
 * centre, scale, distance and projection, and ApplyRotation rebuilds the model view from the
 * trackball controller after each drag, pan or zoom. Both end in UpdateTransformCache, whose
 * products serve the conversions between pixels and job points. Registered callbacks see most
 * input first and may keep it from the navigation. A separate camera mode goes through k3dCamera
 * instead, and the background colours and display toggles are shared by all views.
 */
#include "view3d/k3dGraphicsView.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <utility>

#include "document/KorvaneCadDoc.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppMainWindow.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/k3dDisplayList.h"
#include "foundation/settings/AppDefaults.h"
#include "foundation/settings/AppDefaultsServices.h"
#include "output/mcSimulationController.h"
#include "toolpaths/RotaryWrapState.h"
#include "view3d/View3dServices.h"
#include "view3d/k3dTablet.h"

namespace {

// Read when a view is constructed and when surfaces are switched on again; changing it leaves the
// projection of an existing view alone until then.
bool g_defaultOrthographic = false;
// The view constructed last. It is not handed back to an earlier view when that one goes.
k3dGraphicsView* g_mainView = nullptr;
// The working background colours, taken from the saved ones on first use.
bool g_coloursSet = false;
// Equal top and bottom colours stand for a plain background; the menu command and its check mark
// go by this comparison.
uint32_t g_topColour = 0;
uint32_t g_bottomColour = 0;
// The program-wide display toggles of the view's menu.
bool g_headlight = false;
bool g_showRapids = true;
bool g_showPlunges = true;
bool g_showRetracts = true;

constexpr uint32_t kWhite = 0xFFFFFF;
// Moves synthesised from a pen, or left over from one, are ignored this long after its last packet.
constexpr int64_t kPenPacketMilliseconds = 500;

void EnsureColours()
{
    if (g_coloursSet)
        return;
    g_coloursSet = true;
    g_topColour = Get3dViewTopShadedBackgroundColour();
    g_bottomColour = Get3dViewBottomShadedBackgroundColour();
}

double Radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// Bits 0, 1 and 2 of i choose the maximum in x, y and z, so 0 to 7 gives the eight corners; 5
// gives (max.x, min.y, max.z).
gePoint3 Corner(const geBox3& box, int i)
{
    return {i & 1 ? box.max.x : box.min.x, i & 2 ? box.max.y : box.min.y, i & 4 ? box.max.z : box.min.z};
}

// The projection matrices of the graphics library, for column vectors.
geMatrix4 Frustum(double l, double r, double b, double t, double n, double f)
{
    // The last row puts the negated eye z into w, so w is positive for points in front of the eye.
    // ProjectBox tests this before dividing.
    return {gePoint4(2 * n / (r - l), 0, (r + l) / (r - l), 0), gePoint4(0, 2 * n / (t - b), (t + b) / (t - b), 0),
            gePoint4(0, 0, -(f + n) / (f - n), -2 * f * n / (f - n)), gePoint4(0, 0, -1, 0)};
}

geMatrix4 Ortho(double l, double r, double b, double t, double n, double f)
{
    // The last row keeps w at 1, so size does not change with depth. With l = -50 and r = 50, x =
    // 50 goes to 1.
    return {gePoint4(2 / (r - l), 0, 0, -(r + l) / (r - l)), gePoint4(0, 2 / (t - b), 0, -(t + b) / (t - b)),
            gePoint4(0, 0, -2 / (f - n), -(f + n) / (f - n)), gePoint4(0, 0, 0, 1)};
}

geMatrix4 Translate(double x, double y, double z) { return geMatrix4::translation(gePoint3(x, y, z)); }

// T(t) x R x S(s) x T(-c) and its inverse, from the parts: the rotation is orthonormal and the
// scale uniform, so neither needs a general product or inversion.
void RigidModelView(const gePoint3& t, const geMatrix4& r, double s, const gePoint3& c, geMatrix4& m,
                    geMatrix4& inverse)
{
    // The job point c lands exactly on t. With no rotation, s = 2, c = (10, 0, 0) and t = (0, 0,
    // -5), the translation is (-20, 0, -5), and c goes to (20 - 20, 0, -5).
    for (int i = 0; i < 3; ++i) {
        const gePoint4& row = r[i];
        const double tx = (i == 0 ? t.x : i == 1 ? t.y : t.z) - s * (row.x * c.x + row.y * c.y + row.z * c.z);
        m[i] = gePoint4(s * row.x, s * row.y, s * row.z, tx);
    }
    m[3] = gePoint4(0, 0, 0, 1);
    for (int i = 0; i < 3; ++i) {
        // The inverse of the scaled rotation is its transpose divided by s, so s must not be 0.
        const double a = r[0][i] / s, b = r[1][i] / s, d = r[2][i] / s;
        const double ci = i == 0 ? c.x : i == 1 ? c.y : c.z;
        inverse[i] = gePoint4(a, b, d, ci - (a * t.x + b * t.y + d * t.z));
    }
    inverse[3] = gePoint4(0, 0, 0, 1);
}

// a x b where b's last row is (0, 0, 0, 1), and a x b where a's is: a quarter of the general
// product's work saved each.
geMatrix4 TimesAffine(const geMatrix4& a, const geMatrix4& b)
{
    geMatrix4 m;
    for (int i = 0; i < 4; ++i) {
        const gePoint4& r = a[i];
        // The last row of b is taken for granted and not read; a matrix with another last row
        // would give a wrong product without notice.
        m[i] = gePoint4(r.x * b[0].x + r.y * b[1].x + r.z * b[2].x, r.x * b[0].y + r.y * b[1].y + r.z * b[2].y,
                        r.x * b[0].z + r.y * b[1].z + r.z * b[2].z, r.x * b[0].w + r.y * b[1].w + r.z * b[2].w + r.w);
    }
    return m;
}

geMatrix4 AffineTimes(const geMatrix4& a, const geMatrix4& b)
{
    geMatrix4 m;
    for (int i = 0; i < 3; ++i)
        m[i] = a[i] * b;
    // With (0, 0, 0, 1) as the last row of a, the product's last row is that of b; a[3] is not
    // read.
    m[3] = b[3];
    return m;
}

bcUnitQuaternion About(float angle, float x, float y, float z) { return bcUnitQuaternion(angle, bcVector3(x, y, z)); }

} // namespace

// Callbacks are kept as pairs of function and user pointer and are called in the order they were
// added. One function may stand in a list more than once with different user pointers.
struct k3dGraphicsView::Lists {
    std::vector<std::pair<k3dViewEventCallback, void*>> events[kViewEventListCount];
    std::vector<std::pair<k3dViewKeyEventCallback, void*>> keys;
};

// -- Camera.

void k3dCameraSetViewport(k3dCamera& camera, int width, int height, double nearValue, double farValue,
                          double fieldOfView)
{
    camera.width = width;
    camera.height = height;
    camera.nearValue = nearValue;
    camera.farValue = farValue;
    // At least 1, so that a window without size cannot cause a division by zero below.
    const double w = std::max(1, width), h = std::max(1, height);
    const double t = std::tan(Radians(fieldOfView) / 2.0);
    const double ox = camera.pixelOffset.x / w, oy = camera.pixelOffset.y / w;
    // The field of view spans the width and the height follows from the window's shape: at 800 by
    // 400, k is half of nearValue * t.
    const double k = nearValue * t * h / w;
    const double n = nearValue;
    // OnSize passes a negative near value, which is the eye's z of the near plane. The corners
    // then run lower left, lower right, upper right, upper left, apart from the pixel offset;
    // k3dCameraUpdate takes its column and row steps from this order.
    const gePoint3 c0(n * t - ox, oy + k, n), c1(-n * t - ox, oy + k, n), c2(-n * t - ox, oy - k, n),
        c3(n * t - ox, oy - k, n);
    camera.cameraCorners[0] = c0;
    camera.cameraCorners[1] = c1;
    camera.cameraCorners[2] = c2;
    camera.cameraCorners[3] = c3;
    // With a negative near value R is less than L, and the signs in the matrix are written to suit
    // that.
    const double R = c0.x, L = c1.x, T = c0.y, B = c2.y, f = farValue;
    camera.projection = geMatrix4(gePoint4(-2 * n / (L - R), 0, (L + R) / (L - R), 0),
                                  gePoint4(0, -2 * n / (B - T), (B + T) / (B - T), 0),
                                  gePoint4(0, 0, (f + n) / (n - f), -2 * f * n / (n - f)), gePoint4(0, 0, -1, 0));
    k3dCameraUpdate(camera);
}

void k3dCameraUpdate(k3dCamera& camera)
{
    // view takes camera coordinates to job coordinates, rotation first and position after;
    // inverseView goes the other way. The corners below are therefore points of the near plane in
    // the job.
    camera.view = geMatrix4::translation(camera.position) * camera.rotation;
    camera.inverseView = camera.view.inverse();
    for (int i = 0; i < 4; ++i)
        camera.jobCorners[i] = camera.view.transformPoint(camera.cameraCorners[i]);
    // The corner pixels are width - 1 and height - 1 apart.
    camera.columnStep = (camera.jobCorners[1] - camera.jobCorners[0]) / double(std::max(1, camera.width - 1));
    camera.rowStep = (camera.jobCorners[3] - camera.jobCorners[0]) / double(std::max(1, camera.height - 1));
}

void k3dCameraMove(k3dCamera& camera, const gePoint3& target, double distance, const geMatrix4& rotation)
{
    // The camera sits at the given distance along its own turned z axis. The target's z is left
    // out: with no rotation, distance 100 and target (5, 6, 7) the position is (5, 6, 100).
    camera.position = rotation.transformPoint(gePoint3(0, 0, distance)) + gePoint3(target.x, target.y, 0);
    camera.rotation = rotation;
    k3dCameraUpdate(camera);
}

// -- Construction.

k3dGraphicsView::k3dGraphicsView() : m_lists(std::make_unique<Lists>())
{
    EnsureColours();
    if (!Get3dViewUseShadedBackground())
        g_bottomColour = g_topColour;
    m_orthographicMode = g_defaultOrthographic;
    // Placeholder extents until the first fit in OnSize sets real ones.
    m_visibleWidth = m_visibleHeight = 1.0;
    g_mainView = this;
    // The seams it fills go to whichever view is the main one.
    ServeMainViewSeams();
}

k3dGraphicsView::~k3dGraphicsView()
{
    // The job's list, put aside while a form's is shown, must not keep a view that is gone.
    if (m_listBeforeForm && m_listBeforeForm->GetView() == static_cast<IKorvaneGraphicsView*>(this))
        m_listBeforeForm->SetView(nullptr);
    // A view constructed later may have taken over as the main one, and it must stay registered.
    if (g_mainView == this)
        g_mainView = nullptr;
}

void k3dGraphicsView::SetDefaultOrthographic(bool orthographic) { g_defaultOrthographic = orthographic; }
bool k3dGraphicsView::GetDefaultOrthographic() { return g_defaultOrthographic; }
k3dGraphicsView* k3dGraphicsView::GetMainView() { return g_mainView; }

void k3dGraphicsView::SetWorkingBackgroundColour(bool top, uint32_t colour)
{
    // The saved colours must be loaded first; otherwise the first later use would load them over
    // the colour set here.
    EnsureColours();
    (top ? g_topColour : g_bottomColour) = colour;
}

int64_t k3dGraphicsView::Now() const
{
    if (m_clock)
        return m_clock();
    using namespace std::chrono;
    // A steady clock has no fixed zero, so the value serves for differences alone, such as the age
    // of the last pen packet.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void k3dGraphicsView::Redraw()
{
    if (m_redraw)
        m_redraw();
}

void k3dGraphicsView::Invalidate(bool erase)
{
    // The cached frame goes first, so that the redraw makes a new picture. Repaint skips this step
    // and asks for the redraw alone.
    ClearFrame();
    k3dPlainView::Invalidate(erase);
    Redraw();
}

void k3dGraphicsView::Repaint() { Redraw(); }

void k3dGraphicsView::Activate()
{
    if (m_activate)
        m_activate();
}

bool k3dGraphicsView::IsHeadlight() const { return g_headlight; }

// -- Size.

void k3dGraphicsView::OnSize(int width, int height, const k3dMainWindowState* main)
{
    if (width <= 0 || height <= 0)
        return;
    // With the main window's state given, a size that reaches the main window's width or height is
    // ignored and the old size stays.
    if (main && (width >= main->width || height >= main->height))
        return;
    if (width == m_width && height == m_height)
        return;
    m_width = width;
    m_height = height;
    const utPixelRect client{0, 0, width, height};
    m_controller1.Resize(client);
    m_controller2.Resize(client);
    SetClientSize(width, height);
    ClearFrame();
    bool refit = true;
    // A change of size does not fit the view again while it is active but hidden, nor when the
    // main window is not maximised and the size reaches its normal width or height. The user's
    // zoom and pan then stay.
    if (main) {
        refit = main->viewVisible || !main->viewActive;
        if (!main->maximised && (width >= main->normalWidth || height >= main->normalHeight))
            refit = false;
    }
    k3dCameraSetViewport(m_camera, width, height, -1.0, -8000.0, kFieldOfView);
    // The first accepted size is always fitted, whatever refit says, because the matrices have not
    // been set up yet; the preset does this through OnZoomAll.
    if (!m_initialised) {
        m_initialised = true;
        // From now on the list's redraws reach this view.
        Attach();
        SetPresetView(kCmdViewTop);
    } else if (refit) {
        OnZoomAll();
    }
}

// -- Fitting.

void k3dGraphicsView::OnZoomAll()
{
    geBox3 box;
    if (k3dDisplayList* list = GetDisplayList())
        box = list->GetBounds(ShowSurfaces());
    // A missing or empty display list gets a cube 100 across round the origin, so there is always
    // something to fit.
    if (box.isUnset())
        box = geBox3(gePoint3(-50, -50, -50), gePoint3(50, 50, 50));
    // Must come before the fit: the orthographic branch of FitBox puts the pan into its matrix,
    // and camera mode uses the target set here.
    ResetPan();
    FitBox(box);
    Invalidate(true);
}

void k3dGraphicsView::ResetPan()
{
    m_panX = m_panY = 0.0;
    if (m_cameraMode) {
        geBox3 bounds;
        if (k3dDisplayList* list = GetDisplayList())
            bounds = list->GetBounds(ShowSurfaces());
        m_cameraTarget = bounds.isUnset() ? gePoint3(0, 0, 0) : -bounds.centre();
    }
}

geMatrix4 k3dGraphicsView::ControllerRotation() const
{
    // The controller's matrix (its orientation's, in the graphics library's column order) straight
    // from the unit quaternion, in double precision.
    const bcUnitQuaternion& q = m_controller1.GetOrientation();
    // With w = x = 0.7071 and y = z = 0 the rows come out as (1, 0, 0), (0, 0, 1) and (0, -1, 0),
    // so the job's z points up the screen.
    const double w = q.w, x = q.x, y = q.y, z = q.z;
    return {gePoint4(1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0),
            gePoint4(2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0),
            gePoint4(2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0), gePoint4(0, 0, 0, 1)};
}

// Chooses scale, distance and projection so that the box fills the window in the rotation the
// controller holds now. It has three branches: camera mode, perspective and orthographic. It
// returns false and changes nothing for an unset box or a window without size.
bool k3dGraphicsView::FitBox(const geBox3& input)
{
    if (m_width <= 0 || m_height <= 0 || input.isUnset())
        return false;
    geBox3 box = input;
    const gePoint3 centre = box.centre();
    const geMatrix4 rotation = ControllerRotation();
    if (m_cameraMode) {
        // The camera backs off until the box fits its field of view.
        geBox3 seen;
        // The camera's rotation takes eye directions to job directions, so its transpose is needed
        // to see the box from the eye.
        for (int i = 0; i < 8; ++i)
            seen.extend(rotation.transpose().transformPoint(Corner(box, i) - centre));
        const double extent = std::max({seen.sizeX(), seen.sizeY(), seen.sizeZ()});
        // The largest extent just fills a field of 30 degrees: an extent of 100 gives 100 / (2 x
        // 0.2679), about 186.6.
        m_cameraDistance = extent / (2.0 * std::tan(Radians(15.0)));
        m_rotationCentre = centre;
        m_rotationCentreSet = true;
        ApplyRotation();
        return true;
    }
    const double aspect = double(m_width) / double(m_height);
    if (!m_orthographicMode) {
        m_rotationCentre = centre;
        m_rotationCentreSet = true;
        const double half = Radians(kFieldOfView) / 2.0;
        const double t = std::tan(half);
        // The box as it will be seen: turned by the rotation the view is about to show.
        geBox3 seen;
        // The corners are not taken about the centre, since only the sizes of this box are used.
        for (int i = 0; i < 8; ++i)
            seen.extend(rotation.transformPoint(Corner(box, i)));
        // Makes the near plane 3 units wide whatever the field of view is, as nearDistance * t
        // below is then 1.5.
        m_nearDistance = 1.5 / t;
        const double meet = std::cos(half) - std::sin(half);
        // g solves g / 2 = t * (near + g / 2): at a depth of g / 2 behind the near plane the view
        // is exactly g wide. For a field of 30 degrees the near distance is 5.598 and g about
        // 4.098. From a half angle of 45 degrees there is no such width, and 1.1 near distances
        // stand in.
        const double g = meet > 0.0 ? 2.0 * m_nearDistance * std::sin(half) / meet : 1.1 * m_nearDistance;
        const double p = g / aspect;
        double w = seen.sizeX(), h = seen.sizeY();
        // A box seen edge-on has no width or height; a small one avoids dividing by zero in the
        // scale.
        if (!(w > 0.0))
            w = 0.01;
        if (!(h > 0.0))
            h = 0.01;
        // The tighter direction decides. With g = 4, p = 3 and a box seen as 100 by 50, the ratios
        // are 0.04 and 0.06, and the scale is 1.2 x 0.04 = 0.048.
        m_scale = 1.2 * std::min(g / w, p / h);
        // Half the scaled depth is added so that the front of the box lies g behind the near
        // plane.
        m_viewDistance = seen.sizeZ() * m_scale / 2.0 + m_nearDistance + g;
        m_farDistance = m_viewDistance + g;
        const double x = m_nearDistance * t, y = m_nearDistance * t / aspect;
        SetProjection(Frustum(-x, x, -y, y, m_nearDistance, 3.0 * m_farDistance));
        // The visible extent in job units at the depth of the rotation centre. ApplyRotation
        // multiplies it by the pan fraction and the scale to get an offset in eye units.
        m_visibleWidth = t * m_viewDistance * 2.0 / m_scale;
        m_visibleHeight = m_visibleWidth / aspect;
        m_rotation = rotation;
        RigidModelView(gePoint3(0, 0, -m_viewDistance), rotation, m_scale, centre, m_modelView, m_modelViewInverse);
        UpdateTransformCache();
        return true;
    }
    // A box under 0.001 across would give no extent and a singular projection.
    if (gePoint3(box.sizeX(), box.sizeY(), box.sizeZ()).length() < 0.001)
        box = geBox3(centre - gePoint3(0.5, 0.5, 0.5), centre + gePoint3(0.5, 0.5, 0.5));
    const double d = gePoint3(box.sizeX(), box.sizeY(), box.sizeZ()).length();
    const double a = double(m_height) / double(m_width);
    // The box's diagonal and 5 percent more fit the shorter side of the window, so the box fits in
    // any rotation. A diagonal of 100 in a window of 800 by 400 gives a height of 105 and a width
    // of 210.
    m_visibleWidth = m_visibleHeight = 1.05 * d;
    if (m_width < m_height)
        m_visibleHeight = a * 1.05 * d;
    else
        m_visibleWidth = 1.05 * d / a;
    // Tighter when the box's picture in the current view is known.
    utPixelRect rect;
    // The box is measured with the matrices still in force, before this fit puts in its own.
    // Clipping is off, so parts outside the window count as well.
    if (m_rotationValid && ProjectBox(box, rect, false)) {
        gePoint3 p0, p1, p2;
        PixelToWorld({rect.left, rect.bottom}, p0);
        PixelToWorld({rect.right, rect.bottom}, p1);
        PixelToWorld({rect.left, rect.top}, p2);
        const double o = (p1 - p0).length(), u = (p2 - p0).length();
        if (o > 0.0 && u > 0.0) {
            // True when the width is the limit. A picture of 100 by 20 job units in a window of
            // 800 by 400 compares 20 with 8, so the width becomes 105 and the height 52.5. Either
            // branch can make the extent from the diagonal smaller but not larger.
            if (double(m_height) / u > double(m_width) / o) {
                const double o2 = 1.05 * o;
                if (o2 < m_visibleWidth) {
                    m_visibleWidth = o2;
                    m_visibleHeight = o2 * m_height / m_width;
                }
            } else {
                const double u2 = 1.05 * u;
                if (u2 < m_visibleHeight) {
                    m_visibleHeight = u2;
                    m_visibleWidth = u2 * m_width / m_height;
                }
            }
        }
    }
    m_scale = 1.0;
    m_rotationCentre = centre;
    m_rotationCentreSet = true;
    m_nearDistance = 1.0;
    // Leaves room for the box to turn between the planes. For a diagonal of 100 the far plane is
    // at 211 and the centre at 106, so the box stays within 56 and 156.
    m_farDistance = 2.1 * d + 1.0;
    LoadOrthographic();
    m_viewDistance = (m_nearDistance + m_farDistance) / 2.0;
    m_rotation = rotation;
    m_rotationValid = true;
    // The pan is a fraction of the visible extent. The scale is 1 here, so the product is already
    // in eye units.
    RigidModelView(gePoint3(m_panX * m_visibleWidth, m_panY * m_visibleHeight, -m_viewDistance), rotation, 1.0, centre,
                   m_modelView, m_modelViewInverse);
    UpdateTransformCache();
    return true;
}

void k3dGraphicsView::LoadOrthographic()
{
    // Depends on the visible extent and the near and far distances, which the caller must have set
    // before.
    SetProjection(Ortho(-m_visibleWidth / 2, m_visibleWidth / 2, -m_visibleHeight / 2, m_visibleHeight / 2,
                        m_nearDistance, m_farDistance));
}

void k3dGraphicsView::SetProjection(const geMatrix4& projection)
{
    m_projection = projection;
    m_windowSizeOfProjection = -1; // the window's part is made again on the next cache update
}

// Rebuilds the model view from the controller's orientation and the current pan, scale, centre and
// distance. A change to one of these shows after this call. Camera mode moves the camera instead
// and leaves these matrices alone.
void k3dGraphicsView::ApplyRotation()
{
    const geMatrix4 rotation = ControllerRotation();
    if (m_cameraMode) {
        k3dCameraMove(m_camera, m_cameraTarget, m_cameraDistance, rotation);
        ClearFrame();
        return;
    }
    m_rotation = rotation;
    m_rotationValid = true;
    const gePoint3& c = m_rotationCentre;
    // A pan of 0.25 with a visible width of 200 and a scale of 0.05 moves the picture by 2.5 eye
    // units.
    RigidModelView(gePoint3(m_visibleWidth * m_panX * m_scale, m_visibleHeight * m_panY * m_scale, -m_viewDistance),
                   rotation, m_scale, c, m_modelView, m_modelViewInverse);
    UpdateTransformCache();
}

void k3dGraphicsView::Zoom(int step, double factor)
{
    if (m_cameraMode) {
        // Each step takes a thousandth off the distance: 1000 becomes 999 for step 1 and 1001 for
        // step -1. The factor is not used here.
        m_cameraDistance -= step * 0.01 * (m_cameraDistance * 0.1);
    } else {
        // Outside camera mode only the sign of step counts. The factor must stay below 1, or
        // zooming in would make the extent zero or negative. A factor of 0.2 takes a visible width
        // of 100 to 80 going in and to 120 going out.
        const double b = step < 0 ? 1.0 + factor : 1.0 - factor;
        m_visibleWidth *= b;
        m_visibleHeight *= b;
        if (m_orthographicMode) {
            LoadOrthographic();
        } else {
            // Dividing the pan as well keeps its offset in job units: 0.1 of 100 becomes 0.125 of
            // 80, both 10. The picture thus grows about the middle of the window.
            m_scale /= b;
            m_panX /= b;
            m_panY /= b;
        }
        // m_modelView still holds the old scale and pan at this point; ApplyRotation puts in the
        // new ones, as OnMouseWheel does after its zooms.
        UpdateTransformCache();
    }
    Invalidate(true);
}

void k3dGraphicsView::UpdateTransformCache()
{
    if (m_width <= 0 || m_height <= 0)
        return;
    const double w = m_width, h = m_height;
    // Width in the upper half, height in the lower. Both are positive, so the key cannot equal the
    // -1 that SetProjection leaves to force a new inverse.
    const int64_t size = int64_t(m_width) << 32 | uint32_t(m_height);
    if (m_windowSizeOfProjection != size) {
        // Normalised device coordinates to window pixels, y upwards from the lower-left corner.
        m_windowProjection = geMatrix4::scaling(gePoint3(w / 2, h / 2, 1)) * Translate(1, 1, 0) * m_projection;
        m_windowProjectionInverse = m_windowProjection.inverse();
        m_windowSizeOfProjection = size;
    }
    // Only the cheap products are made again on each turn or pan; the general inversion above
    // waits for a new size or projection. RigidModelView gives both matrices the last row that
    // these products rely on.
    m_jobToWindow = TimesAffine(m_windowProjection, m_modelView);
    m_windowToJob = AffineTimes(m_modelViewInverse, m_windowProjectionInverse);
    // The eye looks down its -z; the rotation takes job directions into the eye's frame.
    // (the transpose's image of (0, 0, -1): the rotation's third row, reversed).
    gePoint3 direction(-m_rotation[2].x, -m_rotation[2].y, -m_rotation[2].z);
    if (direction.length() > 0.0)
        direction.normalize();
    m_viewDirection = direction;
    // PixelToWorld walks from these points in whole pixels. They must be taken after the matrices
    // and m_viewDirection are set, since ScreenToWorld uses both.
    const gePoint3 tl = ScreenToWorld(0, 0, 0), br = ScreenToWorld(w - 1, h - 1, 0), bl = ScreenToWorld(0, h - 1, 0);
    m_bottomLeft = bl;
    // The corner pixels are width - 1 and height - 1 apart.
    m_columnStep = (br - bl) / std::max(1.0, w - 1);
    m_rowStep = (tl - bl) / std::max(1.0, h - 1);
}

// Gives the job point under a window position, with y counted downwards. In perspective this is
// the point on the near plane and planeZ is not used; in orthographic mode it is where the line of
// sight meets the plane z = planeZ.
gePoint3 k3dGraphicsView::ScreenToWorld(double x, double y, double planeZ) const
{
    // Window pixel rows count upwards from the bottom row, whose centre is at 0.
    const double wy = double(m_height - 1) - y;
    const gePoint3 p1 = m_windowToJob * gePoint3(x, wy, -1.0);
    if (!m_orthographicMode)
        return p1;
    const gePoint3& d = m_viewDirection;
    // Looking almost along x or y, the line of sight meets the plane very far off or not at all,
    // so the near plane's point is returned.
    if (std::fabs(d.x) > 0.999 || std::fabs(d.y) > 0.999)
        return p1;
    if (std::fabs(d.z) > 1e-12) {
        // From p1.z = 100 looking straight down, d.z = -1 and planeZ = 0 give s = 100, which
        // brings the point down to z = 0.
        const double s = (planeZ - p1.z) / d.z;
        return p1 + d * s;
    }
    // The line of sight runs parallel to the plane; the point halfway between the near and the far
    // plane stands in.
    return (p1 + m_windowToJob * gePoint3(x, wy, 1.0)) / 2.0;
}

utPixelPoint k3dGraphicsView::WorldToPixel(const gePoint3& point) const
{
    const gePoint3 p = m_jobToWindow * point;
    // Rounds to the nearest pixel and turns the rows over: in a window 400 high, a window y of 0
    // becomes row 399 and 399 becomes row 0.
    return {int32_t(std::floor(p.x + 0.5)), int32_t(m_height - std::floor(p.y + 0.5) - 1)};
}

void k3dGraphicsView::PixelToWorld(const utPixelPoint& pixel, gePoint3& out) const
{
    // Row m_height - 1 is the bottom one and adds no row steps.
    out = GetBottomLeftPoint() + GetColumnStep() * double(pixel.x) + GetRowStep() * double(m_height - pixel.y - 1);
}

bool k3dGraphicsView::IsInsideWindow(const utPixelPoint& p) const
{
    return p.x >= 0 && p.x < m_width && p.y >= 0 && p.y < m_height;
}

gePoint3 k3dGraphicsView::GetEyePoint() const
{
    if (m_cameraMode)
        return m_camera.position;
    // The eye is the origin of its own frame, so the inverse model view gives its place in the
    // job.
    return m_modelViewInverse.transformPoint(gePoint3(0, 0, 0));
}

bool k3dGraphicsView::ProjectBox(const geBox3& box, utPixelRect& out, bool clip) const
{
    if (box.isUnset() || m_width <= 0 || m_height <= 0)
        return false;
    const auto project = [this](const gePoint3& p, double& x, double& y) {
        const gePoint4 q = m_jobToWindow * gePoint4(p);
        // A point level with the eye or behind it has no place in the picture; dividing by its w
        // would fail or mirror it. The orthographic projection gives w = 1 and passes.
        if (!(q.w > 0.0))
            return false;
        x = q.x / q.w;
        y = double(m_height - 1) - q.y / q.w;
        return true;
    };
    return PixelRectOfBox(box, m_width, m_height, clip, out, project, [this](utPixelRect& rect) { ClampRect(rect); });
}

// -- Presets and rotary display.

void k3dGraphicsView::SetPresetView(int command)
{
    const float half = std::numbers::pi_v<float> / 2.0f;
    bcUnitQuaternion q;
    switch (command) {
    case kCmdViewTop: break;
    case kCmdViewFront: q = About(half, 1, 0, 0); break;
    case kCmdViewSide:
        q = About(half, 1, 0, 0);
        q.Multiply(About(-half, 0, 1, 0));
        break;
    case kCmdViewIso:
        // Turns of -15 degrees about z, 34 about x and -10 about y. The order matters, as turns
        // about different axes do not commute.
        q = About(-std::numbers::pi_v<float> / 12.0f, 0, 0, 1);
        q.Multiply(About(0.5934119f, 1, 0, 0));
        q.Multiply(About(-std::numbers::pi_v<float> / 18.0f, 0, 1, 0));
        break;
    default: return;
    }
    // The controller must hold the new orientation before the fit, because FitBox reads the
    // rotation from it. An unknown command has returned above with the view unchanged.
    m_controller1.Reset(q);
    ResetPan();
    OnZoomAll();
}

void k3dGraphicsView::ShowFormDisplayList(k3dDisplayList* list)
{
    if (list) {
        // Kept from the first call alone, so that a second form list shown over the first does not
        // replace the job's list as the one to return to.
        if (!m_listBeforeForm)
            m_listBeforeForm = GetDisplayList() ? GetDisplayList() : &k3dDisplayList::Get();
        SetDisplayList(list);
        list->SetView(this);
        m_orthographicMode = true;
    } else {
        // Nothing was put aside, so there is nothing to restore, and the view keeps its preset and
        // zoom.
        if (!m_listBeforeForm)
            return;
        // The form's list lets go of the view, which may go before it.
        if (k3dDisplayList* shown = GetDisplayList();
            shown && shown->GetView() == static_cast<IKorvaneGraphicsView*>(this))
            shown->SetView(nullptr);
        SetDisplayList(m_listBeforeForm);
        m_listBeforeForm = nullptr;
        m_orthographicMode = false;
    }
    SetPresetView(kCmdViewIso);
}

int k3dGraphicsView::GetRotaryAxis() const
{
    const RotaryWrapState& state = GetRotaryWrapState();
    // The state can hold an axis while wrapping is off; 0 is reported then, which means flat.
    return state.IsActive() ? state.axis : 0;
}

double k3dGraphicsView::GetWrapCircumference() const { return GetRotaryWrapState().circumference; }

void k3dGraphicsView::SetRotaryDisplay(bool rotary)
{
    // Wrapped about the job's own rotary axis.
    int axis = 0;
    if (rotary) {
        // The x axis serves when there is no active document or it has no wrap settings to read.
        axis = 1;
        double diameter = 0.0;
        bool zOnSurface = false, axisIsX = true, userMayChange = false;
        if (KorvaneCadDoc* document = KorvaneCadDoc::GetActive();
            document && document->GetWrapSettings(&diameter, &zOnSurface, &axisIsX, &userMayChange))
            axis = axisIsX ? 1 : 2;
    }
    SetRotaryAxis(axis);
}

void k3dGraphicsView::SetRotaryAxis(int axis)
{
    KorvaneCadDoc* document = KorvaneCadDoc::GetActive();
    // A wrapped job whose wrap cannot be read keeps the program's wrapping as it is.
    bool readable = true;
    if (document && document->IsWrapped()) {
        double diameter = 0.0;
        bool zOnSurface = false, axisIsX = false, userMayChange = false;
        readable = document->GetWrapSettings(&diameter, &zOnSurface, &axisIsX, &userMayChange);
    }
    // The wrapping comes first, then the document's material display, and last the fit, which
    // works from the bounds of what is then shown.
    if (readable)
        SetRotaryWrapping(axis, GetJobMaterialBlock(), 0.0);
    if (document)
        document->UpdateWrappedMaterialDisplay();
    OnZoomAll();
}

// -- Callbacks.

namespace {

template <class F> bool AddPair(std::vector<std::pair<F, void*>>& list, F function, void* user)
{
    // A null function or a pair already in the list is refused, so one event does not call the
    // same pair twice.
    if (!function || std::find(list.begin(), list.end(), std::make_pair(function, user)) != list.end())
        return false;
    list.emplace_back(function, user);
    return true;
}

template <class F> bool RemovePair(std::vector<std::pair<F, void*>>& list, F function, void* user)
{
    const auto it = std::find(list.begin(), list.end(), std::make_pair(function, user));
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

} // namespace

bool k3dGraphicsView::AddEventCallback(k3dViewEventList list, k3dViewEventCallback function, void* user)
{
    // The range is tested before the list number is used as an index; a number outside gives
    // false.
    return list >= 0 && list < kViewEventListCount && AddPair(m_lists->events[list], function, user);
}

bool k3dGraphicsView::RemoveEventCallback(k3dViewEventList list, k3dViewEventCallback function, void* user)
{
    return list >= 0 && list < kViewEventListCount && RemovePair(m_lists->events[list], function, user);
}

bool k3dGraphicsView::AddButtonDownCallback(k3dViewEventCallback f, void* u)
{
    return AddEventCallback(kViewButtonDown, f, u);
}
bool k3dGraphicsView::AddButtonUpCallback(k3dViewEventCallback f, void* u)
{
    return AddEventCallback(kViewButtonUp, f, u);
}
bool k3dGraphicsView::AddMouseMoveCallback(k3dViewEventCallback f, void* u)
{
    return AddEventCallback(kViewMouseMove, f, u);
}
bool k3dGraphicsView::AddMouseWheelCallback(k3dViewEventCallback f, void* u)
{
    return AddEventCallback(kViewMouseWheel, f, u);
}
bool k3dGraphicsView::AddLButtonDblClkCallback(k3dViewEventCallback f, void* u)
{
    return AddEventCallback(kViewLButtonDblClk, f, u);
}
bool k3dGraphicsView::AddRButtonDblClkCallback(k3dViewEventCallback f, void* u)
{
    return AddEventCallback(kViewRButtonDblClk, f, u);
}
bool k3dGraphicsView::AddKeyDownCallback(k3dViewKeyEventCallback f, void* u) { return AddPair(m_lists->keys, f, u); }
bool k3dGraphicsView::RemoveButtonDownCallback(k3dViewEventCallback f, void* u)
{
    return RemoveEventCallback(kViewButtonDown, f, u);
}
bool k3dGraphicsView::RemoveButtonUpCallback(k3dViewEventCallback f, void* u)
{
    return RemoveEventCallback(kViewButtonUp, f, u);
}
bool k3dGraphicsView::RemoveMouseMoveCallback(k3dViewEventCallback f, void* u)
{
    return RemoveEventCallback(kViewMouseMove, f, u);
}
bool k3dGraphicsView::RemoveMouseWheelCallback(k3dViewEventCallback f, void* u)
{
    return RemoveEventCallback(kViewMouseWheel, f, u);
}
bool k3dGraphicsView::RemoveLButtonDblClkCallback(k3dViewEventCallback f, void* u)
{
    return RemoveEventCallback(kViewLButtonDblClk, f, u);
}
bool k3dGraphicsView::RemoveKeyDownCallback(k3dViewKeyEventCallback f, void* u)
{
    return RemovePair(m_lists->keys, f, u);
}

bool k3dGraphicsView::DispatchEvent(k3dViewEventList list, unsigned flags, const utPixelPoint& point,
                                    const k3dViewEventDetail& detail)
{
    // While the program is working no callback is called. The result is false, so the caller goes
    // on with its own handling of the event.
    if (IsWorking() || list < 0 || list >= kViewEventListCount)
        return false;
    // A copy: a callback may take itself off the list.
    const auto callbacks = m_lists->events[list];
    // The first callback that returns true ends the round. As a copy is walked, a callback that an
    // earlier one has just removed is still called in this round.
    for (const auto& [function, user] : callbacks)
        if (function(this, flags, point.x, point.y, detail, user))
            return true;
    return false;
}

bool k3dGraphicsView::DocumentDoubleClick(k3dIGraphicsView* view, unsigned flags, int x, int y,
                                          const k3dViewEventDetail&, void* user)
{
    // The cast holds because SetClickHandlers registers this function on its own view and
    // DispatchEvent passes that view. The user pointer is not read, only tested: null means the
    // left button.
    auto* self = static_cast<k3dGraphicsView*>(view);
    const ClickHandler& handler = self->m_documentClicks[user ? 1 : 0];
    // True: the document took the click (it picked and selected); false lets the lists go on.
    return handler && handler(flags, {x, y});
}

void k3dGraphicsView::SetClickHandlers(ClickHandler left, ClickHandler right)
{
    // Only the address matters: a user pointer that is not null and the same for each call, so
    // that the old pair can be found and removed.
    static int rightTag = 1;
    m_documentClicks[0] = std::move(left);
    m_documentClicks[1] = std::move(right);
    // The old pairs go first, so an empty handler leaves no callback behind and a new one joins at
    // the end of its list.
    RemoveLButtonDblClkCallback(&DocumentDoubleClick, nullptr);
    RemovePair(m_lists->events[kViewRButtonDblClk], k3dViewEventCallback(&DocumentDoubleClick),
               static_cast<void*>(&rightTag));
    if (m_documentClicks[0])
        AddLButtonDblClkCallback(&DocumentDoubleClick, nullptr);
    if (m_documentClicks[1])
        AddRButtonDblClkCallback(&DocumentDoubleClick, &rightTag);
}

// -- Mouse, wheel, keys.

void k3dGraphicsView::OnLButtonDown(unsigned flags, int x, int y)
{
    // The button strip comes before the callbacks, so a tool cannot take a click meant for it.
    if (const int command = ViewStripCommandAt(x, y)) {
        PostMainWindowCommand(command);
        return;
    }
    k3dViewEventDetail detail;
    if (IsTabletInUse() && Now() - m_lastPacketTick < kPenPacketMilliseconds) {
        // A press soon after a pen packet takes over the pen's last pressure; if that is zero it
        // counts as full pressure.
        detail.pressure = m_lastPenPressure > 0.0f ? m_lastPenPressure : 1.0f;
        detail.eraser = m_lastPenEraser ? 1 : 0;
    }
    if (DispatchEvent(kViewButtonDown, flags, {x, y}, detail))
        return;
    (flags & kMkShift ? m_controller2 : m_controller1).BeginDrag({x, y});
    // MoveStep applies navigation only while this is set. A press taken by a callback returns
    // above and so starts no drag.
    m_capture = true;
    m_lastX = x;
    m_lastY = y;
    m_leftDown = true;
    ApplyRotation();
}

void k3dGraphicsView::OnLButtonUp(unsigned flags, int x, int y)
{
    if (DispatchEvent(kViewButtonUp, flags, {x, y}, {}))
        return;
    (flags & kMkShift ? m_controller2 : m_controller1).EndDrag();
    m_leftDown = false;
    // The capture ends with the last button, so letting go of one of two buttons does not break
    // off the navigation.
    if (!m_rightDown && !m_middleDown)
        m_capture = false, m_navigating = false;
    ApplyRotation();
    if (m_redrawOnRelease)
        Invalidate(true);
    m_redrawOnRelease = !m_rightDown;
}

void k3dGraphicsView::OnMButtonDown(unsigned, int x, int y)
{
    m_middleDown = true;
    // The next move is measured from here; without it a pan would start with a jump from the last
    // position.
    m_lastX = x;
    m_lastY = y;
    m_capture = true;
}

void k3dGraphicsView::OnMButtonUp(unsigned, int x, int y)
{
    m_middleDown = false;
    m_lastX = x;
    m_lastY = y;
    if (!m_leftDown && !m_rightDown)
        m_capture = false, m_navigating = false;
}

void k3dGraphicsView::OnRButtonDown(unsigned, int x, int y)
{
    m_rightDown = true;
    m_lastX = x;
    m_lastY = y;
    m_capture = true;
}

void k3dGraphicsView::OnRButtonUp(unsigned, int x, int y)
{
    m_rightDown = false;
    m_lastX = x;
    m_lastY = y;
    if (!m_leftDown && !m_middleDown)
        m_capture = false, m_navigating = false;
    // With the left button still down, the final redraw is left to its release.
    if (!m_leftDown) {
        Invalidate(true);
        m_redrawOnRelease = false;
    }
}

void k3dGraphicsView::OnLButtonDblClk(unsigned flags, int x, int y)
{
    DispatchEvent(kViewLButtonDblClk, flags, {x, y}, {});
}

void k3dGraphicsView::OnRButtonDblClk(unsigned flags, int x, int y)
{
    DispatchEvent(kViewRButtonDblClk, flags, {x, y}, {});
}

bool k3dGraphicsView::OnMouseWheel(unsigned flags, int delta, int x, int y)
{
    k3dViewEventDetail detail;
    detail.wheelDelta = delta;
    if (DispatchEvent(kViewMouseWheel, flags, {x, y}, detail))
        return true;
    // Fine wheels send parts of a notch: they add up to a step of 120.
    if ((m_wheelRemainder < 0) != (delta < 0))
        m_wheelRemainder = 0;
    m_wheelRemainder += delta;
    // Division cuts towards zero, so both directions act alike. Three deltas of 50 add up to 150,
    // which gives one step and leaves 30; -150 gives -1 and leaves -30.
    const int steps = m_wheelRemainder / 120;
    m_wheelRemainder -= steps * 120;
    // The event still counts as handled, although the view has not moved yet.
    if (steps == 0)
        return true;
    const double factor = flags & kMkControl ? 0.4 : 0.2;
    // Outside camera mode Zoom goes by the sign alone, so the number of notches comes from the
    // loop: two at 0.2 leave 0.8 x 0.8 = 0.64 of the visible width.
    for (int i = 0; i < std::abs(steps); ++i)
        Zoom(steps, factor);
    ApplyRotation();
    Invalidate(true);
    return true;
}

void k3dGraphicsView::OnMouseMove(unsigned flags, int x, int y, bool fromPen)
{
    // While the pen presses its packets drive the view; a stale pressure (a lost leave of the
    // tablet's range) must not leave the mouse deaf.
    if (IsTabletInUse() && m_lastPenPressure > 0.0f && (fromPen || Now() - m_lastPacketTick < kPenPacketMilliseconds))
        return;
    MoveStep(flags, x, y, {});
}

// Handles one move from the mouse or, through OnTabletPacket, from the pen. The callbacks come
// first, then navigation by the buttons in flags, and a move that did not navigate is passed to
// the display list's Pick.
void k3dGraphicsView::MoveStep(unsigned flags, int x, int y, const k3dViewEventDetail& detail)
{
    if (DispatchEvent(kViewMouseMove, flags, {x, y}, detail))
        return;
    const bool left = flags & kMkLButton, right = flags & kMkRButton, middle = flags & kMkMButton,
               control = flags & kMkControl;
    enum { None, Pan, ZoomMode, Rotate } mode = None;
    // The combinations are tested before the single buttons; otherwise left and right together
    // would count as a zoom.
    if (left && right)
        mode = Pan;
    else if ((left || right) && control)
        mode = Pan;
    else if (middle)
        mode = Pan;
    else if (right)
        mode = ZoomMode;
    else if (left)
        mode = Rotate;
    bool acted = false;
    if (mode == Rotate) {
        (flags & kMkShift ? m_controller2 : m_controller1).Drag({x, y});
        m_lastX = x;
        m_lastY = y;
        acted = true;
    } else if (mode == Pan) {
        const int dx = x - m_lastX, dy = y - m_lastY;
        if (m_width > 0 && m_height > 0) {
            // The pan is kept as a fraction of the window: 80 pixels of 800 add 0.1. y is
            // subtracted because pixel rows count downwards.
            m_panX += double(dx) / m_width;
            m_panY -= double(dy) / m_height;
        }
        if (m_cameraMode)
            PanCameraTarget(dx, dy);
        m_lastX = x;
        m_lastY = y;
        // Restarts the controller's drag here, so that a change from panning to turning does not
        // jump by the distance panned.
        m_controller1.BeginDrag({x, y});
        acted = true;
    } else if (mode == ZoomMode && m_height > 0) {
        const int dy = y - m_lastY;
        // Whole tenths of the window's height: 90 pixels of 400 give 2. Below a tenth, a move of
        // more than 5 pixels counts as one step. Moving up zooms in.
        const int n = int(10.0 * std::abs(dy) / m_height);
        if (n < 1 && std::abs(dy) > 5) {
            Zoom(dy < 1 ? 1 : -1, 0.1);
            acted = true;
        }
        if (n > 0) {
            Zoom(dy < 1 ? n : -n, 0.1);
            acted = true;
        }
        // A move too small to zoom leaves the last position as it was, so slow movements add up
        // until they count.
        if (acted) {
            m_lastX = x;
            m_lastY = y;
            m_redrawOnRelease = true;
        }
    }
    if (m_capture && acted) {
        // Counts a navigation once, at its first step; the flag is cleared when the last button is
        // released.
        if (!std::exchange(m_navigating, true))
            ++m_navigations;
        ApplyRotation();
        m_redrawOnRelease = true;
        Invalidate(true);
        // After a pan the job point at the middle of the window becomes the new centre of
        // rotation, and the pan goes back to 0. Later turns then go about what the user is looking
        // at.
        if (mode == Pan && !m_cameraMode) {
            const gePoint3 p = ScreenToWorld(m_width / 2.0, m_height / 2.0, 0.0);
            geBox3 bounds;
            if (k3dDisplayList* list = GetDisplayList())
                bounds = list->GetBounds(ShowSurfaces());
            if (!bounds.isUnset() && p.x != geUnset) {
                // The margin is a hundredth of the largest side, 2 for a side of 200. A point
                // outside the enlarged bounds is not taken, and the old centre and the pan stay.
                const double grow = 0.01 * std::max({bounds.sizeX(), bounds.sizeY(), bounds.sizeZ()});
                bounds.inflate(grow);
                if (bounds.isInsideOrOn(p, 0.0)) {
                    m_rotationCentre = p;
                    m_panX = m_panY = 0.0;
                    ApplyRotation();
                }
            }
        }
        return;
    }
    if (k3dDisplayList* list = GetDisplayList())
        list->Pick(this, x, y, nullptr);
}

void k3dGraphicsView::PanCameraTarget(int dx, int dy)
{
    // The pixel step on the near plane, scaled out to the target's depth.
    const double ratio = std::fabs(m_camera.nearValue) > 0 ? m_cameraDistance / std::fabs(m_camera.nearValue) : 1.0;
    const gePoint3 move = (m_camera.columnStep * double(-dx) + m_camera.rowStep * double(dy)) * ratio;
    m_cameraTarget = m_cameraTarget + move;
}

bool k3dGraphicsView::OnKeyDown(unsigned key, unsigned repeat, unsigned flags)
{
    // A copy for the same reason as in DispatchEvent. Keys are passed on even while the program is
    // working.
    const auto callbacks = m_lists->keys;
    for (const auto& [function, user] : callbacks)
        if (function(this, key, repeat, flags, user))
            return true;
    return false;
}

// -- Pen tablet.

bool k3dGraphicsView::OnTabletPacket(unsigned flags, int x, int y, double rawPressure, bool eraser)
{
    if (!IsTabletActive())
        return true;
    if (!IsInsideWindow({x, y}))
        return false;
    // Noted before the pressure is looked at, so a hovering pen also counts as recent for
    // OnLButtonDown.
    m_lastPacketTick = Now();
    const float pressure = float(NormalisePressure(rawPressure));
    m_lastPenPressure = pressure;
    m_lastPenEraser = eraser;
    if (pressure == 0.0f)
        return false;
    // The left button is taken from the pressure and not from the caller's flags; the other
    // buttons and keys pass through.
    unsigned moveFlags = flags & (kMkShift | kMkControl | kMkRButton | kMkMButton);
    if (rawPressure > 0.0)
        moveFlags |= kMkLButton;
    k3dViewEventDetail detail;
    detail.pressure = pressure;
    detail.tablet = 1;
    detail.eraser = eraser ? 1 : 0;
    MoveStep(moveFlags, x, y, detail);
    return true;
}

void k3dGraphicsView::OnTabletProximity(bool entering, bool isActiveView)
{
    SetTabletActive(entering && isActiveView);
    // Without pressure OnMouseMove listens to the mouse again at once, with no wait for the packet
    // to age.
    if (!entering) {
        m_lastPenPressure = 0.0f;
        m_lastPenEraser = false;
    }
}

// The leading colons reach the global function; without them the method would call itself.
bool k3dGraphicsView::IsTabletActive() const { return ::IsTabletActive(); }

// -- Partial present and the pointer.

void k3dGraphicsView::PresentRect(const utPixelRect& rect)
{
    // Nothing is counted or shown for a rectangle wholly outside the window or one with its sides
    // reversed.
    if (m_width <= 0 || m_height <= 0 || rect.right < 0 || rect.bottom < 0 || rect.left >= m_width ||
        rect.top >= m_height || rect.right < rect.left || rect.bottom < rect.top)
        return;
    utPixelRect clamped = rect;
    ClampRect(clamped);
    ++m_presentCount;
    m_lastPresented = clamped;
    // Only a cached frame can be shown in part; without one the next paint draws everything.
    if (m_imageShown && m_present)
        m_present(clamped);
    else
        Redraw();
}

void k3dGraphicsView::SetViewCursor(int cursor)
{
    m_viewCursor = cursor;
    if (m_cursorHook)
        m_cursorHook(cursor);
}

// -- Commands.

void k3dGraphicsView::SetCameraMode(bool on)
{
    m_cameraMode = on;
    // Places the camera at once from the current target and distance. Leaving the mode restores
    // nothing here; in OnCommand the preset that follows fits the view again.
    if (on)
        k3dCameraMove(m_camera, m_cameraTarget, m_cameraDistance, ControllerRotation());
}

bool k3dGraphicsView::OnCommand(int command, unsigned modifiers, bool altC)
{
    switch (command) {
    case kCmdZoomAll:
    case kCmdZoomAllToo: OnZoomAll(); return true;
    case kCmdViewIso:
        // The mode changes before the preset, so that the fit already runs in the new mode.
        if (altC && (modifiers & kMkControl))
            SetCameraMode(!m_cameraMode);
        SetPresetView(command);
        return true;
    case kCmdViewTop:
    case kCmdViewSide:
    case kCmdViewFront: SetPresetView(command); return true;
    case kCmdShowSurfaces:
        m_showSurfaces = !m_showSurfaces;
        SetShowSurfaces(m_showSurfaces);
        // Without surfaces the view is always orthographic; with them the program's default
        // applies again.
        m_orthographicMode = m_showSurfaces ? g_defaultOrthographic : true;
        Invalidate(true);
        // The second fit uses the first's picture of the box.
        OnZoomAll();
        OnZoomAll();
        return true;
    case kCmdShadedBackground: {
        EnsureColours();
        const uint32_t savedTop = Get3dViewTopShadedBackgroundColour();
        // A plain background gets the saved pair of colours back; a shaded one becomes the saved
        // top colour throughout. The choice is saved, so a view constructed later follows it.
        if (g_topColour == g_bottomColour) {
            g_topColour = savedTop;
            g_bottomColour = Get3dViewBottomShadedBackgroundColour();
            Set3dViewUseShadedBackground(true);
        } else {
            g_topColour = g_bottomColour = savedTop;
            Set3dViewUseShadedBackground(false);
        }
        Invalidate(true);
        return true;
    }
    case kCmdHeadlight:
        g_headlight = !g_headlight;
        // The toggle is shared by all views, so the redraw goes through the display list and not
        // to this view alone.
        k3dDisplayList::Get().RedrawAll();
        return true;
    case kCmdShowRapids:
        g_showRapids = !g_showRapids;
        k3dDisplayList::Get().RedrawAll();
        return true;
    case kCmdShowPlunges:
        g_showPlunges = !g_showPlunges;
        k3dDisplayList::Get().RedrawAll();
        return true;
    case kCmdShowRetracts:
        g_showRetracts = !g_showRetracts;
        k3dDisplayList::Get().RedrawAll();
        return true;
    case kCmdDrawOrigin:
        Set3dViewDrawOrigin(!Get3dViewDrawOrigin());
        Invalidate(true);
        return true;
    case kCmdRotaryFlat:
        // An axis already in force is left alone, since SetRotaryAxis would also fit the view
        // again and lose the user's zoom.
        if (GetRotaryAxis() != 0)
            SetRotaryAxis(0);
        return true;
    case kCmdRotaryX:
        if (GetRotaryWrapState().axis != 1)
            SetRotaryAxis(1);
        return true;
    case kCmdRotaryY:
        if (GetRotaryWrapState().axis != 2)
            SetRotaryAxis(2);
        return true;
    case kCmdFilePrint:
        // Nothing is printed here: the mode waits for TakePrintMode, and the redraw gives the
        // painting a chance to fetch it.
        m_printMode = 2;
        Invalidate(true);
        return true;
    case kCmdFilePrintPreview:
        m_printMode = 1;
        Invalidate(true);
        return true;
    default: return false;
    }
}

// The result tells whether the command is known here; for an unknown one enabled is false as well.
// Commands without a state come back enabled and not checked.
bool k3dGraphicsView::GetCommandState(int command, bool& enabled, bool& checked) const
{
    enabled = true;
    checked = false;
    switch (command) {
    case kCmdShowSurfaces: checked = m_showSurfaces; return true;
    case kCmdShadedBackground: checked = g_topColour != g_bottomColour; return true;
    case kCmdHeadlight: checked = g_headlight; return true;
    case kCmdShowRapids: checked = g_showRapids; return true;
    case kCmdShowPlunges: checked = g_showPlunges; return true;
    case kCmdShowRetracts: checked = g_showRetracts; return true;
    case kCmdDrawOrigin: checked = Get3dViewDrawOrigin(); return true;
    case kCmdRotaryFlat: checked = GetRotaryAxis() == 0; return true;
    case kCmdRotaryX: checked = GetRotaryAxis() == 1; return true;
    case kCmdRotaryY: checked = GetRotaryAxis() == 2; return true;
    case kCmdZoomAll:
    case kCmdZoomAllToo:
    case kCmdViewIso:
    case kCmdViewTop:
    case kCmdViewSide:
    case kCmdViewFront:
    case kCmdSaveImage:
    case kCmdFilePrint:
    case kCmdFilePrintPreview:
    case kCmdPrintNow:
    case kCmdPrintPreviewNow: return true;
    default: enabled = false; return false;
    }
}

// -- Paint.

k3dPaintPlan k3dGraphicsView::BeginPaint()
{
    k3dPaintPlan plan;
    // Before the first accepted size there are no matrices to draw with, so the plan comes back as
    // constructed.
    if (!m_initialised || m_width <= 0 || m_height <= 0)
        return plan;
    plan.draw = true;
    m_painting = true;
    SetColour(uint32_t(150 | (150 << 8) | (50 << 16)));
    // The cached frame already holds the surfaces, so it is put back and they are not drawn again.
    // Invalidate clears the frame when the picture must change.
    if (m_showSurfaces && m_imageShown) {
        plan.restoreFrame = true;
        plan.drawSurfaces = false;
    }
    plan.drawOrigin = Get3dViewDrawOrigin();
    plan.drawCameraCube = m_cameraMode;
    plan.drawStrip = m_stripVisible;
    return plan;
}

uint32_t k3dGraphicsView::GetTopBackgroundColour() const
{
    EnsureColours();
    return g_topColour;
}

uint32_t k3dGraphicsView::GetBottomBackgroundColour() const
{
    EnsureColours();
    return g_bottomColour;
}

// Needs no EnsureColours, as the constructor has already run it.
uint32_t k3dGraphicsView::GetClearColour() const { return m_showSurfaces ? g_topColour : kWhite; }

void k3dGraphicsView::ApplyBackgroundSettings()
{
    EnsureColours();
    // Colours set through SetWorkingBackgroundColour are replaced by the saved ones.
    g_topColour = Get3dViewTopShadedBackgroundColour();
    g_bottomColour = Get3dViewUseShadedBackground() ? Get3dViewBottomShadedBackgroundColour() : g_topColour;
    Invalidate(true);
}

bool k3dGraphicsView::GetSimulationMaterialName(std::string& name)
{
    const std::optional<std::string> chosen =
        mcSimulationController::GetMaterialName(mcSimulationController::GetSettings().materialIndex);
    // On failure name keeps what it held.
    if (!chosen || chosen->empty())
        return false;
    name = *chosen;
    return true;
}

utPixelRect k3dGraphicsView::GetViewStripRect() const
{
    // Measured from the right edge, so the strip moves with the window's width.
    const int left = m_width - kStripRightMargin - kStripWidth;
    return {left, kStripTopOffset, left + kStripWidth, kStripTopOffset + kStripHeight};
}

int k3dGraphicsView::ViewStripCommandAt(int x, int y) const
{
    if (!m_stripVisible || m_width <= 0)
        return 0;
    const utPixelRect r = GetViewStripRect();
    if (x < r.left || x >= r.right || y < r.top || y >= r.bottom)
        return 0;
    static constexpr int kCommands[5] = {kCmdZoomAll, kCmdViewIso, kCmdViewTop, kCmdViewSide, kCmdViewFront};
    // Five buttons of equal width. If the strip were 150 wide, a click 70 from its left edge would
    // give 70 x 5 / 150 = 2, the top view.
    return kCommands[std::clamp((x - r.left) * 5 / kStripWidth, 0, 4)];
}

int k3dGraphicsView::TakePrintMode()
{
    const int mode = m_printMode;
    // Cleared as it is read, so that one command leads to one printing.
    m_printMode = 0;
    return mode;
}

void k3dGraphicsView::RequestSaveImage(const std::string& path, int format)
{
    m_savePending = true;
    // There is room for one request; a second one made before the first is taken replaces it.
    m_saveRequest = {path, format};
    Invalidate(true);
}

bool k3dGraphicsView::TakeSaveImageRequest(k3dSaveImageRequest& request)
{
    if (!m_savePending)
        return false;
    // Each request is handed out once. With none waiting the caller's structure is left as it was.
    m_savePending = false;
    request = m_saveRequest;
    return true;
}

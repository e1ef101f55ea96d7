/*
 * Issues the fixed-function GL calls that make up a frame of the 3D view, in whichever context is
 * current. A frame is sized and cleared, the cached picture and its depths are put back, the
 * transforms are loaded, and lines and faces are then drawn against those depths. The object
 * itself keeps the window size and the line colour; modes such as blending, lighting and depth
 * test live in the context and last until changed. Resize must therefore come before the methods
 * that place things by window pixels.
 */
#include "view3d/gl/k3dGlRenderer.h"

#include <GL/gl.h>
#include <algorithm>
#include <cstring>

#include "foundation/imaging/KorvaneImage.h"
#include "foundation/imaging/k3dImageBuffer.h"
#include "foundation/imaging/utFloatGrid.h"
#include "foundation/services/IKorvaneGraphicsView.h"
#include "foundation/services/k3dDisplayList.h"
#include "view3d/k3dPlainView.h"

namespace {

// Red sits in the lowest byte: 0x329696 gives 150, 150 and 50, each divided by 255, or about 0.59,
// 0.59 and 0.20.
void ColourOf(uint32_t colour, float out[3])
{
    out[0] = float(colour & 0xFF) / 255.0f;
    out[1] = float((colour >> 8) & 0xFF) / 255.0f;
    out[2] = float((colour >> 16) & 0xFF) / 255.0f;
}

// Rows of bytes, packed, unswapped.
void SetBytePixelStore()
{
    // GL's default alignment of 4 would pad rows: 5 pixels of 3 bytes take 15 bytes, but GL would
    // step 16 and skew the picture.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
}

// The pixel-store state a read or draw of pixels sets, put back afterwards.
class PixelStoreScope {
public:
    PixelStoreScope()
    {
        // Saved before the change, so that the destructor's pop brings back the caller's settings.
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        SetBytePixelStore();
    }
    ~PixelStoreScope() { glPopClientAttrib(); }
    PixelStoreScope(const PixelStoreScope&) = delete;
    PixelStoreScope& operator=(const PixelStoreScope&) = delete;
};

// Window-pixel drawing: an orthographic projection over the window, origin at the lower left,
// shifted by 0.375 so that pixel centres land on whole coordinates; both matrices put back after.
class WindowProjectionScope {
public:
    WindowProjectionScope(int width, int height)
    {
        // Each matrix mode has its own stack, so the mode is chosen before each push here and
        // before each pop in the destructor. Both leave the model-view selected.
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(0.0, double(width), 0.0, double(height), -1.0, 1.0);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glTranslated(0.375, 0.375, 0.0);
    }
    ~WindowProjectionScope()
    {
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }
    WindowProjectionScope(const WindowProjectionScope&) = delete;
    WindowProjectionScope& operator=(const WindowProjectionScope&) = delete;
};

} // namespace

void k3dGlRenderer::Initialise(uint32_t clearColour)
{
    SetClearColour(clearColour);
    glClearDepth(1.0);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    SetBytePixelStore();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
}

void k3dGlRenderer::SetClearColour(uint32_t colour)
{
    float c[3];
    ColourOf(colour, c);
    glClearColor(c[0], c[1], c[2], 1.0f);
}

void k3dGlRenderer::Resize(int width, int height)
{
    // glViewport refuses negative sizes; the clamped values are also what the other methods test
    // for an empty window.
    m_width = std::max(width, 0);
    m_height = std::max(height, 0);
    glViewport(0, 0, m_width, m_height);
}

void k3dGlRenderer::ClearFrame()
{
    // glClear obeys the write masks, so a mask left off by earlier drawing would keep old colours
    // or depths in the frame.
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void k3dGlRenderer::LoadTransforms(const geMatrix4& projection, const geMatrix4& modelView)
{
    double m[16];
    glMatrixMode(GL_PROJECTION);
    projection.getColumnMajor(m);
    glLoadMatrixd(m);
    glMatrixMode(GL_MODELVIEW);
    modelView.getColumnMajor(m);
    glLoadMatrixd(m);
}

bool k3dGlRenderer::RestoreFrame(const k3dImageBuffer& image, const utFloatGrid& depths)
{
    // The sizes must agree because both pictures are laid pixel on pixel from the same corner.
    if (image.IsEmpty() || depths.IsEmpty() || depths.GetColumns() != image.GetWidth() ||
        depths.GetRows() != image.GetHeight())
        return false;
    const PixelStoreScope store;
    const WindowProjectionScope window(m_width, m_height);
    glRasterPos2i(0, 0);

    GLint depthFunction = GL_LESS;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunction);
    const GLboolean depthTest = glIsEnabled(GL_DEPTH_TEST);
    // GL writes depths only while the depth test is enabled, so it is turned on and made to pass
    // everything rather than turned off.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glDepthMask(GL_TRUE);
    // Drawing depth pixels also produces fragments in the current colour; the mask keeps them out
    // of the picture.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDrawPixels(depths.GetColumns(), depths.GetRows(), GL_DEPTH_COMPONENT, GL_FLOAT, depths.GetData());
    glDepthFunc(GLenum(depthFunction));
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    // The colours without their alpha, which the surfaces' renderer does not keep for the window.
    glDisable(GL_DEPTH_TEST);
    // The colour pixels all carry the raster position's single depth, which must neither be tested
    // against nor replace the depths just written.
    glDepthMask(GL_FALSE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    glDrawPixels(image.GetWidth(), image.GetHeight(), GL_RGBA, GL_UNSIGNED_BYTE, image.GetData());
    // The masks end fully on whatever they were before; the depth function and the depth test
    // return to their earlier state.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    if (depthTest)
        glEnable(GL_DEPTH_TEST);
    return true;
}

void k3dGlRenderer::DrawAll(k3dDisplayList& list, IKorvaneGraphicsView* view)
{
    glEnable(GL_DEPTH_TEST);
    // Lines lying exactly on a restored surface have equal depth and still show; GL_LESS, set by
    // Initialise, would drop them. Lighting is off so that the plain colour is what appears.
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_LIGHTING);
    list.DrawAll(view, false);
}

void k3dGlRenderer::SetColour(uint32_t colour)
{
    // Kept as well as sent to GL, because SetFaceColour changes GL's current colour but not this
    // one, and DrawPolyline goes back to it.
    m_colour = colour;
    float c[3];
    ColourOf(colour, c);
    glColor3f(c[0], c[1], c[2]);
}

void k3dGlRenderer::DrawPolyline(const gePoint3* points, int count)
{
    if (!points || count < 2)
        return;
    float c[3];
    ColourOf(m_colour, c);
    glColor3f(c[0], c[1], c[2]);
    glBegin(GL_LINE_STRIP);
    for (int i = 0; i < count; ++i)
        glVertex3d(points[i].x, points[i].y, points[i].z);
    glEnd();
}

void k3dGlRenderer::DrawPolyline(const std::vector<gePoint3>& points, int count)
{
    // For 4 points, a count of 0 or 4 draws all of them and 10 is cut to 4. The pointer overload
    // can't know the length and draws nothing for a count below 2.
    const int n = count < 1 ? int(points.size()) : std::min(count, int(points.size()));
    DrawPolyline(points.data(), n);
}

void k3dGlRenderer::DrawBox(const geBox3& box) { DrawPolyline(BoxEdgeStrip(box), 0); }

void k3dGlRenderer::SetBlending(bool on)
{
    // The frame's own alpha stays opaque: a window that composes the frame by it (a widget's
    // framebuffer grabbed as a premultiplied picture) would otherwise show the blend darkened.
    if (on) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    } else {
        glDisable(GL_BLEND);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
}

void k3dGlRenderer::SetFaceColour(uint32_t colour, int alpha)
{
    float c[3];
    ColourOf(colour, c);
    // An alpha of 128 becomes about 0.5, and 300 is cut to 255 and becomes 1. It shows only while
    // SetBlending is on.
    glColor4f(c[0], c[1], c[2], float(std::clamp(alpha, 0, 255)) / 255.0f);
}

// Reads exactly four corners, which must run in order round the outline. The one normal holds for
// all of them.
void k3dGlRenderer::DrawQuad(const gePoint3* corners, const gePoint3& normal)
{
    if (!corners)
        return;
    glBegin(GL_QUADS);
    glNormal3d(normal.x, normal.y, normal.z);
    for (int i = 0; i < 4; ++i)
        glVertex3d(corners[i].x, corners[i].y, corners[i].z);
    glEnd();
}

void k3dGlRenderer::SetLighting(bool on)
{
    if (!on) {
        // The light and GL_NORMALIZE stay enabled; neither affects drawing while lighting is off.
        glDisable(GL_LIGHTING);
        return;
    }
    // The light's direction is given in eye coordinates: from the viewer, a little from the upper right.
    static constexpr float kDirection[4] = {0.3f, 0.3f, 1.0f, 0.0f};
    static constexpr float kDiffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    static constexpr float kAmbient[4] = {0.3f, 0.3f, 0.3f, 1.0f};
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // GL transforms a light's position by the model-view current at this call, so the identity
    // loaded above keeps the light fixed to the eye. The fourth component 0 makes it a direction
    // rather than a place.
    glLightfv(GL_LIGHT0, GL_POSITION, kDirection);
    glPopMatrix();
    glLightfv(GL_LIGHT0, GL_DIFFUSE, kDiffuse);
    glLightfv(GL_LIGHT0, GL_AMBIENT, kAmbient);
    glEnable(GL_LIGHT0);
    // A scale in the view's or a pushed transform would otherwise change the normals' length and
    // with it the brightness.
    glEnable(GL_NORMALIZE);
    glEnable(GL_LIGHTING);
}

void k3dGlRenderer::SetDepthTest(bool on) { on ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST); }

void k3dGlRenderer::SetTwoSidedLighting(bool on) { glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, on ? GL_TRUE : GL_FALSE); }

void k3dGlRenderer::SetColourMaterial(bool on)
{
    if (on) {
        // Chosen before enabling, since enabling copies the current colour into the tracked
        // properties at once.
        glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
        glEnable(GL_COLOR_MATERIAL);
    } else {
        glDisable(GL_COLOR_MATERIAL);
    }
}

// This holds for every polygon, DrawQuad's included, until it is called again with false.
void k3dGlRenderer::SetFacesAsOutlines(bool on) { glPolygonMode(GL_FRONT_AND_BACK, on ? GL_LINE : GL_FILL); }

// Multiplies on the right of the current model-view, so points pass through this transform first
// and the view's after it. Each call needs a PopTransform, or later drawing stays displaced.
void k3dGlRenderer::PushTransform(const geMatrix4& transform)
{
    double m[16];
    transform.getColumnMajor(m);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glMultMatrixd(m);
}

void k3dGlRenderer::PopTransform()
{
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

// No vertex count is passed, so every index in the faces must lie within the vertices.
void k3dGlRenderer::DrawIndexedTriangles(const k3dVertex* vertices, const k3dIndexedFace* faces, int count)
{
    if (!vertices || !faces || count < 1)
        return;
    // A mesh's face normal is the negated cross product of its edges: its front is the side its
    // corners turn clockwise on, which GL must know for two-sided lighting.
    glFrontFace(GL_CW);
    glBegin(GL_TRIANGLES);
    for (int f = 0; f < count; ++f) {
        glNormal3fv(faces[f].normal);
        for (int k = 0; k < 3; ++k) {
            const k3dVertex& v = vertices[faces[f].v[k]];
            glVertex3f(v.x, v.y, v.z);
        }
    }
    glEnd();
    // Back to GL's default winding, so that the setting does not reach later drawing.
    glFrontFace(GL_CCW);
}

std::vector<gePoint3> k3dGlRenderer::HalfArrow(const gePoint3& u, const gePoint3& v, double s)
{
    // With s = 1 the strip runs from the origin to the tip at 1.05 u, back to the fin's corner at
    // 0.75 u + 0.3 v, in to 0.75 u + 0.15 v and down the shaft to 0.15 u + 0.15 v. It stays open
    // there.
    const double f = 0.15 * s, shaft = 0.6 * s, head = 0.3 * s;
    return {gePoint3(0, 0, 0), u * (f + shaft + head), u * (f + shaft) + v * (f + f), u * (f + shaft) + v * f,
            u * f + v * f};
}

void k3dGlRenderer::DrawOriginAxes(double visibleWidth, double visibleHeight)
{
    // A view of 200 by 100 gives s = 8 and arrows 8.4 long, so they keep their share of the view
    // at any zoom.
    const double s = 0.04 * std::max(visibleWidth, visibleHeight);
    const gePoint3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    // X is red, Y green and Z blue; v1 and v2 are the other two axes, so each arrow's halves lie
    // in two planes at right angles.
    const struct {
        uint32_t colour;
        gePoint3 u, v1, v2;
    } axes[] = {{0x0000C8, x, z, y}, {0x00C800, y, x, z}, {0xC80000, z, x, y}};
    for (const auto& axis : axes) {
        // Replaces the kept line colour, which is the Z axis's blue afterwards.
        SetColour(axis.colour);
        DrawPolyline(HalfArrow(axis.u, axis.v1, s), 0);
        DrawPolyline(HalfArrow(axis.u, axis.v2, s), 0);
    }
}

void k3dGlRenderer::DrawViewStrip(const k3dViewStrip& strip)
{
    if (!strip.visible || strip.width <= 0 || strip.height <= 0 || m_width <= 0 || m_height <= 0 ||
        strip.rgba.size() < size_t(strip.width) * size_t(strip.height) * 4)
        return;
    // Finds the strip's lower edge counted from the window's top: offset 7 and height 20 give 27,
    // while a bottom offset of 10 in a window 400 high gives 390.
    const int bottom = strip.bottomOffset < 0 ? strip.topOffset + strip.height : m_height - strip.bottomOffset;
    // Maps window pixels to -1..1, the range left by the identity matrices: in a window 600 wide,
    // a strip of 100 with margin 5 starts at 495, so x = 0.65. The next line turns y over, as GL
    // counts upwards.
    const double x = double(m_width - strip.rightMargin - strip.width) / m_width * 2.0 - 1.0;
    const double y = (1.0 - double(bottom) / m_height) * 2.0 - 1.0;
    const PixelStoreScope store;
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    const GLboolean depthTest = glIsEnabled(GL_DEPTH_TEST);
    // Without the test the strip covers whatever the scene has drawn there.
    glDisable(GL_DEPTH_TEST);
    // A raster position left of or below the window would be invalid and draw nothing; a valid
    // one inside moved by a bitmap of no pixels keeps the strip's corner wherever it lies.
    glRasterPos2d(std::max(x, -1.0), std::max(y, -1.0));
    // The move is in pixels: x = -1.1 in a window 600 wide gives -0.1 * 600 / 2 = -30.
    if (x < -1.0 || y < -1.0)
        glBitmap(0, 0, 0, 0, float(std::min(0.0, (x + 1.0) * m_width / 2.0)),
                 float(std::min(0.0, (y + 1.0) * m_height / 2.0)), nullptr);
    SetBlending(true);
    glDrawPixels(strip.width, strip.height, GL_RGBA, GL_UNSIGNED_BYTE, strip.rgba.data());
    SetBlending(false);
    if (depthTest)
        glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void k3dGlRenderer::DrawCameraCube(const gePoint3& centre, double halfSize)
{
    const double h = halfSize;
    const gePoint3 c = centre;
    // Takes corner signs to points: about centre (10, 0, 0) with half-size 5, p(1, -1, 1) is (15,
    // -5, 5).
    auto p = [&](double x, double y, double z) { return gePoint3(c.x + x * h, c.y + y * h, c.z + z * h); };
    // Each face's corners turn counter-clockwise seen from outside, in agreement with its normal;
    // keep that order when changing the table.
    const struct {
        uint32_t colour;
        gePoint3 normal;
        gePoint3 corners[4];
    } faces[] = {
        {0x00FF00, {0, 1, 0}, {p(-1, 1, -1), p(-1, 1, 1), p(1, 1, 1), p(1, 1, -1)}},      // +Y green
        {0x0080FF, {0, -1, 0}, {p(-1, -1, -1), p(1, -1, -1), p(1, -1, 1), p(-1, -1, 1)}}, // -Y orange
        {0x0000FF, {0, 0, 1}, {p(-1, -1, 1), p(1, -1, 1), p(1, 1, 1), p(-1, 1, 1)}},      // +Z red
        {0x00FFFF, {0, 0, -1}, {p(-1, -1, -1), p(-1, 1, -1), p(1, 1, -1), p(1, -1, -1)}}, // -Z yellow
        {0xFF0000, {-1, 0, 0}, {p(-1, -1, -1), p(-1, -1, 1), p(-1, 1, 1), p(-1, 1, -1)}}, // -X blue
        {0xFF00FF, {1, 0, 0}, {p(1, -1, -1), p(1, 1, -1), p(1, 1, 1), p(1, -1, 1)}},      // +X magenta
    };
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // With alpha 128 about half of what lies behind a face shows through it. Blending is off after
    // the call, whatever it was before.
    SetBlending(true);
    for (const auto& face : faces) {
        SetFaceColour(face.colour, 128);
        DrawQuad(face.corners, face.normal);
    }
    SetBlending(false);
}

KorvaneImage k3dGlRenderer::CaptureFrame() const
{
    if (m_width <= 0 || m_height <= 0)
        return {};
    KorvaneImage image(m_width, m_height, 24);
    if (!image.IsValid() || !image.GetBits())
        return {};
    {
        // The inner block ends the scope before the error check, so the pixel-store state is back
        // on every way out.
        const PixelStoreScope store;
        glReadPixels(0, 0, m_width, m_height, GL_RGB, GL_UNSIGNED_BYTE, image.GetBits());
    }
    // GL holds an error until it is asked for, so one left by an earlier call also makes the
    // capture come back invalid.
    if (glGetError() != GL_NO_ERROR)
        return {};
    // GL delivers red, green, blue; exchanging the outer two bytes stores blue first, so 255, 128,
    // 0 becomes 0, 128, 255. Pixels are taken as packed without row padding.
    uint8_t* bytes = image.GetBits();
    const size_t count = size_t(m_width) * size_t(m_height);
    for (size_t i = 0; i < count; ++i)
        std::swap(bytes[i * 3], bytes[i * 3 + 2]);
    return image;
}

// Sends the queued commands on without waiting for them to finish.
void k3dGlRenderer::Flush() { glFlush(); }

std::string k3dGlRenderer::RendererNote(const std::string& renderer)
{
    std::string lower = renderer;
    // The unsigned char parameter matters: tolower is undefined for the negative values a plain
    // char may hold.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (lower.find("llvmpipe") != std::string::npos || lower.find("softpipe") != std::string::npos)
        return "(Software OpenGL)";
    return {};
}

std::string k3dGlRenderer::CurrentRenderer()
{
    // The string belongs to GL, so it is copied; a null answer becomes an empty string.
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return name ? std::string(name) : std::string();
}

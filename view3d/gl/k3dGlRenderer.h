#pragma once
// The 3D view's OpenGL frame: everything the window draws with GL, needing only a current
// compatibility-profile context (the widget's, or a surfaceless one in the tests). The view's logic
// keeps the projection and model-view itself and hands them over; the surfaces come from the cached
// pixel image and depth grid the reliefs render into in software. Colours are 0x00BBGGRR; points
// are in job units; window pixels count y downwards, GL rows from the bottom.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/ge/geBox.h"
#include "foundation/ge/geMatrix4.h"
#include "foundation/ge/gePoint.h"

class IKorvaneGraphicsView;
struct k3dIndexedFace;
struct k3dVertex;
class KorvaneImage;
class k3dDisplayList;
class k3dImageBuffer;
class utFloatGrid;

// The strip of view buttons in the top-right corner: RGBA pixels, bottom row first.
struct k3dViewStrip {
    std::vector<uint8_t> rgba;
    int width = 0;
    int height = 0;
    int rightMargin = 5;
    int topOffset = 7;
    // -1: anchored at the top; else the distance of its bottom edge from the window's bottom.
    int bottomOffset = -1;
    bool visible = true;
};

class k3dGlRenderer {
public:
    // The context's first state: clear colour (alpha 1), depth clear 1, one-sided lighting, byte
    // alignment of pixel rows without swapping.
    void Initialise(uint32_t clearColour);
    void SetClearColour(uint32_t colour);
    // The viewport over the window.
    void Resize(int width, int height);
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    // Colour and depth cleared.
    void ClearFrame();
    // The view's transforms, loaded as they are (rows of geMatrix4 become GL's columns).
    void LoadTransforms(const geMatrix4& projection, const geMatrix4& modelView);

    // Puts the cached frame back: the depths first (colour masked, every depth passing), then the
    // colours over them without testing or writing depth. False, nothing drawn, when the image is
    // empty or the grid's size differs.
    bool RestoreFrame(const k3dImageBuffer& image, const utFloatGrid& depths);

    // The display list's drawables but the surfaces, over the restored frame, through the view.
    void DrawAll(k3dDisplayList& list, IKorvaneGraphicsView* view);

    // -- The drawing operations of the view's interfaces.
    void SetColour(uint32_t colour);
    uint32_t GetColour() const { return m_colour; }
    // An open line strip through the first count points (count < 1: all).
    void DrawPolyline(const gePoint3* points, int count);
    void DrawPolyline(const std::vector<gePoint3>& points, int count);
    // The twelve edges of the box.
    void DrawBox(const geBox3& box);
    void SetBlending(bool on);
    void SetFaceColour(uint32_t colour, int alpha);
    void DrawQuad(const gePoint3* corners, const gePoint3& normal);
    // Meshes (the triangle models): lighting by one light fixed to the eye, the depth test, the
    // colour as the material's, faces as outlines or filled, a transform pushed over the view's
    // and taken back, and the triangles each with its face's normal.
    void SetLighting(bool on);
    void SetDepthTest(bool on);
    void SetTwoSidedLighting(bool on);
    void SetColourMaterial(bool on);
    void SetFacesAsOutlines(bool on);
    void PushTransform(const geMatrix4& transform);
    void PopTransform();
    void DrawIndexedTriangles(const k3dVertex* vertices, const k3dIndexedFace* faces, int count);

    // The origin's three arrows, each two half-arrows, sized from the larger visible length.
    void DrawOriginAxes(double visibleWidth, double visibleHeight);
    // The half-arrow along u with its fin towards v (the axis's unit vectors), at size s.
    static std::vector<gePoint3> HalfArrow(const gePoint3& u, const gePoint3& v, double s);
    // The view strip blended over the frame at its corner.
    void DrawViewStrip(const k3dViewStrip& strip);
    // The camera's marker: a translucent cube of the half-size about the centre, one colour a face.
    void DrawCameraCube(const gePoint3& centre, double halfSize = 5.0);

    // The frame as a 24-bit image, bottom row first; invalid when it cannot be had.
    KorvaneImage CaptureFrame() const;
    void Flush();

    // "(Software OpenGL)" for the software rasterisers' renderer names, else empty.
    static std::string RendererNote(const std::string& renderer);
    // The current context's GL_RENDERER; empty without one.
    static std::string CurrentRenderer();

private:
    int m_width = 0;
    int m_height = 0;
    uint32_t m_colour = 0;
};

#pragma once
// The drawing interface through which objects draw into the 2D or the 3D view. The views
// implement it; this holds the operations that the drawing objects use. Colours are
// 0x00BBGGRR; points are in job units, pixels in window coordinates (y growing downwards).
// Six operations are the views' own to answer (the pen, the two polylines, the pixel length, the
// 3D colour and polyline); every other has a neutral body (nothing drawn, identity conversions),
// so a view or a test fake overrides only what it serves.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/ge/geBox.h"
#include "foundation/ge/gePoint.h"

class IKorvaneDocument;
class KorvaneImage;
class geMatrix4;

// A vertex of an indexed triangle list.
struct k3dVertex {
    float x, y, z;
};
static_assert(sizeof(k3dVertex) == 12);

// A face of an indexed triangle list: three vertex indices, then the face's normal.
struct k3dIndexedFace {
    int32_t v[3];
    float normal[3];
};
static_assert(sizeof(k3dIndexedFace) == 24);

// The arrow along an axis that the 3D view draws: its length, then its proportions and
// thicknesses in the view's own order.
struct k3dArrow {
    gePoint3 start;
    double length = 0;
    double shape[7] = {};
    uint32_t colour = 0;
    bool solid = true;
};

// A pixel of the view's window.
struct utPixelPoint {
    int32_t x = 0;
    int32_t y = 0;
};

// A rectangle of pixels, right and bottom exclusive.
struct utPixelRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// Window pixels kept from a rectangle (the background under a drawn text), to be put back where
// they came from; empty when nothing was kept.
struct utSavedPixels {
    utPixelRect rect;
    std::vector<uint32_t> pixels; // row by row from the top, as the view's surface keeps them
    bool IsEmpty() const { return pixels.empty(); }
};

class IKorvaneGraphicsView {
public:
    // The value GetViewCode answers: the view has no selection colour of its own.
    static constexpr int32_t NoSelectionColour = -2;

    virtual ~IKorvaneGraphicsView() = default;

    // -- The operations of both views, in the views' slot order.

    // The view's reusable scratch array, which callers fill before drawing.
    virtual std::vector<gePoint2>& GetPointBuffer() { return m_pointBuffer; }
    // The pick aperture in job units (4 pixels in the 2D view).
    virtual double GetPickTolerance() { return PixelsToWorld(4); }
    virtual uint32_t GetPenColour() { return 0; }
    virtual bool IsPenDotted() { return false; }
    // A connected polyline through the points (nothing for fewer than 2), inverting the pixels
    // when xorMode is set.
    virtual void DrawPolyline(const gePoint2* points, int count, bool xorMode) = 0;
    // The same for the first count points of the array.
    virtual void DrawPointArray(const std::vector<gePoint2>& points, int count, bool xorMode) = 0;
    // Whether DrawPointArray draws exactly what DrawPolyline draws of the same points, so that
    // a caller holding points elsewhere may draw them with DrawPolyline in its place.
    virtual bool DrawsPointArraysAsPolylines() { return false; }
    // The image with its top-left corner at (x, y), width and height in job units.
    virtual void DrawImage(const KorvaneImage*, double, double, double, double) {}
    // A square of half size halfSize pixels about the point, outlined in colour, filled with
    // fillColour when filled is set.
    virtual void DrawMarker(const gePoint2&, int, uint32_t, bool, bool, uint32_t) {}
    // A polygon filled with the current brush.
    virtual void DrawPolygon(const gePoint2*, int) {}
    virtual void DrawEllipse(const gePoint2&, const gePoint2&) {}
    // A circle filled with the current brush.
    virtual void DrawCircle(const gePoint2&, double) {}
    // The pen of the following drawing: a one-pixel line of the colour, dotted or solid; nothing
    // changes when the pen is already so, unless force is set.
    virtual void SetPen(uint32_t colour, bool dotted, bool force) = 0;
    // The brush of filled shapes; the previous colour goes to previous when given.
    virtual void SetBrush(uint32_t, uint32_t* previous)
    {
        if (previous)
            *previous = 0;
    }
    // The colour of selected objects; GetViewCode when the view has none of its own.
    virtual uint32_t GetHighlightColour() { return static_cast<uint32_t>(NoSelectionColour); }
    virtual IKorvaneDocument* GetDocument() { return nullptr; }
    virtual int32_t GetViewCode() { return NoSelectionColour; }
    // Whether selected objects are drawn with dotted lines.
    virtual bool IsHighlightOn() { return true; }
    // Pixel to job point and back, and lengths: the job length of that many pixels, and a job
    // length in pixels.
    virtual gePoint2 ScreenToWorld(const utPixelPoint& pixel) { return {double(pixel.x), double(pixel.y)}; }
    virtual double PixelsToWorld(int pixels) = 0;
    virtual utPixelPoint WorldToScreen(const gePoint2& point)
    {
        return {static_cast<int32_t>(point.x), static_cast<int32_t>(point.y)};
    }
    virtual double WorldToPixels(double length) { return length; }
    // The job area the view shows; unset when it shows nothing.
    virtual geBox2 GetVisibleBox() { return {}; }
    // Whether any of the box may show in the part of the view being painted now: an object whose
    // box lies wholly elsewhere need not be drawn (a small pan repaints two strips). True when the
    // whole view is painted, or the box is unset.
    virtual bool IsBoxPainted(const geBox2& box)
    {
        (void)box;
        return true;
    }
    // The pixel size a one-line text takes in the view's font; false when the view cannot tell.
    virtual bool MeasureText(const std::string&, int32_t& width, int32_t& height)
    {
        width = height = 0;
        return false;
    }
    // Draws the text (split at line feeds, at most 20 lines) at the pixel, placed by the code
    // (0 to 5 shift it about the point, any other puts its top-left corner there), and gives back
    // its pixel rectangle grown by 2 on every side; false when nothing was drawn. When
    // savedBackground is given, the window pixels of that rectangle are kept there first.
    virtual bool DrawText(const std::string&, int32_t, int32_t, utPixelRect* rect, utSavedPixels* savedBackground, bool,
                          int32_t, uint32_t)
    {
        if (rect)
            *rect = {};
        if (savedBackground)
            *savedBackground = {};
        return false;
    }
    // Invalidates the whole window.
    virtual void Invalidate(bool) {}
    // Invalidates the whole window with background erase.
    virtual void Redraw() {}
    // Invalidates the pixels of a box of job coordinates, grown by inflatePixels.
    virtual void InvalidateBox(const geBox2*, int) {}

    // -- The 3D view's own: the colour of the following drawing, as the drawable keeps it, and a
    // connected polyline through the count points at height z.
    virtual void SetColour(int32_t colour) = 0;
    virtual void DrawPolylineAtHeight(const gePoint2* points, double z, int count) = 0;

    // -- The 3D view's drawing, in the colour of SetColour.
    // A connected polyline through the count points; false when nothing was drawn.
    virtual bool DrawPolyline3(const gePoint3*, int) { return false; }
    // The same in a line style of the view's own (style 2 marks a toolpath's cutting runs).
    virtual void DrawStyledPolyline3(const gePoint3*, int /*style*/, int) {}
    // The box as a wireframe.
    virtual void DrawBox3(const geBox3&) {}
    // Switches the depth test of the following drawing on or off.
    virtual void SetDepthTest(bool) {}
    // Pushes the model transform and multiplies it by the matrix (points as columns); PopTransform
    // takes it back.
    virtual void PushTransform(const geMatrix4&) {}
    virtual void PopTransform() {}
    // Lighting of the following drawing, lighting of both sides of a face, the colour of
    // SetColour as the surface's, and faces drawn as their outlines (both sides) or filled.
    virtual void SetLighting(bool) {}
    virtual void SetTwoSidedLighting(bool) {}
    virtual void SetColourMaterial(bool) {}
    virtual void SetFacesAsOutlines(bool) {}
    // A list of triangles, each drawn with its face's normal and then its three vertices.
    virtual void DrawIndexedTriangles(const k3dVertex*, const k3dIndexedFace*, int) {}
    // An arrow along X, and one along Y.
    virtual void DrawXArrow(const k3dArrow&) {}
    virtual void DrawYArrow(const k3dArrow&) {}

protected:
    std::vector<gePoint2> m_pointBuffer;
};

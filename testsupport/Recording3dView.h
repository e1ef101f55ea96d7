/*
 * Stands in for both drawing interfaces at once, so code under test draws as usual and a test then
 * reads back what arrived. State changes and view requests append a text to calls; shape drawing
 * goes through Draw, which appends the name to calls and the points to shapes, so calls keeps the
 * order between state and shapes. Answers such as the size, the picked point and surface
 * visibility come from public fields that a test sets beforehand. Pointer callbacks are kept in a
 * separate list, and Dispatch plays an event through it.
 */
#pragma once
// A 3D view that draws nothing and records every request, in order, as a short text with its
// rectangle, for tests of what the simulation asks of the view. The tool outline answers a
// rectangle around its points' x and y (one pixel a job unit, clipped to the view). Drawables draw
// into it through both drawing interfaces: each change of GL state is recorded as its name and
// state ("Lighting 1", "Blending 0", "FaceColour c8c8c8 127"), each polyline, quad and triangle
// list as its name with its points kept in shapes.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/services/IKorvaneGraphicsView.h"
#include "foundation/services/k3dIGraphicsView.h"

class Recording3dView : public IKorvaneGraphicsView, public k3dIGraphicsView {
public:
    // One request. The rectangle carries data only for requests that have one, such as Present;
    // for state changes and shapes it is value-initialised.
    struct Call {
        std::string what;
        utPixelRect rect;
    };
    // A drawn shape: its name and points.
    struct Shape {
        std::string what;
        std::vector<gePoint3> points;
    };

    // -- The GL state and the shapes of drawables.
    void SetPen(uint32_t colour, bool, bool) override { State("Pen", colour); }
    // Points are lifted to z = 0 so that 2D and 3D shapes share one type. A count of zero or less
    // still records a Polyline2, without points.
    void DrawPolyline(const gePoint2* points, int count, bool) override
    {
        std::vector<gePoint3> p;
        for (int i = 0; i < count; ++i)
            p.emplace_back(points[i].x, points[i].y, 0.0);
        Draw("Polyline2", std::move(p));
    }
    void DrawPointArray(const std::vector<gePoint2>& points, int count, bool xorMode) override
    {
        // The smaller of count and the vector's size keeps the loop from reading past the end; the
        // result is recorded as Polyline2 too.
        DrawPolyline(points.data(), std::min(count, int(points.size())), xorMode);
    }
    // The answer is 1.0 whatever pixel count is asked for.
    double PixelsToWorld(int) override { return 1.0; }
    // The cast picks the hexadecimal State overload; a plain int32_t would be ambiguous between
    // uint32_t and bool. A colour of -1 is recorded as "Colour ffffffff".
    void SetColour(int32_t colour) override { State("Colour", uint32_t(colour)); }
    void SetColour(uint32_t colour) override { State("Colour", colour); }
    void DrawPolylineAtHeight(const gePoint2* points, double z, int count) override
    {
        std::vector<gePoint3> p;
        for (int i = 0; i < count; ++i)
            p.emplace_back(points[i].x, points[i].y, z);
        Draw("PolylineAtHeight", std::move(p));
    }
    void SetDepthTest(bool on) override { State("DepthTest", on); }
    void SetLighting(bool on) override { State("Lighting", on); }
    void SetTwoSidedLighting(bool on) override { State("TwoSided", on); }
    void SetColourMaterial(bool on) override { State("ColourMaterial", on); }
    void SetFacesAsOutlines(bool on) override { State("FacesAsOutlines", on); }
    void SetBlending(bool on) override { State("Blending", on); }
    void SetFaceColour(uint32_t colour, int alpha) override
    {
        char text[40];
        // The colour is hexadecimal without leading zeros, the alpha decimal. The longest possible
        // text, 31 characters and the terminator, fits the buffer.
        std::snprintf(text, sizeof text, "FaceColour %x %d", unsigned(colour), alpha);
        calls.push_back({text, {}});
    }
    void DrawQuad(const gePoint3* corners, const gePoint3& normal) override
    {
        Draw("Quad", {corners[0], corners[1], corners[2], corners[3]});
        // Pushed once for each Quad shape, so the nth normal belongs to the nth entry of
        // Shapes("Quad").
        quadNormals.push_back(normal);
    }
    bool DrawPolyline(const std::vector<gePoint3>& points, int count) override
    {
        // A count below 1 means the whole vector, and a larger one is cut to its size: with 5
        // points, counts 0 and 9 both give 5, and count 3 gives the first 3.
        const int n = count < 1 ? int(points.size()) : std::min(count, int(points.size()));
        // Fewer than two points make no line: nothing is recorded, yet the call still reports
        // success.
        if (n < 2)
            return true;
        Draw("Polyline", std::vector<gePoint3>(points.begin(), points.begin() + n));
        return true;
    }
    void DrawIndexedTriangles(const k3dVertex* vertices, const k3dIndexedFace* faces, int count) override
    {
        std::vector<gePoint3> p;
        // Indices are resolved here, so a vertex shared by two faces appears once for each of
        // them, in face order.
        for (int i = 0; i < count; ++i)
            for (int v : faces[i].v)
                p.emplace_back(vertices[v].x, vertices[v].y, vertices[v].z);
        Draw("Triangles", std::move(p));
    }
    void Invalidate(bool) override { calls.push_back({"Invalidate", {}}); }
    bool ShowSurfaces() const override { return showSurfaces; }

    // The shapes of one name, in drawing order.
    std::vector<const Shape*> Shapes(const std::string& what) const
    {
        // The pointers lead into shapes itself; drawing another shape can reallocate that vector
        // and leave them dangling.
        std::vector<const Shape*> found;
        for (const Shape& shape : shapes)
            if (shape.what == what)
                found.push_back(&shape);
        return found;
    }
    // Every recorded text, in order.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const Call& call : calls)
            texts.push_back(call.what);
        return texts;
    }

    int GetWidth() const override { return width; }
    int GetHeight() const override { return height; }
    bool ProjectBox(const geBox3& box, utPixelRect& r, bool) const override
    {
        // Rounds outwards so that the box is fully covered: x from 1.2 to 3.5 gives left 1 and
        // right 4.
        r.left = int(std::floor(box.min.x));
        r.top = int(std::floor(box.min.y));
        r.right = int(std::ceil(box.max.x));
        r.bottom = int(std::ceil(box.max.y));
        return true;
    }
    void RenderWhole() override { calls.push_back({"RenderWhole", {}}); }
    void RedrawRect(const utPixelRect& rect) override { calls.push_back({"RedrawRect", rect}); }
    void Present(const utPixelRect& rect) override { calls.push_back({"Present", rect}); }
    void CopyPictureBuffer(const utPixelRect& rect) override { calls.push_back({"CopyPictureBuffer", rect}); }
    utPixelRect DrawToolOutline(const std::vector<gePoint3>& points) override
    {
        // Starts inside out so that the first point can pull the edges in; without points it is
        // returned that way. At the default size, points (10.5, 20) and (30, 40.2) give left 10,
        // top 20, right 30, bottom 41.
        utPixelRect r{width, height, 0, 0};
        for (const gePoint3& p : points) {
            r.left = std::min(r.left, int(std::floor(p.x)));
            r.top = std::min(r.top, int(std::floor(p.y)));
            r.right = std::max(r.right, int(std::ceil(p.x)));
            r.bottom = std::max(r.bottom, int(std::ceil(p.y)));
        }
        calls.push_back({"DrawToolOutline", r});
        return r;
    }
    bool PresentsFrontBufferDrawing() const override { return presentsFront; }
    void FlushFrontBuffer() override { calls.push_back({"FlushFrontBuffer", {}}); }
    void SetOverlayPicture(bool on) override { calls.push_back({on ? "OverlayOn" : "OverlayOff", {}}); }
    void RedrawAll() override { calls.push_back({"RedrawAll", {}}); }
    // A click at any pixel hits picked, when it is set.
    bool PickPoint(int, int, gePoint3& point) const override
    {
        // Written even when picked is unset, so a caller has to look at the result before using
        // the point.
        point = picked;
        return !picked.isUnset();
    }

    int Count(const std::string& what) const
    {
        // Compares the whole text, state included: "Lighting 1" is counted, "Lighting" alone finds
        // nothing.
        return int(std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.what == what; }));
    }

    int width = 200;
    // -- The pointer-event lists, and a pointer event run through one.
    bool AddEventCallback(k3dViewEventList list, k3dViewEventCallback function, void* user) override
    {
        // List, function and user pointer together identify a listener: the same function with
        // another user pointer is a second one, an exact repeat is refused.
        const Listener listener{list, function, user};
        if (std::find(listeners.begin(), listeners.end(), listener) != listeners.end())
            return false;
        listeners.push_back(listener);
        return true;
    }
    bool RemoveEventCallback(k3dViewEventList list, k3dViewEventCallback function, void* user) override
    {
        const auto at = std::find(listeners.begin(), listeners.end(), Listener{list, function, user});
        if (at == listeners.end())
            return false;
        listeners.erase(at);
        return true;
    }
    bool Dispatch(k3dViewEventList list, unsigned flags, int x, int y)
    {
        // Iterates over a copy, since a callback may add or remove listeners and so invalidate
        // iterators. One removed during the event is still called, one added waits for the next.
        // The first callback to return true ends the event.
        const std::vector<Listener> now = listeners;
        for (const Listener& l : now)
            if (l.list == list && l.function(this, flags, x, y, {}, l.user))
                return true;
        return false;
    }
    struct Listener {
        k3dViewEventList list;
        k3dViewEventCallback function;
        void* user;
        // std::find needs this comparison to detect repeats and to locate the listener to remove.
        bool operator==(const Listener&) const = default;
    };
    std::vector<Listener> listeners;

    int height = 100;
    bool presentsFront = false;
    bool showSurfaces = true;
    std::vector<Shape> shapes;
    std::vector<gePoint3> quadNormals;
    gePoint3 picked;
    // The recording functions only append, so a test that wants just the later requests clears
    // this itself, and likewise shapes and quadNormals.
    std::vector<Call> calls;

private:
    void State(const char* what, uint32_t value)
    {
        char text[48];
        // Prints in hexadecimal without leading zeros: a pen colour of 255 becomes "Pen ff".
        std::snprintf(text, sizeof text, "%s %x", what, unsigned(value));
        calls.push_back({text, {}});
    }
    void State(const char* what, bool on) { calls.push_back({std::string(what) + (on ? " 1" : " 0"), {}}); }
    void Draw(const char* what, std::vector<gePoint3> points)
    {
        // The name goes into both lists, so Texts shows where a shape fell among the state changes
        // while shapes holds its points.
        calls.push_back({what, {}});
        shapes.push_back({what, std::move(points)});
    }
};

#pragma once
// A drawing view for tests and benchmarks: it draws nothing and records every call in order,
// keeps the pen it was given, and maps pixels to job points by a fixed scale and origin (pixel
// (0, 0) is the job point origin, y grows downwards on the screen). Texts measure 7 pixels a
// character and 13 a line. With keepCalls clear it only counts, for long runs. A higher library's
// view interface derived from IKorvaneGraphicsView takes the recording too, as the base of
// RecordingGraphicsViewOf.

#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "foundation/ge/geMatrix4.h"
#include "foundation/services/IKorvaneGraphicsView.h"
#include "testsupport/RecordedCalls.h"

namespace testsupport {

template <class ViewBase = IKorvaneGraphicsView> class RecordingGraphicsViewOf : public ViewBase {
public:
    struct Call {
        std::string what; // "pen", "polyline", "marker", "text", "polygon", "circle", "image", "redraw", ...
        uint32_t colour = 0;
        bool dotted = false;
        bool xorMode = false;
        bool filled = false;
        uint32_t fillColour = 0;
        int size = 0;
        std::vector<gePoint2> points;
        std::string text;
        utPixelPoint pixel;
        std::vector<gePoint3> points3; // 3D drawing: a triangle list's normal and corners a face
        std::vector<double> numbers;   // 3D drawing: a transform column by column, an arrow's length and shape

        explicit Call(std::string kind, uint32_t c = 0, bool d = false, bool x = false)
            : what(std::move(kind)), colour(c), dotted(d), xorMode(x)
        {
        }
    };

    using ViewBase::NoSelectionColour;

    // -- What the view answers.
    double unitsPerPixel = 0.5;
    gePoint2 origin{0.0, 0.0};
    uint32_t highlightColour = 0x000000FF;
    int32_t viewCode = NoSelectionColour;
    bool highlightOn = true;
    bool keepCalls = true;

    // -- What was drawn.
    std::vector<Call> calls;
    uint32_t penColour = 0;
    bool penDotted = false;
    size_t polylineCount = 0;
    size_t pointCount = 0;
    const KorvaneImage* lastImage = nullptr;

    void Clear()
    {
        calls.clear();
        polylineCount = pointCount = 0;
    }
    // The calls of one kind, in order.
    std::vector<Call> CallsOf(const std::string& what) const { return CallsOfKind(calls, what); }

    void SetPen(uint32_t colour, bool dotted, bool) override
    {
        penColour = colour;
        penDotted = dotted;
        Record(Call("pen", colour, dotted));
    }
    void DrawPolyline(const gePoint2* points, int count, bool xorMode) override
    {
        if (count < 2)
            return;
        ++polylineCount;
        pointCount += static_cast<size_t>(count);
        if (keepCalls) {
            Call call("polyline", penColour, penDotted, xorMode);
            call.points.assign(points, points + count);
            calls.push_back(std::move(call));
        }
    }
    void DrawPointArray(const std::vector<gePoint2>& points, int count, bool xorMode) override
    {
        DrawPolyline(points.data(), count, xorMode);
    }
    bool DrawsPointArraysAsPolylines() override { return true; }
    double PixelsToWorld(int pixels) override { return pixels * unitsPerPixel; }
    void SetColour(int32_t colour) override { Record(Call("3D colour", static_cast<uint32_t>(colour))); }
    void DrawPolylineAtHeight(const gePoint2* points, double, int count) override
    {
        Call call("3D polyline");
        call.points.assign(points, points + count);
        Record(std::move(call));
    }

    uint32_t GetPenColour() override { return penColour; }
    bool IsPenDotted() override { return penDotted; }
    void DrawMarker(const gePoint2& point, int halfSize, uint32_t colour, bool xorMode, bool filled,
                    uint32_t fillColour) override
    {
        Call call("marker", colour, false, xorMode);
        call.filled = filled;
        call.fillColour = fillColour;
        call.size = halfSize;
        call.points = {point};
        Record(std::move(call));
    }
    void DrawPolygon(const gePoint2* points, int count) override
    {
        Call call("polygon", penColour);
        call.points.assign(points, points + count);
        Record(std::move(call));
    }
    void DrawCircle(const gePoint2& centre, double radius) override
    {
        Call call("circle", penColour);
        call.points = {centre, {radius, radius}};
        Record(std::move(call));
    }
    // Records the image and its place: top-left corner, then width and height.
    void DrawImage(const KorvaneImage* image, double left, double top, double width, double height) override
    {
        Call call("image");
        call.points = {{left, top}, {width, height}};
        call.size = image ? 1 : 0;
        lastImage = image;
        Record(std::move(call));
    }
    uint32_t GetHighlightColour() override { return highlightColour; }
    int32_t GetViewCode() override { return viewCode; }
    bool IsHighlightOn() override { return highlightOn; }
    gePoint2 ScreenToWorld(const utPixelPoint& pixel) override
    {
        return {origin.x + pixel.x * unitsPerPixel, origin.y - pixel.y * unitsPerPixel};
    }
    utPixelPoint WorldToScreen(const gePoint2& point) override
    {
        return {static_cast<int32_t>(std::lround((point.x - origin.x) / unitsPerPixel)),
                static_cast<int32_t>(std::lround((origin.y - point.y) / unitsPerPixel))};
    }
    double WorldToPixels(double length) override { return length / unitsPerPixel; }
    // A one-line text as DrawText measures it: 7 pixels a character, 13 high.
    bool MeasureText(const std::string& text, int32_t& width, int32_t& height) override
    {
        width = static_cast<int32_t>(text.size()) * 7;
        height = 13;
        return true;
    }
    bool DrawText(const std::string& text, int32_t x, int32_t y, utPixelRect* rect, utSavedPixels*, bool,
                  int32_t placement, uint32_t colour) override
    {
        // Only the top-left placement is measured here; the others are the 2D view's.
        int lines = 1;
        size_t longest = 0, current = 0;
        for (char c : text) {
            if (c == '\n') {
                ++lines;
                current = 0;
            } else if (++current > longest) {
                longest = current;
            }
        }
        if (rect)
            *rect = {x - 2, y - 2, x + static_cast<int32_t>(longest) * 7 + 2, y + lines * 13 + 2};
        Call call("text", colour);
        call.text = text;
        call.pixel = {x, y};
        call.size = placement;
        Record(std::move(call));
        return true;
    }
    void Invalidate(bool) override { Record(Call("invalidate")); }
    void Redraw() override { Record(Call("redraw")); }
    void InvalidateBox(const geBox2* box, int inflate) override
    {
        Call call("invalidate box");
        if (box)
            call.points = {box->min, box->max};
        call.size = inflate;
        Record(std::move(call));
    }

    // -- The 3D view's drawing of shaded models.
    void SetDepthTest(bool on) override { Record(Call(on ? "depth test on" : "depth test off")); }
    void PushTransform(const geMatrix4& matrix) override
    {
        Call call("push transform");
        double columns[16];
        matrix.getColumnMajor(columns);
        call.numbers.assign(std::begin(columns), std::end(columns));
        Record(std::move(call));
    }
    void PopTransform() override { Record(Call("pop transform")); }
    void SetLighting(bool on) override { Record(Call(on ? "lighting on" : "lighting off")); }
    void SetTwoSidedLighting(bool on) override { Record(Call(on ? "two-sided on" : "two-sided off")); }
    void SetColourMaterial(bool on) override { Record(Call(on ? "colour material on" : "colour material off")); }
    void SetFacesAsOutlines(bool on) override { Record(Call(on ? "faces as outlines" : "faces filled")); }
    void DrawIndexedTriangles(const k3dVertex* vertices, const k3dIndexedFace* faces, int count) override
    {
        Call call("triangles");
        call.size = count;
        for (int f = 0; f < count; ++f) {
            const k3dIndexedFace& face = faces[f];
            call.points3.emplace_back(face.normal[0], face.normal[1], face.normal[2]);
            for (int32_t index : face.v)
                call.points3.emplace_back(vertices[index].x, vertices[index].y, vertices[index].z);
        }
        Record(std::move(call));
    }
    void DrawXArrow(const k3dArrow& arrow) override { RecordArrow("x arrow", arrow); }
    void DrawYArrow(const k3dArrow& arrow) override { RecordArrow("y arrow", arrow); }

private:
    void RecordArrow(const char* what, const k3dArrow& arrow)
    {
        Call call(what, arrow.colour);
        call.points3 = {arrow.start};
        call.numbers.push_back(arrow.length);
        call.numbers.insert(call.numbers.end(), std::begin(arrow.shape), std::end(arrow.shape));
        call.filled = arrow.solid;
        Record(std::move(call));
    }
    void Record(Call call)
    {
        if (keepCalls)
            calls.push_back(std::move(call));
    }
};

using RecordingGraphicsView = RecordingGraphicsViewOf<>;

} // namespace testsupport

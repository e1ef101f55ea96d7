#pragma once
// A drawing surface for tests and benchmarks of the 2D view without a window: it records every
// call in order and keeps a picture of plain pixels (white at the start) that filled rectangles,
// written pixels and scrolling change, so that what the view reads back (saved backgrounds,
// blended images) is real. Lines, polygons, ellipses and text are recorded, not rasterised. Text
// measures 7 pixels a character and 13 a line. With keepCalls clear it only counts.

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/services/kcDrawSurface.h"
#include "testsupport/RecordedCalls.h"

namespace testsupport {

class RecordingDrawSurface : public kcDrawSurface {
public:
    struct Call {
        std::string what; // "pen", "brush", "xor", "polyline", "polygon", "fill", "ellipse", "text", "read",
                          // "write", "scroll", "invalidate", "invalidate all", "update", "buffer", "buffer end",
                          // "scroll bar", "capture",
                          // "offscreen", "offscreen end"
        uint32_t colour = 0;
        bool flag = false; // dotted, xor on, erase, transparent, vertical, captured
        std::vector<utPixelPoint> points;
        utPixelRect rect;
        std::string text;
        int32_t a = 0, b = 0; // scroll shift; scroll bar page and position

        explicit Call(std::string kind, uint32_t c = 0, bool f = false) : what(std::move(kind)), colour(c), flag(f) {}
    };

    RecordingDrawSurface(int32_t width, int32_t height)
        : width(width), height(height), pixels(size_t(width) * size_t(height), 0xFFFFFFFFu)
    {
    }

    int32_t width, height;
    std::vector<uint32_t> pixels; // 0xAARRGGBB, row by row from the top
    std::vector<Call> calls;
    bool keepCalls = true;
    size_t polylineCount = 0;
    size_t penCount = 0;
    bool captured = false;
    bool xorOn = false;
    int32_t bufferDepth = 0;
    utPixelPoint cursor{-1, -1};

    void Clear()
    {
        calls.clear();
        polylineCount = penCount = 0;
    }
    std::vector<Call> CallsOf(const std::string& what) const { return CallsOfKind(calls, what); }
    uint32_t Pixel(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }

    void SetPen(uint32_t colour, bool dotted) override
    {
        ++penCount;
        Call call("pen", colour, dotted);
        Record(std::move(call));
    }
    void SetBrush(uint32_t colour) override { Record(Call("brush", colour)); }
    void SetXorMode(bool on) override
    {
        xorOn = on;
        Record(Call("xor", 0, on));
    }
    void DrawPolyline(const utPixelPoint* points, int count) override
    {
        if (count < 2)
            return;
        ++polylineCount;
        if (!keepCalls)
            return;
        Call call("polyline", 0, xorOn);
        call.points.assign(points, points + count);
        calls.push_back(std::move(call));
    }
    void DrawPolygon(const utPixelPoint* points, int count) override
    {
        Call call("polygon");
        call.points.assign(points, points + count);
        Record(std::move(call));
    }
    void FillRectangle(const utPixelRect& rect, uint32_t colour) override
    {
        Call call("fill", colour);
        call.rect = rect;
        Record(std::move(call));
        const uint32_t argb = 0xFF000000u | ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
        for (int32_t y = std::max(rect.top, 0); y < std::min(rect.bottom, height); ++y)
            for (int32_t x = std::max(rect.left, 0); x < std::min(rect.right, width); ++x)
                pixels[size_t(y) * size_t(width) + size_t(x)] = argb;
    }
    void DrawEllipse(const utPixelRect& rect) override
    {
        Call call("ellipse");
        call.rect = rect;
        Record(std::move(call));
    }
    utPixelSize MeasureText(const std::string& line) override { return {int32_t(line.size()) * 7, 13}; }
    void DrawTextLine(int32_t x, int32_t y, const std::string& line, uint32_t colour, bool transparent) override
    {
        Call call("text", colour, transparent);
        call.points = {{x, y}};
        call.text = line;
        Record(std::move(call));
    }
    void ReadPixels(const utPixelRect& rect, std::vector<uint32_t>& out) override
    {
        Call call("read");
        call.rect = rect;
        Record(std::move(call));
        out.clear();
        for (int32_t y = rect.top; y < rect.bottom; ++y)
            for (int32_t x = rect.left; x < rect.right; ++x)
                out.push_back(Pixel(x, y));
    }
    void WritePixels(const utPixelRect& rect, const uint32_t* source) override
    {
        Call call("write");
        call.rect = rect;
        Record(std::move(call));
        for (int32_t y = rect.top; y < rect.bottom; ++y)
            for (int32_t x = rect.left; x < rect.right; ++x)
                pixels[size_t(y) * size_t(width) + size_t(x)] = *source++;
    }
    void Scroll(int32_t dx, int32_t dy) override
    {
        Call call("scroll");
        call.a = dx;
        call.b = dy;
        Record(std::move(call));
        std::vector<uint32_t> moved = pixels;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const int32_t sx = x - dx, sy = y - dy;
                if (sx >= 0 && sy >= 0 && sx < width && sy < height)
                    moved[size_t(y) * size_t(width) + size_t(x)] = Pixel(sx, sy);
            }
        pixels = std::move(moved);
    }
    void InvalidateRect(const utPixelRect& rect, bool erase) override
    {
        Call call("invalidate", 0, erase);
        call.rect = rect;
        Record(std::move(call));
    }
    void InvalidateAll(bool erase) override { Record(Call("invalidate all", 0, erase)); }
    void UpdateNow() override { Record(Call("update")); }
    void BeginBuffer() override
    {
        ++bufferDepth;
        Record(Call("buffer"));
    }
    void EndBuffer() override
    {
        --bufferDepth;
        Record(Call("buffer end"));
    }
    void SetScrollBar(bool vertical, int32_t page, int32_t position) override
    {
        Call call("scroll bar", 0, vertical);
        call.a = page;
        call.b = position;
        Record(std::move(call));
    }
    utPixelPoint GetCursorPos() override { return cursor; }
    void SetMouseCapture(bool on) override
    {
        captured = on;
        Record(Call("capture", 0, on));
    }
    // The picture swapped for a white one of the size until EndOffscreen; refused while
    // offscreenFails is set.
    bool BeginOffscreen(int32_t w, int32_t h) override
    {
        Call call("offscreen");
        call.a = w;
        call.b = h;
        Record(std::move(call));
        if (offscreenFails || offscreen || w < 1 || h < 1)
            return false;
        windowPixels = std::exchange(pixels, std::vector<uint32_t>(size_t(w) * size_t(h), 0xFFFFFFFFu));
        windowSize = {width, height};
        width = w;
        height = h;
        offscreen = true;
        return true;
    }
    std::vector<uint32_t> EndOffscreen() override
    {
        Record(Call("offscreen end"));
        if (!offscreen)
            return {};
        offscreen = false;
        width = windowSize.width;
        height = windowSize.height;
        return std::exchange(pixels, std::move(windowPixels));
    }
    bool offscreenFails = false;
    bool offscreen = false;

private:
    std::vector<uint32_t> windowPixels;
    utPixelSize windowSize;
    void Record(Call call)
    {
        if (keepCalls)
            calls.push_back(std::move(call));
    }
};

} // namespace testsupport

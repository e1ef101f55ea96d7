#pragma once
// A 3D view that draws nothing and records every request, in order, as a short text with its
// rectangle, for tests of what the simulation asks of the view. The tool outline answers a
// rectangle around its points' x and y (one pixel a job unit, clipped to the view).

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/services/k3dIGraphicsView.h"

class Recording3dView : public k3dIGraphicsView {
public:
    struct Call {
        std::string what;
        utPixelRect rect;
    };

    int GetWidth() const override { return width; }
    int GetHeight() const override { return height; }
    bool ProjectBox(const geBox3& box, utPixelRect& r, bool) const override
    {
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
        point = picked;
        return !picked.isUnset();
    }

    int Count(const std::string& what) const
    {
        return int(std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.what == what; }));
    }

    int width = 200;
    int height = 100;
    bool presentsFront = false;
    gePoint3 picked;
    std::vector<Call> calls;
};

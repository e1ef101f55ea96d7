#pragma once
// What a view tells the relief's render about the depths its frame is drawn with. A relief in
// camera mode writes each pixel's window depth through the camera, for a GL frame to depth-test the
// rest of its scene against (outside camera mode the relief lies at the far plane). A view whose
// scene resolves the relief's depths itself (a software rasteriser comparing on a scale of its own)
// says so, and the relief leaves every pixel at the far plane (1.0).

class k3dIReliefDepthsResolver {
public:
    virtual ~k3dIReliefDepthsResolver() = default;
    virtual bool ResolvesReliefDepths() const = 0;
};

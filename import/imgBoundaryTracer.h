#pragma once
// Tracing the regions of one palette index of an indexed image along the pixel edges. Each
// outline comes back as a closed chain of integer pixel-corner points (x a column, y a row; pixel
// (c, r) covers [c, c + 1] x [r, r + 1]), consecutive points one unit apart, the closing edge
// from the last point to the first implied and vertical. Outer outlines have a positive signed
// area in that frame, hole outlines a negative one.
//
// The tracer marks the pixels its walks leave with index 255 (imgIndexedImage::VisitMark) and
// sets every pixel holding 255 to the traced index before it returns, after a cancel too (images
// handed to it use indices 0 .. 254; a pixel already holding 255 counts as the region of any
// index and comes back as the traced one). Marked pixels belong to the
// region for later walks and stop later seeds, so a region one pixel wide yields its outer
// outline only (trace a doubled image at half resolution to get its inner one).

#include <cstdint>
#include <memory>
#include <vector>

class imgIndexedImage;
class kdContour;
class utProgressBar;

struct imgBoundaryPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const imgBoundaryPoint&) const = default;
};

class imgBoundary {
public:
    static constexpr size_t GrowthStep = 1000;

    explicit imgBoundary(bool hole = false) : m_hole(hole ? 1 : 0) {}

    bool IsHole() const { return m_hole != 0; }
    void SetHole(bool hole) { m_hole = hole ? 1 : 0; }
    const std::vector<imgBoundaryPoint>& GetPoints() const { return m_points; }
    int GetCount() const { return static_cast<int>(m_points.size()); }
    // Appends a point, growing the array by GrowthStep points at a time.
    void Add(int32_t x, int32_t y)
    {
        if (m_points.size() == m_points.capacity())
            m_points.reserve(m_points.size() + GrowthStep);
        m_points.push_back({x, y});
    }

    // The shoelace area of the chain without its closing edge: signed, and its absolute value
    // (GetArea); 0 for fewer than 3 points.
    double GetSignedArea() const;
    double GetArea() const;
    // The chain as a closed polyline contour (id -1, the units' fine tolerance), z 0; none for
    // fewer than 3 points.
    std::unique_ptr<kdContour> CreatePolyline() const;

private:
    int32_t m_hole;
    std::vector<imgBoundaryPoint> m_points;
};

class ImageBoundaryList {
public:
    ImageBoundaryList() = default;
    ImageBoundaryList(const ImageBoundaryList&) = delete;
    ImageBoundaryList& operator=(const ImageBoundaryList&) = delete;

    void Add(std::unique_ptr<imgBoundary> boundary) { m_boundaries.push_back(std::move(boundary)); }
    int GetCount() const { return static_cast<int>(m_boundaries.size()); }
    bool IsEmpty() const { return m_boundaries.empty(); }
    imgBoundary* GetAt(int index) const { return m_boundaries[size_t(index)].get(); }
    const std::vector<std::unique_ptr<imgBoundary>>& GetBoundaries() const { return m_boundaries; }

private:
    std::vector<std::unique_ptr<imgBoundary>> m_boundaries;
};

class ImgBoundaryTracer {
public:
    // Traces image, deleting it with the tracer when owned. With halfResolution every chain keeps
    // only its points whose coordinates are both even, halved: for images the caller doubled
    // (each pixel a 2 x 2 block), so thin features keep their inner outlines.
    ImgBoundaryTracer(imgIndexedImage* image, bool ownsImage, bool halfResolution);
    virtual ~ImgBoundaryTracer();
    ImgBoundaryTracer(const ImgBoundaryTracer&) = delete;
    ImgBoundaryTracer& operator=(const ImgBoundaryTracer&) = delete;

    // The outlines of every region of the index that enclose at least minimumArea square pixels
    // (of the result, after halving). None for an index above 255, an image without rows, a
    // cancel through progress (asked after each seed), or when no outline was kept. The image
    // holds its values again when this returns.
    std::unique_ptr<ImageBoundaryList> TraceColour(unsigned index, double minimumArea, utProgressBar* progress);
    // One outline from a seed pixel of the index; none when the walk fails. Its marks stay in the
    // image (TraceColour clears them).
    std::unique_ptr<imgBoundary> TraceBoundary(int seedColumn, int seedRow);

private:
    std::unique_ptr<ImageBoundaryList> TraceRegions(uint8_t colour, double minimumArea, utProgressBar* progress);
    void RestoreMarks(uint8_t index);

    bool m_ownsImage;
    bool m_halfResolution;
    int m_lastColumn;
    int m_lastRow;
    imgIndexedImage* m_image;
};

#pragma once
// The job's 2D preview picture, as the job file keeps it and the 2D view makes it for the file:
// the size the material box gives at a width, the view's mapping of job points onto that size
// with the material zoomed in and a margin of 5 % of its size around it, and the picture itself.
// The mapping counts screen rows from the top, as a window does; the picture, a KorvaneImage,
// counts its rows from the bottom: every line goes through one conversion here, so the drawing
// stands the right way up in the file and in every reader of it.

#include <memory>
#include <vector>

#include "foundation/ge/geBox.h"
#include "foundation/imaging/KorvaneImage.h"
#include "foundation/services/IKorvaneGraphicsView.h"

class KorvaneCadDoc;

class kcdPreviewPicture {
public:
    // A white picture for the material box at that width: a box wider than high keeps the width
    // and takes the height in proportion (rounded), else the width is the height and the width
    // is in proportion, each at least a pixel. Empty (IsValid false) for a width of 9 or less, an
    // unset box, one of 0.0001 or less across either way, or a picture that memory does not give.
    kcdPreviewPicture(const geBox2& material, int width);

    bool IsValid() const { return m_image && m_image->IsValid(); }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

    // The pixel of a job point as the view maps it: column from the left, row from the top,
    // truncated toward zero as the view does.
    utPixelPoint WorldToScreen(const gePoint2& point) const;
    // A line of pixels between two job points (Bresenham), clipped to the picture; nothing for an
    // empty picture.
    void DrawLine(const gePoint2& from, const gePoint2& to, const utPaletteEntry& colour);
    void DrawPolyline(const std::vector<gePoint2>& points, const utPaletteEntry& colour);
    // The size of one pixel in job units.
    double PixelSize() const { return 1.0 / m_scale; }

    // The picture (24 bits a pixel), handed to the caller; none for an empty one, and none after.
    std::unique_ptr<KorvaneImage> TakeImage() { return std::move(m_image); }

private:
    void SetScreenPixel(int column, int row, const utPaletteEntry& colour);

    int m_width = 0;
    int m_height = 0;
    double m_originX = 0.0;
    double m_originY = 0.0;
    double m_scale = 1.0;
    std::unique_ptr<KorvaneImage> m_image;
};

// The job's 2D preview at that width: on white, the material outline and every contour and text
// outline of the visible layers, in black. None without a material block or when the picture
// cannot be made (kcdPreviewPicture's rules).
std::unique_ptr<KorvaneImage> kcdDrawJobPreview(KorvaneCadDoc& document, int width);

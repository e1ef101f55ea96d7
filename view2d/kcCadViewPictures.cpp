// The 2D view's pictures off the window: the job file's preview and the printed page. Both draw
// the job through the view's own painting into a picture the surface gives, with the mapping,
// the client size and the switches put back afterwards whatever happens.
#include <algorithm>
#include <cstdint>

#include "document/KorvaneCadDoc.h"
#include "foundation/imaging/KorvaneImage.h"
#include "foundation/text/utMessages.h"
#include "view2d/kcCadView.h"

namespace {

constexpr double kPictureMargin = 0.05;

// The material of the document when it can be pictured: set and more than 0.0001 across.
bool PicturedMaterial(KorvaneCadDoc* document, geBox2& material)
{
    return document && document->GetMaterialExtents(material) && !material.isUnset() && material.width() > 0.0001 &&
           material.height() > 0.0001;
}

// Puts the view's state back when the scope ends.
class StateKeeper {
public:
    explicit StateKeeper(kcCadView& view) : m_view(view), m_state(view.SaveState()) {}
    ~StateKeeper() { m_view.RestoreState(m_state); }
    StateKeeper(const StateKeeper&) = delete;
    StateKeeper& operator=(const StateKeeper&) = delete;

private:
    kcCadView& m_view;
    kcCadViewState m_state;
};

} // namespace

kcCadViewState kcCadView::SaveState() const
{
    return {m_origin, m_visibleBox,          m_scale,    m_width,
            m_height, m_drawMaterialOutline, m_drawAxes, m_drawMachineBackground};
}

void kcCadView::RestoreState(const kcCadViewState& state)
{
    m_origin = state.origin;
    m_visibleBox = state.visibleBox;
    m_scale = state.scale;
    m_width = state.width;
    m_height = state.height;
    m_drawMaterialOutline = state.drawMaterialOutline;
    m_drawAxes = state.drawAxes;
    m_drawMachineBackground = state.drawMachineBackground;
}

std::unique_ptr<KorvaneImage> kcCadView::CreatePreviewImage(int width)
{
    geBox2 material;
    if (width <= 9 || !PicturedMaterial(m_document, material))
        return nullptr;
    // The shorter side in proportion, but never below a pixel: a very long, thin material still
    // has a preview (a side rounded to nothing would fail the job's save).
    const double w = material.width(), h = material.height();
    int32_t bitmapWidth = width, bitmapHeight = width;
    if (w > h)
        bitmapHeight = std::max(1, int(h / w * width + 0.5));
    else
        bitmapWidth = std::max(1, int(width * w / h + 0.5));
    return PaintOffscreen(bitmapWidth, bitmapHeight, material, m_drawMaterialOutline, true,
                          "kcCadView::CreatePreviewImage - failed to create thumbnail bitmap");
}

std::unique_ptr<KorvaneImage> kcCadView::CreatePrintImage(int width, int height, bool drawOutline, bool materialOnly)
{
    geBox2 material;
    if (width <= 9 || height <= 9 || !PicturedMaterial(m_document, material))
        return nullptr;
    geBox2 box = material;
    if (!materialOnly && !m_visibleBox.isUnset() && m_visibleBox.width() > 0 && m_visibleBox.height() > 0)
        box = m_visibleBox;
    return PaintOffscreen(width, height, box, drawOutline, false,
                          "kcCadView::CreatePrintImage - failed to create print bitmap");
}

std::unique_ptr<KorvaneImage> kcCadView::PaintOffscreen(int32_t width, int32_t height, const geBox2& box, bool outline,
                                                        bool preview, const char* failure)
{
    StateKeeper keeper(*this);
    if (!m_surface || !m_surface->BeginOffscreen(width, height)) {
        ShowMessage(failure);
        return nullptr;
    }
    m_width = width;
    m_height = height;
    ZoomToBox(box, kPictureMargin, false);
    m_drawAxes = false;
    m_drawMachineBackground = false;
    m_drawMaterialOutline = outline;
    m_previewDrawing = preview;
    OnDraw();
    m_previewDrawing = false;
    const std::vector<uint32_t> pixels = m_surface->EndOffscreen();

    auto image = std::make_unique<KorvaneImage>(width, height, 24);
    if (!image->IsValid() || pixels.size() != size_t(width) * size_t(height)) {
        ShowMessage(failure);
        return nullptr;
    }
    // The surface counts rows from the top, the picture from the bottom.
    for (int32_t row = 0; row < height; ++row) {
        const uint32_t* line = pixels.data() + size_t(row) * size_t(width);
        for (int32_t column = 0; column < width; ++column) {
            const uint32_t p = line[column];
            image->SetPixelColor(column, height - 1 - row,
                                 {uint8_t(p & 0xFF), uint8_t((p >> 8) & 0xFF), uint8_t((p >> 16) & 0xFF), 0});
        }
    }
    return image;
}

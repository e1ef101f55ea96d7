#pragma once
// uiThumbnailImage: one file of the clipart browser's thumbnail view, with its decorated picture
// (shrunk to the icon size, sharpened, its background made clear by an alpha channel) and its drop
// shadow, its place in the view's content, and its file path. Plain code: the Qt view measures
// the label through uiThumbnailTextMeasure and paints the pictures.
//
// Also here: which files the view lists, the layout of the items in rows, and the tooltip text.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/CKorvaneThumbnailExtractor.h"
#include "foundation/imaging/KorvaneImage.h"
#include "foundation/services/utDialogWindow.h"

// The transparent colour of the extractor's bitmaps and of the decorated thumbnail.
inline constexpr utPaletteEntry kThumbnailBackground{20, 20, 20, 0};
// The bitmap resource shown for a file whose preview cannot be read.
inline constexpr int kThumbnailPlaceholderBitmap = 920;
// A preview larger than this on either side is refused and shows the placeholder: a damaged
// preview may state any size, and the decoration would allocate for it. The extractor refuses
// such a preview before decoding it.
inline constexpr int kThumbnailMaxPreviewSide = CKorvaneThumbnailExtractor::kMaxPreviewSide;

// The file kinds the view lists, compared without case on the text after the last ".":
// ".kjb3d", ".3dclip", ".k3m" and ".kjb".
bool IsClipartFileKind(const std::string& fileName);
// The extension after the last "." in lower case, without the dot; empty when there is none.
std::string ClipartFileKind(const std::string& fileName);
// Case-blind order of file names (ASCII letters folded), for the listing and the view's items.
bool ClipartNameLess(std::string_view a, std::string_view b);

// The tooltip of an item: the file name with extension, cut to at most 79 characters (never in
// the middle of a UTF-8 sequence).
std::string ThumbnailTooltipText(const std::string& fileName);

// How the view's drawing context measures a label.
class uiThumbnailTextMeasure {
public:
    virtual ~uiThumbnailTextMeasure() = default;
    // The height of the current font in points and the device's vertical dots per inch.
    virtual int FontHeight() const = 0;
    virtual int DotsPerInchY() const = 0;
    // The height the text takes drawn centred with word breaks in a box of that width and height.
    virtual int MeasureLabel(const std::string& text, int width, int height) const = 0;
};

class uiThumbnailImage {
public:
    explicit uiThumbnailImage(int iconSize = 64) : m_iconSize(iconSize) {}
    virtual ~uiThumbnailImage() = default;

    void SetFileName(const std::string& path) { m_path = path; }
    const std::string& GetPath() const { return m_path; }
    // The file name with extension, and without.
    std::string GetFileName() const;
    std::string GetTitle() const;

    // The bitmap (colour (20, 20, 20) its background) decorated; false, and the placeholder shown
    // instead, for an empty bitmap or one larger than kThumbnailMaxPreviewSide on a side.
    bool SetImage(KorvaneImage bitmap);
    // The placeholder bitmap 920 decorated (no picture when the resource is missing).
    void SetPlaceholderImage();
    // Whether the placeholder is shown.
    bool IsPlaceholder() const { return m_placeholder; }

    // The decorated picture: 24-bit with an alpha plane; its border and background clear.
    const KorvaneImage& GetImage() const { return m_image; }
    // The drop shadow: 8-bit grey, index 255 transparent, drawn at alpha 64; empty for a picture
    // that was not shrunk.
    const KorvaneImage& GetShadow() const { return m_shadow; }
    int GetIconSize() const { return m_iconSize; }

    // The item's size from its picture and its title: a square of the picture's longer side, and
    // below it the label's measured height, at most 4 lines of the font.
    void Measure(const uiThumbnailTextMeasure& measure);
    // The label limit for a font: 4 x |font height x dots per inch / 72|, in integers.
    static int LabelLimit(int fontHeight, int dotsPerInch);
    // Moves the rectangle's top-left corner, keeping its size.
    void SetPosition(int x, int y);
    const utRect& GetRect() const { return m_rect; }
    // The square that holds the picture, centred in the rectangle's top (in content pixels).
    utRect PictureRect() const;

private:
    void Decorate(KorvaneImage picture);

    utRect m_rect;
    int m_iconSize;
    KorvaneImage m_image;
    KorvaneImage m_shadow;
    std::string m_path;
    bool m_placeholder = false;
};

// The decoration of a thumbnail, as plain steps on KorvaneImage (24-bit pictures unless said).
namespace thumbdeco {
// The 24-bit picture shrunk to the size (at most its own) by averaging the covered source pixels,
// twice in one pass: plain as it is, and image with the key colour's pixels counted as keyInImage.
void ShrinkPair(const KorvaneImage& picture, int width, int height, const utPaletteEntry& key,
                const utPaletteEntry& keyInImage, KorvaneImage& plain, KorvaneImage& image);
// Every pixel of one colour given another.
void ReplaceColour(KorvaneImage& picture, const utPaletteEntry& from, const utPaletteEntry& to);
// Sharpened: each channel plus amount x (itself - its 3 x 3 Gaussian blur), where the difference
// is at least the threshold; clamped to 0..255. Pixels of the key colour are left as they are.
void UnsharpMask(KorvaneImage& picture, double amount, int threshold, const utPaletteEntry& key);
// Grown by the margins on each side, the new border filled with the colour.
KorvaneImage Expand(const KorvaneImage& picture, int margin, const utPaletteEntry& fill);
// The mask of a picture on its background: grey (luminance), 255 where brighter than the level,
// else 0, then smoothed by the kernel 1 1 1 / 1 2 1 / 1 1 1 over 10. 8-bit grey.
KorvaneImage Mask(const KorvaneImage& picture, int level);
} // namespace thumbdeco

// Where each item goes in a client of that width: the first at (gap, gap), or (gap, gap / 2) in
// one column, the gap shared out of the width left after as many columns of the first item's
// width as fit (at least one); rows of the tallest item, new rows at x = gap. Sizes are (width,
// height) pairs; the answer holds the top-left corners and the content height (the bottom of the
// last row). Nothing for no items.
struct uiThumbnailLayout {
    std::vector<std::pair<int, int>> positions;
    int contentHeight = 0;
    int gap = 0;
};
uiThumbnailLayout LayOutThumbnails(const std::vector<std::pair<int, int>>& sizes, int clientWidth);

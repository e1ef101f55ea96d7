/*
 * Turns a clipart file's preview picture into a decorated thumbnail and works out where thumbnails
 * go. SetImage checks and widens the picture, then Decorate shrinks, sharpens and borders it and
 * derives its alpha and shadow from a mask; a picture that is refused gives way to the
 * placeholder, which takes the same path. The pixel work is done by the functions in thumbdeco,
 * which tell background from picture by an exact key colour. Measure needs the finished image and
 * sets the size of the rectangle that SetPosition then moves and PictureRect centres the image in.
 * LayOutThumbnails works from sizes alone and touches no thumbnail.
 */
#include "app/uiThumbnailImage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "foundation/files/utResource.h"

namespace {

// Stands in for the dark key while a picture is shrunk and sharpened. Picture pixels of exactly
// this colour turn into background as well.
constexpr utPaletteEntry kLightBackground{250, 250, 250, 0};
constexpr int kBorder = 3; // the decoration's border on each side (6 pixels in all)
// About a quarter of full opacity, the same for the whole shadow.
constexpr uint8_t kShadowAlpha = 64;

// Folds ASCII letters alone and ignores the locale, so the bytes of multi-byte UTF-8 characters
// pass unchanged.
char Fold(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Leaves the fourth field of the entry out of the comparison.
bool SameColour(const utPaletteEntry& a, const utPaletteEntry& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// Rounds before limiting. Sharpening can leave the byte range: 250 over a blurred 230 gives 270,
// stored as 255.
uint8_t Clamp(double value) { return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

// The luminance the image library's greyscale gives.
uint8_t Grey(const utPaletteEntry& c)
{
    // The weights add up to 1000, so white gives exactly 255; fractions are cut off.
    return static_cast<uint8_t>((c.red * 299 + c.green * 587 + c.blue * 114) / 1000);
}

KorvaneImage GreyImage(int width, int height)
{
    KorvaneImage grey(width, height, 8);
    return grey;
}

} // namespace

// The text after the last dot in lower case: "Part.K3M" gives "k3m". A name without a dot, or
// ending in one, gives an empty kind.
std::string ClipartFileKind(const std::string& fileName)
{
    const std::string::size_type dot = fileName.rfind('.');
    if (dot == std::string::npos)
        return {};
    std::string kind = fileName.substr(dot + 1);
    std::transform(kind.begin(), kind.end(), kind.begin(), Fold);
    return kind;
}

bool IsClipartFileKind(const std::string& fileName)
{
    const std::string kind = ClipartFileKind(fileName);
    return kind == "kjb3d" || kind == "3dclip" || kind == "k3m" || kind == "kjb";
}

// Names that differ just in ASCII case count as equal, and a name sorts before a longer one it
// begins: "Box" before "box2".
bool ClipartNameLess(std::string_view a, std::string_view b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return Fold(x) < Fold(y); });
}

std::string ThumbnailTooltipText(const std::string& fileName)
{
    constexpr int kLimit = 79;
    size_t at = 0;
    // Counts characters, not bytes, so the cut can't fall inside a UTF-8 sequence. A shorter name
    // comes back whole.
    for (int count = 0; at < fileName.size() && count < kLimit; ++count) {
        ++at;
        while (at < fileName.size() && (static_cast<unsigned char>(fileName[at]) & 0xC0) == 0x80)
            ++at; // continuation bytes belong to the character before
    }
    return fileName.substr(0, at);
}

std::string uiThumbnailImage::GetFileName() const { return std::filesystem::path(m_path).filename().string(); }

std::string uiThumbnailImage::GetTitle() const
{
    const std::string name = GetFileName();
    const std::string::size_type dot = name.rfind('.');
    // Cuts at the last dot only: "a.b.k3m" has the title "a.b".
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// False means that the placeholder was put in instead. Pictures over the size limit are refused,
// not scaled down.
bool uiThumbnailImage::SetImage(KorvaneImage bitmap)
{
    if (!bitmap.IsValid() || bitmap.GetWidth() > kThumbnailMaxPreviewSide ||
        bitmap.GetHeight() > kThumbnailMaxPreviewSide) {
        SetPlaceholderImage();
        return false;
    }
    // Indexed pictures are widened because ShrinkPair reads three bytes for each pixel.
    if (bitmap.IsIndexed() && !bitmap.IncreaseBpp(24)) {
        SetPlaceholderImage();
        return false;
    }
    m_placeholder = false;
    Decorate(std::move(bitmap));
    return true;
}

void uiThumbnailImage::SetPlaceholderImage()
{
    // The flag is set and the old images dropped before loading, so a placeholder that can't be
    // loaded leaves empty images, not the previous picture.
    m_placeholder = true;
    m_image = KorvaneImage();
    m_shadow = KorvaneImage();
    utResource resource;
    KorvaneImage picture;
    const std::vector<uint8_t>* bytes =
        resource.Load({}, std::to_string(kThumbnailPlaceholderBitmap) + ".png", "bitmaps");
    if (!bytes || !picture.Decode(bytes->data(), bytes->size(), KorvaneImage::FormatPng) || !picture.IsValid())
        return;
    if (picture.IsIndexed() && !picture.IncreaseBpp(24))
        return;
    Decorate(std::move(picture));
}

// Expects a valid picture, as the scale is divided by its longer side. The steps depend on their
// order: the key goes light, then shrinking and sharpening, then the key goes dark again, then
// border, mask and alpha.
void uiThumbnailImage::Decorate(KorvaneImage picture)
{
    using namespace thumbdeco;
    picture.AlphaDelete();
    const int longer = std::max(picture.GetWidth(), picture.GetHeight());
    // Brings the longer side to the icon size: with an icon size of 100, a 200 by 50 picture
    // becomes 100 by 25. The minimum of 1 below keeps very thin pictures from vanishing.
    const double factor = double(m_iconSize) / double(longer);
    const int width = std::max(1, static_cast<int>(picture.GetWidth() * factor));
    const int height = std::max(1, static_cast<int>(picture.GetHeight() * factor));
    // False for a picture no larger than the icon size; it keeps its own size and gets no shadow.
    const bool shrinks = width < picture.GetWidth() || height < picture.GetHeight();

    // The background goes light while the picture is shrunk, so that its edges blend into a
    // light halo rather than the dark key; what stays exactly light is background again. The
    // shadow is the same picture shrunk on its own background.
    KorvaneImage shadow;
    if (shrinks) {
        KorvaneImage shrunk;
        ShrinkPair(picture, width, height, kThumbnailBackground, kLightBackground, shadow, shrunk);
        picture = std::move(shrunk);
    } else {
        ReplaceColour(picture, kThumbnailBackground, kLightBackground);
    }
    // Skips the light background, which therefore stays exactly light and is found by the
    // replacement that follows.
    UnsharpMask(picture, 1.0, 0, kLightBackground);
    ReplaceColour(picture, kLightBackground, kThumbnailBackground);

    // Adds the border on both sides, so 100 by 25 becomes 106 by 31. It gives the soft edge of the
    // mask room to fade out.
    picture = Expand(picture, kBorder, kThumbnailBackground);
    // A shrunk picture has light halo pixels at its edges, so its mask is taken from the copy
    // shrunk on the dark key. Both get the same border, which keeps mask and picture aligned pixel
    // for pixel.
    const KorvaneImage mask = Mask(shrinks ? Expand(shadow, kBorder, kThumbnailBackground) : picture, 21);

    picture.AlphaCreate();
    // The mask becomes the opacity: 0 in the background, 255 inside, values between along the
    // outline.
    for (int y = 0; y < picture.GetHeight(); ++y)
        for (int x = 0; x < picture.GetWidth(); ++x)
            picture.SetAlpha(x, y, mask.GetPixelIndex(x, y));
    m_image = std::move(picture);

    // Cleared first, so a picture that isn't shrunk doesn't keep the shadow of the one before.
    m_shadow = KorvaneImage();
    if (shrinks) {
        KorvaneImage inverted = mask;
        // Inverted, the inside of the picture is 0 and the background 255, which is then named as
        // the transparent index.
        for (int y = 0; y < inverted.GetHeight(); ++y)
            for (int x = 0; x < inverted.GetWidth(); ++x)
                inverted.SetPixelIndex(x, y, static_cast<uint8_t>(255 - mask.GetPixelIndex(x, y)));
        inverted.SetTransIndex(255);
        inverted.AlphaCreate();
        for (int y = 0; y < inverted.GetHeight(); ++y)
            for (int x = 0; x < inverted.GetWidth(); ++x)
                inverted.SetAlpha(x, y, kShadowAlpha);
        m_shadow = std::move(inverted);
    }
}

int uiThumbnailImage::LabelLimit(int fontHeight, int dotsPerInch)
{
    // Four times the font height in pixels: 9 points at 96 dots per inch are 12 pixels, so the
    // limit is 48. The absolute value allows for negative font heights.
    return 4 * std::abs(fontHeight * dotsPerInch / 72);
}

// Makes a square of the image's longer side with the label's height below it. The top left corner
// stays, and the label is held to the limit even if the measured height exceeds it.
void uiThumbnailImage::Measure(const uiThumbnailTextMeasure& measure)
{
    const int side = std::max(m_image.GetWidth(), m_image.GetHeight());
    const int limit = LabelLimit(measure.FontHeight(), measure.DotsPerInchY());
    const int text = measure.MeasureLabel(GetTitle(), m_image.GetWidth(), limit);
    m_rect.right = m_rect.left + side;
    m_rect.bottom = m_rect.top + side + std::min(text, limit);
}

// Keeps the size, so Measure has to come first.
void uiThumbnailImage::SetPosition(int x, int y)
{
    const int width = m_rect.Width();
    const int height = m_rect.Height();
    m_rect = {x, y, x + width, y + height};
}

utRect uiThumbnailImage::PictureRect() const
{
    // The width is also the side of the square above the label, so the image is centred there and
    // not in the whole rectangle. A 106 by 31 image starts 37 pixels below the top.
    const int side = m_rect.Width();
    const int left = m_rect.left + (side - m_image.GetWidth()) / 2;
    const int top = m_rect.top + (side - m_image.GetHeight()) / 2;
    return {left, top, left + m_image.GetWidth(), top + m_image.GetHeight()};
}

namespace thumbdeco {

namespace {

// The source pixels a target pixel covers along one axis, with the share of each.
struct Span {
    int first = 0;
    std::vector<double> weights;
};

// Target must be at least 1. Reducing 5 pixels to 2 gives a scale of 2.5: the first span starts at
// 0 with weights 1, 1, 0.5, the second at 2 with 0.5, 1, 1. The shared pixel is split between
// them.
std::vector<Span> Spans(int source, int target)
{
    std::vector<Span> spans(static_cast<size_t>(target));
    const double scale = double(source) / target;
    for (int i = 0; i < target; ++i) {
        const double from = i * scale, to = (i + 1) * scale;
        Span& span = spans[size_t(i)];
        span.first = int(from);
        // The limit to source guards against a rounded-up end reading one pixel too far.
        for (int s = span.first; s < std::min(source, int(std::ceil(to))); ++s)
            span.weights.push_back(std::min(to, s + 1.0) - std::max(from, double(s)));
    }
    return spans;
}

} // namespace

// Averages the source area under each target pixel and fills the key's share with two different
// colours, so one pass gives two pictures that differ in their background alone. The picture must
// have 24 bits per pixel, in rows without padding.
void ShrinkPair(const KorvaneImage& picture, int width, int height, const utPaletteEntry& key,
                const utPaletteEntry& keyInImage, KorvaneImage& plain, KorvaneImage& image)
{
    // Can't enlarge: a larger size is cut to the picture's own.
    width = std::clamp(width, 1, picture.GetWidth());
    height = std::clamp(height, 1, picture.GetHeight());
    plain = KorvaneImage(width, height, 24);
    image = KorvaneImage(width, height, 24);
    const std::vector<Span> columns = Spans(picture.GetWidth(), width), rows = Spans(picture.GetHeight(), height);
    const uint8_t* bits = picture.GetBits();
    const size_t stride = size_t(picture.GetWidth()) * 3;
    uint8_t* plainOut = plain.GetBits();
    uint8_t* imageOut = image.GetBits();
    for (int y = 0; y < height; ++y) {
        const Span& row = rows[size_t(y)];
        for (int x = 0; x < width; ++x) {
            const Span& column = columns[size_t(x)];
            double sum[3] = {0, 0, 0};
            double keyed = 0, area = 0;
            for (size_t v = 0; v < row.weights.size(); ++v) {
                const uint8_t* line = bits + size_t(row.first + int(v)) * stride + size_t(column.first) * 3;
                for (size_t u = 0; u < column.weights.size(); ++u) {
                    const double w = row.weights[v] * column.weights[u];
                    const uint8_t* p = line + u * 3; // blue, green, red
                    area += w;
                    // Key pixels are kept out of the colour sums and counted by area. With three
                    // pixels of 100 and one key pixel, a key of 250 gives (300 + 250) / 4, rounded
                    // to 138. An area of key pixels alone gives the key exactly, which later
                    // comparisons need.
                    if (p[0] == key.blue && p[1] == key.green && p[2] == key.red) {
                        keyed += w;
                        continue;
                    }
                    sum[0] += w * p[0];
                    sum[1] += w * p[1];
                    sum[2] += w * p[2];
                }
            }
            const uint8_t plainKey[3] = {key.blue, key.green, key.red};
            const uint8_t imageKey[3] = {keyInImage.blue, keyInImage.green, keyInImage.red};
            for (int c = 0; c < 3; ++c) {
                *plainOut++ = Clamp((sum[c] + keyed * plainKey[c]) / area);
                *imageOut++ = Clamp((sum[c] + keyed * imageKey[c]) / area);
            }
        }
    }
}

void ReplaceColour(KorvaneImage& picture, const utPaletteEntry& from, const utPaletteEntry& to)
{
    for (int y = 0; y < picture.GetHeight(); ++y)
        for (int x = 0; x < picture.GetWidth(); ++x)
            if (SameColour(picture.GetPixelColor(x, y), from))
                picture.SetPixelColor(x, y, to);
}

void UnsharpMask(KorvaneImage& picture, double amount, int threshold, const utPaletteEntry& key)
{
    // Reads from a copy, since the neighbours must still have their unsharpened values.
    const KorvaneImage source = picture;
    const int w = source.GetWidth(), h = source.GetHeight();
    static constexpr int kWeights[3] = {1, 2, 1};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const utPaletteEntry c = source.GetPixelColor(x, y);
            if (SameColour(c, key))
                continue;
            int sum[3] = {0, 0, 0};
            int weight = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    // Outside the picture the nearest edge pixel is repeated, so the weights add
                    // up to 16 everywhere.
                    const int u = std::clamp(x + dx, 0, w - 1), v = std::clamp(y + dy, 0, h - 1);
                    const int k = kWeights[dx + 1] * kWeights[dy + 1];
                    const utPaletteEntry n = source.GetPixelColor(u, v);
                    sum[0] += k * n.red;
                    sum[1] += k * n.green;
                    sum[2] += k * n.blue;
                    weight += k;
                }
            const int own[3] = {c.red, c.green, c.blue};
            uint8_t sharp[3];
            for (int i = 0; i < 3; ++i) {
                // The difference from the blurred value is added on top: 100 over a blurred 90
                // with amount 1 gives 110. A threshold of 0 lets any difference through.
                const double difference = own[i] - double(sum[i]) / weight;
                sharp[i] = std::abs(difference) >= threshold ? Clamp(own[i] + amount * difference) : uint8_t(own[i]);
            }
            picture.SetPixelColor(x, y, {sharp[2], sharp[1], sharp[0], 0});
        }
}

KorvaneImage Expand(const KorvaneImage& picture, int margin, const utPaletteEntry& fill)
{
    KorvaneImage out(picture.GetWidth() + 2 * margin, picture.GetHeight() + 2 * margin, 24);
    for (int y = 0; y < out.GetHeight(); ++y)
        for (int x = 0; x < out.GetWidth(); ++x) {
            // Negative or too large in the margin, where the fill colour is used.
            const int u = x - margin, v = y - margin;
            const bool inside = u >= 0 && v >= 0 && u < picture.GetWidth() && v < picture.GetHeight();
            out.SetPixelColor(x, y, inside ? picture.GetPixelColor(u, v) : fill);
        }
    return out;
}

// First splits the picture into 255 above the grey level and 0 up to it, then softens the outline
// with a 3 by 3 average.
KorvaneImage Mask(const KorvaneImage& picture, int level)
{
    const int w = picture.GetWidth(), h = picture.GetHeight();
    KorvaneImage set = GreyImage(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            set.SetPixelIndex(x, y, Grey(picture.GetPixelColor(x, y)) > level ? 255 : 0);
    KorvaneImage mask = GreyImage(w, h);
    static constexpr std::array<int, 9> kKernel = {1, 1, 1, 1, 2, 1, 1, 1, 1};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int sum = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int u = std::clamp(x + dx, 0, w - 1), v = std::clamp(y + dy, 0, h - 1);
                    sum += kKernel[size_t((dy + 1) * 3 + dx + 1)] * set.GetPixelIndex(u, v);
                }
            // The kernel adds up to 10, so the inside stays 255. Along a straight edge the last
            // inner pixel gets 7 parts, 179, and the first outer one 3 parts, 77.
            mask.SetPixelIndex(x, y, Clamp(sum / 10.0));
        }
    return mask;
}

} // namespace thumbdeco

// Places items in rows from left to right, with the column count taken from the first item's
// width. A width of 350 with items of 100 gives 3 columns and a gap of 50 / 4 = 12, so x is 12,
// 124 and 236, and the fourth item starts a new row.
uiThumbnailLayout LayOutThumbnails(const std::vector<std::pair<int, int>>& sizes, int clientWidth)
{
    uiThumbnailLayout layout;
    if (sizes.empty())
        return layout;
    const int w = std::max(1, sizes.front().first);
    const int columns = std::max(1, clientWidth / w);
    const int spare = clientWidth - columns * w;
    // No gap when the area is narrower than a single item and the spare width is negative.
    layout.gap = spare > 0 ? spare / (columns + 1) : 0;
    const int gap = layout.gap;
    int x = gap;
    int top = columns == 1 ? gap / 2 : gap;
    int rowHeight = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
        const auto [width, height] = sizes[i];
        // Tests the item's real width, so a wider one can wrap early. The first item is placed
        // even if it doesn't fit, which avoids an empty first row.
        if (i > 0 && x + width > clientWidth) {
            top += rowHeight;
            x = gap;
            rowHeight = 0;
        }
        layout.positions.emplace_back(x, top);
        // The tallest item sets the row's height, and the next row starts right below it.
        rowHeight = std::max(rowHeight, height);
        x += width + gap;
    }
    layout.contentHeight = top + rowHeight;
    return layout;
}

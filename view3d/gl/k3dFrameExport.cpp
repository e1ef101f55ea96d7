/*
 * Turns a captured frame into a picture file in two stages with a paint between them.
 * RunSaveImageCommand settles the path and format with the user and leaves them in the view;
 * SaveFrameImage later receives the frame, adapts its pixels to the format, encodes it and hands
 * the bytes to ReplaceFile. The kFileTypes table ties the filter order, extensions and formats
 * together for the dialog and the path check. A failure in the second stage ends in a single
 * message.
 */
#include "view3d/gl/k3dFrameExport.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <unordered_map>
#include <vector>

#include "foundation/imaging/KorvaneImage.h"
#include "foundation/imaging/utCQuantizer.h"
#include "foundation/services/AppOutputHooks.h"
#include "foundation/settings/utProfile.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"
#include "view3d/k3dGraphicsView.h"

namespace {

constexpr const char* kSection = "SaveImage";
constexpr const char* kImageType = "ImageType";
constexpr unsigned kMessageWrongType = 224;
constexpr unsigned kMessageNotSaved = 229;
constexpr unsigned kMessageFlags = 128;

// The filter's file types in its order (the filter index counts from 1).
struct FileType {
    unsigned nameId;
    const char* extension;
    k3dImageFormat format;
};
// The row order is also the meaning of the index stored in the profile, and it differs from the
// format numbers: GIF is index 4 but format 2. Moving a row changes what a stored index selects,
// and adding one also means changing the literal 4 in SaveImageExtension and RunSaveImageCommand.
constexpr FileType kFileTypes[] = {
    {226, "bmp", kImageBmp}, {227, "jpg", kImageJpeg}, {911, "png", kImagePng}, {228, "gif", kImageGif}};

std::string LowerExtension(const std::string& path)
{
    std::string extension = std::filesystem::path(path).extension().string();
    if (!extension.empty() && extension.front() == '.')
        extension.erase(0, 1);
    // The character goes in as unsigned because tolower is undefined for negative values, which
    // plain char can give for non-ASCII letters.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension;
}

// Zero stands for no codec, and SaveFrameImage refuses such a format before touching the frame.
int32_t CodecOf(int format)
{
    switch (format) {
    case kImageBmp: return KorvaneImage::FormatBmp;
    case kImageGif: return KorvaneImage::FormatGif;
    case kImageJpeg: return KorvaneImage::FormatJpeg;
    case kImagePng: return KorvaneImage::FormatPng;
    default: return 0;
    }
}

// The colour image onto the quantiser's palette of at most 256 colours, each pixel to its nearest
// entry without spreading the error (the frame's flat areas stay flat).
bool ReduceToPalette(KorvaneImage& image)
{
    utCQuantizer quantiser(256, 8);
    const std::vector<uint8_t> dib = image.GetDib();
    if (dib.empty() || !quantiser.ProcessImage(dib.data(), dib.size()))
        return false;
    const std::vector<utPaletteEntry> palette = quantiser.GetColorTable();
    if (palette.empty() || palette.size() > 256)
        return false;
    KorvaneImage reduced(image.GetWidth(), image.GetHeight(), 8);
    if (!reduced.IsValid())
        return false;
    reduced.SetPaletteEntries(palette.data(), int(palette.size()));
    // Remembers the palette entry found for each distinct colour, so the search through up to 256
    // entries runs once per colour and not once per pixel.
    std::unordered_map<uint32_t, uint8_t> nearest;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) {
            const utPaletteEntry c = image.GetPixelColor(x, y);
            // Red takes the low byte: red 255, green 128 and blue 0 make the key 0x0080FF.
            const uint32_t key = uint32_t(c.red) | uint32_t(c.green) << 8 | uint32_t(c.blue) << 16;
            auto found = nearest.find(key);
            if (found == nearest.end()) {
                // The starting distance lies above the largest possible one, 3 * 255 * 255 =
                // 195075, so the first entry is taken at once. On a tie the lower index stays.
                int best = 0, bestDistance = 1 << 30;
                for (size_t i = 0; i < palette.size(); ++i) {
                    const int dr = int(c.red) - palette[i].red, dg = int(c.green) - palette[i].green,
                              db = int(c.blue) - palette[i].blue;
                    const int distance = dr * dr + dg * dg + db * db;
                    if (distance < bestDistance)
                        best = int(i), bestDistance = distance;
                }
                found = nearest.emplace(key, uint8_t(best)).first;
            }
            reduced.SetPixelIndex(x, y, found->second);
        }
    // The caller's image changes only here, so each earlier failure leaves it as it was.
    image = std::move(reduced);
    return true;
}

// The bytes written beside the target, then moved over it.
bool ReplaceFile(const std::string& path, const uint8_t* bytes, size_t size)
{
    const std::filesystem::path target(path);
    std::filesystem::path temporary = target;
    // The temporary sits in the target's own folder (part.png.saving beside part.png), so the
    // rename stays within one file system and need not copy.
    temporary += ".saving";
    FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out)
        return false;
    const bool written = std::fwrite(bytes, 1, size, out) == size;
    // Buffered bytes may reach the disk only at the close, so a full disk can show up here after a
    // successful fwrite.
    const bool closed = std::fclose(out) == 0;
    std::error_code error;
    if (written && closed) {
        std::filesystem::rename(temporary, target, error);
        if (!error)
            return true;
    }
    // Reached after a failed write, close or rename; the old target is untouched and the partial
    // file goes. An error from the removal itself is ignored.
    std::filesystem::remove(temporary, error);
    return false;
}

} // namespace

k3dImageFormat ImageFormatOfPath(const std::string& path)
{
    const std::string extension = LowerExtension(path);
    for (const FileType& type : kFileTypes)
        if (extension == type.extension)
            return type.format;
    return kImageNone;
}

std::string SaveImageFilter()
{
    std::string filter;
    // Each type adds its name and pattern, such as "name (*.bmp)|*.bmp|", and the bar added at the
    // return ends the list with two.
    for (const FileType& type : kFileTypes)
        filter += LoadStringId(type.nameId) + " (*." + type.extension + ")|*." + type.extension + "|";
    return filter + "|";
}

std::string SaveImageExtension(int filterIndex)
{
    return filterIndex >= 1 && filterIndex <= 4 ? kFileTypes[filterIndex - 1].extension : "";
}

bool RunSaveImageCommand(k3dGraphicsView& view)
{
    utSaveFileDialogRequest request;
    // With nothing stored the index is 1, which gives "bmp"; a stored value outside 1 to 4 gives
    // no default extension.
    request.defaultExtension = SaveImageExtension(ProfileGetInt(kSection, kImageType, 1));
    request.filter = SaveImageFilter();
    const std::optional<std::string> path = ShowSaveFileDialog(request);
    if (!path)
        return false;
    const k3dImageFormat format = ImageFormatOfPath(*path);
    if (format == kImageNone) {
        ShowMessageId(kMessageWrongType, kMessageFlags);
        return false;
    }
    // The dialog answers the path alone: the type kept is the one the chosen file has.
    for (int index = 1; index <= 4; ++index)
        if (kFileTypes[index - 1].format == format)
            ProfileSetInt(kSection, kImageType, index);
    view.RequestSaveImage(*path, format);
    return true;
}

bool SaveFrameImage(KorvaneImage frame, const std::string& path, int format, bool flatBackground,
                    uint32_t backgroundColour)
{
    // The frame came by value, so the palette reduction and the alpha plane below alter this copy
    // alone.
    bool ready = frame.IsValid() && !path.empty() && CodecOf(format) != 0;
    if (ready && format == kImageGif)
        ready = ReduceToPalette(frame);
    if (ready && format == kImagePng && flatBackground) {
        // An alpha plane clear wherever the flat background shows.
        ready = frame.AlphaCreate();
        // The colour is packed with red lowest: 0x336699 gives red 0x99, green 0x66 and blue 0x33.
        // The match below is exact, so a pixel one step away in any channel stays opaque.
        const uint8_t red = backgroundColour & 0xFF, green = (backgroundColour >> 8) & 0xFF,
                      blue = (backgroundColour >> 16) & 0xFF;
        for (int y = 0; ready && y < frame.GetHeight(); ++y)
            for (int x = 0; x < frame.GetWidth(); ++x) {
                const utPaletteEntry c = frame.GetPixelColor(x, y);
                frame.SetAlpha(x, y, c.red == red && c.green == green && c.blue == blue ? 0 : 255);
            }
    }
    uint8_t* block = nullptr;
    int32_t size = 0;
    bool saved = ready && frame.Encode(block, size, CodecOf(format)) && size > 0;
    if (saved)
        saved = ReplaceFile(path, block, size_t(size));
    // Encode hands over a block that must go back through FreeMemory, also when writing the file
    // failed.
    if (block)
        KorvaneImage::FreeMemory(block);
    // Also reached when the frame was invalid or its preparation failed. The path replaces the
    // first %s of the message, or follows on a new line when there is none.
    if (!saved) {
        std::string text = LoadStringId(kMessageNotSaved);
        const size_t at = text.find("%s");
        if (at != std::string::npos)
            text.replace(at, 2, path);
        else
            text += "\n" + path;
        ShowMessage(text, kMessageFlags);
    }
    return saved;
}

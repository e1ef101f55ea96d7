#pragma once
// KorvaneImage: the program's raster image. Pixels are either palette indices (1, 4 or 8 bits a
// pixel, each kept in a byte) or colours (24 bits; 32 is 24 with an alpha plane); an image of
// either kind may carry a separate alpha plane. Rows count from the bottom (row 0 is the lowest),
// as device-independent bitmaps store them, so pixel (x, y) lies at x units right and y up.
//
// The picture codecs (BMP, GIF, JPEG, PNG and TIFF) and free rotation are the image library's; reduction onto a
// palette and the quarter turns are done here so that palette indices survive exactly.
// Decoding checks every size against the block and the image library's own limits; a refused
// block leaves the image as it was.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "foundation/imaging/utCQuantizer.h"

class utProgressBar;

// Storage for pixel bytes had zeroed (calloc): a byte made without a value is left as the memory
// holds it, 0, so that a picture made at 0 and not painted yet (a blank preview) touches none of
// its pages. Bytes are only ever made without a value in fresh storage: a store that shrinks is
// let go of, never grown again in place.
template <class T> struct ZeroedStorage {
    using value_type = T;
    ZeroedStorage() = default;
    template <class U> ZeroedStorage(const ZeroedStorage<U>&) noexcept {}
    T* allocate(size_t count)
    {
        void* memory = std::calloc(count ? count : 1, sizeof(T));
        if (!memory)
            throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* memory, size_t) noexcept { std::free(memory); }
    template <class U> void construct(U*) noexcept {}
    template <class U, class... Args> void construct(U* at, Args&&... args)
    {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
    template <class U> bool operator==(const ZeroedStorage<U>&) const noexcept { return true; }
};

// A byte store of ZeroedStorage's.
using utZeroedBytes = std::vector<uint8_t, ZeroedStorage<uint8_t>>;

class KorvaneImage {
public:
    // Encode and Decode format codes, as files store them beside encoded pictures (an image
    // stream's first int32). Any other code (callers use -1) names no format: the picture's
    // format is found by trying these in turn.
    enum Format : int32_t {
        FormatIco = 0,
        FormatBmp = 1,
        FormatJpeg = 2,
        FormatPcx = 10,
        FormatPng = 13,
        FormatTga = 17,
        FormatTiff = 18,
        FormatWbmp = 19,
        FormatGif = 25,
        FormatUnknown = -1
    };
    // Whether the code names a format of the table.
    static bool IsKnownFormat(int32_t format);

    // An empty image (no pixels; IsValid false).
    KorvaneImage();
    // A width x height image of that depth (1, 4, 8, 24 or 32), all pixels 0; indexed images get
    // a grey palette of 2^bits entries. Empty for a size of 0 or less, another depth, or more
    // pixels than memory gives. imageType is the format the picture came from (kept only).
    KorvaneImage(int width, int height, int bitsPerPixel, int imageType = 0);
    KorvaneImage(const KorvaneImage& other);
    KorvaneImage& operator=(const KorvaneImage& other);
    // Takes the pixels without a copy; other is left empty.
    KorvaneImage(KorvaneImage&& other) noexcept;
    KorvaneImage& operator=(KorvaneImage&& other) noexcept;
    ~KorvaneImage();

    bool IsValid() const { return m_width > 0 && m_height > 0; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetBpp() const { return m_bpp; }
    bool IsIndexed() const { return m_bpp > 0 && m_bpp <= 8; }
    int GetNumColors() const { return static_cast<int>(m_palette.size()); }

    // Entries of blue, green, red, reserved; empty for a colour image.
    const std::vector<utPaletteEntry>& GetPalette() const { return m_palette; }
    // Replaces the first n entries (n clamped to the palette's size); nothing for a colour image.
    void SetPaletteEntries(const utPaletteEntry* entries, int n);
    void SetPalette(const utPaletteEntry* entries, int n) { SetPaletteEntries(entries, n); }

    // The transparent palette index, or -1 for none.
    int GetTransIndex() const { return m_transIndex; }
    // A negative index clears it; one beyond the palette becomes 0.
    void SetTransIndex(int index);
    const utPaletteEntry& GetTransColor() const { return m_transColour; }
    void SetTransColor(const utPaletteEntry& colour) { m_transColour = colour; }
    // The pixel is the transparent index, or its alpha is 0; false outside the image.
    bool IsTransparent(int x, int y) const;

    // The pixel's colour (its palette entry for indexed images); with alpha, the reserved byte
    // holds the pixel's alpha (255 without an alpha plane), else 0. Black outside the image.
    utPaletteEntry GetPixelColor(int x, int y, bool alpha = false) const;
    // Colour images take the colour; indexed ones the nearest palette entry. With alpha and an
    // alpha plane, the reserved byte becomes the pixel's alpha.
    void SetPixelColor(int x, int y, const utPaletteEntry& colour, bool alpha = false);
    // Indexed images only; an index beyond the palette is ignored.
    void SetPixelIndex(int x, int y, uint8_t index);
    // The pixel's index; outside the image the transparent index when there is one, else 0 (0
    // for colour images too).
    uint8_t GetPixelIndex(int x, int y) const;

    // Widens an indexed image to a deeper index depth (up to 8, the palette grown with black
    // entries to 2^bits) or to 24 bits; false for a narrower depth or an empty image.
    bool IncreaseBpp(int bitsPerPixel);
    // Reduces to 8 bits onto the first n entries of palette, diffusing the error of each pixel to
    // its unmapped neighbours (Floyd-Steinberg), in one pass over the rows. Entries below
    // firstEntry are kept in the palette but chosen for no pixel. The progress object, when
    // given, hears the percentage done and may cancel. False, the image as it was, for an empty
    // image, n outside 1..256, firstEntry >= n, or a cancel.
    bool DecreaseBppDithered(const utPaletteEntry* palette, int n, int firstEntry = 0,
                             utProgressBar* progress = nullptr);
    // 8 bits a pixel: indexed images are widened, colour images reduced onto at most 256 colours
    // of an octree quantiser (DecreaseBppDithered), their alpha plane dropped. False for an
    // empty image.
    bool ReduceTo8Bits();
    // Lowering the depth as callers ask for it: to 8 bits only, onto the first important entries
    // of the palette when one is given (256 when important is not positive), else onto an octree
    // quantiser's colours. Both diffuse the error; errorDiffusion is taken for either. False for
    // another depth.
    bool DecreaseBpp(int bitsPerPixel, bool errorDiffusion, const utPaletteEntry* palette = nullptr, int important = 0);

    bool AlphaIsValid() const { return !m_alpha.empty(); }
    // Forgets the alpha plane.
    void AlphaDelete();
    // Gives the image an alpha plane of opaque pixels (nothing when it has one).
    bool AlphaCreate();
    uint8_t GetAlpha(int x, int y) const;
    void SetAlpha(int x, int y, uint8_t alpha);

    // The image as a packed device-independent bitmap for the quantiser and the clipboard: an
    // information header (with the resolution when one is set, else 72 dots per inch), the
    // palette, rows bottom-up padded to 4 bytes; 8-bit for indexed images, else 24-bit.
    std::vector<uint8_t> GetDib() const;
    // Replaces the image by a packed device-independent bitmap as the clipboard holds it (no file
    // header), taking its resolution; false, unchanged, when the block is not a whole one.
    bool DecodeDib(const uint8_t* block, size_t size);
    // The same for a clipboard block, the old pixels released first: after a failure the image is
    // empty.
    bool CreateFromHandle(const uint8_t* block, size_t size);

    // The resolution the picture came with, in dots per inch; 0 where it named none.
    double GetXDpi() const { return m_xDpi; }
    double GetYDpi() const { return m_yDpi; }
    double GetXDPI() const { return m_xDpi; }
    double GetYDPI() const { return m_yDpi; }
    void SetResolution(double xDpi, double yDpi);
    // The mean of the two resolutions, 300 when that is not positive: what sizes a placed picture.
    double GetDpi() const;

    // Turns the picture clockwise by the angle as it is seen (rows up). Quarter turns keep the
    // indices; any other angle gives a 32-bit image whose uncovered corners are transparent.
    bool Rotate(double degrees);
    bool RotateLeft();  // a quarter turn anticlockwise
    bool RotateRight(); // a quarter turn clockwise
    // Mirrors the pixel columns, or the rows.
    void FlipHorizontal();
    void FlipVertical();

    // The picture in a format; the block (from new[]) goes back through FreeMemory. False, with
    // no block, for an empty image, another format or a codec failure; false and the block left
    // as it is when it already holds one. GIF pictures hold 8 bits a
    // pixel: an indexed image keeps its palette, a colour image is reduced onto the 256 colours
    // of an octree quantiser with error diffusion (the image itself stays as it is).
    bool Encode(uint8_t*& block, int32_t& size, int32_t format) const;
    // Replaces the image by the picture in the block; false, unchanged, when it is not one. A code
    // that names no format tries the table's formats in turn, never another codec.
    bool Decode(const uint8_t* block, size_t size, int32_t format);
    // Replaces the image by the picture file: with a code that names a format, that one first,
    // then the others in turn; with any other code, each in turn. False, unchanged, when none
    // reads it.
    bool Load(const std::string& path, int32_t format);
    // The image as 32-bit pixels (red, green, blue, alpha), rows from row 0, the bottom, up; one
    // block kept by the image until the next call, FreeRGBA or its end. None for an empty image.
    const uint8_t* GetRGBA();
    void FreeRGBA() { m_rgba.bytes.reset(); }
    static void FreeMemory(uint8_t* block);
    // Memory for a large block on the way to a picture (its decoded form, say), taken from the
    // blocks given back before: an empty vector with room for bytes when a kept block fits, else
    // an empty one. KeepSpareMemory gives such a block back for the next picture.
    static std::vector<uint8_t> TakeSpareMemory(size_t bytes);
    static void KeepSpareMemory(std::vector<uint8_t>&& block);
    // Replaces the image by the picture file, read as the format its extension names (.jpg,
    // .jpeg, .bmp, .png, .gif, .tif or .tiff; any other is refused, so the bytes never choose a codec);
    // false, unchanged, when the file is missing, of another kind or damaged, or when its picture
    // would not fit the memory budget (refused before it is decoded).
    bool ReadFile(const std::string& path);
    // The pixels the picture file's header states, read without decoding the picture; 0 when it
    // is not a picture ReadFile would take.
    static uint64_t FilePixels(const std::string& path);
    // The memory a picture of that many pixels takes while it is read: the image library's
    // decoded pixels and this program's image of them.
    static uint64_t DecodedBytes(uint64_t pixels);
    // Whether that memory lies within the budget of the setting "PictureMemoryBudget" (megabytes,
    // default 1024): a larger picture is refused before it is decoded.
    static bool FitsMemoryBudget(uint64_t pixels);

    // Bytes of the pixel data, rows bottom-up: one a pixel for indexed images, 3 (blue, green, red) for colour ones.
    const uint8_t* GetBits() const { return m_pixels.data(); }
    uint8_t* GetBits() { return m_pixels.data(); }

private:
    // An uncompressed bottom-up BMP of 8 or 24 bits a pixel straight into the image; false (the
    // image untouched) for any other form, which the image library then reads.
    bool DecodePlainBmp(const uint8_t* block, size_t size);
    int PixelBytes() const { return IsIndexed() ? 1 : 3; }
    size_t Offset(int x, int y) const
    {
        return (static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)) *
               static_cast<size_t>(PixelBytes());
    }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
    void Clear();

    int m_width = 0;
    int m_height = 0;
    int m_bpp = 0;
    int m_imageType = 0;
    using Pixels = utZeroedBytes;
    Pixels m_pixels;
    std::vector<uint8_t> m_alpha;
    std::vector<utPaletteEntry> m_palette;
    int m_transIndex = -1;
    utPaletteEntry m_transColour;
    double m_xDpi = 0.0;
    double m_yDpi = 0.0;
    // The RGBA copy: the image's own, never copied with it.
    struct RgbaBlock {
        std::unique_ptr<uint8_t[]> bytes;
        RgbaBlock() = default;
        RgbaBlock(const RgbaBlock&) {}
        RgbaBlock& operator=(const RgbaBlock&) { return *this; }
    } m_rgba;
};

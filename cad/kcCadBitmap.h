#pragma once
// kcCadBitmap: a raster picture placed on the 2D drawing, to trace or to work over. It owns an
// 8-bit palette image, a closed rectangular outline contour that carries the picture's place,
// size and transforms, and a fade level that lightens the shown colours so that vectors drawn
// over it stay visible. Every shown palette (faded, selected, threshold, reduced) is derived from
// the base palette, the picture's own colours; the pixels themselves never change after placing.
//
// Archive form, after the object's: int32 version 5, created-empty byte, the outline as an object
// reference, has-image byte; with an image the format code (1, BMP) and the encoded size, where a
// size of 0 (from version 5) marks the LZMA form: the encoded size, the property count (5), the
// properties, the packed size and the packed bytes. Then the 1024-byte base palette, the palette
// state, the fade level, the name (2+), the transparent index (3+) and the draw-outline byte (4+).
// Stored sizes are checked against what the stream and the decoder actually give; a damaged
// picture throws "kcCadBitmap::Serialize - failed to decode bitmap".

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadObject.h"
#include "foundation/files/LzmaCodec.h"
#include "foundation/imaging/KorvaneImage.h"

class imgBmpParts;
class utProgressBar;
class kcCadContour;

class kcCadBitmap : public kcCadObject {
    CALVORA_DECLARE_SERIAL(kcCadBitmap)
public:
    static constexpr int32_t ArchiveVersion = 5;
    static constexpr int32_t DefaultFade = 120;
    // Palette entry 0 of quantised pictures and the transparent colour: RGB(0, 255, 0).
    static constexpr utPaletteEntry ReservedGreen{0, 255, 0, 0};
    using Palette = std::array<utPaletteEntry, 256>;
    // The palette states.
    enum PaletteState : int32_t { Faded = 0, SelectedShown = 1, SelectedBySelectTool = 2 };
    // The packer SaveImage uses; tests put a failing one in its place.
    using Compressor = LzmaPiecesCompressor;
    static Compressor SetCompressor(Compressor compressor);
    // The decoder LoadImage unpacks with, LzmaUncompress unless replaced (benchmarks time it
    // apart); returns the one before. A null decoder puts LzmaUncompress back.
    static LzmaDecompressor SetDecompressor(LzmaDecompressor decompressor);

    // No image and no outline, created-empty.
    kcCadBitmap();
    // Places the image (SetImage); the name is taken when not empty.
    kcCadBitmap(std::unique_ptr<KorvaneImage> image, const gePoint2& corner, double width, double height,
                const std::string& name);
    ~kcCadBitmap() override;

    void Serialize(Archive& ar) override;
    // Neither sheared (0x02) nor the transform kind 0x10.
    bool CanTransform(uint32_t kinds) const override;
    // The outline follows; mirroring matrices mirror the pixels.
    void Transform(const geMatrix3& m) override;
    void DrawTransformed(IKorvaneGraphicsView* view, const geMatrix3& m, uint32_t colour, bool xorMode) override;
    void Draw(IKorvaneGraphicsView* view, const kcCadLayer* layer, kcCadObject* parent) override;
    // A pixel that is not transparent, when the query tests bitmaps.
    bool HitTest(kcHitTestQuery& query) override;
    bool HasPropertiesDialog() const override { return true; }
    void ShowPropertiesDialog() override;
    void ReleaseDisplayCache(IKorvaneGraphicsView* view) override;
    bool IsImageObject() const override { return true; }
    bool IsNonVectorObject() const override { return true; }
    void CalculateExtents() override;

    // Places a new picture with its lower left corner at corner, brought to the form the object
    // holds (PrepareImage). False when it cannot be placed; the image is then gone.
    bool SetImage(std::unique_ptr<KorvaneImage> image, const gePoint2& corner, double width, double height);
    // Brings a picture to the form a bitmap object holds: 8 bits through a palette (a colour
    // picture quantised onto entries 1 to 255 behind the reserved green), its transparent pixels
    // one transparent palette index (a palette picture keeps its own, else takes a free entry;
    // a colour picture's is the reserved green's, 0). The progress object, when given, hears
    // the reduction of a colour picture, the long part for a large one, and may cancel it.
    // False when that fails or is cancelled.
    static bool PrepareImage(KorvaneImage& image, utProgressBar* progress = nullptr);

    int GetPixelWidth() const { return m_image ? m_image->GetWidth() : 0; }
    int GetPixelHeight() const { return m_image ? m_image->GetHeight() : 0; }
    int GetPixelIndex(int x, int y) const { return m_image ? m_image->GetPixelIndex(x, y) : 0; }
    bool HasTransparency() const { return m_image && m_image->GetTransIndex() >= 0; }
    int GetTransparentIndex() const { return m_image ? m_image->GetTransIndex() : -1; }
    // The image's current palette; none without an image.
    const utPaletteEntry* GetImagePalette() const;
    void SetImagePalette(const utPaletteEntry* entries);

    // Stores the level (clamped to 0..255) and shows the base palette faded by it.
    void SetFade(int level);
    // Fades the palette shown now, without storing the level.
    void ApplyFade(int level);
    // Entries of luminance up to level x 256 show grey (g, g, g), the others white.
    void ShowThreshold(double level, uint8_t grey);
    // Shows the base palette mapped onto n quantised colours; answers the count used.
    int ReduceColours(int n);
    // Brings the palette state in line with the selection; false when a selected bitmap's view
    // has no document.
    bool UpdateSelectionPalette(IKorvaneGraphicsView* view);
    // A copy of the picture turned as the matrix turns the x axis, for dragging; false (and no
    // copy) for turns within a degree of none.
    bool UpdateDisplayImage(const geMatrix3& m);

    // The faded copy of count entries; answers the level clamped to 0..255.
    static int BuildFadePalette(int level, int count, const utPaletteEntry* source, utPaletteEntry* target);
    // The nearest of n entries by the sum of squared red, green and blue differences (the first
    // of equal distances).
    static int NearestPaletteMatch(const utPaletteEntry& colour, const utPaletteEntry* entries, int n);
    // True when the point lies on an opaque pixel of the picture stretched over the frame (the
    // right and top borders lie past the last pixel).
    static bool HitsOpaquePixel(const KorvaneImage& picture, const geBox2& frame, const gePoint2& point);

    KorvaneImage* GetImage() { return m_image.get(); }
    const KorvaneImage* GetImage() const { return m_image.get(); }
    const KorvaneImage* GetDisplayImage() const { return m_displayImage.get(); }
    kcCadContour* GetOutline() const { return m_outline.get(); }
    const Palette& GetBasePalette() const { return m_basePalette; }
    int GetFade() const { return m_fade; }
    int32_t GetPaletteState() const { return m_paletteState; }
    bool IsCreatedEmpty() const { return m_createdEmpty != 0; }
    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    bool GetDrawOutline() const { return m_drawOutline != 0; }
    void SetDrawOutline(bool on) { m_drawOutline = on ? 1 : 0; }

protected:
    // Forgets the picture, its outline and the turned display copy; previews drop theirs while
    // their component cannot be drawn.
    void DropPicture();

private:
    // The LZMA form last written or read, kept so that storing the same picture again writes it
    // instead of packing anew (packing a flat preview takes some 30 ms, decoding it 0.2 ms).
    // Kept only while it is small next to the picture and of SaveImage's own settings; it is
    // written again only after decoding it gives the picture's BMP byte for byte, so no change
    // to the picture by any path can leave it stale.
    struct PackedForm {
        uint8_t props[LzmaPropsSize];
        size_t rawLength;
        std::vector<uint8_t> bytes;
    };
    void SaveImage(Archive& ar);
    void LoadImage(Archive& ar, int32_t version);
    // True when the kept form decodes to exactly the parts' bytes.
    bool KeptFormMatches(const imgBmpParts& bmp) const;
    // Keeps the form when it is small enough next to the picture; otherwise keeps none.
    void KeepPackedForm(const uint8_t* props, size_t rawLength, std::vector<uint8_t>&& bytes);
    // Puts 256 entries into the image.
    void ShowPalette(const utPaletteEntry* entries);

    std::unique_ptr<KorvaneImage> m_image;
    std::unique_ptr<kcCadContour> m_outline;
    uint8_t m_createdEmpty = 1;
    int32_t m_paletteState = Faded;
    int32_t m_fade = DefaultFade;
    Palette m_basePalette{};
    std::string m_name;
    uint8_t m_drawOutline = 1;
    std::unique_ptr<KorvaneImage> m_displayImage;
    double m_displayAngle = 0.0;
    std::unique_ptr<const PackedForm> m_packed;
};

// Opens the properties dialog of a bitmap (its fade) and returns when it closes. The drawing
// forms install it; without one ShowPropertiesDialog does nothing.
using kcBitmapPropertiesOpener = std::function<void(kcCadBitmap& bitmap)>;
// Installs the opener and answers the one it replaced.
kcBitmapPropertiesOpener InstallBitmapPropertiesOpener(kcBitmapPropertiesOpener opener);

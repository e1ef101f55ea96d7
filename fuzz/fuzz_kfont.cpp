// Engraving font files from outside: a compound file is read as a ".kfont" file (information,
// then glyphs) and its characters made; any other input is read as the two streams' archive bytes
// one after the other, the version information and then the glyph data.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/Archive.h"
#include "text/TextClasses.h"
#include "text/txtChar.h"
#include "text/txtFontCatalogue.h"
#include "text/txtKorvaneFont.h"

namespace {

void MakeCharacters(txtKorvaneFont& font)
{
    font.GetDescription();
    font.SetSize(5.0);
    std::unique_ptr<txtChar> previous;
    for (int32_t code = -1; code < 0x110; ++code) {
        std::unique_ptr<txtChar> c = font.CreateChar(code, previous.get());
        if (c)
            previous = std::move(c);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (RegisterTextClasses(), true);
    (void)registered;
    static const uint8_t signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (size >= sizeof signature && std::equal(signature, signature + sizeof signature, data)) {
        const std::string path = fuzz::ScratchFile("font.kfont", data, size).string();
        txtFontCatalogue::ReadFontInfo(path);
        txtKorvaneFont font(path, 10.0, true);
        if (!font.HasFailed())
            MakeCharacters(font);
        return 0;
    }
    MemoryArchiveStream stream(std::vector<uint8_t>(data, data + size));
    Archive ar(stream, Archive::Load);
    txtKorvaneFont font;
    try {
        font.SerializeVersionInfo(ar);
        font.SerializeGlyphData(ar);
    } catch (const std::exception&) {
    }
    MakeCharacters(font);
    return 0;
}

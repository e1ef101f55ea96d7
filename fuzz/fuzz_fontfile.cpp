// Font files from outside, loaded through FreeType: metrics, kerning and characters made over a
// range of codes, each kerned against the one before.
#include <cstdint>
#include <memory>

#include "text/txtChar.h"
#include "text/txtTtfFont.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    txtTtfFont font(txtLogFont::ForFace("Fuzzed", false, false), data, size);
    if (font.HasFailed())
        return 0;
    font.GetDescription();
    std::unique_ptr<txtChar> previous;
    for (int32_t code = 0; code < 0x180; ++code) {
        std::unique_ptr<txtChar> c = font.CreateChar(code, previous.get());
        if (c)
            previous = std::move(c);
    }
    font.CreateChar(0x3000, previous.get());
    return 0;
}

// Font description texts as characters and lines carry them in job files.
#include <cstdint>
#include <string_view>

#include "platform/Text.h"
#include "text/txtFont.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::u16string text = Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
    double fontSize = 0, ascent = 0, descent = 0;
    txtFont::ParseDescription(text, &fontSize, &ascent, &descent);
    return 0;
}

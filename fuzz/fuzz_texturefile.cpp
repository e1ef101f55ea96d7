// The vector texture file, as loaded into the texture form.
#include <string_view>

#include "calc/creation/kcTextureFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kcTextureFileData read;
    if (ParseTextureFile(std::string_view(reinterpret_cast<const char*>(data), size), read) == kcTextureReadError::None)
        ScaleTextureToTool(read, 0.125);
    return 0;
}

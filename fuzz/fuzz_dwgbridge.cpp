// The DWG import's reading of what its converter answered (odaOpenDwgReader::ReadConverterAnswer):
// how node ended, what it said on standard error and the DXF text it wrote. Any answer gives a
// drawing or a refusal, never a crash or a hang; a refusal names the file and shows only text.
//
// The input: a byte of how node ended (ChildProcessResult::Status, modulo its six), a byte of its
// exit status, a byte of flags (1: it wrote a drawing, 2: the lenient read), two bytes of the
// length of its errors (little-endian), those errors, then the drawing's text.
#include <cmath>
#include <cstdint>
#include <string>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "fuzz/FuzzSupport.h"
#include "geometry/kdContour.h"
#include "import/odaOpenDwgReader.h"
#include "platform/ChildProcess.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::SilentMessages silent;
    static const bool installed = (fuzz::RegisterOnce(), InstallMessageHandler(&silent), true);
    (void)installed;
    if (size < 5)
        return 0;
    ChildProcessResult run;
    run.status = ChildProcessResult::Status(data[0] % 6);
    run.exitCode = data[1];
    run.signal = data[1];
    const bool wrote = data[2] & 1, lenient = data[2] & 2;
    const size_t said = std::min<size_t>(size_t(data[3]) | size_t(data[4]) << 8, size - 5);
    run.errors.assign(reinterpret_cast<const char*>(data + 5), said);
    const std::string drawing(reinterpret_cast<const char*>(data + 5 + said), size - 5 - said);

    const std::string path = "/drawings/plan.dwg";
    odaOpenDwgReader reader;
    kcCadLayerManager layers;
    const bool read = reader.ReadConverterAnswer(path, run, wrote ? &drawing : nullptr, layers, lenient);
    if (reader.IsRefused()) {
        const std::string& refusal = reader.GetRefusal();
        if (read || refusal.find(path) == std::string::npos)
            __builtin_trap();
        for (const char c : refusal)
            if ((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7f)
                __builtin_trap();
    }
    for (kcCadLayer* layer : layers.GetLayers())
        for (kcCadObject* object : layer->GetObjects())
            if (auto* contour = dynamic_cast<kcCadContour*>(object)) {
                const geBox2 box = contour->GetContour()->ComputeBounds();
                if (!std::isfinite(box.min.x) || !std::isfinite(box.max.y))
                    __builtin_trap();
            }
    return 0;
}

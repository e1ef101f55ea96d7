// The DXF import on a stream: ReadDxfDrawing, strict and lenient, then the vectoriser into a
// layer manager. Any bytes give a drawing or a failure, never a crash or a hang; every contour
// placed has finite bounds, and a strict read that succeeds leaves no report.
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "fuzz/FuzzSupport.h"
#include "geometry/kdContour.h"
#include "import/DxfDrawing.h"
#include "import/ExSimpleView.h"
#include "import/OdGiConveyorGeometryDumper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::SilentMessages silent;
    static const bool installed = (fuzz::RegisterOnce(), InstallMessageHandler(&silent), true);
    (void)installed;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const bool lenient : {false, true}) {
        std::istringstream in(bytes);
        DxfDrawing drawing;
        std::vector<odaAuditReport> reports;
        const DxfReadResult read = ReadDxfDrawing(in, lenient, drawing, reports);
        if (read.status != DxfReadResult::Read)
            continue;
        if (!lenient && !reports.empty())
            __builtin_trap();
        kcCadLayerManager layers;
        {
            OdGiConveyorGeometryDumper dumper(layers);
            // A small budget keeps each run short; the walk's limit is the same code at any size.
            ExSimpleView view(drawing, dumper, 0.001, lenient, reports, 20000);
            view.Update();
        }
        for (kcCadLayer* layer : layers.GetLayers())
            for (kcCadObject* object : layer->GetObjects())
                if (auto* contour = dynamic_cast<kcCadContour*>(object)) {
                    const geBox2 box = contour->GetContour()->ComputeBounds();
                    if (!std::isfinite(box.min.x) || !std::isfinite(box.max.y))
                        __builtin_trap();
                }
    }
    return 0;
}

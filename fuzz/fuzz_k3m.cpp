// Older model files (".k3m"): the first byte sets the job (bit 0: inches, bit 1: select the
// component), the rest is the file, imported into a new job with ReadK3x_file. An import may fail,
// never crash, and the input file is never changed.
#include <memory>
#include <vector>

#include "cad/kcCadLayer.h"
#include "components/KorvaneModelManager.h"
#include "document/DocumentClasses.h"
#include "document/KorvaneCadDoc.h"
#include "foundation/services/AppJobUnits.h"
#include "fuzz/FuzzSupport.h"
#include "tools/mcMaterialBlock.h"

namespace {

mcMaterialBlock& Block()
{
    static mcMaterialBlock block;
    return block;
}

void Prepare()
{
    static const bool done = [] {
        RegisterDocumentClasses();
        static fuzz::SilentMessages silent;
        InstallMessageHandler(&silent);
        InstallJobHooks({{}, [] { return &Block(); }, [] { return &Block(); }});
        return true;
    }();
    (void)done;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Prepare();
    if (size == 0)
        return 0;
    const bool inches = data[0] & 1, select = data[0] & 2;
    Block().SetBlock(!inches, inches ? 10 : 250, inches ? 10 : 250, inches ? 0.5 : 10, 0, {0, 0}, 0);
    SetMetric(!inches);
    const auto path = fuzz::ScratchFile("model.k3m", data + 1, size - 1);
    {
        mcToolpathManager manager;
        KorvaneCadDoc document(&manager);
        auto layer = std::make_unique<kcCadLayer>("Models");
        kcCadLayer* active = layer.get();
        document.GetLayers().AddLayer(std::move(layer), -1);
        document.GetLayers().SetActiveLayer(active);
        document.GetModelManager()->CreateWorkingModel(2000, false, false);
        document.ReadK3x_file(path.string(), nullptr, select);
    }
    if (fuzz::FileBytes(path) != std::vector<uint8_t>(data + 1, data + size))
        __builtin_trap(); // importing only reads
    return 0;
}

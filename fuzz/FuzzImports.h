#pragma once
// What the fuzz targets of the job's older-file imports share: a job of a 200 x 100 x 10 mm block
// with silent message boxes, and the check that an import only reads its file.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "document/KorvaneCadDoc.h"
#include "foundation/services/AppJobUnits.h"
#include "fuzz/FuzzSupport.h"
#include "platform/MessageBox.h"
#include "tools/mcMaterialBlock.h"
#include "view2d/View2dClasses.h"

namespace fuzz {

inline void PrepareImports()
{
    static const bool done = [] {
        RegisterView2dClasses();
        static SilentMessages silent;
        InstallMessageHandler(&silent);
        static mcMaterialBlock block;
        block.SetBlock(true, 200, 100, 10, 0, {0, 0}, 0);
        InstallJobHooks({{}, [] { return &block; }, [] { return &block; }});
        return true;
    }();
    (void)done;
}

// The bytes as a file of that name imported into a new job by the import; traps when the file
// changed.
template <class Import> void RunImport(const uint8_t* data, size_t size, const char* name, Import import)
{
    PrepareImports();
    const std::filesystem::path path = ScratchFile(name, data, size);
    mcToolpathManager manager;
    {
        KorvaneCadDoc document(&manager);
        import(document, path.string());
    }
    if (FileBytes(path) != std::vector<uint8_t>(data, data + size))
        __builtin_trap(); // importing only reads
}

} // namespace fuzz

// The job file: the first byte chooses the reader, the rest is its input. 0: the bytes as a
// compound file loaded into a new job document (LoadJobFile); 1: the "Version" stream; 2: the
// "DocumentData" stream, each read into a new document. A load may fail, never crash, and the
// input file is never changed.
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "document/KorvaneCadDoc.h"
#include "foundation/services/AppJobUnits.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Archive.h"
#include "platform/MessageBox.h"
#include "tools/mcMaterialBlock.h"
#include "view2d/View2dClasses.h"

namespace {

void Prepare()
{
    static const bool done = [] {
        RegisterView2dClasses();
        static fuzz::SilentMessages silent;
        InstallMessageHandler(&silent);
        static mcMaterialBlock block;
        InstallJobHooks({{}, [] { return &block; }, [] { return &block; }});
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
    *GetJobMaterialBlock() = mcMaterialBlock();
    mcToolpathManager manager;
    KorvaneCadDoc document(&manager);
    if (data[0] == 0) {
        const auto path = fuzz::ScratchFile("job.kjb3d", data + 1, size - 1);
        document.LoadJobFile(path.string());
        if (fuzz::FileBytes(path) != std::vector<uint8_t>(data + 1, data + size))
            __builtin_trap(); // opening only reads
        return 0;
    }
    MemoryArchiveStream stream(std::vector<uint8_t>(data + 1, data + size));
    Archive ar(stream, Archive::Load);
    try {
        if (data[0] == 1) {
            kcdVersionRecord record;
            document.SerializeVersionInfo(ar, record, {});
            record.IsNewerThanThisProgram();
            KorvaneCadDoc::FormatJobFileError(&record, KorvaneCadDoc::TextLoadError, "job", 2003);
        } else {
            int32_t version = 0;
            document.DoSerialize(ar, version);
        }
    } catch (const std::exception&) {
    }
    // Whatever was read is written again.
    MemoryArchiveStream again;
    Archive store(again, Archive::Store);
    int32_t version = 0;
    document.DoSerialize(store, version);
    return 0;
}

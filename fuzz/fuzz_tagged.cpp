// The tagged file: the identifier record and every record after it.
#include <vector>

#include "foundation/tagged/tfStreamIO.h"
#include "foundation/tagged/tfTaggedFile.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::RegisterOnce();
    tfMemoryIO stream(std::vector<uint8_t>(data, data + size));
    tfTaggedFile file;
    if (file.ReadIdentifier(&stream) == 0)
        file.ReadAll(&stream);
    // What was read must write again.
    tfMemoryIO out;
    file.WriteAll(&out);
    return 0;
}

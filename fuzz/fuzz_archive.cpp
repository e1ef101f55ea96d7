// Object records of the archive: any stored class by name (spans, contours, carriages, envelope
// distorters, gradients, ...), read as a job file's streams are read.
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::RegisterOnce();
    fuzz::ReadObjects(data, size, 8);
    return 0;
}

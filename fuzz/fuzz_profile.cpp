// The profile file, as a user may have edited it by hand.
#include "fuzz/FuzzSupport.h"
#include "platform/ProfileStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto path = fuzz::ScratchFile("CalvoraV4.ini", data, size);
    ProfileStore store(path);
    store.GetInt("AppDefaults", "ShowKinectUI");
    store.GetString("AppDefaults", "DefaultLanguage");
    return 0;
}

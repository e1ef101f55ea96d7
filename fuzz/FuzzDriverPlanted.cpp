// A target with planted faults, for the driver's own test (fuzz/check_driver.sh): an overflow, a
// hang and a trap, each behind an eight-byte prefix, so that each one is met only by its own input
// and never by the driver's blind edits of a harmless one.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto planted = [data, size](const char* prefix) { return size > 8 && std::memcmp(data, prefix, 8) == 0; };
    if (planted("PLANT-BO")) {
        std::vector<uint8_t> two(2);
        volatile size_t count = size; // past the end of what was allocated
        std::memcpy(two.data(), data, count);
        return two[1];
    }
    if (planted("PLANT-HA")) {
        volatile int spin = 0;
        while (spin == 0) {}
    }
    if (planted("PLANT-TR"))
        __builtin_trap();
    return 0;
}

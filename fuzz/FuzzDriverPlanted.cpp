// A target with planted faults, for the driver's own test (fuzz/check_driver.sh): an overflow, a
// hang and a trap, each behind a two-byte prefix, so that each one is met only by its own input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    if (data[0] == 'B' && data[1] == 'O') {
        std::vector<uint8_t> two(2);
        volatile size_t count = size; // past the end of what was allocated
        std::memcpy(two.data(), data, count);
        return two[1];
    }
    if (data[0] == 'H' && data[1] == 'A') {
        volatile int spin = 0;
        while (spin == 0) {}
    }
    if (data[0] == 'T' && data[1] == 'R')
        __builtin_trap();
    return 0;
}

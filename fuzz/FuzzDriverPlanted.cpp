// A target with planted faults, for the driver's own test (fuzz/check_driver.sh): an overflow, a
// hang, a trap, a write through a null pointer and a recursion that overflows the stack, each
// behind an eight-byte prefix, so that each one is met only by its own input and never by the
// driver's blind edits of a harmless one.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Deep enough for any stack; the frame's array keeps the compiler from making a loop of it.
__attribute__((noinline)) int Recurse(int depth)
{
    volatile char frame[256];
    frame[0] = char(depth);
    return depth > 100000000 ? frame[0] : Recurse(depth + 1) + frame[0];
}

} // namespace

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
    if (planted("PLANT-SE")) {
        volatile uintptr_t nowhere = 16; // not null, so that only the hardware sees it
        *reinterpret_cast<volatile int*>(nowhere) = 1;
    }
    if (planted("PLANT-SO"))
        return Recurse(0);
    return 0;
}

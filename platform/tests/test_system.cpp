#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/System.h"

// Large tables start on a huge-page boundary and hold every byte asked for; small ones and empty
// requests still get usable memory.
TEST(LargeTable, AlignedFromTwoMebibytesAndUsableAtEverySize)
{
    constexpr size_t kHugePage = size_t(2) << 20;
    for (size_t bytes : {size_t(0), size_t(1), size_t(4096), kHugePage - 1, kHugePage, 3 * kHugePage + 17}) {
        unsigned char* memory = static_cast<unsigned char*>(System::AllocateLargeTable(bytes));
        ASSERT_NE(memory, nullptr) << bytes;
        if (bytes >= kHugePage) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(memory) % kHugePage, 0u) << bytes;
        }
        if (bytes > 0) {
            std::memset(memory, 0xA5, bytes);
            EXPECT_EQ(memory[0], 0xA5);
            EXPECT_EQ(memory[bytes - 1], 0xA5);
        }
        System::FreeLargeTable(memory);
    }
}

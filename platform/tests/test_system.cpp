#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/System.h"

// The advice keeps what a block holds, whatever its size and alignment, and the block stays
// usable to its last byte.
TEST(LargeTable, HugePageAdviceKeepsTheBlocksBytes)
{
    constexpr size_t kHugePage = size_t(2) << 20;
    System::AdviseHugePages(nullptr, kHugePage);
    for (size_t bytes : {size_t(100), kHugePage - 1, kHugePage + 4097, 5 * kHugePage + 3}) {
        std::vector<unsigned char> block(bytes + 1);
        unsigned char* memory = block.data() + 1; // off any page boundary
        for (size_t i = 0; i < bytes; ++i)
            memory[i] = static_cast<unsigned char>(i * 7);
        System::AdviseHugePages(memory, bytes);
        size_t wrong = 0;
        for (size_t i = 0; i < bytes; ++i)
            wrong += memory[i] != static_cast<unsigned char>(i * 7);
        EXPECT_EQ(wrong, 0u) << bytes;
        std::memset(memory, 0x5A, bytes);
        EXPECT_EQ(memory[bytes - 1], 0x5A);
    }
}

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

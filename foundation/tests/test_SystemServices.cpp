/*
 * Checks error texts, the file name cut from a path, and a fast square root against std::sqrt and
 * against its version without a table. The root tests walk over float bit patterns rather than
 * values, which lets them cover a huge range evenly.
 */
#include "foundation/imaging/FastSqrt.h"
#include "foundation/services/SystemServices.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>

namespace {

TEST(SystemServices, ErrorTexts)
{
    EXPECT_EQ(GetSystemErrorText(ENOENT), "No such file or directory");
    // The number in brackets is the low 16 bits of the code: 0x5678 is 22136.
    EXPECT_EQ(GetSystemErrorText(0x12345678), "Unknown error 0x12345678 (22136)");
    EXPECT_EQ(GetSystemErrorText(0xFFFFFFFF), "Unknown error 0xffffffff (65535)");
}

TEST(SystemServices, FileNameOfPath)
{
    EXPECT_EQ(FileNameOfPath("/home/user/job.kjb3d"), "job.kjb3d");
    // A backslash separates folders too, whatever the platform.
    EXPECT_EQ(FileNameOfPath("C:\\Videos\\Intro.wmv"), "Intro.wmv");
    EXPECT_EQ(FileNameOfPath("plain.txt"), "plain.txt");
    EXPECT_EQ(FileNameOfPath("folder/"), "");
}

TEST(FastSqrt, KnownValues)
{
    EXPECT_EQ(FastSqrt(4), 2.0f);
    EXPECT_EQ(FastSqrt(2), 1.4142135f);
    EXPECT_EQ(FastSqrt(0), 0.0f);
    EXPECT_EQ(FastSqrt(0.25f), 0.5f);
    EXPECT_EQ(FastSqrt(1e6f), 1000.0f);
}

TEST(FastSqrt, AccuracyOverTheRange)
{
    // Every 4099th float from 1e-30 to 1e30: exact where the cut-off mantissa bits are 0, else
    // within 2^-16 and never above the true root.
    uint32_t first = std::bit_cast<uint32_t>(1e-30f), last = std::bit_cast<uint32_t>(1e30f);
    int exact = 0;
    for (uint32_t bits = first; bits < last; bits += 4099) {
        float x = std::bit_cast<float>(bits);
        float fast = FastSqrt(x);
        float root = std::sqrt(x);
        if ((bits & 0xFF) == 0) {
            ASSERT_EQ(fast, root) << x;
            ++exact;
        }
        ASSERT_LE(fast, root) << x;
        // Dropping 8 bits lowers x by less than 2^-15 of itself, and the root halves that.
        ASSERT_LT((root - fast) / root, 1.0f / 65536) << x;
    }
    EXPECT_GT(exact, 0);
}

TEST(FastSqrt, UntabledIsTheTablesValueForEveryInput)
{
    // The value depends only on the top 24 bits; every such pattern, positive and negative.
    int wrong = 0;
    for (uint32_t top = 0; top < (1u << 24); ++top) {
        const float x = std::bit_cast<float>(top << 8 | (top & 0xFF));
        const float fast = FastSqrt(x), untabled = FastSqrtUntabled(x);
        // Comparing bits lets equal NaNs match and tells -0 from 0. Only the first five
        // differences are reported.
        if (std::bit_cast<uint32_t>(fast) != std::bit_cast<uint32_t>(untabled) && ++wrong <= 5)
            ADD_FAILURE() << "bits " << std::hex << std::bit_cast<uint32_t>(x) << ": " << fast << " not " << untabled;
    }
}

} // namespace

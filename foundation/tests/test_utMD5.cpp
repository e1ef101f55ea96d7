/*
 * Checks MD5 digests of buffers, of data fed in pieces and of a grid's cells, against known
 * upper-case hex strings. DigestOfBuffer and DigestOfGrid work in one call, while data in pieces
 * needs Init, then Update for each piece, then HexDigest.
 */
#include "foundation/imaging/utMD5.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/imaging/utFloatGrid.h"

namespace {

TEST(MD5, DigestsOfBuffers)
{
    struct Case {
        std::string input;
        const char* digest;
    };
    // Padding adds one byte and an 8-byte length to 64-byte blocks: 55 + 1 + 8 = 64 still fits one
    // block, and 56 bytes need a second.
    const Case cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
        // Around the padding's block boundaries.
        {std::string(55, 'a'), "EF1772B6DFF9A122358552954AD0DF65"},
        {std::string(56, 'a'), "3B0C8AC703F828B04C6C197006D17218"},
        {std::string(63, 'a'), "B06521F39153D618550606BE297466D5"},
        {std::string(64, 'a'), "014842D480B571495A4A0363793F7367"},
        {std::string(65, 'a'), "C743A45E0D2E6A95CB859ADAE0248435"},
    };
    // One object serves all the cases, so each digest must start afresh.
    utMD5 md5;
    for (const Case& c : cases)
        EXPECT_EQ(md5.DigestOfBuffer(c.input.data(), c.input.size()), c.digest) << c.input.size();
}

TEST(MD5, UpdatesInPiecesGiveTheWholeDigest)
{
    std::string million(1000000, 'a');
    utMD5 md5;
    md5.Init();
    // 7 does not divide 64, so pieces straddle the blocks, and the last piece is a single byte
    // since 1000000 = 7 * 142857 + 1.
    for (size_t done = 0; done < million.size(); done += 7)
        md5.Update(million.data() + done, std::min<size_t>(7, million.size() - done));
    EXPECT_EQ(md5.HexDigest(), "7707D6AE4E027C70EEA2A935C2296F21");
}

TEST(MD5, DigestOfAGridIsThatOfItsCellsInRowOrder)
{
    utFloatGrid grid(3, 2, 0);
    const float cells[] = {0, 1.5f, -2, 9999999, 3.25f, -0.0f};
    // Column i % 3 and row i / 3 place the values in storage order.
    for (int i = 0; i < 6; ++i)
        grid.SetHeight(i % 3, i / 3, cells[i]);
    utMD5 md5;
    EXPECT_EQ(md5.DigestOfGrid(grid), "FFDA187C206B809B164B550001A02649");

    utFloatGrid same(&grid, true);
    EXPECT_EQ(md5.DigestOfGrid(same), "FFDA187C206B809B164B550001A02649");
    same.SetHeight(2, 1, 0.0f); // -0 and 0 differ in their bits
    EXPECT_NE(md5.DigestOfGrid(same), "FFDA187C206B809B164B550001A02649");

    utFloatGrid empty(0, 0, 0);
    // The same digest as for the empty input in the first test.
    EXPECT_EQ(md5.DigestOfGrid(empty), "D41D8CD98F00B204E9800998ECF8427E");
}

} // namespace

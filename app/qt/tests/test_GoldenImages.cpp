// The golden-image comparison of the widget tests: a stated count of differing pixels is allowed,
// one more fails, and a failure leaves the picture and a difference picture beside the program.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "testsupport/qt/QtTestSupport.h"

namespace {

TEST(GoldenImages, AllowsTheStatedCountAndShowsAMismatch)
{
    // Writing new goldens would write the altered pictures below over a real one.
    if (const char* update = std::getenv("CALVORA_UPDATE_GOLDEN"); update && std::string(update) == "1")
        GTEST_SKIP() << "new goldens are being written";
    const QImage golden((testsupport::GoldenFolder() / "form-base-images-off.png").c_str());
    ASSERT_FALSE(golden.isNull());
    EXPECT_TRUE(testsupport::MatchesGolden(golden, "form-base-images-off"));

    QImage changed = golden.convertToFormat(QImage::Format_RGB32);
    for (int x = 0; x < 3; ++x)
        changed.setPixel(x, 0, changed.pixel(x, 0) ^ 0x000101u);
    EXPECT_EQ(testsupport::CountDifferentPixels(changed, golden), 3);
    EXPECT_TRUE(testsupport::MatchesGolden(changed, "form-base-images-off", 3));

    const std::filesystem::path folder = testsupport::TestProgramPath().parent_path() / "ui-output";
    std::filesystem::remove(folder / "form-base-images-off.diff.png");
    const ::testing::AssertionResult result = testsupport::MatchesGolden(changed, "form-base-images-off", 2);
    EXPECT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find("3 pixels differ"), std::string::npos) << result.message();
    const QImage diff((folder / "form-base-images-off.diff.png").c_str());
    ASSERT_EQ(diff.size(), golden.size());
    EXPECT_EQ(diff.pixel(1, 0), qRgb(255, 0, 0));
    EXPECT_NE(diff.pixel(5, 5), qRgb(255, 0, 0));
    EXPECT_EQ(QImage((folder / "form-base-images-off.actual.png").c_str()).pixel(1, 0), changed.pixel(1, 0));

    // Another size never matches.
    EXPECT_FALSE(testsupport::MatchesGolden(changed.copy(0, 0, 10, 10), "form-base-images-off", 100000));
}

} // namespace

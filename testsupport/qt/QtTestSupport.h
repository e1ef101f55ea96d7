#pragma once
// What the widget tests share: pictures of widgets compared with golden images, and the path of
// the test program (for tests that run it again in another environment).
//
// Golden images are PNG files in testdata/ui/. A picture matches when it has the golden's size and
// at most allowedPixels pixels differ (0: exactly; a widget drawn with text may allow a stated few).
// On a mismatch, or when the golden is missing, the actual picture and a difference picture (the
// differing pixels red on grey) are written to ui-output/ beside the test program, named
// <name>.actual.png and <name>.diff.png, and the failure names them. With CALVORA_UPDATE_GOLDEN=1
// the actual picture is written as the new golden instead (to be looked at before committing).

#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <string>

class QWidget;

namespace testsupport {

// The widget as it paints itself, at one pixel a logical pixel, in 32-bit RGB.
QImage GrabWidget(QWidget& widget);

// The number of pixels that differ between two pictures of the same size (-1: sizes differ).
int CountDifferentPixels(const QImage& a, const QImage& b);

::testing::AssertionResult MatchesGolden(const QImage& actual, const std::string& name, int allowedPixels = 0);

// The folder of the golden images.
std::filesystem::path GoldenFolder();

void SetTestProgramPath(const char* path);
const std::filesystem::path& TestProgramPath();

} // namespace testsupport

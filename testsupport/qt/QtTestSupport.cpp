// Golden images of widget pictures, and the test program's path.
#include "testsupport/qt/QtTestSupport.h"

#include <QColor>
#include <QWidget>

#include <cstdlib>

namespace testsupport {
namespace {

// One path for the whole program, made on the first call and reached by reference:
// SetTestProgramPath writes the same object that TestProgramPath and MatchesGolden read. It is
// empty until it is set.
std::filesystem::path& ProgramPath()
{
    static std::filesystem::path path;
    return path;
}

// Brings both sides of a comparison to one format of 32-bit words. An image read from a PNG file
// has whatever format the reader chose, so its rows could not be read as QRgb as they are.
QImage Normalised(const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); }

} // namespace

QImage GrabWidget(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so whatever the widget leaves unpainted could differ
    // from run to run without this.
    image.fill(Qt::black);
    widget.render(&image);
    return image;
}

int CountDifferentPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return -1;
    const QImage x = Normalised(a), y = Normalised(b);
    int count = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const QRgb* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        // A pixel counts once for any difference in red, green or blue, however small: 0xFF102030
        // against 0xFF102031 adds 1. The mask leaves out the top byte, which holds no colour in
        // this format.
        for (int column = 0; column < x.width(); ++column)
            count += (p[column] & 0xFFFFFFu) != (q[column] & 0xFFFFFFu);
    }
    return count;
}

std::filesystem::path GoldenFolder() { return std::filesystem::path(CALVORA_TESTDATA) / "ui"; }

::testing::AssertionResult MatchesGolden(const QImage& actual, const std::string& name, int allowedPixels)
{
    const std::filesystem::path golden = GoldenFolder() / (name + ".png");
    const char* update = std::getenv("CALVORA_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        std::filesystem::create_directories(golden.parent_path());
        if (!Normalised(actual).save(QString::fromStdString(golden.string()), "PNG"))
            return ::testing::AssertionFailure() << "cannot write the golden image " << golden;
        return ::testing::AssertionSuccess() << "wrote the golden image " << golden;
    }
    const QImage expected(QString::fromStdString(golden.string()));
    const int different = expected.isNull() ? -1 : CountDifferentPixels(actual, expected);
    // A missing golden and one of another size both give -1, which has to be ruled out first,
    // because -1 <= allowedPixels would pass.
    if (different >= 0 && different <= allowedPixels)
        return ::testing::AssertionSuccess();

    // Without a program path the output goes under the working folder.
    const std::filesystem::path folder =
        (ProgramPath().empty() ? std::filesystem::current_path() : ProgramPath().parent_path()) / "ui-output";
    std::filesystem::create_directories(folder);
    const std::filesystem::path actualFile = folder / (name + ".actual.png");
    const std::filesystem::path diffFile = folder / (name + ".diff.png");
    const QImage shown = Normalised(actual);
    shown.save(QString::fromStdString(actualFile.string()), "PNG");
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    if (expected.isNull()) {
        failure << "no golden image " << golden << " (the picture is in " << actualFile << ")";
        return failure;
    }
    if (different < 0) {
        failure << name << ": the picture is " << actual.width() << "x" << actual.height() << ", the golden "
                << expected.width() << "x" << expected.height() << " (the picture is in " << actualFile << ")";
        return failure;
    }
    // From here on both pictures exist and have the same size, so a position in one is valid in
    // the other.
    const QImage wanted = Normalised(expected);
    QImage diff(shown.size(), QImage::Format_RGB32);
    for (int row = 0; row < shown.height(); ++row)
        for (int column = 0; column < shown.width(); ++column) {
            const QRgb p = shown.pixel(column, row), q = wanted.pixel(column, row);
            // The golden is drawn in middle greys, from 64 for black to 191 for white (255 / 2 +
            // 64), so that the red pixels stand out on dark and light parts alike.
            const int grey = qGray(q) / 2 + 64;
            diff.setPixel(column, row, (p & 0xFFFFFFu) != (q & 0xFFFFFFu) ? qRgb(255, 0, 0) : qRgb(grey, grey, grey));
        }
    diff.save(QString::fromStdString(diffFile.string()), "PNG");
    failure << name << ": " << different << " pixels differ from the golden image (" << allowedPixels
            << " allowed); see " << actualFile << " and " << diffFile;
    return failure;
}

void SetTestProgramPath(const char* path)
{
    ProgramPath() = path ? std::filesystem::path(path) : std::filesystem::path();
}

const std::filesystem::path& TestProgramPath() { return ProgramPath(); }

} // namespace testsupport

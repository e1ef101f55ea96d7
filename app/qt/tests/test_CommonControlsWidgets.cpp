// The shared controls as widgets, offscreen: the slider's messages over a drag, the font list's
// items and open width, the split-bar button's clicks and check, the all-keys edit inside a
// dialog, the swatch and static images, and the buffered paint scope on an image and a printer.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPdfWriter>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <utility>
#include <vector>

#include "app/CommonControls.h"
#include "app/qt/uiAllKeysDialogEdit.h"
#include "app/qt/uiFontPreviewCombo.h"
#include "app/qt/uiSplitBarRadioButton.h"
#include "app/qt/uiStaticImage.h"
#include "app/qt/utColourButton.h"
#include "app/qt/utMemDC.h"
#include "app/qt/utNiceSlider.h"
#include "testsupport/qt/QtTestSupport.h"

namespace {

// A slider whose channel is 110 pixels from x = 0, as the numbers below assume.
class ChannelSlider : public utNiceSlider {
public:
    QRect ChannelRect() const override { return QRect(0, 0, 110, 20); }
};

TEST(NiceSliderWidget, ADragSendsTrackPerChangeOnePositionAndTheReleaseLast)
{
    ChannelSlider slider;
    slider.resize(110, 20);
    slider.setRange(0, 100);
    slider.setValue(50);
    std::vector<std::pair<int, int>> messages; // (code, position); the release notice as (-16, 0)
    QObject::connect(&slider, &utNiceSlider::scrollMessage,
                     [&](int code, int position) { messages.emplace_back(code, position); });
    QObject::connect(&slider, &utNiceSlider::notifyMessage, [&](int code) { messages.emplace_back(code, 0); });
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(30, 10)); // 25 / 100 x 101: 25
    QTest::mouseMove(&slider, QPoint(60, 10));                      // 55
    QTest::mouseMove(&slider, QPoint(60, 10));                      // no change
    QTest::mouseMove(&slider, QPoint(200, 10));                     // the far right: 100, not 101
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(200, 10));
    EXPECT_EQ(messages, (std::vector<std::pair<int, int>>{{kScrollThumbTrack, 25},
                                                          {kScrollThumbTrack, 55},
                                                          {kScrollThumbTrack, 100},
                                                          {kScrollThumbPosition, 100},
                                                          {kNiceSliderReleasedCapture, 0}}));
    EXPECT_EQ(slider.value(), 100);
    // A click that changes nothing sends only the release notice.
    messages.clear();
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(200, 10));
    EXPECT_EQ(messages, (std::vector<std::pair<int, int>>{{kNiceSliderReleasedCapture, 0}}));
}

TEST(FontPreviewComboWidget, TwoFontsAtHeight25)
{
    uiFontPreviewCombo combo;
    combo.SetFontHeight(25, false);
    combo.FillFrom({QStringLiteral("DejaVu Sans"), QStringLiteral("@DejaVu Sans"), QStringLiteral("URW Gothic")});
    ASSERT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(combo.itemText(1), QStringLiteral("URW Gothic"));
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_TRUE(combo.itemData(0, uiFontPreviewCombo::kIsTrueTypeRole).toBool());
    EXPECT_FALSE(combo.itemData(1, uiFontPreviewCombo::kIsTrueTypeRole).toBool());
    QStyleOptionViewItem option;
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(combo.itemDelegate()->sizeHint(option, combo.model()->index(row, 0)).height(), 29);
        const QFont& face = combo.FaceFont(combo.itemText(row));
        EXPECT_LE(QFontMetrics(face).height(), 25);
    }
    // The open list: scroll bar + widest name + widest sample + 35.
    const QFontMetrics names(combo.font());
    const int widestName = std::max(names.horizontalAdvance(QStringLiteral("DejaVu Sans")),
                                    names.horizontalAdvance(QStringLiteral("URW Gothic")));
    int widestSample = 0;
    for (int row = 0; row < 2; ++row)
        widestSample = std::max(
            widestSample,
            QFontMetrics(combo.FaceFont(combo.itemText(row))).horizontalAdvance(QStringLiteral("abcdeABCDE123")));
    EXPECT_EQ(combo.WidestName(), widestName);
    EXPECT_EQ(combo.WidestSample(), widestSample);
    combo.show();
    combo.showPopup();
    EXPECT_EQ(combo.view()->minimumWidth(),
              combo.style()->pixelMetric(QStyle::PM_ScrollBarExtent) + widestName + widestSample + 35);
    combo.hidePopup();
}

TEST(FontPreviewComboWidget, AFamilyOfSeveralFoundriesIsListedOnceByItsOwnName)
{
    // Qt names a family that several foundries make "Family [Foundry]", once for each (here the
    // URW faces come so); the text engine knows the family by its own name alone.
    QStringList made;
    for (const QString& family : QFontDatabase::families())
        if (family.endsWith(']') && family.contains(QStringLiteral(" [")))
            made << family;
    if (made.isEmpty())
        GTEST_SKIP() << "no family of this system comes from two foundries";
    uiFontPreviewCombo combo;
    combo.FillFrom(made);
    ASSERT_GT(combo.count(), 0);
    QStringList listed;
    for (int row = 0; row < combo.count(); ++row) {
        const QString name = combo.itemText(row);
        EXPECT_FALSE(name.contains('[')) << name.toStdString();
        EXPECT_FALSE(listed.contains(name)) << name.toStdString() << " twice";
        listed << name;
    }
    EXPECT_LT(combo.count(), made.size());
}

// Whether any pixel of the columns [from, to) within the rows is darker than mid grey.
bool HasInk(const QImage& picture, int from, int to, int top, int bottom)
{
    for (int x = std::max(0, from); x < std::min(to, picture.width()); ++x)
        for (int y = top; y < bottom; ++y)
            if (qGray(picture.pixel(x, y)) < 128)
                return true;
    return false;
}

TEST(FontPreviewComboWidget, TheEditPartShowsTheSampleAfterItsOwnName)
{
    uiFontPreviewCombo combo;
    combo.SetFontHeight(20, false);
    combo.FillFrom({QStringLiteral("DejaVu Sans"), QStringLiteral("P052")});
    combo.resize(420, 32);
    combo.setCurrentIndex(1); // the shorter name: the edit part does not wait for the widest
    const QImage picture = testsupport::GrabWidget(combo);
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    const QRect edit =
        combo.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo);
    const int nameLeft = edit.left() + 25;
    const int nameWidth = QFontMetrics(combo.font()).horizontalAdvance(QStringLiteral("P052"));
    const int sampleLeft = edit.left() + 35 + nameWidth;
    EXPECT_TRUE(HasInk(picture, nameLeft, nameLeft + nameWidth, edit.top(), edit.bottom()));
    ASSERT_LT(nameWidth + 4, combo.WidestName());
    // The first ink after the name is the sample's first letter, where its own name puts it.
    int firstInk = nameLeft + nameWidth + 2;
    while (firstInk < edit.right() && !HasInk(picture, firstInk, firstInk + 1, edit.top(), edit.bottom()))
        ++firstInk;
    EXPECT_NEAR(firstInk, sampleLeft, 2);
}

TEST(SplitBarRadioButtonWidget, TwoQuickClicksAreTwoClicksAndSetCheckTwoClears)
{
    uiSplitBarRadioButton button;
    button.resize(17, 17);
    button.show();
    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(8, 8));
    QTest::mouseDClick(&button, Qt::LeftButton, {}, QPoint(8, 8)); // the second press of a double click
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_FALSE(button.IsPressed());
    EXPECT_EQ(button.SetCheckMessage(1), 1);
    EXPECT_EQ(button.GetCheckMessage(), 1);
    EXPECT_EQ(button.SetCheckMessage(2), 1);
    EXPECT_EQ(button.GetCheckMessage(), 0);
}

TEST(AllKeysDialogEditWidget, EnterEscAndTabStayInTheEdit)
{
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* edit = new uiAllKeysDialogEdit(&dialog);
    auto* other = new QPushButton(QStringLiteral("OK"), &dialog);
    other->setDefault(true);
    QObject::connect(other, &QPushButton::clicked, &dialog, &QDialog::accept);
    layout->addWidget(edit);
    layout->addWidget(other);
    // A window shortcut on Esc, as the main window's own would take it first.
    auto* close = new QAction(&dialog);
    close->setShortcut(Qt::Key_Escape);
    QObject::connect(close, &QAction::triggered, &dialog, &QDialog::reject);
    dialog.addAction(close);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    edit->setFocus();
    QSignalSpy enter(edit, &QLineEdit::returnPressed);
    QSignalSpy escape(edit, &uiAllKeysDialogEdit::escapePressed);
    QSignalSpy tab(edit, &uiAllKeysDialogEdit::tabPressed);
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Escape);
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(enter.count(), 1);
    EXPECT_EQ(escape.count(), 1);
    EXPECT_EQ(tab.count(), 1);
    EXPECT_TRUE(dialog.isVisible()); // neither accepted nor rejected
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_TRUE(edit->hasFocus());
}

TEST(ColourButtonWidget, SwatchInItsFrame)
{
    utColourButton button;
    button.resize(20, 12);
    EXPECT_EQ(button.colour, 0x966432u);
    button.colour = 0x0000FF; // red
    const QImage picture = testsupport::GrabWidget(button);
    EXPECT_EQ(picture.pixel(0, 0), qRgb(50, 50, 50));
    EXPECT_EQ(picture.pixel(0, 10), qRgb(50, 50, 50));
    EXPECT_EQ(picture.pixel(0, 11), qRgb(0, 0, 0)); // the bottom line runs under the left one
    EXPECT_EQ(picture.pixel(19, 11), qRgb(0, 0, 0));
    EXPECT_EQ(picture.pixel(19, 0), qRgb(0, 0, 0));
    EXPECT_EQ(picture.pixel(10, 6), qRgb(255, 0, 0));
}

TEST(StaticImageWidget, DrawsItsPictureStretchedAndTheLinkOpensOnAClick)
{
    QTemporaryDir folder;
    QImage source(2, 1, QImage::Format_RGB32);
    source.setPixel(0, 0, qRgb(0, 0, 255));
    source.setPixel(1, 0, qRgb(0, 255, 0));
    const QString path = folder.filePath(QStringLiteral("913.png"));
    ASSERT_TRUE(source.save(path));
    uiHyperlinkImage image;
    image.resize(40, 10);
    EXPECT_FALSE(image.LoadImage(913)); // not among the program's resources
    EXPECT_TRUE(image.Image().isNull());
    ASSERT_TRUE(image.LoadImageFrom(path));
    const QImage picture = testsupport::GrabWidget(image);
    EXPECT_EQ(picture.pixel(2, 5), qRgb(0, 0, 255));
    EXPECT_EQ(picture.pixel(37, 5), qRgb(0, 255, 0));
    EXPECT_EQ(uiStaticImage::ResourcePath(913, QStringLiteral("PNG")), QStringLiteral(":/PNG/913.png"));
    EXPECT_EQ(image.cursor().shape(), Qt::PointingHandCursor);

    std::vector<QString> opened;
    auto saved = uiHyperlinkImage::SetOpener([&](const QString& link) {
        opened.push_back(link);
        return true;
    });
    image.SetLink(QStringLiteral("https://example.invalid/store"));
    QTest::mouseClick(&image, Qt::LeftButton, {}, QPoint(20, 5));
    uiHyperlinkImage::SetOpener(std::move(saved));
    EXPECT_EQ(opened, std::vector<QString>{QStringLiteral("https://example.invalid/store")});
}

TEST(MemDC, DrawsIntoACopyOfTheTargetAndStraightOnAPrinter)
{
    QImage target(20, 20, QImage::Format_ARGB32_Premultiplied);
    target.fill(qRgb(0, 0, 255));
    {
        QPainter painter(&target);
        painter.setPen(QColor(255, 0, 0));
        {
            utMemDC buffered(painter, QRect(5, 5, 10, 10));
            ASSERT_TRUE(buffered.IsMemory());
            // Drawing in the target's coordinates, starting from what the target held there.
            buffered.Painter().drawPoint(7, 7);             // the target's pen was taken over
            EXPECT_EQ(target.pixel(7, 7), qRgb(0, 0, 255)); // not yet copied back
        }
    }
    EXPECT_EQ(target.pixel(7, 7), qRgb(255, 0, 0));
    EXPECT_EQ(target.pixel(6, 6), qRgb(0, 0, 255));
    EXPECT_EQ(target.pixel(2, 2), qRgb(0, 0, 255));

    QTemporaryDir folder;
    QPdfWriter printer(folder.filePath(QStringLiteral("page.pdf")));
    QPainter painter(&printer);
    utMemDC direct(painter, QRect(0, 0, 100, 100));
    EXPECT_FALSE(direct.IsMemory());
    EXPECT_EQ(&direct.Painter(), &painter);
}

} // namespace

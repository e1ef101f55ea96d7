// The slider edit's widgets offscreen: typing, the button and its pop-up, the pop-up's picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <vector>

#include "app/qt/utSliderEdit.h"
#include "testsupport/qt/QtTestSupport.h"

namespace {

struct Sent {
    int message, position, id;
    bool operator==(const Sent&) const = default;
};

struct Field {
    Field()
    {
        field.resize(120, 24);
        field.notify = [this](int m, int p, int id) { sent.push_back({m, p, id}); };
        field.beep = [this] { ++beeps; };
        field.show();
    }
    void Mouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), Qt::LeftButton, buttons, {});
        QApplication::sendEvent(target, &event);
    }
    utSliderEdit field{1234};
    std::vector<Sent> sent;
    int beeps = 0;
};

TEST(SliderEditWidget, TypingTakesNumbersInRangeAndBeepsAtTheRest)
{
    Field f;
    f.field.SetRange(0, 1, 95);
    ASSERT_TRUE(f.field.SetValue(40));
    EXPECT_EQ(f.field.text(), "40.0");
    f.field.selectAll();
    QTest::keyClicks(&f.field, "120");
    EXPECT_EQ(f.field.text(), "120"); // the text keeps what was typed
    EXPECT_DOUBLE_EQ(f.field.GetValue(), 12);
    EXPECT_EQ(f.beeps, 1); // "120" only
    f.field.selectAll();
    QTest::keyClicks(&f.field, "x");
    EXPECT_EQ(f.beeps, 2);
    EXPECT_DOUBLE_EQ(f.field.GetValue(), 12);
    EXPECT_EQ(f.sent.front(), (Sent{2225, 9999, 1234}));
    // The button strip is 8/10 of the height, and the text keeps clear of it.
    EXPECT_EQ(f.field.ButtonRect(), QRect(120 - 19, 0, 19, 24));
    EXPECT_EQ(f.field.textMargins().right(), 19);
}

TEST(SliderEditWidget, DraggingOffTheButtonOpensThePopupUnderThePointer)
{
    Field f;
    f.field.SetRange(0, 1, 95);
    f.field.SetValue(40);
    const QPoint button = f.field.ButtonRect().center();
    f.Mouse(&f.field, QEvent::MouseButtonPress, button, Qt::LeftButton);
    EXPECT_EQ(f.field.ButtonState(), 1);
    const QPoint off(button.x(), button.y() + 30);
    f.Mouse(&f.field, QEvent::MouseMove, off, Qt::LeftButton);
    utSliderPopup* popup = f.field.Popup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->size(), QSize(124, 20));
    EXPECT_EQ(popup->Model().GetThumbOffset(), 40);
    // The thumb's tip (12 + offset into the window) sits under the pointer, less one.
    // The platform may shift a shown pop-up by its own margin; a probe measures it.
    QWidget probe(nullptr, Qt::Popup);
    probe.move(100, 100);
    probe.show();
    const int shift = probe.x() - 100;
    probe.hide();
    EXPECT_EQ(popup->x() - shift, f.field.mapToGlobal(off).x() - 40 - 13);

    // Past the maximum: the form hears the positions, the value stops at 95.
    f.Mouse(popup, QEvent::MouseMove, QPoint(200, 10), Qt::LeftButton);
    EXPECT_EQ(f.sent.back(), (Sent{2225, 100, 1234}));
    EXPECT_DOUBLE_EQ(f.field.GetValue(), 40);
    f.Mouse(popup, QEvent::MouseMove, QPoint(12 + 95, 10), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(f.field.GetValue(), 95);
    f.Mouse(popup, QEvent::MouseButtonRelease, QPoint(12 + 95, 10), Qt::NoButton);
    EXPECT_EQ(f.sent.back(), (Sent{2226, 95, 1234}));
    EXPECT_EQ(f.field.ButtonState(), 0);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(f.field.Popup(), nullptr);
}

TEST(SliderEditWidget, AClickOnTheButtonOpensThePopupAtTheValue)
{
    Field f;
    f.field.SetRange(0, 0.2, 80);
    f.field.setText("50");
    const QPoint button = f.field.ButtonRect().center();
    f.Mouse(&f.field, QEvent::MouseButtonPress, button, Qt::LeftButton);
    f.Mouse(&f.field, QEvent::MouseButtonRelease, button, Qt::NoButton);
    utSliderPopup* popup = f.field.Popup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->Model().GetThumbOffset(), 100); // 50 lies past the pop-up's 20
    QTest::keyClick(popup, Qt::Key_Escape);
    EXPECT_EQ(f.sent.back(), (Sent{2226, 100, 1234}));
    EXPECT_TRUE(testsupport::MatchesGolden(utSliderPopup(0, 0, 40, 0, 100, &f.field, false).Render(), "slider-popup"));
}

} // namespace

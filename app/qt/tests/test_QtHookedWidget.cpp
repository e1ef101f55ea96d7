// Hooks on a real widget: its events go down the chain, the later hook first; a hook can eat an
// event; the widget's destruction takes every hook out; the last hook out leaves the widget as it
// was, unfiltered.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <memory>
#include <vector>

#include "app/qt/QtHookedWidget.h"
#include "app/utSubclassWnd.h"

namespace {

constexpr auto kPing = QEvent::Type(QEvent::User + 7);

struct CountingWidget : QWidget {
    bool event(QEvent* e) override
    {
        if (e->type() == kPing)
            ++pings;
        return QWidget::event(e);
    }
    int pings = 0;
};

struct PingHook : utSubclassWnd {
    PingHook(int id, std::vector<int>& order) : id(id), order(&order) {}
    intptr_t WindowProc(uint32_t m, uintptr_t w, intptr_t l) override
    {
        if (m == kPing) {
            order->push_back(id);
            if (eat)
                return 1;
        }
        return utSubclassWnd::WindowProc(m, w, l);
    }
    int id;
    std::vector<int>* order;
    bool eat = false;
};

void Ping(QWidget& w)
{
    QEvent e(kPing);
    QCoreApplication::sendEvent(&w, &e);
}

TEST(QtHookedWidget, HooksSeeTheWidgetsEventsTheLaterFirst)
{
    auto widget = std::make_unique<CountingWidget>();
    std::vector<int> order;
    PingHook first(1, order), second(2, order);
    ASSERT_TRUE(first.HookWindow(QtHookWindowOf(*widget)));
    ASSERT_TRUE(second.HookWindow(QtHookWindowOf(*widget)));
    Ping(*widget);
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
    EXPECT_EQ(widget->pings, 1) << "then the widget's own handling";

    second.eat = true;
    Ping(*widget);
    EXPECT_EQ(widget->pings, 1) << "an answered event does not reach the widget";
    second.Unhook();
    order.clear();
    Ping(*widget);
    EXPECT_EQ(order, (std::vector<int>{1}));
    EXPECT_EQ(widget->pings, 2);

    // Destroyed: every hook is out before the widget's last message; hooks outliving it are safe.
    second.HookWindow(QtHookWindowOf(*widget));
    widget.reset();
    EXPECT_FALSE(first.IsHooked());
    EXPECT_FALSE(second.IsHooked());
}

TEST(QtHookedWidget, TheLastHookOutLeavesTheWidgetUnfiltered)
{
    CountingWidget widget;
    std::vector<int> order;
    {
        PingHook only(1, order);
        only.eat = true;
        only.HookWindow(QtHookWindowOf(widget));
        Ping(widget);
        EXPECT_EQ(widget.pings, 0);
    } // its destructor unhooks it
    Ping(widget);
    EXPECT_EQ(widget.pings, 1);
    EXPECT_EQ(order, (std::vector<int>{1}));
    // A hook that takes itself out while it handles an event.
    struct SelfRemover : utSubclassWnd {
        intptr_t WindowProc(uint32_t m, uintptr_t w, intptr_t l) override
        {
            if (m == kPing)
                Unhook();
            return m == kPing ? 0 : utSubclassWnd::WindowProc(m, w, l);
        }
    } self;
    self.HookWindow(QtHookWindowOf(widget));
    Ping(widget);
    EXPECT_FALSE(self.IsHooked());
    EXPECT_EQ(widget.pings, 2);
    Ping(widget);
    EXPECT_EQ(widget.pings, 3);
}

} // namespace

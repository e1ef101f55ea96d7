// The window scroller: bar ranges from the client and content sizes, scrolling by command and by
// the wheel (fine wheels added up to whole notches).
#include <gtest/gtest.h>

#include <vector>

#include "app/utWindowScroller.h"

namespace {

// Records what the scroller asks for without moving anything. The arrays are indexed by Bar, and
// the thumb's track position is kept apart from the scroll position, as during a drag.
struct FakeScrollWindow : utScrollWindow {
    int width = 200, height = 300, lines = 3;
    int pos[2] = {0, 0};
    int track[2] = {0, 0};
    int maximum[2] = {0, 0};
    // When position and contents agree, each sum is the negative of its bar's position; the tests
    // check both to catch one changing without the other.
    int dx = 0, dy = 0; // the contents' offset, added up
    void GetClientSizeWithScrollBars(int& w, int& h) const override { w = width, h = height; }
    int GetScrollPos(Bar bar) const override { return pos[bar]; }
    void SetScrollInfo(Bar bar, int, int max, int, int position) override
    {
        maximum[bar] = max;
        pos[bar] = position;
    }
    void SetScrollPos(Bar bar, int position) override { pos[bar] = position; }
    int GetTrackPos(Bar bar) const override { return track[bar]; }
    void ScrollContents(int x, int y) override { dx += x, dy += y; }
    int WheelScrollLines() const override { return lines; }
};

struct Scroller : ::testing::Test {
    FakeScrollWindow window;
    utWindowScroller scroller;
    void SetUp() override
    {
        // The client is 200 x 300 and the content 150 x 1000, so only the vertical bar has
        // anything to scroll.
        scroller.SetWindow(&window);
        scroller.SetContentSize(150, 1000);
    }
    int Position() const { return scroller.GetPosition(utScrollWindow::Vertical); }
};

TEST_F(Scroller, UpdateStopsOneShortWhileCommandsReachTheEnd)
{
    // The range runs from 0 and includes its maximum, so 1000 units end at 999.
    EXPECT_EQ(window.maximum[utScrollWindow::Vertical], 999);
    EXPECT_EQ(scroller.GetPage(utScrollWindow::Vertical), 300);
    EXPECT_EQ(scroller.GetPage(utScrollWindow::Horizontal), 0); // content narrower than the window
    // Pages of 300 give 300, 600 and 900, but the last is limited to 1000 - 300 = 700, and the
    // fourth changes nothing.
    for (int i = 0; i < 4; ++i)
        scroller.OnVScroll(utWindowScroller::PageDown);
    EXPECT_EQ(Position(), 700);
    EXPECT_EQ(window.dy, -700);
    // Update limits the position to 999 - 300 = 699, one less than commands allow, so it moves the
    // contents back by one.
    scroller.Update();
    EXPECT_EQ(Position(), 699);
    EXPECT_EQ(window.dy, -699);
    window.track[utScrollWindow::Vertical] = 5000;
    scroller.OnVScroll(utWindowScroller::ThumbTrack);
    EXPECT_EQ(Position(), 700);
    // The wheel counts as handled even at the end, where the position cannot move further.
    EXPECT_TRUE(scroller.OnMouseWheel(-120));
    EXPECT_EQ(Position(), 700);
}

TEST_F(Scroller, ContentThatFitsScrollsBackToTheOrigin)
{
    scroller.OnVScroll(utWindowScroller::LineDown);
    scroller.OnVScroll(utWindowScroller::LineDown);
    ASSERT_EQ(window.dy, -120);
    // Content of 100 x 100 fits, so the position returns to 0 and the contents move back by the
    // 120 scrolled before. With nothing to scroll, the wheel is then reported as not handled.
    scroller.SetContentSize(100, 100);
    EXPECT_EQ(window.maximum[utScrollWindow::Vertical], 0);
    EXPECT_EQ(Position(), 0);
    EXPECT_EQ(window.dy, 0);
    EXPECT_FALSE(scroller.OnMouseWheel(-120));
}

TEST_F(Scroller, ShrinkingTheWindowRescalesThePosition)
{
    scroller.OnVScroll(utWindowScroller::PageDown);
    ASSERT_EQ(Position(), 300);
    // Halving the height halves the position, 300 * 150 / 300 = 150, and the contents follow.
    window.height = 150;
    scroller.OnSize();
    EXPECT_EQ(Position(), 150);
    EXPECT_EQ(window.dy, -150);
}

TEST_F(Scroller, WheelScrollsLinesByWholeNotches)
{
    struct Case {
        int lines;
        std::vector<int> deltas;
        int expected;
    };
    // In the line cases, three wheel lines make one step of 60: two notches of 3 lines, or one
    // notch of 6, give 120. The whole-page setting moves by the client height, 300.
    for (const Case& c : {
             Case{3, {-240}, 120},                 // two line steps of 60
             Case{3, {-120}, 60},                  // at least one line a notch
             Case{6, {-120}, 120},                 //
             Case{3, {-30, -30, -30}, 0},          // a fine wheel: not a notch yet
             Case{3, {-30, -30, -30, -30}, 60},    // now it is
             Case{3, {-30, -30, 30, -30, -30}, 0}, // a turn back starts again
             Case{utScrollWindow::kWholePage, {-120}, 300},
         }) {
        // Each case needs its own scroller, since an unfinished notch is carried over to the next
        // wheel message.
        FakeScrollWindow w;
        w.lines = c.lines;
        utWindowScroller s;
        s.SetWindow(&w);
        s.SetContentSize(100, 1000);
        for (int delta : c.deltas)
            EXPECT_TRUE(s.OnMouseWheel(delta));
        EXPECT_EQ(s.GetPosition(utScrollWindow::Vertical), c.expected) << c.lines << " lines, " << c.deltas.size();
    }
    // Two notches down give 120, and one notch up takes 60 back.
    scroller.OnMouseWheel(-240);
    scroller.OnMouseWheel(120);
    EXPECT_EQ(Position(), 60);
}

} // namespace

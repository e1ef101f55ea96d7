#pragma once
// Scrolls the contents of a child window that is larger than its client area: the two scroll
// bars' ranges and pages, commands from the bars and the mouse wheel. The window itself is reached
// through utScrollWindow (the widget implements it; a fake in tests).
//
// A fine wheel (a touchpad) sends many small deltas: they are added up and scroll only once they
// make a whole notch of 120, so small touches do not each scroll a full line.

class utScrollWindow {
public:
    enum Bar { Horizontal = 0, Vertical = 1 };
    virtual ~utScrollWindow() = default;
    // The client area with the room of shown scroll bars counted in.
    virtual void GetClientSizeWithScrollBars(int& width, int& height) const = 0;
    virtual int GetScrollPos(Bar bar) const = 0;
    // Range, page and position in one call; the bar is redrawn.
    virtual void SetScrollInfo(Bar bar, int minimum, int maximum, int page, int position) = 0;
    // The position alone (redrawn).
    virtual void SetScrollPos(Bar bar, int position) = 0;
    // The position the thumb is dragged to.
    virtual int GetTrackPos(Bar bar) const = 0;
    // Moves the window's contents by (dx, dy) pixels.
    virtual void ScrollContents(int dx, int dy) = 0;
    // The system's wheel-scroll lines; kWholePage for a page at a time.
    virtual int WheelScrollLines() const = 0;
    static constexpr int kWholePage = -1;
};

class utWindowScroller {
public:
    enum Code { LineUp = 0, LineDown = 1, PageUp = 2, PageDown = 3, ThumbPosition = 4, ThumbTrack = 5, EndScroll = 8 };
    static constexpr int kLineStep = 60;
    static constexpr int kWheelNotch = 120;

    void SetWindow(utScrollWindow* window) { m_window = window; }
    void Detach() { m_window = nullptr; }
    // Stores the size and updates when there is a window.
    void SetContentSize(int width, int height);
    void OnSize() { Update(); }
    // Both bars from the client size; the contents scroll by what the positions changed.
    void Update();
    void OnHScroll(int code) { Scroll(utScrollWindow::Horizontal, code); }
    void OnVScroll(int code) { Scroll(utScrollWindow::Vertical, code); }
    // False without a window or with nothing to scroll vertically; else true (also when the
    // deltas added so far are still short of a notch).
    bool OnMouseWheel(int delta);

    int GetPage(utScrollWindow::Bar bar) const { return m_page[bar]; }
    int GetPosition(utScrollWindow::Bar bar) const { return m_position[bar]; }

private:
    int UpdateBar(utScrollWindow::Bar bar, int client, int content);
    void Scroll(utScrollWindow::Bar bar, int code);

    utScrollWindow* m_window = nullptr;
    int m_page[2] = {0, 0};
    int m_content[2] = {0, 0};
    int m_position[2] = {0, 0};
    int m_wheelRest = 0;
};

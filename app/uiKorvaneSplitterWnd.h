#pragma once
// The main frame's two-row splitter around a toolbox and its companion pane, without a toolkit:
// which window shows in which row, hiding and showing one pane (so that a full-height form in the
// toolbox gets the whole height), the drag limit and the show command posted when the splitter
// comes back from a zero size. The widget in app/qt/ (QtKorvaneSplitterWnd, a QSplitter) is its
// host and does what the model decides.

#include <string>
#include <vector>

#include "app/KorvaneToolbox.h"
#include "platform/WindowHandle.h"

// What the model asks of the splitter's widget.
class uiKorvaneSplitterHost {
public:
    virtual ~uiKorvaneSplitterHost() = default;
    // The rows from the top, each a pane window; the widget shows these and hides the others.
    virtual void SetRows(const std::vector<WindowHandle>& rows) = 0;
    virtual WindowHandle GetActivePane() const = 0;
    virtual void SetActivePane(WindowHandle pane) = 0;
    // The client area's height in pixels, and the two rows' heights (see SetRowHeights below).
    virtual int GetClientHeight() const { return 0; }
    virtual void SetRowHeights(int topIdeal, int topMinimum, int bottomIdeal, int bottomMinimum)
    {
        (void)topIdeal;
        (void)topMinimum;
        (void)bottomIdeal;
        (void)bottomMinimum;
    }
};

class uiKorvaneSplitterWnd : public KorvaneToolboxSplitter {
public:
    static constexpr int kFirstPaneId = 59648; // AFX_IDW_PANE_FIRST
    static constexpr int kDefaultPaneSize = 175;
    static constexpr int kIdealWidth = 150;
    static constexpr int kBorder = 2;

    uiKorvaneSplitterWnd() = default;

    // Remembers the show command and the windows (exchanged when the splitter is swapped); with
    // both windows and the host, the splitter is made: the first window in row 0, the second in
    // row 1. False when something is missing (nothing made).
    bool Setup(WindowHandle first, WindowHandle second, uiKorvaneSplitterHost* host, const std::string& caption,
               int showCommand);
    bool IsCreated() const { return m_host != nullptr; }
    const std::string& GetCaption() const { return m_caption; }

    void SetPaneSize(int pixels) { m_paneSize = pixels; }
    int GetPaneSize() const { return m_paneSize; }
    void SetSwapped(bool swapped) { m_swapped = swapped; }
    bool IsSwapped() const { return m_swapped; }
    void SetHitTesting(bool on) { m_hitTesting = on; }
    bool IsHitTesting() const { return m_hitTesting; }

    // Hides the second window when swapped, else the first; ShowOtherPane shows it again.
    void HideOtherPane();
    void ShowOtherPane();
    // -- KorvaneToolboxSplitter: a full-height form hides the companion pane.
    void ShowOtherPane(bool show) override { show ? ShowOtherPane() : HideOtherPane(); }
    int GetClientHeight() const override { return m_host ? m_host->GetClientHeight() : 0; }
    bool ShowsBothRows() const override { return m_rows.size() == 2; }
    // Only while both rows show: a single row takes the whole height.
    void SetRowHeights(int topIdeal, int topMinimum, int bottomIdeal, int bottomMinimum) override;

    // Hiding a window: nothing unless both exist and it is not hidden already; the other one is
    // shown first when hidden, takes the activation when the hidden one had it, and becomes row 0.
    void HidePane(WindowHandle pane);
    void ShowPane(WindowHandle pane);
    bool IsHidden(WindowHandle pane) const;
    const std::vector<WindowHandle>& Rows() const { return m_rows; }

    // After the widget resized: the first positive size after a zero width or height posts the show
    // command (when one is set) to the main window; a new size runs onResized.
    void OnSize(int width, int height);
    // The divider's position while dragged within a splitter height high: kept the pane size away
    // from the top and from the bottom (when the splitter is too small for both, the top wins).
    int ClampDivider(int position, int height) const;
    // The upper row's new ideal height when the divider is dropped: unchanged when it equals the
    // row's minimum height.
    static int IdealHeightAfterDrop(int currentIdeal, int dropped, int minimum)
    {
        return currentIdeal == minimum ? currentIdeal : dropped;
    }

    WindowHandle GetFirst() const { return m_first; }
    WindowHandle GetSecond() const { return m_second; }

private:
    void Apply();

    WindowHandle m_first = nullptr;
    WindowHandle m_second = nullptr;
    bool m_firstHidden = false;
    bool m_secondHidden = false;
    int m_paneSize = kDefaultPaneSize;
    bool m_swapped = false;
    int m_lastWidth = 0;
    int m_lastHeight = 0;
    int m_showCommand = 0;
    bool m_hitTesting = true;
    std::string m_caption;
    uiKorvaneSplitterHost* m_host = nullptr;
    std::vector<WindowHandle> m_rows;
};

#pragma once
// The progress windows of the program, plain: a bar drawn from a nine-tile skin over the first
// pane of the main window's status bar, the operation's title written into the pane, an optional
// Cancel button at the pane's right end, and the waiting window messages dispatched at every update
// so that the user interface stays alive while the operation runs on its thread. The window reaches
// the screen only through uiProgressSurface, which the shell implements over its status bar; times
// come from the shell's clock (utTimerHost.h).
//
// For the shell (program/): install a surface, then these hooks, so that CreateProgressWindow
// and StepFileProgress make and step these windows:
//
//     InstallProgressSurface(&statusBarSurface);
//     services.progressWindowHooks = SkinProgressWindowHooks();
//     services.fileProgressHooks = SkinFileProgressHooks();
//
// CreateProgressWindow(title, cancellable, bounce, animationTime) then makes a bouncing window
// with that period when animationTime is above 0 (bounce: to and fro, else wrapping from 99 to 0),
// otherwise a percentage window of 0 to 100; none while no surface is installed or it has no
// status bar.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/services/AppProgress.h"
#include "foundation/services/utBitmapResource.h"
#include "foundation/services/utDialogWindow.h"

// A 32-bit picture the bar is painted into: top row first, each pixel 0xAARRGGBB (the layout of
// QImage::Format_ARGB32).
struct uiPixelImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    void Reset(int w, int h, std::uint32_t fill = 0)
    {
        width = w;
        height = h;
        pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill);
    }
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The status bar as the progress window uses it; the shell's implements it over its widgets.
// Rectangles are in the status bar's client coordinates.
class uiProgressSurface {
public:
    virtual ~uiProgressSurface() = default;
    virtual bool HasStatusBar() const = 0;
    // Pane 0 (the message pane): its rectangle and text.
    virtual utRect PaneRect() const = 0;
    virtual std::string PaneText() const = 0;
    virtual void SetPaneText(const std::string& text) = 0;
    virtual void RepaintStatusBar() = 0;
    // The width of a text in the status bar's font, in pixels.
    virtual int TextWidth(const std::string& text) const = 0;
    // The bar's window, with a static edge and the wait cursor: shown at the rectangle (its client
    // area is the rectangle less one pixel each side) with the picture as its client content.
    virtual void ShowBar(const utRect& rect, const uiPixelImage& picture) = 0;
    virtual void HideBar() = 0;
    // The Cancel button (text "Cancel", command 123, bitmaps 196 and 197) at the rectangle.
    virtual void ShowCancelButton(const utRect& rect) = 0;
    virtual void HideCancelButton() = 0;
    // Whether the left mouse button is down with the cursor over the Cancel button now.
    virtual bool IsCancelButtonHeld() const = 0;
    // Whether the button was clicked since the last call (the call clears it).
    virtual bool TakeCancelClick() = 0;
    // Removes and dispatches every waiting message of the thread.
    virtual void PumpMessages() = 0;
};

// Installs the surface (none: no progress windows) and answers the one it replaced.
uiProgressSurface* InstallProgressSurface(uiProgressSurface* surface);
uiProgressSurface* GetProgressSurface();

// The nine tiles of a skin, cut from a skin picture nine tiles wide and stretched to a height.
// Pixels of cyan (red 0, green 255, blue 255) are transparent.
struct uiSkinTiles {
    int tileWidth = 0;
    int tileHeight = 0;
    std::array<std::vector<std::uint32_t>, 9> tiles; // each tileWidth x tileHeight, top row first
    std::array<bool, 9> opaque{};                    // the tile has no masked pixel
};
// The tiles for a bar of that client height (the skin stretched to it); none when the skin is
// narrower than nine pixels or the height is not positive.
std::optional<uiSkinTiles> PrepareSkin(const utAlphaBitmap& skin, int height);
// The built-in skins: the percentage bar's (90 by 16) and the bouncing bar's (bitmap 199 when it
// is registered, else a built-in one of the same size).
utAlphaBitmap DefaultProgressSkin();
inline constexpr int kBouncingSkinBitmapId = 199;
utAlphaBitmap BouncingProgressSkin();

// Where the bar lies in a client area of that width, in pixels.
struct uiBarGeometry {
    int barLength = 0; // where the right border goes: width less one tile
    int startPixel = 0;
    int endPixel = 0;
    bool operator==(const uiBarGeometry&) const = default;
};
uiBarGeometry ComputeBarGeometry(int clientWidth, int tileWidth, int lower, int upper, int start, int end);
// Paints the bar's tiles into the picture (clientWidth by the tiles' height, made anew when its
// size differs); a reversed bar is mirrored.
void PaintProgressBar(const uiSkinTiles& tiles, const uiBarGeometry& geometry, int clientWidth, bool reversed,
                      uiPixelImage& picture);

// The progress window.
class uiSkinProgress : public utProgressWindow {
public:
    // A percentage window: positions 0 to range, text mode 1 writes the percentage after the
    // title. skin: the skin picture, none for the default one. None when there is no surface or
    // status bar, or the skin cannot be prepared.
    static std::unique_ptr<uiSkinProgress> OpenPercentage(const std::string& title, int range, int textMode,
                                                          bool cancellable, const utAlphaBitmap* skin = nullptr,
                                                          bool reversed = false);
    // A bouncing window: the bar moves by time, one position per period / 100 ms (at least 10 ms),
    // to and fro (bounce) or wrapping from 99 to 0; title alone.
    static std::unique_ptr<uiSkinProgress> OpenBouncing(const std::string& title, bool cancellable, bool bounce,
                                                        int periodMs);
    // Closes the window: pane 0 gets the idle message back.
    ~uiSkinProgress() override;
    uiSkinProgress(const uiSkinProgress&) = delete;
    uiSkinProgress& operator=(const uiSkinProgress&) = delete;

    // -- utProgressBar: each update refreshes, pumps and answers false once Cancel was clicked.
    bool SetPercentProgress(int percent) override;
    bool StepProgress() override;
    bool IsCancelled() override;
    void SetText(const std::string& text, bool redraw) override;
    // -- utProgressWindow
    bool SetRange(int low, int high, int step, bool keepPosition, bool redraw) override;
    void SetPosition(int position, bool redraw) override;
    void Step() override;
    void PumpMessages() override;

    // Writes the pane's text and places and repaints the bar (the 500 ms timer runs it too).
    void Refresh();

    // What the window shows now.
    const std::string& GetPaneText() const { return m_lastPaneText; }
    const utRect& GetBarRect() const { return m_barRect; }
    const uiPixelImage& GetPicture() const { return m_picture; }
    const uiBarGeometry& GetGeometry() const { return m_drawn; }
    int GetEndValue() const { return m_end; }
    int GetBouncingPosition() const { return m_position; }
    int GetInterval() const { return m_interval; }
    bool HasCancelButton() const { return m_cancellable; }

    static constexpr int kCancelButtonWidth = 20;
    static constexpr int kCancelCommandId = 123;
    static constexpr int kRefreshMs = 500;
    static constexpr unsigned kIdleMessageId = 57345;

private:
    uiSkinProgress(uiProgressSurface& surface, const std::string& title, bool cancellable);
    bool Prepare(const utAlphaBitmap& skin);
    bool Update();

    uiProgressSurface& m_surface;
    std::string m_title;
    std::string m_lastPaneText;
    std::string m_savedPaneText;
    int m_textMode = 0;
    int m_lower = 0, m_upper = 100, m_step = 1;
    int m_start = 0, m_end = 0;
    bool m_reversed = false;
    bool m_cancellable = false;
    bool m_clicked = false;
    std::optional<uiSkinTiles> m_tiles;
    uiPixelImage m_picture;
    utRect m_barRect;
    uiBarGeometry m_drawn;
    bool m_drawnOnce = false;
    // What the last refresh showed.
    utRect m_refreshedPane;
    int m_refreshedEnd = -1;
    std::string m_refreshedTitle;
    int m_timer = 0;
    // Bouncing mode.
    bool m_bouncing = false;
    bool m_bounce = true;
    bool m_up = true;
    int m_interval = 50;
    int m_position = 0;
    std::int64_t m_lastTick = 0;
    std::int64_t m_nextTick = 0;
};

// The job file's save progress: one program-wide bouncing window ("Saving File", no Cancel, a
// period of 2000 ms) that every instance shares and StepFileProgress steps. It never reports a
// cancel. Holds the application busy while it lives.
class uiFileLoadSaveProgress : public utProgressBar {
public:
    uiFileLoadSaveProgress();
    // Deletes the shared window.
    ~uiFileLoadSaveProgress() override;
    uiFileLoadSaveProgress(const uiFileLoadSaveProgress&) = delete;
    uiFileLoadSaveProgress& operator=(const uiFileLoadSaveProgress&) = delete;

    bool SetPercentProgress(int percent) override; // always true
    bool StepProgress() override;                  // always true
    bool IsCancelled() override { return false; }
    void SetText(const std::string&, bool) override {}

    // The stage texts as the window's title: vectors (text 860), toolpaths (861), models (862).
    void ShowVectorStage();
    void ShowToolpathStage();
    void ShowModelStage();

    // The shared window, if one is open; Step steps it and pumps.
    static uiSkinProgress* SharedWindow();
    static void StepShared();
    // Deletes the shared window early.
    static void CloseShared();

private:
    utWorkingFlag m_busy;
    std::string m_stages[3];
};

// Registers the progress windows' bitmaps: the bouncing skin (199) and the Cancel button's normal
// and pressed pictures (196, 197, 16 by 16). The program calls it with its other registrations.
inline constexpr int kCancelBitmapId = 196;
inline constexpr int kCancelPressedBitmapId = 197;
void RegisterProgressBitmaps();

// The hooks that make the windows above (see the top of this header).
utProgressWindowHooks SkinProgressWindowHooks();
utFileProgressHooks SkinFileProgressHooks();

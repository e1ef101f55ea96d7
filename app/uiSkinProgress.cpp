// The skin progress window, the file progress and the hooks that make them.
#include "app/uiSkinProgress.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "foundation/services/utTimerHost.h"
#include "foundation/text/utStringTable.h"

namespace {

// Not owned. An open window keeps its own reference to the surface it was opened on, so a surface
// has to outlive its windows.
uiProgressSurface* g_surface = nullptr;
// Empty while no file progress runs and also when no window could be opened, so its users test it
// first.
std::unique_ptr<uiSkinProgress> g_fileWindow;

constexpr std::uint32_t kMaskColour = 0x00FFFFu; // cyan, in 0xRRGGBB
constexpr int kSkinWidth = 90;
constexpr int kSkinHeight = 16;

// A skin of nine 10-pixel tiles of the given colours (0xRRGGBB), shaded towards the bottom.
utAlphaBitmap BuildSkin(const std::array<std::uint32_t, 9>& colours)
{
    utAlphaBitmap skin;
    skin.width = kSkinWidth;
    skin.height = kSkinHeight;
    skin.pixels.resize(static_cast<std::size_t>(kSkinWidth) * kSkinHeight);
    for (int y = 0; y < kSkinHeight; ++y)
        for (int x = 0; x < kSkinWidth; ++x) {
            const std::uint32_t c = colours[static_cast<std::size_t>(x / 10)];
            // The upper eight rows keep the plain colour, then each row is 4 darker: row 8 by 0,
            // row 15 by 28, so a channel of 0xE0 ends at 0xC4.
            const int shade = y < kSkinHeight / 2 ? 0 : (y - kSkinHeight / 2) * 4;
            // The subtraction is signed and stops at 0. An unsigned one would wrap for dark
            // channels and spill into the neighbouring ones.
            auto channel = [shade](std::uint32_t v) { return static_cast<std::uint32_t>(std::max(0, int(v) - shade)); };
            const std::uint32_t r = channel(c >> 16 & 0xFF), g = channel(c >> 8 & 0xFF), b = channel(c & 0xFF);
            skin.pixels[static_cast<std::size_t>(y) * kSkinWidth + x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    return skin;
}

// UTF-8: drops the last character.
void DropLastCharacter(std::string& text)
{
    while (!text.empty()) {
        const unsigned char c = static_cast<unsigned char>(text.back());
        text.pop_back();
        // Bytes of the form 10xxxxxx continue a character, any other byte starts one. For "é" (C3
        // A9) the loop removes A9, goes on, removes C3 and stops, so no half character is left
        // behind.
        if ((c & 0xC0) != 0x80)
            break;
    }
}

} // namespace

// Replaces the pointer for windows opened from now on; those already open stay on their old
// surface.
uiProgressSurface* InstallProgressSurface(uiProgressSurface* surface) { return std::exchange(g_surface, surface); }

uiProgressSurface* GetProgressSurface() { return g_surface; }

// The order of the colours is the tile order PaintProgressBar relies on: 0 and 8 are the outer
// borders, 1 and 6 lie beside the bar, 2 and 5 are its ends, 4 its body, 3 the piece at its
// middle, 7 the empty track.
utAlphaBitmap DefaultProgressSkin()
{
    // Borders grey, the bar in greens, its surroundings the pane's light grey.
    return BuildSkin({0x808080, 0xE0E0E0, 0x2E8B3A, 0x7FD98A, 0x3CB44B, 0x2E8B3A, 0xE0E0E0, 0xF0F0F0, 0x808080});
}

utAlphaBitmap BouncingProgressSkin()
{
    // A registered bitmap goes before the built-in colours, so the look can be replaced without
    // touching this code.
    if (auto registered = LoadAlphaBitmap(kBouncingSkinBitmapId))
        return *registered;
    return BuildSkin({0x808080, 0xE0E0E0, 0x2F5FA8, 0x9CC0F0, 0x4A7FD0, 0x2F5FA8, 0xE0E0E0, 0xF0F0F0, 0x808080});
}

std::optional<uiSkinTiles> PrepareSkin(const utAlphaBitmap& skin, int height)
{
    // Columns left over after the division are ignored: a skin 95 wide still gives tiles of 10.
    const int tileWidth = skin.width / 9;
    if (tileWidth <= 0 || height <= 0 || skin.height <= 0)
        return std::nullopt;
    uiSkinTiles tiles;
    tiles.tileWidth = tileWidth;
    tiles.tileHeight = height;
    for (int t = 0; t < 9; ++t) {
        std::vector<std::uint32_t>& tile = tiles.tiles[static_cast<std::size_t>(t)];
        tile.resize(static_cast<std::size_t>(tileWidth) * height);
        for (int y = 0; y < height; ++y) {
            // Picks the nearest source row without blending, which keeps the mask colour exact.
            // Stretching 16 rows to 20, row 19 reads 19 * 16 / 20 = 15.
            const int sy = std::min(skin.height - 1, y * skin.height / height);
            for (int x = 0; x < tileWidth; ++x) {
                // The screen has no alpha: the copy is opaque, cyan stays the mask.
                const std::uint32_t p = skin.At(t * tileWidth + x, sy) & 0x00FFFFFFu;
                // 0 marks a masked pixel. It can't be mistaken for black, which is stored as
                // 0xFF000000.
                tile[static_cast<std::size_t>(y) * tileWidth + x] = p == kMaskColour ? 0u : (0xFF000000u | p);
            }
        }
        // Lets PaintProgressBar copy whole rows of this tile instead of testing pixel by pixel.
        tiles.opaque[static_cast<std::size_t>(t)] = std::find(tile.begin(), tile.end(), 0u) == tile.end();
    }
    return tiles;
}

// Maps positions to pixels. The end tile's left edge travels from one tile width up to barLength.
// With a width of 200, tiles of 10 and a range of 0 to 100, position 50 gives barLength 190,
// endPixel 10 + 50 * 180 / 100 = 100 and startPixel 0.
uiBarGeometry ComputeBarGeometry(int clientWidth, int tileWidth, int lower, int upper, int start, int end)
{
    uiBarGeometry g;
    g.barLength = clientWidth - tileWidth;
    const int inner = clientWidth - 2 * tileWidth;
    const int range = upper - lower;
    // An empty range would divide by zero; start and end then stay at 0.
    if (range <= 0)
        return g;
    g.endPixel = std::min(tileWidth + (end - lower) * inner / range, g.barLength);
    // Keeps the start at least one tile before the end, so that the two end tiles don't overlap
    // even at position 0.
    g.startPixel = std::min((start - lower) * inner / range, g.endPixel - tileWidth);
    return g;
}

// Paints from back to front: first the track and the bar's body in whole tiles, then the special
// tiles over them. The order matters, since a later tile covers an earlier one except at its
// masked pixels.
void PaintProgressBar(const uiSkinTiles& tiles, const uiBarGeometry& geometry, int clientWidth, bool reversed,
                      uiPixelImage& picture)
{
    const int t = tiles.tileWidth;
    if (picture.width != clientWidth || picture.height != tiles.tileHeight)
        picture.Reset(clientWidth, tiles.tileHeight);
    auto put = [&](int tile, int x) {
        // Mirrors the tile's place, not its pixels: with a width of 200 and tiles of 10, x 0
        // becomes 190.
        if (reversed)
            x = clientWidth - t - x;
        // Clips the tile to the picture. Tiles may stick out at either side, and without this the
        // row copy would write outside the pixel buffer.
        const int from = std::max(0, -x), to = std::min(t, clientWidth - x);
        if (from >= to)
            return;
        const std::vector<std::uint32_t>& pixels = tiles.tiles[static_cast<std::size_t>(tile)];
        const bool opaque = tiles.opaque[static_cast<std::size_t>(tile)];
        for (int y = 0; y < tiles.tileHeight; ++y) {
            const std::uint32_t* source = pixels.data() + static_cast<std::size_t>(y) * t;
            std::uint32_t* target = picture.pixels.data() + static_cast<std::size_t>(y) * clientWidth + x;
            if (opaque) {
                std::copy(source + from, source + to, target + from);
                continue;
            }
            for (int dx = from; dx < to; ++dx)
                if (source[dx] != 0)
                    target[dx] = source[dx];
        }
    };
    const uiBarGeometry& g = geometry;
    // Starts at the last multiple of the tile width not beyond barLength and walks left; x carries
    // on through the three loops. With barLength 190, start 0 and end 100, tile 7 goes to 190 down
    // to 110 and tile 4 to 100 down to 0.
    int x = t > 0 ? g.barLength / t * t : 0;
    for (; t > 0 && x > g.endPixel; x -= t)
        put(7, x);
    for (; t > 0 && x >= g.startPixel; x -= t)
        put(4, x);
    for (; t > 0 && x >= t; x -= t)
        put(7, x);
    put(3, (g.startPixel + g.endPixel) / 2);
    // The tiles beside the bar are drawn just where there is room between the bar and the border.
    if (g.startPixel > t)
        put(1, g.startPixel - t);
    if (g.endPixel + t < g.barLength - t)
        put(6, g.endPixel + t);
    put(0, 0);
    put(8, g.barLength);
    // The bar's ends come last because they sit at exact pixels, while the runs below them move in
    // steps of a whole tile.
    put(2, g.startPixel);
    put(5, g.endPixel);
}

// -- uiSkinProgress

uiSkinProgress::uiSkinProgress(uiProgressSurface& surface, const std::string& title, bool cancellable)
    : m_surface(surface), m_title(title), m_cancellable(cancellable)
{
}

// Must succeed before the first Refresh, which reads m_tiles unchecked. The timer is therefore
// started last, once the tiles exist.
bool uiSkinProgress::Prepare(const utAlphaBitmap& skin)
{
    const utRect pane = m_surface.PaneRect();
    // The bar's client area is two pixels lower than the pane because of its one-pixel edge at the
    // top and bottom.
    m_tiles = PrepareSkin(skin, pane.Height() - 2);
    if (!m_tiles)
        return false;
    m_savedPaneText = m_surface.PaneText();
    if (m_cancellable) {
        const utRect button{pane.right - kCancelButtonWidth, pane.top, pane.right, pane.bottom};
        m_surface.ShowCancelButton(button);
    }
    // The callback holds a bare this, so the destructor has to stop the timer.
    m_timer = GetTimerHost().StartTimer(kRefreshMs, true, [this] { Refresh(); });
    return true;
}

std::unique_ptr<uiSkinProgress> uiSkinProgress::OpenPercentage(const std::string& title, int range, int textMode,
                                                               bool cancellable, const utAlphaBitmap* skin,
                                                               bool reversed)
{
    uiProgressSurface* surface = GetProgressSurface();
    if (!surface || !surface->HasStatusBar())
        return nullptr;
    std::unique_ptr<uiSkinProgress> window(new uiSkinProgress(*surface, title, cancellable));
    // A range of 0 or less falls back to 100, which keeps the lower limit below the upper one.
    window->m_upper = range > 0 ? range : 100;
    window->m_textMode = textMode;
    window->m_reversed = reversed;
    // On failure the half-made window is destroyed here, and its destructor runs with m_timer
    // still 0.
    if (!window->Prepare(skin ? *skin : DefaultProgressSkin()))
        return nullptr;
    // Shows the bar at once instead of waiting for the first timer tick.
    window->Refresh();
    return window;
}

std::unique_ptr<uiSkinProgress> uiSkinProgress::OpenBouncing(const std::string& title, bool cancellable, bool bounce,
                                                             int periodMs)
{
    uiProgressSurface* surface = GetProgressSurface();
    if (!surface || !surface->HasStatusBar())
        return nullptr;
    std::unique_ptr<uiSkinProgress> window(new uiSkinProgress(*surface, title, cancellable));
    window->m_bouncing = true;
    window->m_bounce = bounce;
    // A period of 2000 gives one position per 20 ms; a period of 500 would give 5 and is raised to
    // 10. The minimum also keeps Step from dividing by zero.
    window->m_interval = std::max(10, periodMs / 100);
    window->m_lastTick = GetTickCountMs();
    window->m_nextTick = window->m_lastTick + window->m_interval;
    if (!window->Prepare(BouncingProgressSkin()))
        return nullptr;
    window->Refresh();
    return window;
}

uiSkinProgress::~uiSkinProgress()
{
    // The timer goes first, so that no Refresh can bring the bar back while the window is being
    // taken down.
    if (m_timer != 0)
        GetTimerHost().KillTimer(m_timer);
    m_surface.HideBar();
    if (m_cancellable)
        m_surface.HideCancelButton();
    m_surface.SetPaneText(LoadStringId(kIdleMessageId));
    m_surface.RepaintStatusBar();
}

bool uiSkinProgress::SetRange(int low, int high, int step, bool keepPosition, bool redraw)
{
    // A refused range changes nothing. Lower stays below upper this way, which the std::clamp
    // calls on the position need.
    if (high <= low)
        return false;
    m_lower = low;
    m_upper = high;
    m_step = step;
    m_start = low;
    // A kept position is pulled into the new range: 60 becomes 50 when the range shrinks to 0 to
    // 50.
    m_end = keepPosition ? std::clamp(m_end, low, high) : low;
    // Refresh compares the position but not the range, so without this an unchanged position would
    // skip the redraw: 50 is 50% of 0 to 100 but 25% of 0 to 200.
    m_drawnOnce = false; // the percentage and the geometry change with the range
    if (redraw)
        Refresh();
    return true;
}

void uiSkinProgress::SetPosition(int position, bool redraw)
{
    m_end = std::max(std::clamp(position, m_lower, m_upper), m_start);
    if (redraw)
        Refresh();
}

// Changes just the position; callers refresh afterwards. A percentage window adds m_step and stops
// at the limit, a bouncing one moves by the clock however often it is called.
void uiSkinProgress::Step()
{
    if (!m_bouncing) {
        m_end = std::max(std::clamp(m_end + m_step, m_lower, m_upper), m_start);
        return;
    }
    const std::int64_t now = GetTickCountMs();
    if (now < m_nextTick)
        return;
    // Makes up for late calls: 130 ms after the last move with an interval of 20 gives 6
    // positions. The limit of 20 keeps the bar from leaping after a long stall.
    const std::int64_t steps = std::clamp<std::int64_t>((now - m_lastTick) / m_interval, 1, 20);
    m_position += static_cast<int>(m_up ? steps : -steps);
    if (m_position < 0) {
        m_position = 0;
        if (m_bounce)
            m_up = true;
    } else if (m_position >= 100) {
        // Positions run from 0 to 99. Bouncing, 97 + 6 = 103 is cut to 99 and the direction turns;
        // wrapping, it restarts at 0 and m_up stays true.
        if (m_bounce) {
            m_position = 99;
            m_up = false;
        } else {
            m_position = 0;
        }
    }
    m_end = std::clamp(m_position, m_lower, m_upper);
    m_lastTick = now;
    m_nextTick = now + m_interval;
}

void uiSkinProgress::PumpMessages()
{
    // Dispatches first, so that a click still waiting in the queue can count in this very call.
    // Dispatching also runs other handlers in the middle of the caller's operation.
    m_surface.PumpMessages();
    if (!m_cancellable)
        return;
    // A button merely held down counts too, before it is released. m_clicked is not cleared again,
    // so a cancel is final for this window.
    if (m_surface.TakeCancelClick() || m_surface.IsCancelButtonHeld())
        m_clicked = true;
}

bool uiSkinProgress::Update()
{
    Refresh();
    PumpMessages();
    return !IsCancelled();
}

bool uiSkinProgress::SetPercentProgress(int percent)
{
    // The percent is taken as a position and limited to the range, not scaled to it: with a range
    // of 0 to 50, 80 gives 50.
    const int p = std::clamp(std::clamp(percent, 0, 100), m_lower, m_upper);
    m_end = std::max(p, m_start);
    return Update();
}

bool uiSkinProgress::StepProgress()
{
    Step();
    return Update();
}

bool uiSkinProgress::IsCancelled() { return m_cancellable && m_clicked; }

void uiSkinProgress::SetText(const std::string& text, bool redraw)
{
    m_title = text;
    if (redraw)
        Refresh();
}

// Fits the title and percentage into the pane, then places the bar after them. Two checks save
// work: the first returns when neither pane, position nor title changed, the second when the bar
// would look the same. Because the timer calls this too, a resized pane is picked up without an
// update from the operation.
void uiSkinProgress::Refresh()
{
    const utRect pane = m_surface.PaneRect();
    // Nothing the pane or the bar shows has changed since the last refresh: nothing to do (a long
    // operation updates far more often than its percentage moves).
    if (m_drawnOnce && pane == m_refreshedPane && m_end == m_refreshedEnd && m_title == m_refreshedTitle)
        return;
    m_refreshedPane = pane;
    m_refreshedEnd = m_end;
    m_refreshedTitle = m_title;
    const int room = pane.Width() - 3;
    const int space = m_surface.TextWidth(" ");
    std::string percent;
    if (m_textMode == 1) {
        char buffer[32];
        const int range = m_upper - m_lower;
        std::snprintf(buffer, sizeof buffer, " (%d%%)", range > 0 ? (m_end - m_lower) * 100 / range : 0);
        percent = buffer;
    }
    // The whole line is measured anyway (the bar starts after it); while it clearly fits, the
    // title and the percentage need not be measured apart (a pixel or two of room is left for
    // the kerning at their joint).
    std::string title = m_title;
    const int whole = m_surface.TextWidth(title + percent);
    if (!title.empty() && whole + 2 * space + 2 >= room &&
        m_surface.TextWidth(title) > room - 2 * space - m_surface.TextWidth(percent)) {
        const int fit = room - 2 * space - m_surface.TextWidth(percent);
        std::string head = title.substr(0, 1);
        // Takes the first character whole, with its UTF-8 continuation bytes.
        for (std::size_t i = 1; i < title.size() && (static_cast<unsigned char>(title[i]) & 0xC0) == 0x80; ++i)
            head += title[i];
        // A title no longer than the ellipsis and its first character stays as it is.
        std::string ellipsisHead("...");
        ellipsisHead.append(head);
        if (m_surface.TextWidth(ellipsisHead) <= m_surface.TextWidth(title)) {
            const int halfEllipsis = m_surface.TextWidth("...") / 2;
            std::string cut = title;
            // Removes at least one character, then goes on until the rest fits, charging half of
            // the ellipsis width. Blanks before the dots go too. If nothing fits, the title
            // becomes the dots alone.
            do {
                DropLastCharacter(cut);
                while (!cut.empty() && cut.back() == ' ')
                    cut.pop_back();
            } while (!cut.empty() && m_surface.TextWidth(cut) + halfEllipsis > fit);
            cut.append("...");
            title = std::move(cut);
        }
    }
    std::string text = title + percent;
    if (text.empty())
        text.push_back(' ');
    // The earlier measurement holds just while the title is uncut; a cut title, or the single
    // blank put in for an empty text, is measured anew.
    const int textWidth = title == m_title && !m_title.empty() ? whole : m_surface.TextWidth(text);
    if (text != m_lastPaneText) {
        m_surface.SetPaneText(text);
        m_lastPaneText = text;
    }

    // The bar begins two blanks after the text and at most at the pane's right edge.
    const int offset = std::clamp(textWidth + 2 * space, 2, pane.Width());
    const utRect rect{pane.left + offset, pane.top, pane.right - (m_cancellable ? kCancelButtonWidth : 0), pane.bottom};
    const int clientWidth = std::max(0, rect.Width() - 2);
    const uiBarGeometry geometry =
        ComputeBarGeometry(clientWidth, m_tiles->tileWidth, m_lower, m_upper, m_start, m_end);
    // A new text may leave the bar on the same pixels, and then no painting is needed.
    if (m_drawnOnce && rect == m_barRect && geometry == m_drawn)
        return;
    m_barRect = rect;
    m_drawn = geometry;
    m_drawnOnce = true;
    PaintProgressBar(*m_tiles, geometry, clientWidth, m_reversed, m_picture);
    m_surface.ShowBar(rect, m_picture);
}

// -- uiFileLoadSaveProgress

uiFileLoadSaveProgress::uiFileLoadSaveProgress()
{
    g_fileWindow = uiSkinProgress::OpenBouncing("Saving File", false, true, 2000);
    // The window is missing when there is no surface or status bar; the save then goes on without
    // a display.
    if (g_fileWindow)
        g_fileWindow->SetRange(0, 100, 1, false, false);
    // Loaded once here, so that changing the stage is a plain SetText.
    for (unsigned i = 0; i < 3; ++i)
        m_stages[i] = LoadStringId(860 + i);
}

uiFileLoadSaveProgress::~uiFileLoadSaveProgress()
{
    g_fileWindow.reset();
    m_busy.Cancel();
}

bool uiFileLoadSaveProgress::SetPercentProgress(int percent)
{
    // The window's answer is dropped, as a window without a Cancel button can't be cancelled. The
    // next Step that is due replaces this position with the bouncing one.
    if (g_fileWindow)
        g_fileWindow->SetPercentProgress(percent);
    return true;
}

bool uiFileLoadSaveProgress::StepProgress()
{
    StepShared();
    return true;
}

void uiFileLoadSaveProgress::ShowVectorStage()
{
    if (g_fileWindow)
        g_fileWindow->SetText(m_stages[0], true);
}

void uiFileLoadSaveProgress::ShowToolpathStage()
{
    if (g_fileWindow)
        g_fileWindow->SetText(m_stages[1], true);
}

void uiFileLoadSaveProgress::ShowModelStage()
{
    if (g_fileWindow)
        g_fileWindow->SetText(m_stages[2], true);
}

uiSkinProgress* uiFileLoadSaveProgress::SharedWindow() { return g_fileWindow.get(); }

// Does what StepProgress of the window does, in the same order, but gives no answer. Without a
// shared window it does nothing, so it can be called at any time.
void uiFileLoadSaveProgress::StepShared()
{
    if (!g_fileWindow)
        return;
    g_fileWindow->Step();
    g_fileWindow->Refresh();
    g_fileWindow->PumpMessages();
}

void uiFileLoadSaveProgress::CloseShared() { g_fileWindow.reset(); }

// -- the bitmaps

namespace {

// A picture as a bitmap resource: bottom row first, blue, green, red, alpha.
utBitmapResource ToResource(const utAlphaBitmap& picture)
{
    utBitmapResource resource{picture.width, picture.height, 32, {}};
    for (int y = picture.height - 1; y >= 0; --y)
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t p = picture.At(x, y);
            // Lowest byte first: 0xFFC0282B is stored as 2B, 28, C0, FF.
            resource.bits.insert(resource.bits.end(),
                                 {std::uint8_t(p), std::uint8_t(p >> 8), std::uint8_t(p >> 16), std::uint8_t(p >> 24)});
        }
    return resource;
}

// A grey square with a red cross; pressed, darker and the cross one pixel lower and to the right.
utAlphaBitmap CancelPicture(bool pressed)
{
    utAlphaBitmap picture{16, 16, std::vector<std::uint32_t>(256, pressed ? 0xFFB8B8B8u : 0xFFE4E4E4u)};
    const int shift = pressed ? 1 : 0;
    for (int i = 4; i < 12; ++i)
        for (int w = 0; w < 2; ++w) {
            // Two diagonals, each two pixels thick: at i = 4, unpressed, columns 4 and 5 and
            // columns 11 and 10. With the shift the columns stay within 3 to 13.
            const int y = i + shift, a = i + w + shift, b = 15 - i - w + shift;
            if (a < 16)
                picture.pixels[static_cast<std::size_t>(y) * 16 + a] = 0xFFC0282Bu;
            if (b >= 0 && b < 16)
                picture.pixels[static_cast<std::size_t>(y) * 16 + b] = 0xFFC0282Bu;
        }
    return picture;
}

} // namespace

void RegisterProgressBitmaps()
{
    // Keeps a skin that was registered before; the Cancel pictures below are registered without
    // such a test.
    if (!FindBitmapResource(kBouncingSkinBitmapId))
        RegisterBitmapResource(kBouncingSkinBitmapId, ToResource(BouncingProgressSkin()));
    RegisterBitmapResource(kCancelBitmapId, ToResource(CancelPicture(false)));
    RegisterBitmapResource(kCancelPressedBitmapId, ToResource(CancelPicture(true)));
}

// -- the hooks

utProgressWindowHooks SkinProgressWindowHooks()
{
    return utProgressWindowHooks{[](const std::string& title, bool cancellable, bool bounce,
                                    int animationTime) -> std::unique_ptr<utProgressWindow> {
        // A failed opening passes its null on to the caller. The percentage window uses text mode
        // 1, so the figure is written after the title.
        if (animationTime > 0)
            return uiSkinProgress::OpenBouncing(title, cancellable, bounce, animationTime);
        return uiSkinProgress::OpenPercentage(title, 100, 1, cancellable);
    }};
}

utFileProgressHooks SkinFileProgressHooks()
{
    return utFileProgressHooks{[] { uiFileLoadSaveProgress::StepShared(); }};
}

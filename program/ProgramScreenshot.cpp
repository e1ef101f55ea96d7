#include "program/ProgramScreenshot.h"

#include <QApplication>
#include <QDockWidget>
#include <QIcon>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/services/AppOpenFileDialog.h"
#include "view2d/kcCadView.h"
#include "view2d/qt/CadSurfaceView.h"

std::optional<std::vector<int>> ParseCommandList(std::string_view text)
{
    std::vector<int> ids;
    while (true) {
        while (!text.empty() && text.front() == ' ')
            text.remove_prefix(1);
        if (text.empty())
            return ids;
        int id = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
        if (ec != std::errc() || id <= 0)
            return std::nullopt;
        ids.push_back(id);
        text.remove_prefix(size_t(end - text.data()));
        while (!text.empty() && text.front() == ' ')
            text.remove_prefix(1);
        if (text.empty())
            return ids;
        if (text.front() != ',')
            return std::nullopt;
        text.remove_prefix(1);
    }
}

std::optional<ProgramScreenshotSettings> ReadScreenshotSettings(std::string* error)
{
    const char* file = std::getenv("CALVORA_SCREENSHOT");
    const char* quit = std::getenv("CALVORA_QUIT_AFTER_MS");
    const char* commands = std::getenv("CALVORA_SCREENSHOT_COMMANDS");
    const char* pane = std::getenv("CALVORA_SCREENSHOT_PANE");
    const char* openFile = std::getenv("CALVORA_SCREENSHOT_OPEN_FILE");
    const bool picture = (file && *file) || (quit && *quit);
    if (!picture && (!commands || !*commands))
        return std::nullopt;
    ProgramScreenshotSettings settings;
    if (openFile)
        settings.openFile = openFile;
    settings.file = file ? QString::fromLocal8Bit(file) : QString();
    // Commands alone are posted and the program runs on.
    settings.quitAfterMs = picture ? 3000 : -1;
    if (quit && *quit) {
        const std::string_view text(quit);
        int ms = -1;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), ms);
        if (ec != std::errc() || end != text.data() + text.size() || ms < 0) {
            if (error)
                *error = std::string("CALVORA_QUIT_AFTER_MS is not a time in milliseconds: ") + quit;
            return std::nullopt;
        }
        settings.quitAfterMs = ms;
    }
    if (commands && *commands) {
        const std::optional<std::vector<int>> ids = ParseCommandList(commands);
        if (!ids) {
            if (error)
                *error = std::string("CALVORA_SCREENSHOT_COMMANDS is not a list of command ids: ") + commands;
            return std::nullopt;
        }
        settings.commands = *ids;
    }
    if (pane && *pane) {
        const std::string_view text(pane);
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), settings.pane);
        if (ec != std::errc() || end != text.data() + text.size() || settings.pane <= 0) {
            if (error)
                *error = std::string("CALVORA_SCREENSHOT_PANE is not a pane id: ") + pane;
            return std::nullopt;
        }
    }
    return settings;
}

namespace {

// The window as a window manager frames it: a caption with its icon and title above the client
// area (the grab holds the client area alone, and under a virtual X server nothing frames it).
// Where the shown 2D view draws the job in the picture (whose window content starts top pixels
// down): the pixels of job points (0, 0) and (100, 100), so that a check of the picture finds the
// job's vectors. Nothing when no 2D view shows.
void ReportViewMapping(QWidget& window, int top)
{
    for (CadSurfaceView* surface : window.findChildren<CadSurfaceView*>()) {
        if (!surface->isVisible())
            continue;
        const QPoint origin = surface->viewport()->mapTo(&window, QPoint(0, 0)) + QPoint(0, top);
        const utPixelPoint a = surface->View().WorldToScreen({0, 0});
        const utPixelPoint b = surface->View().WorldToScreen({100, 100});
        std::fprintf(stderr, "calvora: 2D view job 0,0 at %d,%d; job 100,100 at %d,%d\n", origin.x() + a.x,
                     origin.y() + a.y, origin.x() + b.x, origin.y() + b.y);
        return;
    }
}

QImage Framed(QWidget& window)
{
    const QImage client = window.grab().toImage();
    constexpr int kCaption = 24;
    QImage picture(client.width(), client.height() + kCaption, QImage::Format_RGB32);
    picture.setDevicePixelRatio(client.devicePixelRatio());
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 0, kCaption);
    gradient.setColorAt(0, QColor(70, 86, 116));
    gradient.setColorAt(1, QColor(48, 60, 84));
    painter.fillRect(QRect(0, 0, client.width(), kCaption), gradient);
    window.windowIcon().paint(&painter, QRect(4, 4, 16, 16));
    QFont font = painter.font();
    font.setPixelSize(13);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(26, 0, client.width() - 30, kCaption), Qt::AlignVCenter | Qt::AlignLeft,
                     window.windowTitle());
    painter.drawImage(QPoint(0, kCaption), client);
    painter.end();
    return picture;
}

// The program's windows as the screen shows them: the main window framed, and over it every other
// window of the program that is open (modeless ones such as the batch dialog, a floating pane,
// then a modal dialog on top), each framed alike where it stands. The picture grows to take in a
// window that reaches past the main window, the desktop's colour around them.
QImage ScreenPicture(QWidget& main)
{
    std::vector<QWidget*> others;
    QWidget* modal = QApplication::activeModalWidget();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = widget->windowType();
        if (widget == &main || widget == modal || !widget->isVisible() ||
            (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool))
            continue;
        others.push_back(widget);
    }
    if (modal && modal != &main && modal->isVisible())
        others.push_back(modal);
    const QPoint origin = main.mapToGlobal(QPoint(0, 0));
    const QImage framedMain = Framed(main);
    std::vector<std::pair<QPoint, QImage>> pictures;
    QRect bounds(QPoint(0, 0), framedMain.size());
    for (QWidget* window : others) {
        QImage framed = Framed(*window);
        const QPoint at = window->mapToGlobal(QPoint(0, 0)) - origin;
        bounds |= QRect(at, framed.size());
        pictures.emplace_back(at, std::move(framed));
    }
    QImage picture(bounds.size(), QImage::Format_RGB32);
    picture.fill(QColor(58, 68, 88));
    QPainter painter(&picture);
    painter.translate(-bounds.topLeft());
    painter.drawImage(QPoint(0, 0), framedMain);
    for (const auto& [at, framed] : pictures)
        painter.drawImage(at, framed);
    painter.end();
    return picture;
}

} // namespace

ProgramScreenshot::ProgramScreenshot(ProgramScreenshotSettings settings, QWidget* window, std::function<void(int)> post)
    : m_settings(std::move(settings)), m_window(window), m_post(std::move(post))
{
}

void ProgramScreenshot::Start()
{
    if (!m_settings.openFile.empty()) {
        // Answers the first request with the path, then hands every later one to the shell's.
        auto answered = std::make_shared<bool>(false);
        auto shells = std::make_shared<utOpenFileDialog>();
        *shells = InstallOpenFileDialog(
            [path = m_settings.openFile, answered, shells](const utOpenFileDialogRequest& request) {
                if (!*answered) {
                    *answered = true;
                    return std::optional<std::string>(path);
                }
                return *shells ? (*shells)(request) : std::optional<std::string>();
            });
    }
    if (m_settings.pane > 0)
        // The main window names each dock by its pane's id; raising a dock brings its tab forward.
        // The commands follow, so that they find what the pane made when it first showed (its
        // toolbox, for a command that opens a form in it).
        QTimer::singleShot(0, this, [this] {
            if (auto* dock = m_window->findChild<QDockWidget*>(QString::number(m_settings.pane))) {
                dock->show();
                dock->raise();
            } else {
                std::fprintf(stderr, "calvora: no pane %d\n", m_settings.pane);
            }
            for (int command : m_settings.commands)
                m_post(command);
        });
    else
        for (int command : m_settings.commands)
            m_post(command);
    if (m_settings.quitAfterMs < 0)
        return;
    QTimer::singleShot(m_settings.quitAfterMs, this, [this] {
        m_due = true;
        // The picture waits for the next idle pass, so that what the events before it changed
        // is painted; a zero timer makes sure one comes.
        QTimer::singleShot(0, this, [this] { OnIdle(); });
    });
}

void ProgramScreenshot::OnIdle()
{
    if (!m_due || m_done)
        return;
    m_done = true;
    int code = 0;
    if (!m_settings.file.isEmpty()) {
        QImage picture = ScreenPicture(*m_window);
        std::fprintf(stderr, "calvora: main window %dx%d\n", picture.width(), picture.height());
        ReportViewMapping(*m_window, picture.height() - m_window->height());
        if (!picture.save(m_settings.file, "PNG")) {
            std::fprintf(stderr, "calvora: cannot write %s\n", qPrintable(m_settings.file));
            code = 1;
        }
    }
    QApplication::exit(code);
}

#pragma once
// The program's picture of itself, for scripts and tests: CALVORA_SCREENSHOT names a PNG file and
// CALVORA_QUIT_AFTER_MS a time in milliseconds (3000 when only the file is named). Once that time
// has passed the next idle pass grabs the main window, under a caption with its icon and title as a
// window manager frames it (with every other window of the program that is open, modeless or modal,
// drawn over it, framed alike, where it stands; the picture grows to take in one that reaches past
// the main window), into the file and ends the program with
// exit code 0 (1 when the file cannot be written). CALVORA_SCREENSHOT_COMMANDS, command ids
// separated by commas, are posted in order once start-up is done, so that the picture can show a
// form (without the other two the program then runs on). With CALVORA_QUIT_AFTER_MS alone the
// program just ends after that time. CALVORA_SCREENSHOT_PANE, a pane's id, brings that pane
// (its tab, where it shares a dock with others) to the front once start-up is done, before the
// commands are posted.
// CALVORA_SCREENSHOT_OPEN_FILE, a path, answers the first open-file dialog a command asks for (an
// import posted among the commands), so that the picture can show what the import opens; later
// ones are the shell's again.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

struct ProgramScreenshotSettings {
    QString file;         // empty: no picture
    int quitAfterMs = -1; // below 0: the program is not ended
    std::vector<int> commands;
    int pane = 0;         // 0: the panes as start-up leaves them
    std::string openFile; // empty: the open-file dialogs are the shell's
};

// The settings from the environment; none when no variable is set. A time or a command list
// that is not numbers is refused with the reason in error.
std::optional<ProgramScreenshotSettings> ReadScreenshotSettings(std::string* error);
// "33189, 32937" into its ids; none for a list with anything but ids.
std::optional<std::vector<int>> ParseCommandList(std::string_view text);

class ProgramScreenshot : public QObject {
    Q_OBJECT
public:
    ProgramScreenshot(ProgramScreenshotSettings settings, QWidget* window, std::function<void(int)> post);
    // Starts the clock and posts the commands.
    void Start();
    // The application's idle pass calls it; once due it takes the picture and ends the loop.
    void OnIdle();
    bool Due() const { return m_due; }

private:
    ProgramScreenshotSettings m_settings;
    QWidget* m_window;
    std::function<void(int)> m_post;
    bool m_due = false;
    bool m_done = false;
};

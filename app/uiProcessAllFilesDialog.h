#pragma once
// The batch dialog (template 935, modeless): opens every job file of a folder in turn, closes it
// again and writes a log. Each file takes three timer steps (open, wait, close), and each step
// waits until the application has been idle since the one before, so that everything an opened
// job posts has run before it is closed. While a batch runs the application's batch flag is set
// (opening a job then does not show its notes).
//
// One instance exists at a time: ShowProcessAllFilesDialog makes it when there is none and shows
// it; Cancel while no batch runs closes it, and the next command makes a fresh one.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "foundation/services/utTaskPanelDlg.h"

class KorvaneApp;
struct utDialogTemplate;

class uiProcessAllFilesDialog : public utTaskPanelDlg {
public:
    static constexpr int TemplateId = 935;
    enum Control : int {
        kOk = 1,
        kCancel = 2,
        kLog = 2080,
        kFolder = 2081,
        kSubFolders = 2082,
        kStatus = 2083,
        kHint = 2084,
    };
    // The three steps' timers.
    static constexpr int kTimerOpen = 123320, kTimerWait = 123321, kTimerClose = 123322;
    // The empty-folder message and the folder browser's title.
    static constexpr unsigned kTextNoFolder = 913, kTextBrowseTitle = 916;
    static constexpr const char* kPattern = "*.kjb3d";
    static constexpr const char* kFailedToOpen = "ERROR: Failed to open\r\n   ";
    static constexpr const char* kAborted = "\r\n ******* USER ABORTED PROCESSING ***************\r\n\r\n";

    explicit uiProcessAllFilesDialog(KorvaneApp& app);
    ~uiProcessAllFilesDialog() override;

    static utDialogTemplate Template();
    static void Register();

    void DoDataExchange(utDataExchange& dx) override;
    bool OnCommand(int id, utNotify code = utNotify::Clicked) override;

    // OK: starts a batch over the folder's job files (message 913 for an empty folder).
    void Start();
    // Cancel: while running, asks the batch to end after the current file; while idle, closes.
    void Cancel();
    // A tick of one of the three timers.
    void OnTimer(int id);

    void SetFolder(const std::string& folder) { m_folder = folder; }
    const std::string& GetFolder() const { return m_folder; }
    void SetIncludeSubFolders(bool include) { m_subFolders = include; }
    bool IsRunning() const { return m_running; }
    bool IsAbortRequested() const { return m_abort; }
    int GetProcessedCount() const { return m_processed; }
    const std::string& GetLog() const { return m_log; }
    // The logical ids of the timers running now.
    std::vector<int> RunningTimers() const;

    // Called when Cancel closes the idle dialog (the owner destroys it after the call returns).
    std::function<void()> onClose;

private:
    void StartTimer(int id, int intervalMs);
    void StopTimer(int id);
    void OpenStep();
    void CloseStep();
    void EndBatch();
    void ShowLog();

    KorvaneApp& m_app;
    std::string m_folder;
    bool m_subFolders = false;
    std::vector<std::string> m_files;
    size_t m_next = 0;
    int m_processed = 0;
    bool m_running = false;
    bool m_abort = false;
    bool m_opening = false;
    std::string m_log;
    std::map<int, int> m_timers; // logical id -> the timer host's id
};

// The one instance, made and shown when there is none (command 33603); none while closed.
uiProcessAllFilesDialog& ShowProcessAllFilesDialog(KorvaneApp& app);
uiProcessAllFilesDialog* GetProcessAllFilesDialog();
// Deletes the instance, if there is one (shut-down).
void DestroyProcessAllFilesDialog();

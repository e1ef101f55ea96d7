/*
 * Runs a batch as a small state machine driven by timers, at most one of them active: open, wait,
 * close, then open again for the next file. Start collects the paths and sets the application's
 * batch flag; EndBatch clears it when the files run out or the user aborts. The steps clear the
 * application's idle flag as they hand over, and a tick does nothing until that flag is set again.
 * The functions at the end own the single instance and delete it later than the click that closes
 * it.
 */
#include "app/uiProcessAllFilesDialog.h"

#include <cstdio>
#include <memory>

#include "app/KorvaneApp.h"
#include "foundation/files/utDirRead.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/services/utTimerHost.h"
#include "foundation/text/utMessages.h"

namespace {

constexpr unsigned Text(int n) { return utTemplateTextId(uiProcessAllFilesDialog::TemplateId, n); }

std::unique_ptr<uiProcessAllFilesDialog>& Instance()
{
    static std::unique_ptr<uiProcessAllFilesDialog> instance;
    return instance;
}

// Cancel while idle asks for the instance to go; it goes once the click has been handled.
bool g_closeRequested = false;

} // namespace

uiProcessAllFilesDialog::uiProcessAllFilesDialog(KorvaneApp& app) : utTaskPanelDlg(TemplateId), m_app(app) {}

uiProcessAllFilesDialog::~uiProcessAllFilesDialog()
{
    // The host's callbacks capture this, so a timer left running would call into a deleted dialog.
    for (const auto& [id, hostId] : m_timers)
        GetTimerHost().KillTimer(hostId);
    if (m_running)
        m_app.SetBatchFlag(0);
}

utDialogTemplate uiProcessAllFilesDialog::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    utDialogTemplate t(TemplateId, 300, 220);
    t.Add(Kind::Static, -1, {6, 8, 60, 8}, Text(1));
    t.Add(Kind::Edit, kFolder, {6, 18, 270, 12}).className = "CGetFolderControl";
    t.Add(Kind::CheckBox, kSubFolders, {6, 36, 200, 10}, Text(2));
    t.Add(Kind::Static, kStatus, {6, 50, 288, 8});
    t.Add(Kind::Edit, kLog, {6, 62, 288, 130}, 0, Style::Multiline | Style::ReadOnly);
    t.Add(Kind::Static, kHint, {6, 200, 170, 14}, Text(3));
    t.Add(Kind::Button, kOk, {186, 200, 50, 14}, Text(4));
    t.Add(Kind::Button, kCancel, {244, 200, 50, 14}, Text(5));
    return t;
}

void uiProcessAllFilesDialog::Register() { RegisterDialogTemplate(&uiProcessAllFilesDialog::Template); }

void uiProcessAllFilesDialog::DoDataExchange(utDataExchange& dx)
{
    dx.Text(kFolder, m_folder);
    dx.Check(kSubFolders, m_subFolders);
}

bool uiProcessAllFilesDialog::OnCommand(int id, utNotify code)
{
    if (code == utNotify::Clicked && id == kOk) {
        Start();
        return true;
    }
    if (code == utNotify::Clicked && id == kCancel) {
        Cancel();
        return true;
    }
    return utTaskPanelDlg::OnCommand(id, code);
}

void uiProcessAllFilesDialog::Start()
{
    if (m_running)
        return;
    // With a window, DoDataExchange first reads the folder and the check box from the controls;
    // without one, the values from the setters are used.
    if (HasWindow() && !UpdateData(true))
        return;
    if (m_folder.empty()) {
        ShowMessageId(kTextNoFolder);
        return;
    }
    utDirRead reader;
    reader.SetFolder(m_folder, m_subFolders);
    reader.ReadFiles(kPattern);
    m_files.clear();
    for (const utDirRead::Entry& entry : reader.GetFiles())
        m_files.push_back(entry.path);
    m_next = 0;
    m_processed = 0;
    m_abort = false;
    // With no matching file the batch flag and the timer stay untouched, so no batch counts as
    // running.
    if (m_files.empty())
        return;
    m_app.SetBatchFlag(1);
    m_running = true;
    StartTimer(kTimerOpen, 1000);
}

void uiProcessAllFilesDialog::Cancel()
{
    if (m_running) {
        // Only a request: a file already open still goes through wait and close before the batch
        // ends.
        m_abort = true;
        return;
    }
    m_app.SetBatchFlag(0);
    if (onClose)
        onClose();
}

void uiProcessAllFilesDialog::OnTimer(int id)
{
    // If opening a job handles messages, a tick can arrive inside OpenStep; m_next has not
    // advanced by then, so without m_opening the same file would be opened again.
    if (m_opening || !m_app.GetIdleReached())
        return;
    switch (id) {
    case kTimerOpen: OpenStep(); break;
    case kTimerWait:
        StopTimer(kTimerWait);
        // Cleared once more, so that the close waits for a further idle period after this one.
        m_app.SetIdleReached(0);
        StartTimer(kTimerClose, 100);
        break;
    case kTimerClose: CloseStep(); break;
    default: break;
    }
}

void uiProcessAllFilesDialog::OpenStep()
{
    // Past the last file (the last ones failed to open) or asked to stop between files: the batch
    // ends here, as after a close, or it would stay running with no step left to end it.
    if (m_next >= m_files.size() || m_abort) {
        StopTimer(kTimerOpen);
        EndBatch();
        return;
    }
    const std::string path = m_files[m_next];
    m_opening = true;
    const bool opened = m_app.OpenDocumentFile(path) != nullptr;
    m_opening = false;
    if (opened) {
        StopTimer(kTimerOpen);
        m_app.SetIdleReached(0);
        StartTimer(kTimerWait, 100);
    } else {
        // The open timer stays on, so its next tick tries the next file. A failed file is not
        // counted: with 3 files of which 1 fails, the log ends with 2 processed.
        m_log += kFailedToOpen;
        ++m_next;
    }
    m_log += path + "\r\n";
    ShowLog();
}

void uiProcessAllFilesDialog::CloseStep()
{
    m_app.CloseActiveJob(true);
    m_app.SetIdleReached(0);
    StopTimer(kTimerClose);
    ++m_next;
    ++m_processed;
    if (m_abort || m_next >= m_files.size())
        EndBatch();
    else
        StartTimer(kTimerOpen, 100);
}

void uiProcessAllFilesDialog::EndBatch()
{
    if (m_abort)
        m_log += kAborted;
    // The 33 fixed characters, at most 11 for the number and the closing null make 45, which fits.
    char line[64];
    std::snprintf(line, sizeof line, "   ***** Processed %d Files *****\r\n", m_processed);
    m_log += line;
    ShowLog();
    m_running = false;
    m_abort = false;
    m_app.SetBatchFlag(0);
}

void uiProcessAllFilesDialog::ShowLog()
{
    if (HasWindow())
        Window().SetControlText(kLog, m_log);
}

void uiProcessAllFilesDialog::StartTimer(int id, int intervalMs)
{
    // Each logical id has at most one host timer; without this stop the map would lose the old
    // host id and that timer could no longer be killed.
    StopTimer(id);
    const int hostId = GetTimerHost().StartTimer(intervalMs, true, [this, id] { OnTimer(id); });
    if (hostId > 0)
        m_timers[id] = hostId;
}

void uiProcessAllFilesDialog::StopTimer(int id)
{
    const auto found = m_timers.find(id);
    if (found == m_timers.end())
        return;
    GetTimerHost().KillTimer(found->second);
    m_timers.erase(found);
}

std::vector<int> uiProcessAllFilesDialog::RunningTimers() const
{
    std::vector<int> ids;
    for (const auto& [id, hostId] : m_timers)
        ids.push_back(id);
    return ids;
}

// -- The one instance

uiProcessAllFilesDialog& ShowProcessAllFilesDialog(KorvaneApp& app)
{
    std::unique_ptr<uiProcessAllFilesDialog>& instance = Instance();
    // A close request is carried out here and not in onClose, because Cancel is still running
    // inside the object when it calls that.
    if (g_closeRequested) {
        g_closeRequested = false;
        instance.reset();
    }
    if (!instance) {
        instance = std::make_unique<uiProcessAllFilesDialog>(app);
        instance->onClose = [] { g_closeRequested = true; };
        app.ShowModelessWindow(*instance);
    }
    return *instance;
}

// After a close request the object lives on until the next show or destroy, but callers already
// get null.
uiProcessAllFilesDialog* GetProcessAllFilesDialog() { return g_closeRequested ? nullptr : Instance().get(); }

void DestroyProcessAllFilesDialog()
{
    g_closeRequested = false;
    Instance().reset();
}

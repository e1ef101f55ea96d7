#pragma once
// kcAppMonitor: observer of application-wide events about the job. Every monitor is linked into
// one chain for its lifetime (the constructor links it in at the head, the destructor takes it
// out), and the application, the document and the job setup forms tell every monitor of the chain
// through NotifyAll, newest monitor first. Each event has its own operation; the base's do
// nothing, so a monitor overrides only what it follows.
//
// User-interface thread only.

#include <string>

class IKorvaneDocument;

class kcAppMonitor {
public:
    enum Notification : int {
        DocumentReady = 0,
        DocumentOpened = 1, // opened from a file
        BeforeSave = 2,
        AfterSave = 3,
        DocumentClosing = 4,
        DocumentClosed = 5,
        JobSetupChanging = 6,
        JobSetupChanged = 7,
    };

    kcAppMonitor();
    virtual ~kcAppMonitor();
    kcAppMonitor(const kcAppMonitor&) = delete;
    kcAppMonitor& operator=(const kcAppMonitor&) = delete;

    // 0: a new or opened job has been set up.
    virtual void OnDocumentReady(IKorvaneDocument* /*document*/) {}
    // 1: a job was opened from the file at path.
    virtual void OnDocumentOpened(IKorvaneDocument* /*document*/, const std::string& /*path*/) {}
    // 2 and 3: the job is about to be written to path, and was written there.
    virtual void OnBeforeSave(IKorvaneDocument* /*document*/, const std::string& /*path*/) {}
    virtual void OnAfterSave(IKorvaneDocument* /*document*/, const std::string& /*path*/) {}
    // 4 and 5: the job is closing, and is closed.
    virtual void OnDocumentClosing(IKorvaneDocument* /*document*/) {}
    virtual void OnDocumentClosed() {}
    // 6 and 7, one right after the other: the job's material setup was changed.
    virtual void OnJobSetupChanged() {}
    virtual void OnJobSetupChangedLate() {}

    // Takes a monitor out of the chain: false for none, true otherwise (also when it was not in
    // the chain, which then stays as it was).
    static bool Unlink(kcAppMonitor* monitor);
    // Tells every monitor in the chain, newest first; a notification outside 0 to 7 tells none. A
    // monitor taken out while the chain is told is not told, and one linked in meanwhile waits for
    // the next event, so a monitor may destroy itself or another from its operation.
    static void NotifyAll(Notification notification, IKorvaneDocument* document = nullptr,
                          const std::string& path = {});
    static int GetMonitorCount();
};

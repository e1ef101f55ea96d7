#pragma once
// kcAppMonitor: observer of application-wide events. Every monitor is linked into one chain for
// its lifetime (the constructor links it in, the destructor takes it out), and the application
// tells every monitor of the chain of each event through NotifyAll.
//
// User-interface thread only.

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

    virtual void OnAppNotification(Notification /*notification*/) {}

    // Tells every monitor in the chain, in the order they were linked in; a monitor taken out
    // while the chain is told is not told, one linked in meanwhile waits for the next event.
    static void NotifyAll(Notification notification);
    static int GetMonitorCount();
};

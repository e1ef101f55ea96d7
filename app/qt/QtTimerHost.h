#pragma once
// QtTimerHost: the shell's clock and timers on Qt's event loop (QElapsedTimer, QTimer). Callbacks
// run on the user-interface thread when the loop runs; a callback may start and kill timers, its
// own too.

#include <QElapsedTimer>
#include <QObject>
#include <functional>
#include <map>
#include <memory>

#include "foundation/services/utTimerHost.h"

class QTimer;

class QtTimerHost : public QObject, public ITimerHost {
    Q_OBJECT
public:
    explicit QtTimerHost(QObject* parent = nullptr);
    ~QtTimerHost() override;

    std::int64_t NowMs() const override;
    int StartTimer(int intervalMs, bool repeat, std::function<void()> callback) override;
    bool KillTimer(int id) override;
    // Timers running now.
    size_t Running() const { return m_timers.size(); }

private:
    struct Timer;
    void Fire(int id);

    QElapsedTimer m_clock;
    std::map<int, std::unique_ptr<Timer>> m_timers;
    int m_nextId = 1;
};

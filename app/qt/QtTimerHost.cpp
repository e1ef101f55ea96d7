#include "app/qt/QtTimerHost.h"

#include <QTimer>
#include <algorithm>

struct QtTimerHost::Timer {
    // Deleted later, not with the record: a timer may be killed from its own timeout.
    QTimer* timer = new QTimer;
    bool repeat = false;
    std::function<void()> callback;
    ~Timer()
    {
        timer->stop();
        timer->deleteLater();
    }
};

QtTimerHost::QtTimerHost(QObject* parent) : QObject(parent) { m_clock.start(); }

QtTimerHost::~QtTimerHost() { m_timers.clear(); }

std::int64_t QtTimerHost::NowMs() const { return m_clock.elapsed(); }

int QtTimerHost::StartTimer(int intervalMs, bool repeat, std::function<void()> callback)
{
    if (!callback)
        return 0;
    const int id = m_nextId++;
    if (m_nextId <= 0)
        m_nextId = 1; // ids stay above 0 when the count wraps
    auto timer = std::make_unique<Timer>();
    timer->repeat = repeat;
    timer->callback = std::move(callback);
    timer->timer->setParent(this); // so that none outlives the host
    timer->timer->setTimerType(Qt::PreciseTimer);
    timer->timer->setSingleShot(!repeat);
    timer->timer->setInterval(std::max(0, intervalMs));
    connect(timer->timer, &QTimer::timeout, this, [this, id] { Fire(id); });
    timer->timer->start();
    m_timers[id] = std::move(timer);
    return id;
}

bool QtTimerHost::KillTimer(int id)
{
    auto found = m_timers.find(id);
    if (found == m_timers.end())
        return false;
    m_timers.erase(found);
    return true;
}

void QtTimerHost::Fire(int id)
{
    auto found = m_timers.find(id);
    if (found == m_timers.end())
        return;
    // The callback is kept apart: it may kill this timer or start others.
    std::function<void()> callback = found->second->callback;
    if (!found->second->repeat)
        KillTimer(id);
    callback();
}

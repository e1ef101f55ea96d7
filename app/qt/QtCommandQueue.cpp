/*
 * Runs posted commands in batches on the Qt event loop, each batch followed by an idle pass. Post
 * queues a command and schedules RunPosted, which hands the batch to the execute callback and arms
 * the timer behind RunIdle. An application-wide event filter arms the same timer.
 */
#include "app/qt/QtCommandQueue.h"

#include <QCoreApplication>
#include <QEvent>

QtCommandQueue::QtCommandQueue(std::function<void(int)> execute, std::function<void()> idle, QObject* parent)
    : QObject(parent), m_execute(std::move(execute)), m_onIdle(std::move(idle))
{
    m_idle.setSingleShot(true);
    m_idle.setInterval(0);
    connect(&m_idle, &QTimer::timeout, this, &QtCommandQueue::RunIdle);
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

QtCommandQueue::~QtCommandQueue()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

void QtCommandQueue::Post(int command)
{
    m_pending.push_back(command);
    // Several posts before the loop's next turn share one queued call.
    if (!m_scheduled) {
        m_scheduled = true;
        QMetaObject::invokeMethod(this, &QtCommandQueue::RunPosted, Qt::QueuedConnection);
    }
}

void QtCommandQueue::RunPosted()
{
    // Cleared before the commands run, so that a Post made by one of them schedules a new call.
    m_scheduled = false;
    // A command posted while these run waits for the next turn of the loop, after the handler
    // that posted it.
    std::deque<int> now;
    now.swap(m_pending);
    while (!now.empty()) {
        const int command = now.front();
        now.pop_front();
        if (m_execute)
            m_execute(command);
    }
    ArmIdle();
}

void QtCommandQueue::ArmIdle()
{
    if (!m_idle.isActive())
        m_idle.start();
}

void QtCommandQueue::RunIdle()
{
    // A direct call also cancels an armed timer, so the pass is not repeated.
    m_idle.stop();
    ++m_passes;
    if (m_onIdle)
        m_onIdle();
}

bool QtCommandQueue::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::Show:
    case QEvent::WindowActivate: ArmIdle(); break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

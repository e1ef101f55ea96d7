/*
 * Wakes an outside command runner through the Qt event loop and follows it with an idle pass. No
 * commands are held here: m_scheduled only records that a queued RunPosted is outstanding, so
 * repeated Wake calls collapse into one.
 */
#include "app/qt/QtEventPump.h"

#include <QCoreApplication>
#include <QEvent>

QtEventPump::QtEventPump(std::function<void()> runPosted, std::function<void()> idle, QObject* parent)
    : QObject(parent), m_runPosted(std::move(runPosted)), m_onIdle(std::move(idle))
{
    m_idle.setSingleShot(true);
    m_idle.setInterval(0);
    connect(&m_idle, &QTimer::timeout, this, &QtEventPump::RunIdle);
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

QtEventPump::~QtEventPump()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

void QtEventPump::Wake()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(this, &QtEventPump::RunPosted, Qt::QueuedConnection);
}

void QtEventPump::RunPosted()
{
    // Cleared first, so a Wake made inside the callback queues another turn.
    m_scheduled = false;
    if (m_runPosted)
        m_runPosted();
    ArmIdle();
}

void QtEventPump::ArmIdle()
{
    // Starting a running timer would restart it, so an armed pass is left alone.
    if (!m_idle.isActive())
        m_idle.start();
}

void QtEventPump::RunIdle()
{
    m_idle.stop();
    ++m_passes;
    if (m_onIdle)
        m_onIdle();
}

bool QtEventPump::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel: ArmIdle(); break;
    default: break;
    }
    // The event is only observed and goes on to its receiver.
    return QObject::eventFilter(watched, event);
}

#pragma once
// QtCommandQueue: posted commands and the idle pass on the Qt event loop. A posted command waits
// in order and runs after the handler that posted it has returned to the loop. The idle pass runs
// from a zero-delay timer that input and posted commands arm, so it comes once the events waiting
// are handled, as the frame's idle processing does; tests call RunIdle to run it at once.

#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>

class QtCommandQueue : public QObject {
    Q_OBJECT
public:
    // execute runs a command through the router; idle is the application's idle pass.
    QtCommandQueue(std::function<void(int command)> execute, std::function<void()> idle, QObject* parent = nullptr);
    ~QtCommandQueue() override;

    // Queues a command to run after the current handler.
    void Post(int command);
    // Commands waiting.
    size_t Pending() const { return m_pending.size(); }
    // Arms the idle pass (input and posted commands do).
    void ArmIdle();
    bool IdleArmed() const { return m_idle.isActive(); }
    // Runs the idle pass now.
    void RunIdle();
    // Idle passes run so far.
    int IdlePasses() const { return m_passes; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RunPosted();

    std::function<void(int)> m_execute;
    std::function<void()> m_onIdle;
    std::deque<int> m_pending;
    bool m_scheduled = false;
    QTimer m_idle;
    int m_passes = 0;
};

#pragma once
// QtEventPump: posted commands and the idle pass on the Qt event loop. The command router keeps
// the posted commands; when it has work it wakes the pump, which runs them once the handler that
// posted them has returned to the loop. The idle pass runs from a zero-delay timer that input and
// posted commands arm, so it comes once the waiting events are handled, as the frame's idle
// processing does; tests call RunIdle to run it at once.

#include <QObject>
#include <QTimer>
#include <functional>

class QtEventPump : public QObject {
    Q_OBJECT
public:
    // runPosted runs the router's posted commands; idle is the application's idle pass.
    QtEventPump(std::function<void()> runPosted, std::function<void()> idle, QObject* parent = nullptr);
    ~QtEventPump() override;

    // The router has posted commands: they run on the loop's next turn, then idle is armed.
    void Wake();
    bool WakePending() const { return m_scheduled; }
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

    std::function<void()> m_runPosted;
    std::function<void()> m_onIdle;
    bool m_scheduled = false;
    QTimer m_idle;
    int m_passes = 0;
};

// The key state: modifiers from the keyboard, other keys from the presses the application saw.
#include "app/qt/QtKeyState.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>

#include <set>

#include "foundation/services/AppProgress.h"

namespace {

constexpr int kKeyAlt = 0x12;

// Follows key presses and releases anywhere in the application.
class KeyWatcher : public QObject {
public:
    // Virtual-key codes now held. As a set it takes the same press twice without harm, which
    // happens when Qt offers an unhandled key event to one receiver after another.
    std::set<int> down;

protected:
    // Records the key and lets the event go on: the base filter returns false, so nothing is
    // eaten. Auto-repeat is skipped because some platforms send it as release and press pairs,
    // which would make a held key look released for a moment.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (!key->isAutoRepeat()) {
                const int code = VirtualKeyOfQtKey(key->key());
                if (event->type() == QEvent::KeyPress)
                    down.insert(code);
                else
                    down.erase(code);
            }
        } else if (event->type() == QEvent::ApplicationDeactivate) {
            down.clear(); // releases elsewhere are never seen
        }
        return QObject::eventFilter(watched, event);
    }
};

// Makes the watcher on the first call that finds an application object, and gives null before
// that. Installed on the application, it sees events before their receivers do; the application is
// its parent and deletes it.
KeyWatcher* Watcher()
{
    static KeyWatcher* watcher = nullptr;
    if (!watcher && QCoreApplication::instance()) {
        watcher = new KeyWatcher;
        watcher->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(watcher);
    }
    return watcher;
}

} // namespace

// Letters and digits become their ASCII codes and function keys count up from 0x70: Key_C gives
// 'A' + 2 = 0x43, Key_F5 gives 0x70 + 4 = 0x74. Keys that share a code, such as Return and Enter,
// cannot be told apart by QtIsKeyDown.
int VirtualKeyOfQtKey(int qtKey)
{
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return 'A' + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return '0' + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 0x70 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Backspace: return 0x08;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 0x09;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Shift: return kKeyShift;
    case Qt::Key_Control: return kKeyControl;
    case Qt::Key_Alt: return kKeyAlt;
    case Qt::Key_Pause: return 0x13;
    case Qt::Key_Escape: return 0x1B;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return 0x2E;
    case Qt::Key_Plus:
    case Qt::Key_Equal: return 0xBB;
    case Qt::Key_Comma: return 0xBC;
    case Qt::Key_Minus: return 0xBD;
    case Qt::Key_Period: return 0xBE;
    default: return 0;
    }
}

bool QtIsKeyDown(int virtualKey)
{
    // The modifiers are queried from the system rather than taken from past events, so they need
    // no watcher.
    const Qt::KeyboardModifiers modifiers = QGuiApplication::queryKeyboardModifiers();
    switch (virtualKey) {
    case kKeyShift: return modifiers & Qt::ShiftModifier;
    case kKeyControl: return modifiers & Qt::ControlModifier;
    case kKeyAlt: return modifiers & Qt::AltModifier;
    default: {
        // The first question about another key installs the watcher, so a key already held at that
        // moment reads as up until it is released and pressed again.
        KeyWatcher* watcher = Watcher();
        return watcher && watcher->down.count(virtualKey) != 0;
    }
    }
}

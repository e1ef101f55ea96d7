/*
 * Routes a widget's Qt events, and its destruction, into the utSubclassWnd chain. QtHookWindowOf
 * finds or makes the one key a widget has in a shared map; installing the hook procedure puts the
 * key on the widget as an event filter, and restoring it takes the key out of the map and ends its
 * life. Because a hook may be removed from inside a dispatch, a depth count holds back the
 * deletion until the outermost dispatch has returned.
 */
#include "app/qt/QtHookedWidget.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <map>

#include "app/utSubclassWnd.h"

// Event types are passed on unchanged as message numbers, so the two sets of values must agree.
static_assert(utHookMessage::Enter == QEvent::Enter && utHookMessage::Leave == QEvent::Leave);

namespace {

class QtHookedWidget;
std::map<QWidget*, QtHookedWidget*>& Keys()
{
    static std::map<QWidget*, QtHookedWidget*> keys;
    return keys;
}

class QtHookedWidget : public QObject, public utHookableWindow {
public:
    explicit QtHookedWidget(QWidget& widget) : m_widget(&widget), m_key(&widget) {}

    utWindowProc InstallHookProc() override
    {
        m_widget->installEventFilter(this);
        m_destroyed = connect(m_widget, &QObject::destroyed, this, [this] { OnDestroyed(); });
        // The widget's own handling: the event goes on to it.
        return [](uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; };
    }

    // The key leaves the map first, so a later hook on the same widget gets a fresh key. At depth
    // 0 it is deleted here, otherwise by Leave.
    void RestoreProc(utWindowProc) override
    {
        Keys().erase(m_key);
        if (m_widget)
            m_widget->removeEventFilter(this);
        disconnect(m_destroyed);
        m_restored = true;
        if (m_depth == 0)
            delete this;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_widget || m_restored)
            return false;
        ++m_depth;
        const intptr_t result =
            utSubclassWnd::Dispatch(this, uint32_t(event->type()), 0, reinterpret_cast<intptr_t>(event));
        // Leave may delete this object, so the result sits in a local and no member is touched
        // afterwards.
        Leave();
        return result != 0;
    }

private:
    // Back out of a dispatch: the key goes once its last hook left and no dispatch runs.
    void Leave()
    {
        if (--m_depth == 0 && m_restored)
            delete this;
    }

    void OnDestroyed()
    {
        ++m_depth;
        utSubclassWnd::Dispatch(this, utHookMessage::FinalDestroy, 0, 0);
        Leave();
    }

    QPointer<QWidget> m_widget;
    QWidget* m_key; // the map's key, still known while the widget goes
    QMetaObject::Connection m_destroyed;
    int m_depth = 0;
    bool m_restored = false;
};

} // namespace

utHookableWindow* QtHookWindowOf(QWidget& widget)
{
    // Looking up an unknown widget inserts a null entry, which is then filled through the
    // reference.
    QtHookedWidget*& key = Keys()[&widget];
    if (!key)
        key = new QtHookedWidget(widget);
    return key;
}

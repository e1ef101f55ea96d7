#pragma once
// kcdDrawDocEventCB: the base of forms that draw into the 2D view with the job's drawing. Made
// while a job document is open, it registers with that document and is called before and after
// the drawing (newest registration first, until one answers true); made while none is open it
// stays unregistered. Its destructor unregisters it while it is registered; the document clears
// every callback's registration when it closes, so a form that outlives the job leaves the next
// job alone.

class IKorvaneGraphicsView;
class KorvaneCadDoc;

class kcdDrawDocEventCB {
public:
    kcdDrawDocEventCB();
    virtual ~kcdDrawDocEventCB();
    kcdDrawDocEventCB(const kcdDrawDocEventCB&) = delete;
    kcdDrawDocEventCB& operator=(const kcdDrawDocEventCB&) = delete;

    // before: called ahead of the layers, else after the guide lines. True stops the callbacks
    // registered before this one.
    virtual bool OnDraw(KorvaneCadDoc* document, IKorvaneGraphicsView* view, bool before)
    {
        (void)document, (void)view, (void)before;
        return false;
    }

    bool IsRegistered() const { return m_registered; }
    // Registers with the active document unless registered already; false when there is none or
    // it refuses. Unregistering clears the registration when the document removes the callback;
    // true when it is no longer registered.
    bool Register();
    bool Unregister();

private:
    friend class KorvaneCadDoc;
    bool m_registered = false;
};

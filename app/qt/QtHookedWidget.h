#pragma once
// The key that hooks a widget's events into the utSubclassWnd chain (app/utSubclassWnd.h): one
// event filter per hooked widget, made when the first hook comes and gone when the last leaves.
// Each event goes down the chain as its QEvent type with the event in lParam; a hook that answers
// non-zero eats it. The widget's destroyed signal is the final destroy message.

class QWidget;
class utHookableWindow;

// The widget's key, the same for every hook; hook it at once (a key no hook takes stays).
utHookableWindow* QtHookWindowOf(QWidget& widget);

/*
 * Hands a new Fusion style to QProxyStyle, which takes ownership of it.
 */
#include "app/qt/uiKorvaneDockingPaneTheme.h"

#include <QStyleFactory>

uiKorvaneDockingPaneTheme::uiKorvaneDockingPaneTheme() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

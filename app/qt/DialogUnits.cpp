/*
 * Measures a font for turning dialog units into pixels.
 */
#include "app/qt/DialogUnits.h"

#include <QFontMetrics>
#include <QString>
#include <algorithm>

DialogBaseUnits DialogFontBaseUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // Dividing by 26 and then halving rounds up: 390 / 26 = 15, (15 + 1) / 2 = 8 for a mean of
    // 7.5.
    return {std::max(1, (metrics.horizontalAdvance(letters) / 26 + 1) / 2), std::max(1, metrics.height())};
}

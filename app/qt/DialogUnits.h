#pragma once
// The dialog font's average character, which turns a form's dialog units into pixels: the mean
// width of the letters (rounded half up, as the toolkits do) and the line height.

#include <QFont>

struct DialogBaseUnits {
    int x = 1;
    int y = 1;
};

DialogBaseUnits DialogFontBaseUnits(const QFont& font);

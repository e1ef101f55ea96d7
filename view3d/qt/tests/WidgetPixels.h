#pragma once
// The pixels of a window's picture that pass a test, counted.

#include <QColor>
#include <QImage>
#include <functional>

namespace widgettest {

inline int CountPixels(const QImage& image, const std::function<bool(QColor)>& test)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += test(image.pixelColor(x, y));
    return count;
}

} // namespace widgettest

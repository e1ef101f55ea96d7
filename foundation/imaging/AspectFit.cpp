/*
 * Compares two scale factors to find which side of the box limits the picture.
 */
#include "foundation/imaging/AspectFit.h"

AspectFitSize AspectFit(int boxWidth, int boxHeight, int pictureWidth, int pictureHeight)
{
    if (boxWidth <= 0 || boxHeight <= 0 || pictureWidth <= 0 || pictureHeight <= 0)
        return {0, 0};
    const double ratio = static_cast<double>(pictureWidth) / pictureHeight;
    // 400 x 200 in 100 x 100: 0.25 < 0.5, giving 100 x 50.
    if (static_cast<double>(boxWidth) / pictureWidth < static_cast<double>(boxHeight) / pictureHeight)
        return {boxWidth, static_cast<int>(boxWidth / ratio)};
    return {static_cast<int>(ratio * boxHeight), boxHeight};
}

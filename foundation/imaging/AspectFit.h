#pragma once
// The size of a picture fitted into a box with its proportions kept.

// The largest width and height of the picture's proportions within the box: the box's width or
// its height is taken whole, and the other side is cut toward zero. (0, 0) when any size is 0 or
// less.
struct AspectFitSize {
    int width;
    int height;
    bool operator==(const AspectFitSize&) const = default;
};
AspectFitSize AspectFit(int boxWidth, int boxHeight, int pictureWidth, int pictureHeight);

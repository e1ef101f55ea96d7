#pragma once
// Between bitmaps and height grids: a bitmap's grey levels raised into a component's height grid
// (lighter is higher), and a height grid painted into an 8-bit image as shades of one colour.

#include <cstdint>
#include <memory>

class KorvaneImage;
class cmMeshModel;
class kcCadBitmap;

// RGB(0, 255, 0) as 0x00BBGGRR: the transparent colour of painted grids.
constexpr uint32_t BitmapTransparentColour = 0x0000FF00;

// A grid of the picture's pixels over its outline's box, heights from 0 to (width + height) / 2 x
// scale (0.02 for a scale of 0 or less), transparent pixels without height, cropped to its data
// widened by 2 cells. None without a picture or when the grid cannot be made.
std::unique_ptr<cmMeshModel> CreateHeightGrid(const kcCadBitmap& bitmap, double scale);

// Paints the grid (of exactly the image's size) into the 8-bit image: cells without height take
// index 0, which becomes the transparent index with that colour; heights run over indices low to
// high (capped at 255) of a palette of shades of colour (0x00BBGGRR). False without an image, for
// an empty grid, an image of another depth, or sizes that differ.
bool PaintHeightGridIntoImage(cmMeshModel* grid, KorvaneImage* image, int low, int high, uint32_t colour,
                              uint32_t transparentColour);
// What PaintHeightGridIntoImage paints for a grid of columns x rows without any height, with no
// grid to read: every pixel index 0. A fresh image's pixels are 0 already and are left unwritten.
bool PaintNoHeightsIntoImage(KorvaneImage* image, int columns, int rows, uint32_t colour, uint32_t transparentColour,
                             bool fresh);
// The same into the bitmap's picture, with RGB(0, 255, 0) as the transparent colour.
bool PaintHeightGrid(kcCadBitmap& bitmap, cmMeshModel* grid, int low, int high, uint32_t colour);

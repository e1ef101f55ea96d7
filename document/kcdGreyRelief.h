#pragma once
// The relief a greyscale picture becomes as a component: one cell a pixel, the lowest grey at 0
// and the highest 2% of the mean side above it, the picture's top row the grid's last.

#include <functional>
#include <memory>
#include <string>

class rlfDrawableRelief;
struct imgGreyPicture;

enum class kcdGreyRelief { Made, NoGrid, OneGrey, NotRead };

// The relief of the picture at resolution pixels a job unit (columns / resolution wide). With
// clearBackground, when the four corners share one height, the region of that height that reaches
// the border is left without height. NoGrid when the cells cannot be had, OneGrey when every pixel
// has the same grey; relief is set only for Made.
kcdGreyRelief MakeGreyRelief(const imgGreyPicture& picture, double resolution, bool clearBackground,
                             std::unique_ptr<rlfDrawableRelief>& relief);

// MakeGreyRelief's relief of the picture file that ReadGreyPicture reads, its levels going
// straight into the grid rather than held apart first; resolution gives the pixels a job unit of
// the picture from its header (size and stated resolution). NotRead, with ReadGreyPicture's error,
// when the file is refused; else header holds the picture's size and resolution (no levels) and
// the result is MakeGreyRelief's. With written given, it tells whether every cell of a Made
// relief holds a height and its range is noted (cmMeshModel::NoteWrittenRange), as when the
// reader told the picture's range before its rows and no background was cleared.
kcdGreyRelief ReadGreyRelief(const std::string& path, const std::function<double(const imgGreyPicture&)>& resolution,
                             bool clearBackground, std::unique_ptr<rlfDrawableRelief>& relief, imgGreyPicture& header,
                             std::string& error, bool* written = nullptr);

#pragma once
// krRasterPattern: rows of short dashes over a box, for texture cuts. Along the centre line of
// every strip (krRasterLineData.h, at the Stepover's value and the Angle's value), taken backwards
// on every second strip, dashes follow one another: each is a Length draw long, the next starts an
// Overlap draw (a fraction of the dash) before the dash's end, and each end is moved sideways by a
// Stepover draw to a random side. The draws come from the calling thread's run-time generator
// (platform/RunTimeRandom.h), which the pattern never seeds; per dash they are, in order: Length,
// Overlap, Stepover and the side of the start, Stepover and the side of the end (a side is + when
// the generator gives 16383 or less). A line shorter than 5% of the Length's value gets no dash.
//
// A dash that would not move the position on (an Overlap draw of 1 or more, a Length draw of 0 or
// less) ends its line there, so that any setting ends; the line keeps its dashes so far.

#include <memory>
#include <vector>

#include "foundation/ge/geBox.h"
#include "foundation/settings/utRandomValue.h"

class kdContourGroup;
class krRasterLineData;

class krRasterPattern {
public:
    // Builds the dashes at once when the box is set and Length, Stepover and Overlap have values
    // above 0; otherwise, or when memory runs out, the pattern holds none.
    krRasterPattern(const geBox2& box, const utRandomValue& length, const utRandomValue& stepover,
                    const utRandomValue& overlap, const utRandomValue& angle);
    ~krRasterPattern();
    krRasterPattern(const krRasterPattern&) = delete;
    krRasterPattern& operator=(const krRasterPattern&) = delete;

    // The group of dashes, each a contour of one line (none when nothing was built or no line got a dash); the pattern
    // is left without it.
    std::unique_ptr<kdContourGroup> TakeGroup();

private:
    bool AddDashes(const gePoint2& start, const gePoint2& end);

    geBox2 m_box;
    utRandomValue m_length;
    utRandomValue m_stepover;
    utRandomValue m_overlap;
    utRandomValue m_angle;
    std::vector<std::unique_ptr<krRasterLineData>> m_lines;
    std::unique_ptr<kdContourGroup> m_group;
};

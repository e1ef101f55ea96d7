#pragma once
// A grey picture reader's sink for tests and fuzz targets: the header and every level handed out,
// with the rows checked to come in order, each band inside the picture.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "foundation/imaging/imgGreyPicture.h"

namespace picturetest {

class GreyLevels : public imgGreyRowSink {
public:
    bool Begin(const imgGreyPicture& header) override
    {
        picture = header;
        picture.levels.assign(size_t(header.columns) * size_t(header.rows), 0);
        return true;
    }
    void Rows(int first, int count, const uint16_t* levels) override
    {
        inOrder = inOrder && first == next && count >= 0 && first + count <= picture.rows;
        if (!inOrder)
            return;
        next = first + count;
        const size_t columns = size_t(picture.columns);
        std::copy_n(levels, size_t(count) * columns, picture.levels.data() + size_t(first) * columns);
    }

    imgGreyPicture picture;
    int next = 0; // the row after the last handed out
    bool inOrder = true;
};

} // namespace picturetest

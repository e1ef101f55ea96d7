#pragma once
// A picture file read as grey levels, for turning into heights: every pixel converted to grey by
// the image library and kept at 16 bits (a 16-bit height map keeps all its steps), rows from the
// top as the file holds them, with the resolution the file states and its unit.

#include <cstdint>
#include <string>
#include <vector>

// The unit of a picture's stated resolution.
enum class imgResolutionUnit { Undefined, PerInch, PerCentimetre };

struct imgGreyPicture {
    int columns = 0;
    int rows = 0;
    // Pixels per unit across, as the file states it; 0 when it states none.
    double xDensity = 0.0;
    imgResolutionUnit unit = imgResolutionUnit::Undefined;
    // columns x rows levels, row 0 the top row: 0 black, 65535 white.
    std::vector<uint16_t> levels;

    uint16_t At(int column, int row) const
    {
        return levels[static_cast<size_t>(row) * static_cast<size_t>(columns) + static_cast<size_t>(column)];
    }
};

// Reads the picture file at path (UTF-8) through the codec its extension names, as
// KorvaneImage::ReadFile chooses it. False, out left as it was and error saying why (the image
// library's own text where it gives one), for a missing, empty or damaged file, a file of another
// kind, or a picture of more pixels than its bytes or the library's limit allow.
bool ReadGreyPicture(const std::string& path, imgGreyPicture& out, std::string& error);

// Takes a picture's grey levels as they are handed out, so that a reader that turns them into
// something else never holds them all. Begin comes once, after the picture has decoded; Rows then
// come in order, top row first, until every row has been given.
class imgGreyRowSink {
public:
    virtual ~imgGreyRowSink() = default;
    // The picture's size and resolution (its levels empty). False stops the read: the sink keeps
    // its own reason.
    virtual bool Begin(const imgGreyPicture& header) = 0;
    // count rows of header.columns levels each, the first of them row first (0 the top row).
    virtual void Rows(int first, int count, const uint16_t* levels) = 0;
    // The lowest and highest level of the whole picture, from a reader that knows them before any
    // row: then called once, after Begin and before the rows. Ignored unless the sink wants it.
    virtual void Range(uint16_t lowest, uint16_t highest);
    // Rows as Rows takes them, count rows of columns (header.columns) indices each into a table of
    // 256 levels (a palette picture's). By default expanded and handed to Rows.
    virtual void IndexedRows(int first, int count, int columns, const uint8_t* indices, const uint16_t* table);
};

// ReadGreyPicture's reading with the levels handed to sink a band of rows at a time: the same
// levels, the same checks and errors. False when the file is refused (error says why, as
// ReadGreyPicture's) or when sink.Begin refused (error left empty); rows may have been handed out
// before a failure.
bool ReadGreyPictureRows(const std::string& path, imgGreyRowSink& sink, std::string& error);

// ReadGreyPictureRows with every file decoded by the image library, plain BMP files too: the
// levels the own BMP reader must give exactly, for checking it.
bool ReadGreyPictureRowsByLibrary(const std::string& path, imgGreyRowSink& sink, std::string& error);

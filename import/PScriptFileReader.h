#pragma once
// The PostScript reader: turns a PostScript, EPS, Adobe Illustrator, PDF (or SVG) file into
// contours. It does not interpret PostScript: the converter (_call_pstill_conv, a child process)
// writes the drawing's paths as tagged text into a "KPS" temporary file, which the reader parses
// into one contour per path. Before that the header check finds the page's bounding box and the
// procedure sets the file needs and lacks; those are inserted from the include folder
// ("resources/PSInclude" under the program folder) into a "KPS" copy that the converter reads
// instead. Every temporary file is gone when the constructor returns.
//
// Errors: code 0 (also after a malformed line, which keeps the contours made before it: a
// partial import; also when a set file is missing, which converts nothing and shows nothing),
// 1 the converter's output could not be opened ("Failed to open file" shown), 3 the converter
// failed (nothing shown; GetError says why).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/kcdFileImporters.h"
#include "foundation/ge/geBox.h"

class utLineTokenizer;
class utProgressBar;

class PScriptFileReader : public PScriptReader {
public:
    // The converter call: command, its length, a message buffer and its size; 0 for success.
    using Converter = std::function<int(const char* command, int length, char* buffer, int size)>;

    // Converts and parses the file through _call_pstill_conv. programFolder ends with a separator.
    PScriptFileReader(const std::string& path, const std::string& programFolder);
    // The same with the conversion stepping the progress (when given) and ended by its Cancel.
    PScriptFileReader(const std::string& path, const std::string& programFolder, utProgressBar* progress);
    // The same through another converter (tests).
    PScriptFileReader(const std::string& path, const std::string& programFolder, const Converter& converter);
    // Parses converter output that is already there (tests, fuzzing): no conversion, no header check.
    static std::unique_ptr<PScriptFileReader> FromTaggedText(const std::string& taggedFile);
    ~PScriptFileReader() override;

    // Empty for code 0; "Failed to open file" for 1; for 3 the file's path, ": " and the
    // converter's first error line (its printable text).
    std::string GetError() const override;
    // The conversion was cancelled through its progress (error code 3).
    bool WasCancelled() const override { return m_cancelled; }
    int GetErrorCode() const { return m_error; }
    // The highest page number met (pages count from 1); 0 when none was.
    int GetPageCount() const override { return m_pageCount; }
    // The page number of the last "<Page" line.
    int GetPageNumber() const { return m_page; }
    const geBox2& GetPageBox() const { return m_pageBox; }
    // In the job's units (IsMetric()).
    std::unique_ptr<kdContourGroup> TakeContours() override;
    // Hands the contours over once (none when no path made one): moved so that the drawing's
    // lower-left corner lies on the page box's when there is one, then scaled about the origin from
    // points into millimetres (metric) or inches, with the tolerance 0.01 mm or its inch value.
    std::unique_ptr<kdContourGroup> TakeContours(bool metric);

    // One path command in the converter's units (points).
    struct PS_Move {
        enum Type { Moveto = 1, Lineto = 2, Curveto = 3, Close = 4 };
        int type = Moveto;
        double x = 0, y = 0;
        double c1x, c1y, c2x, c2y; // DBL_MAX but for a curve
    };

private:
    PScriptFileReader() = default;
    void Convert(const std::string& path, const std::string& programFolder, const Converter& converter);
    void ReadOutput(const std::string& file);
    bool Parse(utLineTokenizer& tokens);
    bool ParsePath(utLineTokenizer& tokens);
    bool FlushPath();
    void ReportParseError(const std::string& message, const utLineTokenizer& tokens) const;

    int m_error = 0;
    std::unique_ptr<kdContourGroup> m_contours;
    std::vector<PS_Move> m_moves;
    size_t m_pending = 0;
    geBox2 m_pageBox;
    int m_page = 0;
    int m_pageCount = 0;
    bool m_stroke = false;
    bool m_fill = false;
    std::string m_converterMessage;
    bool m_cancelled = false;
    std::string m_taggedFile;
};

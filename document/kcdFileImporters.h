#pragma once
// The readers of outside drawings that the job document's imports use: the PostScript reader
// (PostScript, EPS, AI and PDF files) and the drawing importer of DXF files. The import subsystem
// installs makers of its readers (InstallFileImporters); until it does, none is there and such a
// file cannot be imported. The document owns each reader it makes for one file and lets it go
// when the import ends.

#include <functional>
#include <memory>
#include <string>

#include "cad/kcCadLayerManager.h"

class kdContour;
class kdContourGroup;

// One converted PostScript, EPS, AI or PDF file. After construction it either reports an error
// text, or holds the file's page count and its contours in the job's units, each carrying the
// number of its page (from 1) on its first span (SetPage, GetPage).
class PScriptReader {
public:
    virtual ~PScriptReader() = default;
    // Empty when the file was read.
    virtual std::string GetError() const = 0;
    // The user ended the conversion (then the error is not shown).
    virtual bool WasCancelled() const { return false; }
    virtual int GetPageCount() const = 0;
    // The contours, handed over once; none or an empty group when the file held none.
    virtual std::unique_ptr<kdContourGroup> TakeContours() = 0;

    // The page lives in the bits above the low byte of the first span's type code, which the
    // span's own type never uses. -1 when none is stored (or the contour has no span).
    static int GetPage(const kdContour& contour);
    // A negative page clears the mark.
    static void SetPage(kdContour& contour, int page);
};

// The drawing importer: reads a DXF or DWG file into a layer manager of its own, whose layers
// and objects the caller takes over afterwards.
class odaDwgImporter {
public:
    virtual ~odaDwgImporter() = default;
    // shift: Shift was held when the import started (the first read already recovers);
    // questionTextId: the Yes/No question asked after a failed read whether to read again,
    // recovering what can be read (0: none). False when the file could not be read.
    virtual bool ReadFile(const std::string& path, bool shift, unsigned questionTextId) = 0;
    // The message that takes the place of the document's own when the file was refused outright
    // (a kind of file the reader cannot read, a converter that failed); empty otherwise.
    virtual std::string GetError() const { return {}; }
    // The user ended the read: nothing is asked or shown.
    virtual bool WasCancelled() const { return false; }
    kcCadLayerManager& GetLayerManager() { return m_layers; }

private:
    kcCadLayerManager m_layers;
};

struct kcdFileImporters {
    // The reader of the file, with the folder of the PostScript fonts.
    using PostScriptMaker =
        std::function<std::unique_ptr<PScriptReader>(const std::string& path, const std::string& fontFolder)>;
    using DrawingMaker = std::function<std::unique_ptr<odaDwgImporter>()>;
    PostScriptMaker postScript; // ".EPS", ".AI", ".PDF"
    DrawingMaker dxf;           // ".DXF", ".DWG"
    // The converter's fonts: prepares the missing ones (false when that failed), and the
    // percentage of them missing.
    std::function<bool()> preparePostScriptFonts;
    std::function<double()> missingPostScriptFontPercent;
};

// Installs the makers (empty members: none) and answers the ones it replaced.
kcdFileImporters InstallFileImporters(kcdFileImporters importers);
const kcdFileImporters& GetFileImporters();

// The PostScript converter's own services, through the installed importers (nothing is done, and
// true and 0 answered, until they are there): building its font files from the system's fonts,
// the percentage of them missing (0: the folder is unknown), and whether it allocated a console
// that shut-down must free (never: its children need none).
bool BuildPostScriptFonts();
double GetMissingPostScriptFontPercent();
inline bool psConsoleAllocated = false;

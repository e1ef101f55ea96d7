#pragma once
// The readers of outside drawings that opening a file hands to the job document: PostScript (EPS,
// AI and PDF files) and DXF. The import subsystem installs its readers
// (InstallFileImporters); until it does, none is there and such a file cannot be opened. Each
// reader imports into the job's drawing and extends the box by the extents of what it brought in;
// false when the file could not be read (the reader has told the user why).

#include <functional>
#include <string>

#include "foundation/ge/geBox.h"

class KorvaneCadDoc;

struct kcdFileImporters {
    using Reader = std::function<bool(KorvaneCadDoc& document, const std::string& path, geBox2& extents)>;
    Reader postScript; // ".EPS", ".AI", ".PDF"
    Reader dxf;        // ".DXF"
};

// Installs the readers (empty members: none) and answers the ones it replaced.
kcdFileImporters InstallFileImporters(kcdFileImporters importers);
const kcdFileImporters& GetFileImporters();

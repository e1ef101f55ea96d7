#pragma once
// The SketchUp importer of a job document. No SketchUp reader is packaged for this platform, so
// Import refuses every file with its message; the job and the box stay as they were.

#include <string>

#include "foundation/ge/geBox.h"

class KorvaneCadDoc;
class skpImportSettings;

class skpImporter {
public:
    explicit skpImporter(KorvaneCadDoc& document) : m_document(document) {}

    // The model at path into the job (named name, or after the model when none), the box
    // extended by what came in. Here: the message that SketchUp files cannot be read, false.
    bool Import(const std::string& path, const std::string* name, geBox2& extents, const skpImportSettings& options);

private:
    KorvaneCadDoc& m_document;
};

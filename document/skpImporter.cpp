/*
 * Refuses an import by showing the document's SketchUp message and returning false; the arguments
 * are only cast to void.
 */
#include "document/skpImporter.h"

#include "document/KorvaneCadDoc.h"
#include "foundation/text/utMessages.h"

bool skpImporter::Import(const std::string& path, const std::string* name, geBox2& extents,
                         const skpImportSettings& options)
{
    (void)m_document, (void)path, (void)name, (void)extents, (void)options;
    ShowMessage(KorvaneCadDoc::kSketchUpMessage);
    return false;
}

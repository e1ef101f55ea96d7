/*
 * Chooses an import call on the document by the file's kind and turns its outcome into a result
 * for the caller. The selection is cleared only once the kind is known to be importable, so other
 * files leave it alone.
 */
#include "app/uiClipartOpen.h"

#include <filesystem>

#include "app/uiThumbnailImage.h"
#include "document/KorvaneCadDoc.h"
#include "foundation/text/mcKeyedTexts.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"

namespace {

constexpr unsigned kImportFailedText = 564;
constexpr unsigned kImportFailedStyle = 128;

} // namespace

uiClipartOpenResult OpenClipartFile(KorvaneCadDoc* document, const std::string& path, const utPixelPoint& dropPoint)
{
    if (!document || !document->GetCadView())
        return uiClipartOpenResult::Nothing;
    const std::string kind = ClipartFileKind(path);
    const std::string name = std::filesystem::path(path).filename().string();
    bool imported;
    if (kind == "3dclip") {
        document->ClearSelection();
        imported = document->ImportClipartFile(path, name, &dropPoint, true);
    } else if (kind == "kjb3d") {
        document->ClearSelection();
        imported = document->AddComponentFromJob(path, name, &dropPoint, true);
    } else if (kind == "k3m") {
        document->ClearSelection();
        // Returns at once, so the message and the modified flag below concern the two component
        // kinds only.
        return document->ReadK3x_file(path, &dropPoint, true) ? uiClipartOpenResult::Imported
                                                              : uiClipartOpenResult::Failed;
    } else {
        return uiClipartOpenResult::Nothing;
    }
    if (!imported) {
        ShowMessage(mcFormatText(LoadStringId(kImportFailedText), {path}), kImportFailedStyle);
        return uiClipartOpenResult::Failed;
    }
    // Reached only after a successful import, so a failed one does not mark the document as
    // modified here.
    document->SetModifiedFlag(true);
    return uiClipartOpenResult::Imported;
}

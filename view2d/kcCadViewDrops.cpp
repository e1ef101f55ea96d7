// Files dropped on the 2D view: one local file of a kind the program reads, imported at the drop
// point by its extension.
#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <string>
#include <string_view>

#include "cad/kcSelectionList.h"
#include "cad/keEntityGroup.h"
#include "cad/umVectorUndoRedoState.h"
#include "document/KorvaneCadDoc.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"
#include "view2d/kcCadView.h"

namespace {

// Decides whether dropped files are taken and hands the one file to the document's importer for
// its kind. CanDrop and OnDrop apply the same two tests, a single non-empty name and an extension
// from this list, so both refuse on the same terms. OnDrop then branches on the extension; the job
// vector and drawing imports start from an empty selection, and whatever the importer leaves
// selected is moved onto the drop point by CentreSelectionOn. Entries are upper case with their
// dot, the form UpperExtension returns.
constexpr std::array<std::string_view, 20> kAccepted = {
    ".K3M", ".KJB3D", ".3DCLIP", ".EPS", ".AI",  ".PDF",  ".DXF", ".DWG",  ".SKP", ".SVG",
    ".KJB", ".BMP",   ".JPG",    ".GIF", ".TIF", ".TIFF", ".PNG", ".JPEG", ".FLN", ".K3D",
};

std::string UpperExtension(const std::string& name)
{
    // The dot is part of the result: "part.v2.dxf" gives ".DXF". A name without an extension gives
    // an empty string, which matches no entry.
    std::string extension = std::filesystem::path(name).extension().string();
    for (char& c : extension)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return extension;
}

// The message of the id with the path put in for its "%s".
void ShowMessageWithPath(unsigned id, const std::string& path)
{
    std::string text = LoadStringId(id);
    const size_t at = text.find("%s");
    // One placeholder is filled, and a text without it is shown as it stands. A "%s" inside the
    // path itself is not expanded again.
    if (at != std::string::npos)
        text.replace(at, 2, path);
    ShowMessage(text, kcCadView::kDropMessageFlags);
}

gePoint2 Centre(const geBox2& box) { return {(box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2}; }

} // namespace

bool kcCadView::IsAcceptedFileType(const std::string& name)
{
    const std::string extension = UpperExtension(name);
    return std::find(kAccepted.begin(), kAccepted.end(), extension) != kAccepted.end();
}

// Several files at once are refused as a whole, and name is written only on success.
bool kcCadView::GetDroppedFileName(const std::vector<std::string>& files, std::string& name)
{
    // The name is taken whole: a cut one would open another file, or none.
    if (files.size() != 1 || files[0].empty())
        return false;
    name = files[0];
    return true;
}

// Judged by name alone; the file is not opened, so OnDrop can still fail on one accepted here.
bool kcCadView::CanDrop(const std::vector<std::string>& files)
{
    std::string name;
    return GetDroppedFileName(files, name) && IsAcceptedFileType(name);
}

void kcCadView::CentreSelectionOn(const geBox2& box, const gePoint2& point)
{
    kcSelectionList& selection = m_document->GetSelection();
    if (point.isUnset() || box.isUnset() || selection.IsEmpty())
        return;
    // A box from (0, 0) to (10, 4) has its centre at (5, 2); dropped at (20, 20), the selection
    // moves by (15, 18).
    const gePoint2 centre = Centre(box);
    const geMatrix3 move = geMatrix3::translation({point.x - centre.x, point.y - centre.y});
    // The undo state takes the same selection and matrix as the transform below, so the two must
    // stay in step.
    m_document->AddUndoState(std::make_unique<umVectorTransformState>(kUndoDropMove, &selection, move));
    selection.TransformAll(move);
}

bool kcCadView::ImportFileAt(const std::string& path, const std::string& fileName, KorvaneCadDoc* document,
                             const gePoint2& point)
{
    if (path.empty() || fileName.empty() || !document || document != m_document)
        return false;
    // Emptied first, so that a selection found after the import comes from the file and older
    // vectors are not moved along with it.
    document->GetSelection().Clear();
    geBox2 box;
    // The merged vectors are kept selected: they are what the drop moves onto its point.
    if (document->ImportJobVectors(path, &box, true) && !document->GetSelection().IsEmpty()) {
        CentreSelectionOn(box, point);
        Invalidate(true);
        return true;
    }
    ShowMessageWithPath(kTextJobImportFailed, path);
    return false;
}

bool kcCadView::OnDrop(const std::vector<std::string>& files, const utPixelPoint& pixel, bool shift)
{
    std::string path;
    if (!m_document || !GetDroppedFileName(files, path) || !IsAcceptedFileType(path))
        return false;
    KorvaneCadDoc* document = m_document;
    const std::string extension = UpperExtension(path);
    const std::string fileName = std::filesystem::path(path).filename().string();
    const gePoint2 point = ScreenToWorld(pixel);
    // Some importers take the screen pixel and others the world point, so both are worked out from
    // the same drop position.
    const utPixelPoint screen = ClientToScreen(pixel);
    kcSelectionList& selection = document->GetSelection();
    const auto is = [&](std::initializer_list<std::string_view> kinds) {
        return std::find(kinds.begin(), kinds.end(), extension) != kinds.end();
    };

    if (is({".K3M"})) {
        selection.Clear();
        // The reader's answer counts: a file it refused is no handled drop.
        return document->ReadK3x_file(path, &screen, true);
    }
    if (is({".KJB3D"})) {
        selection.Clear();
        // Without shift the job is first tried as a component and falls back to its plain vectors;
        // with shift the vectors are imported straight away.
        if (!shift) {
            if (document->AddComponentFromJob(path, fileName, &screen, true)) {
                document->SetModifiedFlag(true);
                return true;
            }
            if (ImportFileAt(path, fileName, document, point))
                return true;
            ShowMessageWithPath(kTextComponentImportFailed, path);
            return false;
        }
        return ImportFileAt(path, fileName, document, point);
    }
    if (is({".3DCLIP"})) {
        selection.Clear();
        if (document->ImportClipartFile(path, fileName, &screen, true)) {
            document->SetModifiedFlag(true);
            return true;
        }
        ShowMessageWithPath(kTextComponentImportFailed, path);
        return false;
    }
    if (is({".EPS", ".AI", ".PDF"})) {
        selection.Clear();
        geBox2 box;
        keEntityGroup group;
        const bool read = document->ImportPostScriptFile(path, &fileName, &box, &group);
        // Whatever was read into the group gets selected, even if the importer reports failure;
        // the return value still carries its answer.
        if (group.GetCount())
            group.SelectInDocument(document, true);
        return read;
    }
    if (is({".DXF", ".DWG", ".SKP", ".SVG"})) {
        selection.Clear();
        geBox2 box;
        if (is({".DXF", ".DWG"}))
            document->ImportDxfDwgFile(path, &box, true);
        else if (is({".SKP"}))
            document->ImportSketchUpFile(path, box);
        else
            document->ImportSvgFile(path, &box, true);
        // Success is judged by the selection, not by the importers' return values: it was cleared
        // above, so an empty one means nothing came in.
        if (selection.IsEmpty())
            return false;
        // The extents are taken from the selection itself, so all three importers are centred by
        // the same measure.
        CentreSelectionOn(selection.GetExtents(), point);
        Invalidate(true);
        return true;
    }
    if (is({".KJB"}))
        return ImportFileAt(path, fileName, document, point);
    if (is({".BMP", ".JPG", ".JPEG", ".TIF", ".TIFF", ".GIF", ".PNG"}))
        return document->AddBitmapFromFile(path, true, point);
    if (is({".FLN"}))
        return document->ImportPhotoFile(path, true, &point);
    if (is({".K3D"}))
        return document->ImportK3dFile(path, true, &point);
    // Each extension in kAccepted has a branch above; one added there without a branch here would
    // pass CanDrop and end in this refusal.
    return false;
}

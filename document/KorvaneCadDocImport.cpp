// The job document's imports of 3D models, greyscale bitmaps, bitmap objects and clipart as
// components, and the placing of a component's preview at a dropped point.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cad/kcCadBitmap.h"
#include "calc/models/triModel.h"
#include "components/ComponentPreviews.h"
#include "components/KorvaneModelManager.h"
#include "components/cmClipartData.h"
#include "components/cmComponentUndoStates.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcCadView.h"
#include "document/kcFormNames.h"
#include "document/kcdImporterList.h"
#include "document/kcdModelImport.h"
#include "foundation/services/AppOpenFileDialog.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/utTaskPanelDlg.h"
#include "foundation/text/mcKeyedTexts.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"

namespace {

constexpr int kCommandImportComponent = 33211;
constexpr int kCommandImportGreyscale = 33218;
// The orientation form's command group, caption and icon in the modelling toolbox.
constexpr int kOrientateGroup = 524, kOrientateCaption = 567, kOrientateIcon = 524;

const char* const kGreyscaleFilter =
    "Bitmaps (*.tif;*.tiff;*.bmp;*.gif;*.jpg;*.png)|*.tif;*.tiff;*.bmp;*.gif;*.jpg;*.png||";

bool IsBusy() { return GetWorkingCount() > 0; }

void ShowPathMessage(unsigned textId, const std::string& path)
{
    ShowMessage(mcFormatText(LoadStringId(textId), {path}));
}

// The file's name with its extension: what the readers name their component after.
std::string FileTitle(const std::string& path) { return std::filesystem::path(path).filename().string(); }

triAt3dReader::Library& InstalledReader()
{
    static triAt3dReader::Library library{LoadAt3dxLibrary, FreeAt3dxLibrary};
    return library;
}

// A triangle model file read by the program's own reader, with a progress window of that title.
// A 3DM file is read by node, whose wait the window's Cancel ends.
std::unique_ptr<triModel> ReadTriangleModel(const std::string& path, int readerKind, const std::string& title)
{
    std::unique_ptr<utProgressWindow> progress = CreateProgressWindow(title, false, false, 0);
    return triModel::LoadModelFile(path, readerKind, progress.get());
}

// The outside reader's import of the file: the importer's kind first, then every later reader
// kind that claims the same extension. told: a message was shown.
std::unique_ptr<triModel> ReadWithOutsideReader(const std::string& path, const ioFileImporterType* importer, bool& told)
{
    told = false;
    if (!importer || importer->kind != ioFileImporterType::Reader)
        return nullptr;
    std::vector<int> kinds;
    IKorvaneAppShell& shell = GetAppShell();
    for (const ioFileImporterType* next = importer; next; next = shell.FindImporter(path, next))
        if (next->kind == ioFileImporterType::Reader)
            kinds.push_back(next->value);
    triAt3dReader reader(InstalledReader());
    triAt3dFailure failure = triAt3dFailure::None;
    std::unique_ptr<triModel> model = triImportAt3dModel(path, kinds, reader, nullptr, &failure);
    if (failure == triAt3dFailure::NotBound)
        ShowMessage("Failed to load At3d.dll!");
    else if (failure == triAt3dFailure::Raised)
        ShowMessage("A Serious error occured while trying to read file - check file is valid");
    told = failure == triAt3dFailure::NotBound || failure == triAt3dFailure::Raised;
    return model;
}

} // namespace

triAt3dReader::Library InstallImportModelReader(triAt3dReader::Library library)
{
    if (!library.load)
        library = {LoadAt3dxLibrary, FreeAt3dxLibrary};
    return std::exchange(InstalledReader(), std::move(library));
}

// -- Commands

void KorvaneCadDoc::OnImportComponent()
{
    if (IsBusy() || !m_modelManager)
        return;
    IKorvaneAppShell& shell = GetAppShell();
    if (!shell.CloseDrawingFormAndRepost(kCommandImportComponent))
        return;
    utOpenFileDialogRequest request;
    shell.GetImporterFilters(request.filter, request.defaultExtension);
    const std::optional<std::string> path = ShowOpenFileDialog(request);
    if (!path)
        return;
    ClearSelection();
    shell.RefreshSelectionStatus();
    ImportModelFile(*path);
}

bool KorvaneCadDoc::ImportModelFile(const std::string& path)
{
    IKorvaneAppShell& shell = GetAppShell();
    const ioFileImporterType* importer = shell.FindImporter(path);
    if (!importer) {
        ShowPathMessage(TextNoImporter, path);
        return false;
    }
    std::unique_ptr<triModel> model;
    bool told = false; // the reader showed its own message
    if (importer->kind == ioFileImporterType::Reader) {
        model = ReadWithOutsideReader(path, importer, told);
    } else {
        const std::string title = FileTitle(path);
        // The readers of the program's own kinds put what they read into the job themselves.
        // A failure text of 0: the reader has told the user itself.
        const auto ownReader = [&path](bool read, unsigned failureText, bool marksModified, KorvaneCadDoc& doc) {
            if (!read && failureText != 0)
                ShowPathMessage(failureText, path);
            else if (marksModified)
                doc.SetModifiedFlag(true);
            return read;
        };
        switch (importer->value) {
        case kImportJob:
            return ownReader(AddComponentFromJob(path, title, nullptr, true), TextModelNotRead, true, *this);
        case kImportK3d:
            // The machining model's import shows 376 (or why the material does not fit) itself.
            return ownReader(ImportK3dFile(path, true, nullptr), 0, false, *this);
        case kImportK3m: return ownReader(ReadK3x_file(path, nullptr, true), TextOlderModelNotRead, false, *this);
        case kImportGreyscaleImage:
            return ownReader(ImportImageAsComponent(path, false), TextModelNotRead, false, *this);
        case kImportClipart:
            return ownReader(ImportClipartFile(path, title, nullptr, true), TextModelNotRead, true, *this);
        case kImportHeightMap: return ownReader(ImportHeightMapFile(path, title), TextModelNotRead, false, *this);
        case kImportStl: model = ReadTriangleModel(path, triModel::kStlFile, LoadStringId(TextReadingStl)); break;
        case kImport3dm: model = ReadTriangleModel(path, triModel::kRhinoFile, "Reading 3DM file ..."); break;
        case kImportOtherMesh: model = ReadTriangleModel(path, triModel::kOffFile, "Reading OFF file ..."); break;
        default:
            // Code 7 among them: its reader takes the file and imports nothing, which must not
            // pass for an import.
            ShowMessage("Format Not Implemented");
            return false;
        }
    }
    if (!model || model->GetTriangleCount() <= 0) {
        if (!told)
            ShowPathMessage(TextModelNotRead, path);
        return false;
    }
    KorvaneAppToolbox* toolbox = shell.GetToolbox(IKorvaneAppShell::Toolbox::Modelling);
    kcFormArguments arguments;
    arguments.document = this;
    arguments.path = path;
    arguments.model = std::move(model);
    std::unique_ptr<utTaskPanelDlg> form =
        toolbox ? MakeForm(kcForms::ui3dModelOrientateDialog.className, arguments) : nullptr;
    if (!form)
        return false;
    if (form->GetClearToolbox())
        toolbox->RemoveAll();
    toolbox->ShowForm(std::move(form), kOrientateGroup, kOrientateCaption, kOrientateIcon);
    shell.ShowModellingToolbox(false);
    shell.Show3dView();
    return true;
}

std::unique_ptr<triModel> KorvaneCadDoc::ReadModelWithAt3d(const std::string& path, const ioFileImporterType* importer)
{
    bool told = false;
    return ReadWithOutsideReader(path, importer, told);
}

void KorvaneCadDoc::OnImportGreyscaleBitmap()
{
    if (IsBusy() || !m_modelManager)
        return;
    const bool shift = IsKeyDown(kKeyShift);
    const bool ctrl = IsKeyDown(kKeyControl);
    IKorvaneAppShell& shell = GetAppShell();
    if (!shell.CloseDrawingFormAndRepost(kCommandImportGreyscale))
        return;
    if (m_selection.GetCount() == 1) {
        kcCadObject* selected = m_selection.GetHead();
        if (dynamic_cast<kcCadBitmap*>(selected) && !kcIsComponentPreview(selected)) {
            CreateComponentFromSelectedBitmap();
            return;
        }
    }
    if (shift && ctrl) {
        if (utTaskPanelDlg* wizard = DepthCameraWizard(); wizard && !shell.IsModelessWindowShown(*wizard))
            shell.ShowModelessWindow(*wizard);
        return;
    }
    const std::optional<std::string> path = ShowOpenFileDialog({.defaultExtension = "tif", .filter = kGreyscaleFilter});
    if (!path)
        return;
    ClearSelection();
    if (!ImportImageAsComponent(*path, ctrl && !shift))
        ShowPathMessage(TextOlderModelNotRead, *path);
}

void KorvaneCadDoc::OnImportBitmap()
{
    if (IsBusy())
        return;
    const std::optional<std::string> path =
        ShowOpenFileDialog({.defaultExtension = "bmp", .filter = LoadStringId(TextBitmapFilter)});
    if (path)
        AddBitmapFromFile(*path, true, gePoint2{});
}

void KorvaneCadDoc::OnImportModel()
{
    // Accepted while idle and left without an action of its own, as the commands it stands
    // beside; while busy nothing either.
}

// -- Clipart and placing

bool KorvaneCadDoc::ImportClipartFile(const std::string& path, const std::string& name, const utPixelPoint* dropPoint,
                                      bool select)
{
    if (!m_modelManager)
        return false;
    std::unique_ptr<cmClipartData> data = LoadClipartFile(path);
    if (!data)
        return false;
    cmObjectNode* node =
        m_modelManager->AddComponentFromClipart(data.get(), name, cmCombineMode::Add, true, "", nullptr, true);
    data.reset();
    if (!node)
        return false;
    kcCadObject* preview = FindComponentPreview(node);
    if (dropPoint)
        PlacePreviewAtScreenPoint(dropPoint, preview);
    if (select && preview)
        SelectComponentPreview(preview);
    AddUndoState(std::make_unique<umComponentImport>(UndoImportComponent, node, preview));
    InvalidateCadView(true);
    return true;
}

bool KorvaneCadDoc::PlacePreviewAtScreenPoint(const utPixelPoint* screenPoint, kcCadObject* preview)
{
    kcICadView* view = GetCadView();
    kcComponentPreview* component = preview ? kcGetComponentPreview(preview) : nullptr;
    if (!view || !screenPoint || !component)
        return false;
    const gePoint2 point = view->ClientToJob(view->ScreenToClient(*screenPoint));
    // Off the drawing: the component stays where it was stored.
    if (point.isUnset())
        return true;
    geBox2 box;
    if (!component->GetObjectExtents(box) || box.isUnset())
        return true;
    const gePoint2 centre{(box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2};
    component->TransformObject(geMatrix3::translation({point.x - centre.x, point.y - centre.y}));
    return true;
}

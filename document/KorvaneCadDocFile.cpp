// The job file: saving and loading the compound file storage by storage, the Save and Save As
// commands, opening a file by its kind, and the reports of the numbered job-file errors.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>

#include "cad/kcCadBitmap.h"
#include "cad/kcCadContour.h"
#include "cad/kcCadDimensioningObject.h"
#include "cad/kcCadObjectGroup.h"
#include "cad/kcCadToolpathPreview.h"
#include "components/ComponentPreviews.h"
#include "components/KorvaneModelManager.h"
#include "components/cmActiveComponentNode.h"
#include "components/rlfDrawableRelief.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcCadView.h"
#include "document/kcdBufferedStream.h"
#include "document/kcdFileImporters.h"
#include "document/skpImportSettings.h"
#include "document/skpImporter.h"
#include "foundation/files/utDataFolders.h"
#include "foundation/files/utSSFile.h"
#include "foundation/imaging/KorvaneImage.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppMainWindow.h"
#include "foundation/services/AppMessageHooks.h"
#include "foundation/services/AppOutputHooks.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/kcAppMonitor.h"
#include "foundation/text/mcKeyedTexts.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"
#include "geometry/kdContourGroup.h"
#include "output/mcMaterialSetup.h"
#include "output/mcSimulationController.h"
#include "output/mcSimulationPostProcessor.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"
#include "text/txtBlock.h"
#include "toolpaths/mcDicedPanelManager.h"
#include "toolpaths/mcDrawableMaterialBlock.h"
#include "tools/mcMaterialBlock.h"

namespace {

// Compound files demand exclusive sharing for the storages and streams inside them, so both modes
// carry that flag. STGM_CREATE replaces an element of the same name.
constexpr unsigned kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr unsigned kRead = STGM_READ | STGM_SHARE_EXCLUSIVE;

// Commands posted to the main window: show the 3D view, show the 2D view, the title from the file
// name, restore the window layout, zoom every view to its contents, the tiling form.
constexpr int kCommandShow3dView = 32917, kCommandShow2dView = 32918, kCommandTitleFromFile = 32922;
constexpr int kCommandRestoreLayout = 33250, kCommandZoomAll = 33047, kCommandTilingForm = 33354;

constexpr int kPreviewWidth = 512;
// The working relief a job without one gets, in cells.
constexpr int kDefaultWorkingCells = 1000000;

// Missing and Failed are kept apart because they lead to different codes: a "Version" stream that
// can't be created is reported as 2002, one that fails while being written as 2003.
enum class StreamResult { Done, Missing, Failed };

// Why the last stream was refused: the reader's or writer's own words.
std::string& LastStreamError()
{
    // One text for the whole program. A later failure overwrites it and a success doesn't clear
    // it, so it has a meaning just after a stream was refused.
    static std::string error;
    return error;
}

// Writes a stream of the current storage through an archive: Missing when it cannot be created,
// Failed when writing it throws or cannot be finished.
template <class F> StreamResult WriteStream(utSSFile& file, const char* name, F&& write)
{
    // Declared outside the try block so that it outlives the buffer and the archive built on it,
    // and is closed after both are gone.
    CompoundStreamFile stream;
    if (!file.CreateStream(name, stream, kCreate))
        return StreamResult::Missing;
    try {
        kcdBufferedStream buffered(stream);
        Archive ar(buffered, Archive::Store);
        write(ar);
        // Flushed inside the try block, so an error while emptying the buffer becomes Failed here
        // instead of surfacing in a destructor.
        buffered.Flush();
    } catch (const std::exception& e) {
        LastStreamError() = std::string(name) + ": " + e.what();
        return StreamResult::Failed;
    }
    StepFileProgress();
    // Closing can still fail after the data was handed over, and that counts as a failed write
    // too.
    return stream.Close() ? StreamResult::Done : StreamResult::Failed;
}

// Reads a stream of the current storage through an archive: Missing when it is not there, Failed
// when reading it throws.
template <class F> StreamResult ReadStream(utSSFile& file, const char* name, F&& read)
{
    CompoundStreamFile stream;
    if (!file.OpenStream(name, stream, kRead))
        return StreamResult::Missing;
    // An exception from the reader, such as a refused version, ends here as Failed, with the
    // stream's name put before its text, as in "ToolpathData: ...".
    try {
        kcdBufferedStream buffered(stream);
        Archive ar(buffered, Archive::Load);
        read(ar);
    } catch (const std::exception& e) {
        LastStreamError() = std::string(name) + ": " + e.what();
        return StreamResult::Failed;
    }
    StepFileProgress();
    return StreamResult::Done;
}

// Opens the storage and closes it again at once, so the file's current storage is the same after
// the question as before it.
bool HasStorage(utSSFile& file, const char* name)
{
    if (!file.OpenStorage(name, kRead))
        return false;
    file.CloseStorage();
    return true;
}

// A written bytes block of the image library.
bool WriteBlock(utSSFile& file, const char* name, const uint8_t* bytes, int32_t size, const std::string& path,
                int createCode, int writeCode)
{
    // No length is put before the bytes: the archive is given the encoded picture alone.
    const StreamResult result = WriteStream(file, name, [&](Archive& ar) { ar.Write(bytes, size_t(size)); });
    if (result == StreamResult::Done)
        return true;
    KorvaneCadDoc::ReportJobFileError(nullptr, KorvaneCadDoc::TextSaveError, path,
                                      result == StreamResult::Missing ? createCode : writeCode);
    return false;
}

// The encoded picture, or an empty block.
std::vector<uint8_t> Encode(const KorvaneImage& image, int32_t format)
{
    // The image library allocates this block, so after copying it must go back through FreeMemory
    // and not through delete or free.
    uint8_t* block = nullptr;
    int32_t size = 0;
    if (!image.Encode(block, size, format))
        return {};
    std::vector<uint8_t> bytes(block, block + size);
    KorvaneImage::FreeMemory(block);
    return bytes;
}

std::string Upper(std::string text)
{
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // the bytes of a UTF-8 path can be where char is signed.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The length is compared first, since the subtraction would wrap for a text shorter than the
// ending. The comparison heeds case, so callers lower the text before. "sign.kjb3d" doesn't end in
// ".kjb", which keeps the two job kinds apart.
bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The extension of the file's own name, with its dot, upper-cased; empty without one.
std::string FileExtension(const std::string& path) { return Upper(std::filesystem::path(path).extension().string()); }

// A group that the 2D product can take: members, each a contour or such a group.
bool IsContourGroup(const kcCadObjectGroup& group)
{
    // An empty group has nothing to give the 2D product and is refused, also when it sits inside
    // another group.
    if (group.GetChildren().GetCount() == 0)
        return false;
    for (const kcCadObject* child : group.GetChildren()) {
        if (dynamic_cast<const kcCadContour*>(child))
            continue;
        // What isn't a contour must be a group that passes the same test, to whatever depth. One
        // bitmap in an inner group therefore refuses the outermost group as well. A component
        // preview is refused even if its class is a group.
        const auto* inner = dynamic_cast<const kcCadObjectGroup*>(child);
        if (!inner || kcIsComponentPreview(child) || !IsContourGroup(*inner))
            return false;
    }
    return true;
}

// Puts the manager's filters back, also when a save throws.
class Filters2d {
public:
    // The filters in force are copied in the initialiser list, before the body replaces them. Both
    // managers are held by reference and must outlive this object.
    Filters2d(kcCadLayerManager& layers, mcToolpathManager& manager, kcCadLayerManager::ObjectFilter objects)
        : m_layers(layers), m_manager(manager), m_objects(layers.GetObjectFilter()), m_save(manager.GetSaveFilter())
    {
        layers.SetObjectFilter(std::move(objects));
        manager.SetSaveFilter(&mcToolpathManager::KeepWithout3dData);
    }
    // Runs on a normal return and during an exception, so a 2D save can't leave the document
    // filtered for the next full save.
    ~Filters2d()
    {
        m_layers.SetObjectFilter(std::move(m_objects));
        m_manager.SetSaveFilter(std::move(m_save));
    }
    // A copy would put the filters back a second time, at the end of its own life, so copying is
    // ruled out.
    Filters2d(const Filters2d&) = delete;
    Filters2d& operator=(const Filters2d&) = delete;

private:
    kcCadLayerManager& m_layers;
    mcToolpathManager& m_manager;
    kcCadLayerManager::ObjectFilter m_objects;
    mcToolpathManager::SaveFilter m_save;
};

} // namespace

// -- Reports

const std::string& KorvaneCadDoc::GetLastStreamError() { return LastStreamError(); }

std::string KorvaneCadDoc::FormatJobFileError(const kcdVersionRecord* record, unsigned textId, const std::string& path,
                                              int code)
{
    // The text, the path and the code stand on separate lines, the last one reading for example
    // "Code 103".
    std::string message = LoadStringId(textId) + "\r\n" + path + FormatTextInt("\r\nCode %d", code);
    if (record && !record->coreVersion.empty()) {
        message += "\r\n\r\n";
        // The note about a newer program needs a record with a core version that is newer than
        // this program. The product's name and version are used if the record has a product
        // version, otherwise the core version alone.
        if (record->IsNewerThanThisProgram()) {
            const std::string program = record->productVersion.empty()
                                            ? record->coreVersion
                                            : record->productName + " " + record->productVersion;
            message += LoadStringId(TextNewerFile) + "\r\n\r\n" +
                       mcFormatText(LoadStringId(TextNewerProgram), {program}) + "\r\n";
        }
    }
    return message;
}

// The savers pass a null record, which leaves out the note about a newer program. The loaders pass
// the record of the file being read.
void KorvaneCadDoc::ReportJobFileError(const kcdVersionRecord* record, unsigned textId, const std::string& path,
                                       int code)
{
    ShowMessage(FormatJobFileError(record, textId, path, code), MB_OK | MB_ICONWARNING);
}

// -- Writing the storages

bool KorvaneCadDoc::WriteVersionData(utSSFile& file, const std::string& path, const std::string& originatingProduct)
{
    // The new storage becomes the current one, and streams created until CloseStorage land inside
    // it.
    if (!file.CreateStorage("VersionData", true, kCreate)) {
        ReportJobFileError(nullptr, TextSaveError, path, 2000);
        return false;
    }
    // SerializeVersionInfo serves both directions and takes a record for loading. When storing,
    // what it may leave there is not looked at.
    kcdVersionRecord unused;
    const StreamResult result =
        WriteStream(file, "Version", [&](Archive& ar) { SerializeVersionInfo(ar, unused, originatingProduct); });
    // Closed before the result is judged, so a failure also leaves the file back at the outer
    // storage.
    file.CloseStorage();
    if (result == StreamResult::Done)
        return true;
    ReportJobFileError(nullptr, TextSaveError, path, result == StreamResult::Missing ? 2002 : 2003);
    return false;
}

// The answer tells whether the previews were written. SaveJobFile disregards it and goes on with
// the job's data.
bool KorvaneCadDoc::WritePreviews(utSSFile& file, const std::string& path)
{
    kcICadView* view = GetCadView();
    if (!view)
        return false;
    std::unique_ptr<KorvaneImage> picture = view->CreatePreviewImage(kPreviewWidth);
    if (!picture) {
        ShowMessage("Failed to create preview bitmap for file");
        return false;
    }
    if (!picture->IsValid()) {
        // The warning comes once per run of the program: exchange hands back the old value and
        // sets the flag in one step, so later saves fail here silently.
        static bool told = false;
        if (!std::exchange(told, true))
            ShowMessage("WARNING: Failed to create preview image for file");
        return false;
    }
    // Encoded before the storage is created, so a picture that can't be encoded leaves no empty
    // "PreviewData" behind.
    const std::vector<uint8_t> gif = Encode(*picture, KorvaneImage::FormatGif);
    if (gif.empty()) {
        ShowMessage("WARNING: Failed to create preview image memory buffer");
        return false;
    }
    if (!file.CreateStorage("PreviewData", true, kCreate)) {
        ReportJobFileError(nullptr, TextSaveError, path, 66000);
        return false;
    }
    bool written = WriteBlock(file, "Preview2D_GIF", gif.data(), int32_t(gif.size()), path, 66002, 66003);
    rlfDrawableRelief* composite = m_modelManager ? m_modelManager->GetCompositeRelief() : nullptr;
    // A rendering is added just when the composite has heights to show. A flat job gets the GIF
    // alone, and that counts as success.
    if (written && composite && !composite->IsEmpty() && !composite->IsTransparent()) {
        std::unique_ptr<KorvaneImage> rendering = m_modelManager->RenderPreviewImage(kPreviewWidth, 0, true);
        const std::vector<uint8_t> png =
            rendering ? Encode(*rendering, KorvaneImage::FormatPng) : std::vector<uint8_t>();
        if (png.empty()) {
            ShowMessage("Failed to create 3d preview image memory buffer");
            written = false;
        } else {
            written = WriteBlock(file, "Preview3D_PNG", png.data(), int32_t(png.size()), path, 66004, 66005);
        }
    }
    file.CloseStorage();
    return written;
}

bool KorvaneCadDoc::WriteVectorData(utSSFile& file, const std::string& path, utProgressBar* progress)
{
    (void)progress;
    if (!file.CreateStorage("VectorData", true, kCreate)) {
        ReportJobFileError(nullptr, TextSaveError, path, 2);
        return false;
    }
    // Zero means that nothing has failed. The first failure sets the code and the later streams
    // are then skipped: if "MaterialSize" can't be created, the code is 202, neither
    // "DocumentData" nor "2dDataV2" is tried, and one message follows after the storage is closed.
    int code = 0;
    const mcMaterialBlock* jobBlock = GetJobMaterialBlock();
    // A copy is serialized, so the job's block isn't touched, and a job without a block writes a
    // default one.
    mcMaterialBlock block = jobBlock ? *jobBlock : mcMaterialBlock();
    StreamResult result = WriteStream(file, "MaterialSize", [&](Archive& ar) { block.Serialize(ar); });
    if (result != StreamResult::Done)
        code = result == StreamResult::Missing ? 202 : 203;
    if (!code) {
        // DoSerialize needs a version variable in both directions. It matters in ReadVectorData
        // and is not used after storing.
        int32_t version = 0;
        result = WriteStream(file, "DocumentData", [&](Archive& ar) { DoSerialize(ar, version); });
        if (result != StreamResult::Done)
            code = result == StreamResult::Missing ? 101 : 102;
    }
    if (!code) {
        result = WriteStream(file, "2dDataV2", [&](Archive& ar) { SerializeCadData(ar, m_layers); });
        if (result != StreamResult::Done)
            code = result == StreamResult::Missing ? 3 : 103;
    }
    file.CloseStorage();
    if (code)
        ReportJobFileError(nullptr, TextSaveError, path, code);
    return code == 0;
}

bool KorvaneCadDoc::WriteModelObjects(utSSFile& file, const std::string& path, const GUID& componentId,
                                      utProgressBar* progress)
{
    (void)progress;
    if (!file.CreateStorage("ModelObjects", true, kCreate)) {
        ReportJobFileError(nullptr, TextSaveError, path, 7);
        return false;
    }
    const StreamResult result = WriteStream(file, "ObjectData", [&](Archive& ar) {
        // The format version comes first, because ReadModelObjects decides by it whether an id
        // follows the manager. A change in the order or number of these values needs a new version
        // and a branch there.
        ar << int32_t(2);
        ar.WriteObject(m_modelManager.get());
        ar << componentId;
    });
    file.CloseStorage();
    if (result == StreamResult::Done)
        return true;
    ReportJobFileError(nullptr, TextSaveError, path, result == StreamResult::Missing ? 108 : 109);
    return false;
}

bool KorvaneCadDoc::WriteToolpaths(utSSFile& file, const std::string& path, utProgressBar* progress)
{
    (void)progress;
    if (!file.CreateStorage("Toolpaths", true, kCreate)) {
        ReportJobFileError(nullptr, TextSaveError, path, 7);
        return false;
    }
    // The same scheme as in WriteVectorData: the first code set stops the later streams and is
    // reported once the storage is closed.
    int code = 0;
    // Filters2d changes this manager's save filter for a 2D job, so the filter in force has to
    // stay in place until this call is over.
    StreamResult result = WriteStream(file, "ToolpathData", [&](Archive& ar) { m_manager->Serialize(ar); });
    if (result != StreamResult::Done)
        code = result == StreamResult::Missing ? 8 : 9;
    if (!code) {
        // This stream and "Simulation" carry program-wide settings, not members of the document,
        // which is why their lambdas capture nothing.
        result = WriteStream(file, "ToolpathPosData", [](Archive& ar) { SerializePositionDefaults(ar); });
        if (result != StreamResult::Done)
            code = result == StreamResult::Missing ? 10 : 11;
    }
    if (!code) {
        result = WriteStream(file, "Simulation", [](Archive& ar) { mcSimulationController::Serialize(ar); });
        if (result != StreamResult::Done)
            code = result == StreamResult::Missing ? 12 : 13;
    }
    file.CloseStorage();
    if (code)
        ReportJobFileError(nullptr, TextSaveError, path, code);
    return code == 0;
}

// -- Reading the storages

bool KorvaneCadDoc::ReadVersionData(utSSFile& file, const std::string& path, kcdVersionRecord& record)
{
    // A file without this storage is not an error here. The record stays as the caller gave it,
    // and LoadJobFile then judges it by its product name.
    if (!file.OpenStorage("VersionData", kRead))
        return true;
    // Read into a record of its own, so that a stream breaking off halfway can't leave a
    // half-filled record in the caller's hands. After a failure the caller's record gets just the
    // path, for the message.
    kcdVersionRecord read;
    const StreamResult result = ReadStream(file, "Version", [&](Archive& ar) { SerializeVersionInfo(ar, read, {}); });
    file.CloseStorage();
    read.path = path;
    if (result == StreamResult::Done) {
        record = read;
        return true;
    }
    record.path = path;
    ReportJobFileError(&record, TextLoadError, path, result == StreamResult::Missing ? 2002 : 2003);
    return false;
}

// With report off the numbered errors are silent, and with null layers the material block is all
// that is read. The block may be null too.
bool KorvaneCadDoc::ReadVectorData(utSSFile& file, bool report, const std::string& path, kcdVersionRecord& record,
                                   kcCadLayerManager* layers, mcMaterialBlock* block)
{
    auto fail = [&](int code) {
        if (report)
            ReportJobFileError(&record, TextLoadError, path, code);
        return false;
    };
    if (!file.OpenStorage("VectorData", kRead))
        return fail(2);
    // Read apart, so that a damaged block leaves the given one as it was.
    mcMaterialBlock read;
    const StreamResult material = ReadStream(file, "MaterialSize", [&](Archive& ar) { read.Serialize(ar); });
    // A missing "MaterialSize" stream is tolerated and leaves the given block alone, whereas one
    // that is there but can't be read ends the load with 203.
    if (material == StreamResult::Failed) {
        file.CloseStorage();
        return fail(203);
    }
    if (material == StreamResult::Done && block)
        *block = read;
    // The caller wanted the block alone, so the storage is closed and the rest of it not looked
    // at.
    if (!layers) {
        file.CloseStorage();
        return true;
    }
    int32_t version = 0;
    const StreamResult documentData = ReadStream(file, "DocumentData", [&](Archive& ar) { DoSerialize(ar, version); });
    if (documentData == StreamResult::Failed) {
        file.CloseStorage();
        return fail(102);
    }
    // Data of version 1, or none at all, gets its own message and the method still answers true,
    // with no object read into the layers.
    if (documentData == StreamResult::Missing || version == 1) {
        ShowMessage(kWizardFileMessage);
        file.CloseStorage();
        return true;
    }
    const StreamResult cadData = ReadStream(file, "2dDataV2", [&](Archive& ar) { SerializeCadData(ar, *layers); });
    // Closed before the result is judged, so success and failure both leave the file at the outer
    // storage.
    file.CloseStorage();
    if (cadData != StreamResult::Done)
        return fail(cadData == StreamResult::Missing ? 3 : 103);
    return true;
}

bool KorvaneCadDoc::ReadModelObjects(utSSFile& file, const std::string& path, kcdVersionRecord& record,
                                     GUID& componentId)
{
    // A job saved without model objects, as a 2D job is, keeps the document's present manager and
    // leaves componentId unchanged.
    if (!file.OpenStorage("ModelObjects", kRead))
        return true;
    // The stored manager takes the place of the document's; until it is whole, none is there.
    cmModelTree::DetachAllMonitors();
    // The monitors are detached first, since they would otherwise still be attached to a tree that
    // is destroyed here.
    m_modelManager.reset();
    std::unique_ptr<KorvaneModelManager> manager;
    GUID stored = GUID::Null();
    const StreamResult result = ReadStream(file, "ObjectData", [&](Archive& ar) {
        int32_t version = 0;
        ar >> version;
        // Version 1 and 2 are accepted. A version of 0 or 3 throws, which ReadStream turns into
        // Failed and this method into code 502.
        if (version < 1 || version > 2)
            ThrowWrongVersion("KorvaneCadDoc::ReadModelObjects");
        SerialObject* object = ar.ReadObject(CALVORA_CLASS(KorvaneModelManager));
        // Ownership is taken straight after reading, so the manager is freed if reading the id
        // then throws.
        manager.reset(static_cast<KorvaneModelManager*>(object));
        if (!manager)
            throw SerializeError("KorvaneCadDoc::ReadModelObjects - no model manager");
        // Version 1 has no id after the manager, and the null id set above then stands.
        if (version >= 2)
            ar >> stored;
    });
    file.CloseStorage();
    if (result != StreamResult::Done) {
        // A manager whose stream failed later on is dropped as well, and the document is left
        // without one instead of with a partial tree.
        manager.reset();
        ReportJobFileError(&record, TextLoadError, path, result == StreamResult::Missing ? 501 : 502);
        return false;
    }
    componentId = stored;
    // Runs while the manager is still local, so the counts are settled before the document holds
    // it and the monitors are attached to it.
    manager->ValidateMasterCounts();
    m_modelManager = std::move(manager);
    cmModelTree::AttachAllMonitors(m_modelManager.get());
    return true;
}

// A job without this storage loads with the toolpaths left as they are. The codes are one higher
// than in the writer: a missing "ToolpathData" is 9 here, while 9 on saving means that writing it
// failed. A code has to be read together with the message text.
bool KorvaneCadDoc::ReadToolpaths(utSSFile& file, const std::string& path, kcdVersionRecord& record)
{
    if (!file.OpenStorage("Toolpaths", kRead))
        return true;
    int code = 0;
    StreamResult result = ReadStream(file, "ToolpathData", [&](Archive& ar) { m_manager->Serialize(ar); });
    if (result != StreamResult::Done)
        code = result == StreamResult::Missing ? 9 : 10;
    if (!code) {
        result = ReadStream(file, "ToolpathPosData", [](Archive& ar) { SerializePositionDefaults(ar); });
        if (result != StreamResult::Done)
            code = result == StreamResult::Missing ? 11 : 12;
    }
    if (!code) {
        // A job brings its shading colours and fill mode, never the user's animation choices.
        mcSimulationController::LoadSettings();
        mcSimulationSettings& run = GetSimulationSettings();
        // Taken after LoadSettings, so these are the stored choices of the user, and before the
        // job's stream can overwrite them.
        const bool drawTool = run.drawTool, animate = run.animate;
        result = ReadStream(file, "Simulation", [](Archive& ar) { mcSimulationController::Serialize(ar); });
        // Put back before the result is looked at, so a stream that broke off halfway can't change
        // the choices either. SaveSettings then stores them together with what the job brought.
        run.drawTool = drawTool;
        run.animate = animate;
        mcSimulationController::SaveSettings();
        if (result != StreamResult::Done)
            code = result == StreamResult::Missing ? 13 : 14;
    }
    file.CloseStorage();
    if (code)
        ReportJobFileError(&record, TextLoadError, path, code);
    return code == 0;
}

// -- Saving and loading

bool KorvaneCadDoc::SaveJobFile(const std::string& path, const std::string& originatingProduct, bool withModelObjects,
                                bool quiet)
{
    // A component that is being edited blocks the save before a monitor is told or a file is made.
    // The message gives its name if it has one.
    if (const cmActiveComponentNode* active = m_modelManager ? m_modelManager->GetActiveComponentNode() : nullptr) {
        if (!active->GetName().empty())
            ShowMessage(mcFormatText(LoadStringId(TextEditingNamedComponent), {active->GetName()}));
        else
            ShowMessageId(TextEditingComponent);
        return false;
    }
    // A quiet save writes the file without telling the monitors and, further down, without making
    // the new file the document's own.
    if (!quiet)
        kcAppMonitor::NotifyAll(kcAppMonitor::BeforeSave, this, path);

    // The compound file goes to a temporary file in the job's folder, which replaces the job file
    // only once the whole job is written: the old file is never deleted first.
    utSSFile file;
    if (!file.Create(path, kCreate)) {
        ReportJobFileError(nullptr, TextSaveError, path, 1);
        return false;
    }
    bool written = WriteVersionData(file, path, originatingProduct);
    if (written) {
        WritePreviews(file, path); // a job is saved without previews when they cannot be made
        written = WriteVectorData(file, path, nullptr);
    }
    // The null id is written because a whole job is saved here. With withModelObjects off the
    // storage is left out altogether, which ReadModelObjects accepts.
    if (written && withModelObjects)
        written = WriteModelObjects(file, path, GUID::Null(), nullptr);
    if (written)
        written = WriteToolpaths(file, path, nullptr);
    // The failing writer has already given its message, so just the temporary file is dropped, and
    // an earlier job file at this path stays.
    if (!written) {
        file.Discard();
        return false;
    }
    // Closing also moves the temporary file into place. If that fails, the message names both
    // paths, so that the user can find the written data, and gives the system's reason or "write
    // failed" when the error number is zero.
    if (!file.Close()) {
        const int error = file.GetCloseError();
        ShowMessage(mcFormatText(LoadStringId(TextMoveFailed),
                                 {file.GetTemporaryPath(), path, error ? std::strerror(error) : "write failed"}));
        return false;
    }
    // A normal save makes this file the document's own: path, title, recent files and a cleared
    // modified mark. After a quiet save the document keeps its old name and mark, since the file
    // holds just a part of the job.
    if (!quiet) {
        m_path = path;
        m_title = std::filesystem::path(path).filename().string();
        GetAppShell().AddToRecentFiles(path);
        m_modified = false;
        kcAppMonitor::NotifyAll(kcAppMonitor::AfterSave, this, path);
    }
    return true;
}

bool KorvaneCadDoc::LoadJobFile(const std::string& path)
{
    kcdVersionRecord record;
    record.path = path;
    GUID componentId = GUID::Null();
    utSSFile file;
    if (!file.Open(path, kRead)) {
        ReportJobFileError(&record, TextLoadError, path, 1);
        return false;
    }
    // The block is about to take the file's size: its drawables measure it again.
    if (m_flatMaterial)
        m_flatMaterial->InvalidateBounds();
    if (m_rotaryMaterial)
        m_rotaryMaterial->InvalidateBounds();
    // Read before the other storages, because their error messages use the record to tell whether
    // a newer program wrote the file.
    if (!ReadVersionData(file, path, record))
        return false;
    // The name is measured in UTF-16 units, not bytes. Three accented letters take six bytes in
    // UTF-8 but count as three here, and a name below five units is refused with code 126663.
    if (Utf8ToUtf16(record.productNameCopy).size() < 5) {
        ReportJobFileError(&record, TextLoadError, path, 126663);
        return false;
    }
    // Files of version 7.503 may keep their data inside "PreviewData"; one with it in neither
    // place is not a job, and the load ends without a word.
    bool inPreviewData = false;
    if (record.coreVersion.find("7.503") != std::string::npos && !HasStorage(file, "VectorData")) {
        // If the test succeeds, "PreviewData" stays open as the current storage, so the readers
        // below find their storages inside it without knowing of the difference. The flag makes
        // sure it is closed afterwards.
        if (!file.OpenStorage("PreviewData", kRead) || !HasStorage(file, "VectorData"))
            return false;
        inPreviewData = true;
    }
    // The first reader that fails stops the ones after it and has given its own message, so
    // nothing is reported here.
    if (!ReadVectorData(file, true, path, record, &m_layers, GetJobMaterialBlock()) ||
        !ReadToolpaths(file, path, record) || !ReadModelObjects(file, path, record, componentId))
        return false;
    if (inPreviewData)
        file.CloseStorage();
    // The rest of the load needs just the record, so the file is released before the simulation
    // and the composite are worked out.
    file.Close();
    return FinishJobLoad(record);
}

bool KorvaneCadDoc::FinishJobLoad(const kcdVersionRecord& record)
{
    const mcMaterialBlock* block = GetJobMaterialBlock();
    // The simulation needs both toolpaths and a block with a size. A job lacking either opens
    // without it.
    if (m_manager->GetCount() > 0 && block && !block->GetBox().isUnset())
        SimulateToolpath();
    if (m_modelManager) {
        // A loaded manager may come without a working relief, and one is created before the code
        // below looks at it.
        if (!m_modelManager->GetWorkingRelief())
            m_modelManager->CreateWorkingModel(kDefaultWorkingCells, false, false);
        // Files from before 5.902 kept a component's heights in the working relief itself.
        int major = 0, minor = 0;
        rlfDrawableRelief* working = m_modelManager->GetWorkingRelief();
        // Version 5.901 is converted, as is 4.950 because of its major number, while 5.902 and
        // 7.503 are not. A record whose version can't be read is taken as needing no conversion.
        if (record.GetCoreVersion(major, minor) && (major < 5 || (major == 5 && minor < 902)) && working &&
            !working->IsEmpty() && !working->IsTransparent()) {
            if (!m_modelManager->AddComponentFromRelief(working, cmCombineMode::Add, true,
                                                        LoadStringId(TextOldWorkingRelief), false, nullptr, false,
                                                        false))
                return false;
            // Emptied after the heights have been copied into the new component, otherwise they
            // would be in the model twice. The lowest and highest values held for the relief no
            // longer fit and are dropped too.
            working->Fill(utFloatGrid::NoValue);
            working->InvalidateMinMax();
        }
        // The composite is worked out when there is something to combine, or when an existing one
        // has to be brought up to date.
        if (!m_modelManager->IsEmpty() || m_modelManager->GetSimulationRelief() || m_modelManager->GetCompositeRelief())
            m_modelManager->UpdateCompositeModel(false, false);
    }
    // These commands are posted, not carried out here, so they are handled after the load has
    // returned, in the order posted. The 2D view is asked for last and so ends up in front.
    PostMainWindowCommand(kCommandShow3dView);
    // Earlier undo steps belong to the state before the load and no longer fit the objects.
    m_undo.Clear();
    PostMainWindowCommand(kCommandTitleFromFile);
    PostMainWindowCommand(kCommandShow2dView);
    // Cleared at the end, because the simulation and the model steps above may have marked the
    // document as changed.
    m_modified = false;
    return true;
}

// -- The commands

bool KorvaneCadDoc::SaveJob()
{
    // A document whose path has another ending goes to Save As. This covers a new job without a
    // path and an imported "sign.dxf", whose path the document carries but which must not be
    // overwritten with a job.
    if (EndsWith(Lower(m_path), ".kjb3d"))
        return SaveJobFile(m_path, kcdVersionRecord::kProductName, true, false);
    return OnFileSaveAs();
}

bool KorvaneCadDoc::OnFileSaveAs()
{
    utSaveFileDialogRequest request;
    request.defaultExtension = "kjb3d";
    if (!m_path.empty())
        request.defaultName = std::filesystem::path(m_path).replace_extension(".kjb3d").string();
    else
        request.defaultName = m_title;
    request.filter = LoadStringId(TextJobFileFilter);
    const std::optional<std::string> chosen = ShowSaveFileDialog(request);
    // A cancelled dialog and an empty name end the command alike, with nothing saved.
    if (!chosen || chosen->empty())
        return false;
    if (EndsWith(Lower(*chosen), ".kjb")) {
        // A 2D job leaves out model objects and 3D toolpaths, so the user has to agree before it
        // is written.
        if (ShowMessageId(TextSave2dJob, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
            return false;
        // Must stay a named local: its destructor puts the filters back after SaveJobFile has
        // returned. As a temporary it would end before the save began.
        Filters2d filters(m_layers, *m_manager, [this](const kcCadObject& object) { return Keep2dObject(object); });
        // Saved quietly and without model objects. The open document still holds more than this
        // file, so it keeps its path and its modified mark.
        return SaveJobFile(*chosen, kcdVersionRecord::k2dProductName, false, true);
    }
    return SaveJobFile(*chosen, kcdVersionRecord::kProductName, true, false);
}

bool KorvaneCadDoc::Keep2dObject(const kcCadObject& object) const
{
    // Tested first, so that a preview whose class also matches one of the kinds below isn't let
    // through by them.
    if (kcIsComponentPreview(&object))
        return false;
    if (dynamic_cast<const kcCadContour*>(&object) || dynamic_cast<const kcCadBitmap*>(&object) ||
        dynamic_cast<const txtBlock*>(&object) || dynamic_cast<const kcCadDimensioningObject*>(&object))
        return true;
    // A group is kept whole or left out whole; its members are not picked apart.
    if (const auto* group = dynamic_cast<const kcCadObjectGroup*>(&object))
        return IsContourGroup(*group);
    // A toolpath's preview follows its toolpath through the same test that Filters2d gives the
    // toolpath manager. Otherwise the file could hold a preview whose toolpath was left out.
    if (const auto* preview = dynamic_cast<const kcCadToolpathPreview*>(&object)) {
        const mcToolpath* toolpath = m_manager->FindToolpath(preview->GetToolpathId());
        return toolpath && mcToolpathManager::KeepWithout3dData(*toolpath);
    }
    return false;
}

// -- Opening a file

namespace {

// Expects the extension as FileExtension gives it, in upper case and with its dot.
bool IsPostScriptExtension(const std::string& extension)
{
    return extension == ".EPS" || extension == ".AI" || extension == ".PDF";
}

bool IsDrawingExtension(const std::string& extension) { return extension == ".DWG" || extension == ".DXF"; }

} // namespace

bool KorvaneCadDoc::CheckOpenable(const std::string& path)
{
    // An empty path is refused without a message, unlike the other refusals below.
    if (path.empty())
        return false;
    // The reader is chosen by the file name's own extension, never by a folder's name.
    const std::string extension = FileExtension(path);
    std::error_code error;
    // The overload with an error code doesn't throw for a path that can't be examined; such a path
    // counts as missing.
    if (!std::filesystem::exists(path, error)) {
        ShowMessage(mcFormatText(LoadStringId(TextFileMissing), {path}));
        return false;
    }
    // The content is asked before the extension, so a compound file passes under an unfamiliar
    // ending. Three endings are held back because their files are meant to be imported into a job.
    if (IsCompoundFile(path)) {
        if (extension == ".K3D" || extension == ".K3M" || extension == ".FLN") {
            ShowMessageId(TextImportNotOpen);
            return false;
        }
        return true;
    }
    if (IsPostScriptExtension(extension) || IsDrawingExtension(extension) || extension == ".SKP")
        return true;
    // From here on the file is refused, and the extension merely picks the message that explains
    // why.
    if (extension == ".3DCLIP") {
        ShowMessageId(TextClipartNotJob);
    } else if (extension == ".BMP" || extension == ".JPG" || extension == ".GIF" || extension == ".PNG" ||
               extension == ".TIFF" || extension == ".TIF" || extension == ".JPEG") {
        ShowMessageId(TextPictureNotJob);
    } else {
        ShowMessage(mcFormatText(LoadStringId(TextCannotOpen), {path}));
    }
    return false;
}

bool KorvaneCadDoc::OnOpenDocument(const std::string& path)
{
    if (!CheckOpenable(path))
        return false;
    const std::string extension = FileExtension(path);
    // Filled by the importers. A job file doesn't touch it, because it brings its own block.
    geBox2 extents;
    bool isJob = false;
    if (IsCompoundFile(path)) {
        if (!LoadJobFile(path))
            return false;
        isJob = true;
    } else if (IsPostScriptExtension(extension)) {
        if (!ImportPostScriptFile(path, nullptr, &extents, nullptr))
            return false;
    } else if (IsDrawingExtension(extension)) {
        if (!ImportDxfDwgFile(path, &extents, false))
            return false;
    } else if (!ImportSketchUpFile(path, extents)) {
        // No test for .SKP is needed: CheckOpenable has let through nothing else beyond the kinds
        // handled above.
        return false;
    }

    mcMaterialBlock* block = GetJobMaterialBlock();
    if (!HasDefinedMaterial()) {
        m_importedExtents = true;
        // A job file without a block still opens: the application then asks for one with the job
        // setup form. Only an import without extents has nothing to open.
        if (!block || (extents.isUnset() && !isJob))
            return false;
        // A drawing gives the block its width, height and corner, and the stored parameters give
        // units, thickness and Z origin. A drawing from (10, 20) to (110, 70) gets a block 100
        // wide and 50 high with its corner at (10, 20). The parameters must be read first, as
        // SetBlock takes values from them.
        if (!extents.isUnset()) {
            block->ReadParameters("NewFileMaterialBlock");
            block->SetBlock(block->IsInMM(), extents.width(), extents.height(), block->Thickness(), 0, extents.min,
                            block->GetZOrigin());
        }
    }
    if (isJob)
        PostMainWindowCommand(kCommandRestoreLayout);
    // Comes after the block has got its size, since the sheets are laid out by its corner, width
    // and height.
    if (block && !block->GetBox().isUnset())
        m_layers.SetSheetLayout({block->GetBox().min.x, block->GetBox().min.y}, block->GetWidth(), block->GetHeight());
    // An import hasn't been through FinishJobLoad, so the working model, the composite and the
    // view commands are seen to here.
    if (!isJob) {
        if (m_modelManager && m_modelManager->CreateWorkingModel(kDefaultWorkingCells, false, false))
            m_modelManager->UpdateCompositeModel(false, false);
        PostMainWindowCommand(kCommandShow3dView);
        PostMainWindowCommand(kCommandTitleFromFile);
        PostMainWindowCommand(kCommandShow2dView);
    }
    // Posted behind the view commands, so the zoom finds the views already shown.
    PostMainWindowCommand(kCommandZoomAll);
    // The answer can be null, so it is tested before the tiling is asked whether it is enabled.
    if (const mcDicedPanelManager* tiling = m_manager->GetDicedPanelManager(false); tiling && tiling->IsEnabled())
        PostMainWindowCommand(kCommandTilingForm);
    // The class library's open road then names the document after the file.
    m_path = path;
    m_title = std::filesystem::path(path).filename().string();
    m_modified = false;
    return true;
}

// -- Outside drawings

namespace {
// Why a reader gave up, for its refusal.
std::string ReaderFailure(const std::exception& failure)
{
    // The standard text of bad_alloc tells a user little, so it gets words of its own. The cast
    // works on a pointer and gives null, without throwing, for other exceptions.
    if (dynamic_cast<const std::bad_alloc*>(&failure))
        return "not enough memory to read it.";
    return failure.what();
}
} // namespace

bool KorvaneCadDoc::ImportPostScriptFile(const std::string& path, const std::string* layerName, geBox2* bounds,
                                         keEntityGroup* group)
{
    // Reset before the first way out, so a refused file leaves an unset box and not the caller's
    // old values.
    if (bounds)
        bounds->reset();
    HideSplashScreen();
    const kcdFileImporters& importers = GetFileImporters();
    if (!importers.postScript) {
        ShowMessage(mcFormatText(LoadStringId(TextCannotOpen), {path}));
        return false;
    }
    // A reader that runs out of memory (or fails otherwise) refuses the file; the job is as it was.
    std::unique_ptr<PScriptReader> reader;
    // Both stand outside the try block because they are needed after it: the contours to be
    // placed, the reader for its page count.
    std::unique_ptr<kdContourGroup> contours;
    try {
        reader = importers.postScript(path, GetProgramFolder());
        // A cancelled import ends without a message, since the user knows of it.
        if (!reader || reader->WasCancelled())
            return false;
        if (const std::string error = reader->GetError(); !error.empty()) {
            ShowMessage(mcFormatText(LoadStringId(TextReaderError), {error}));
            return false;
        }
        contours = reader->TakeContours();
    } catch (const std::exception& failure) {
        ShowMessage(mcFormatText(LoadStringId(TextReaderError), {path + ": " + ReaderFailure(failure)}));
        return false;
    }
    if (!contours || contours->GetCount() == 0) {
        ShowMessageId(TextNoVectorsInFile);
        return false;
    }
    // Measured before the contours are moved away in the call below.
    if (bounds)
        contours->ExtendBounds(*bounds);
    return PlaceImportedContours(std::move(contours), reader->GetPageCount(), layerName, group);
}

bool KorvaneCadDoc::ImportDxfDwgFile(const std::string& path, geBox2* bounds, bool withUndo)
{
    if (bounds)
        bounds->reset();
    // DXF and DWG files go to the drawing importer; without one a DWG file has its message.
    const kcdFileImporters& importers = GetFileImporters();
    // Just a DWG file gets this message. A DXF file without an importer falls through to the
    // general one further down.
    if (FileExtension(path) == ".DWG" && !importers.dxf) {
        ShowMessage(kDwgMessage);
        return false;
    }
    HideSplashScreen();
    // Read before the import starts, so that the key counts as it was held when the file was
    // chosen.
    const bool shift = IsKeyDown(kKeyShift);
    if (!importers.dxf) {
        ShowMessage(mcFormatText(LoadStringId(TextCannotOpen), {path}));
        return false;
    }
    const std::unique_ptr<odaDwgImporter> importer = importers.dxf();
    if (!importer || !importer->ReadFile(path, shift, TextDrawingImporter)) {
        // Cancelling is told apart from failing and stays silent.
        if (importer && importer->WasCancelled())
            return false;
        // An importer that couldn't be made or gives no reason leaves this empty, and the general
        // failure text is shown instead.
        const std::string refusal = importer ? importer->GetError() : std::string();
        ShowMessage(refusal.empty() ? std::string(kImportFailedMessage) : refusal);
        return false;
    }
    // The layers belong to the importer's layer manager, so they are taken over here while the
    // importer still exists.
    return TakeImportedLayers(importer->GetLayerManager(), bounds, withUndo);
}

bool KorvaneCadDoc::ImportSketchUpFile(const std::string& path, geBox2& extents)
{
    return ImportSketchUpFile(path, nullptr, extents);
}

bool KorvaneCadDoc::ImportSketchUpFile(const std::string& path, const std::string* name, geBox2& extents)
{
    HideSplashScreen();
    skpImporter importer(*this);
    // The settings start from the job's material block, and a given name then replaces the one
    // they hold.
    skpImportSettings options(GetJobMaterialBlock());
    if (name)
        options.name = *name;
    return importer.Import(path, name, extents, options);
}

// -- The installed importers

namespace {
kcdFileImporters& InstalledImporters()
{
    // Created at the first call, so importers can be installed during static initialisation in
    // another source file without depending on its order.
    static kcdFileImporters importers;
    return importers;
}
} // namespace

kcdFileImporters InstallFileImporters(kcdFileImporters importers)
{
    // The previous set is handed back, so a caller can install its own for a while and then
    // restore the old one.
    return std::exchange(InstalledImporters(), std::move(importers));
}

const kcdFileImporters& GetFileImporters() { return InstalledImporters(); }

bool KorvaneCadDoc::ReadImageStream(utSSFile& file, const std::string& streamName, std::unique_ptr<KorvaneImage>& image)
{
    // An image that is already there is not replaced; the caller has to pass an empty pointer.
    if (streamName.empty() || image)
        return false;
    CompoundStreamFile stream;
    if (!file.OpenStream(streamName, stream, kRead))
        return false;
    // The byte count comes from the file: it is held against what the stream has left before
    // anything is allocated for it.
    const uint64_t length = stream.GetLength();
    // Decoded into a picture of its own, so that image stays empty on each way out that answers
    // false.
    auto picture = std::make_unique<KorvaneImage>();
    try {
        kcdBufferedStream buffered(stream);
        Archive ar(buffered, Archive::Load);
        int32_t format = 0;
        int32_t size = 0;
        // The stream begins with two 32-bit numbers, 8 bytes in all. Ruling out shorter streams
        // here also keeps the unsigned subtraction below from wrapping.
        if (length < 2 * sizeof(int32_t))
            return false;
        ar >> format >> size;
        // In a stream of 108 bytes a size of 100 is the largest accepted, while 101, zero and
        // negative sizes are refused.
        if (size <= 0 || uint64_t(size) > length - 2 * sizeof(int32_t))
            return false;
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        ar.Read(bytes.data(), bytes.size());
        if (!picture->Decode(bytes.data(), bytes.size(), format))
            return false;
    } catch (const std::exception&) {
        // A failed read or allocation means just that there is no image. No message is shown here,
        // and the caller decides what that means.
        return false;
    }
    stream.Close();
    image = std::move(picture);
    return true;
}

// Photo-carving files (".fln"): the carving toolpath comes into the job as an imported toolpath,
// with an outline that shows the photograph (greyed under its relief mask) where the photo
// product placed it; and the command that imports a photo or an older model file.
#include <memory>

#include "cad/kcCadToolpathPreview.h"
#include "components/KorvaneModelManager.h"
#include "components/cmMeshModel.h"
#include "document/KorvaneCadDoc.h"
#include "document/ioK3dFile.h"
#include "foundation/files/utSSFile.h"
#include "foundation/imaging/KorvaneImage.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppMainWindow.h"
#include "foundation/services/AppOpenFileDialog.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"
#include "geometry/kdContourGroup.h"
#include "output/mcChamfrelToContours.h"
#include "platform/Archive.h"
#include "platform/MessageBox.h"
#include "toolpaths/mcToolpath.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcTool.h"

namespace {

constexpr unsigned kRead = STGM_READ | STGM_SHARE_EXCLUSIVE;
// Commands posted once a photo file was read: show the 2D view, zoom every view to its contents.
constexpr int kCommandShow2dView = 32918, kCommandZoomAll = 33047;
constexpr utPaletteEntry kNoDataGreen{0, 255, 0, 0};

bool HasStream(utSSFile& file, const std::string& name)
{
    CompoundStreamFile stream;
    return file.OpenStream(name, stream, kRead);
}

// The material block of "FotolynData"; false when a stream the product always writes is missing
// or the block does not read.
bool ReadPhotoMaterial(utSSFile& file, mcMaterialBlock& block)
{
    if (!file.OpenStorage("FotolynData", kRead))
        return false;
    bool read = HasStream(file, "Data") && HasStream(file, "Simulation") && HasStream(file, "ToolpathParameters") &&
                HasStream(file, "Tools");
    ioStreamReader material;
    if (read && material.Open(file, "MaterialSize")) {
        try {
            block.Serialize(material.Ar());
        } catch (const std::exception&) {
            read = false;
        }
    } else {
        read = false;
    }
    file.CloseStorage();
    return read;
}

// The relief mask of "ReliefData": "LithoRelief", else "ImageRelief".
std::unique_ptr<cmMeshModel> ReadPhotoMask(KorvaneCadDoc& document, utSSFile& file)
{
    if (!file.OpenStorage("ReliefData", kRead))
        return nullptr;
    std::unique_ptr<SerialObject> object;
    if (!document.ReadObjectStream(object, "LithoRelief", file))
        document.ReadObjectStream(object, "ImageRelief", file);
    file.CloseStorage();
    if (!dynamic_cast<cmMeshModel*>(object.get()))
        return nullptr;
    return std::unique_ptr<cmMeshModel>(dynamic_cast<cmMeshModel*>(object.release()));
}

// The photograph of "ImageData": "LithoImage", else "Image".
std::unique_ptr<KorvaneImage> ReadPhotograph(KorvaneCadDoc& document, utSSFile& file)
{
    if (!file.OpenStorage("ImageData", kRead))
        return nullptr;
    std::unique_ptr<KorvaneImage> image;
    if (!document.ReadImageStream(file, "LithoImage", image))
        document.ReadImageStream(file, "Image", image);
    file.CloseStorage();
    return image;
}

} // namespace

bool KorvaneCadDoc::ReadObjectStream(std::unique_ptr<SerialObject>& object, const std::string& streamName,
                                     utSSFile& file)
{
    if (streamName.empty() || object)
        return false;
    ioStreamReader reader;
    if (!reader.Open(file, streamName))
        return false;
    try {
        object.reset(reader.Ar().ReadObject());
    } catch (const std::exception&) {
        object.reset();
        return false;
    }
    return object != nullptr;
}

bool KorvaneCadDoc::ApplyReliefMask(KorvaneImage& image, const cmMeshModel& mask)
{
    if (mask.GetColumns() != image.GetWidth() || mask.GetRows() != image.GetHeight()) {
        ShowMessage(kMaskSizeMessage, MB_OK | MB_ICONWARNING);
        return false;
    }
    for (int r = 0; r < mask.GetRows(); ++r)
        for (int c = 0; c < mask.GetColumns(); ++c) {
            if (mask.Get(c, r) == cmMeshModel::NoValue) {
                image.SetPixelColor(c, r, kNoDataGreen);
                continue;
            }
            const utPaletteEntry pixel = image.GetPixelColor(c, r);
            // Single-precision weights, as the photo product greys its pictures.
            const float luminance = 0.59f * float(pixel.green) / 255.0f + 0.30f * float(pixel.red) / 255.0f +
                                    0.11f * float(pixel.blue) / 255.0f;
            const auto grey = static_cast<uint8_t>(luminance * 245.0f + 5.0f);
            image.SetPixelColor(c, r, {grey, grey, grey, 0});
        }
    image.SetTransColor(kNoDataGreen);
    return true;
}

kcCadObject* KorvaneCadDoc::CreateToolpathOutline(mcToolpath& toolpath, std::unique_ptr<KorvaneImage> image,
                                                  const gePoint2& corner, double width, double height)
{
    const mcMaterialBlock* job = GetJobMaterialBlock();
    const double surfaceZ = job ? job->GetZOriginDepth() : 0.0;
    const double tolerance = IsMetric() ? 0.01 : 0.001;
    mcChamfrelToContours vectors(toolpath, surfaceZ, tolerance, false, false);
    // A diamond drag scratches a line: its cuts are their centre lines.
    const mcTool* tool = toolpath.GetTool();
    vectors.SetCentreLines(tool && tool->GetToolType() == DiamondDrag);
    mcToolpathInfo info;
    std::unique_ptr<kdContourGroup> contours;
    if (toolpath.SetOutputInfo(info) && vectors.Begin(&info, &toolpath, nullptr)) {
        toolpath.Output(&vectors, true, nullptr);
        vectors.End();
        contours = vectors.TakeContours();
    }
    if (!contours || contours->IsEmpty())
        return nullptr;
    kcCadObject* made = AddContourGroup(std::move(contours), false, false, 0, true, nullptr, -1, GUID::Null());
    if (auto* outline = dynamic_cast<kcCadToolpathOutline*>(made)) {
        BindToolpathToOutline(toolpath, *outline);
        if (image)
            outline->SetPicture(std::move(image), corner, width, height, GetOutlineImageFlag());
    }
    Show3dView();
    return made;
}

bool KorvaneCadDoc::ImportPhotoFile(const std::string& path, bool select, const gePoint2* jobPoint)
{
    if (!HasOwnExtension(path, ".fln"))
        return false;
    utSSFile file;
    if (!file.Open(path, kRead))
        return false;
    mcMaterialBlock fileBlock;
    if (!ReadPhotoMaterial(file, fileBlock) || !CheckImportedMaterial(fileBlock))
        return false;

    std::unique_ptr<cmMeshModel> mask = ReadPhotoMask(*this, file);
    std::unique_ptr<KorvaneImage> picture = ReadPhotograph(*this, file);
    if (!mask || !picture)
        return false;
    // A mask of another size leaves the picture as it is; the import goes on.
    ApplyReliefMask(*picture, *mask);
    mask.reset();

    if (!file.OpenStorage("ToolpathData", kRead)) {
        ShowMessageId(TextNoPhotoToolpath, MB_OK | MB_ICONINFORMATION);
    } else {
        ioStreamReader stream;
        if (!stream.Open(file, "Toolpath"))
            return false;
        std::unique_ptr<mcToolpath> toolpath;
        try {
            int32_t version = 0;
            stream.Ar() >> version;
            toolpath.reset(stream.Ar().ReadObjectAs<mcToolpath>());
        } catch (const std::exception&) {
            return false;
        }
        file.CloseStorage();
        if (mcToolpath* added = AddImportedToolpath(path, std::move(toolpath), kImportedPhotoToolpath, 1.0, GUID())) {
            const gePoint3 corner = fileBlock.GetMinCorner();
            kcCadObject* outline = CreateToolpathOutline(*added, std::move(picture), gePoint2(corner.x, corner.y),
                                                         fileBlock.GetWidth(), fileBlock.GetHeight());
            PlaceImportedOutline(outline, jobPoint);
            if (outline && select) {
                ClearSelection();
                AddToSelection(outline);
            }
            if (GetModelManager() && !GetModelManager()->GetSimulationRelief())
                SimulateToolpath();
            Show3dView();
        }
    }
    file.Close();
    PostMainWindowCommand(kCommandShow2dView);
    PostMainWindowCommand(kCommandZoomAll);
    return true;
}

void KorvaneCadDoc::OnImportPhotoOrModelFile()
{
    utOpenFileDialogRequest request;
    request.defaultExtension = "fln";
    request.filter = LoadStringId(TextPhotoOrModelFilter);
    request.overwritePrompt = true;
    const std::optional<std::string> chosen = ShowOpenFileDialog(request);
    if (!chosen)
        return;
    if (HasOwnExtension(*chosen, ".fln"))
        ImportPhotoFile(*chosen, true, nullptr);
    else if (HasOwnExtension(*chosen, ".k3d"))
        ImportK3dFile(*chosen, true, nullptr);
}

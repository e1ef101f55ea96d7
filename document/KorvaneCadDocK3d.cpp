// Older machining model files (".k3d"): their first machining set's toolpaths brought into the job
// as imported toolpaths, with an outline that shows a greyscale picture of the file's relief; and
// the steps of that import the photo-carving files share.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "cad/kcCadToolpathPreview.h"
#include "cad/keEntityGroup.h"
#include "components/KorvaneModelManager.h"
#include "components/cmMeshModel.h"
#include "document/KorvaneCadDoc.h"
#include "document/ioK3dFile.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/ge/geUnits.h"
#include "foundation/imaging/KorvaneImage.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/text/mcKeyedTexts.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"
#include "geometry/kdContourGroup.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"
#include "toolpaths/mcToolpath.h"
#include "tools/mcMaterialBlock.h"

namespace {

// Cells at the relief's lowest height within this that reach the border are its background.
constexpr float kBackgroundTolerance = 0.00005f;
// Thicknesses of two blocks zeroed at the bottom agree within this.
constexpr double kThicknessTolerance = 0.001;
// The grey values of a relief's picture run from 0 to this.
constexpr double kGreyRange = 245.0;
// Counted in UTF-16 units of the file's stem; the separator and the letter that follow come on top
// of it.
constexpr int kNameBaseLength = 12;
// The suffixes tried run from 0 to 98.
constexpr int kNameTries = 99;
// A grey has three equal channels, so this green can't be the colour of a cell with height and can
// stand for "no data" alone.
constexpr utPaletteEntry kNoDataGreen{0, 255, 0, 0};

std::string FormatThickness(double value)
{
    // Four decimals show a difference just over the thickness tolerance: 12.0000 against 12.0011.
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

// The true range of the cells with height (no clamping at 0); false for none.
bool DataRange(const cmMeshModel& relief, float& lowest, float& highest)
{
    // Until a first cell with height is found, lowest and highest aren't written, so a relief
    // without data leaves the caller's values as they were.
    bool any = false;
    for (int r = 0; r < relief.GetRows(); ++r)
        for (int c = 0; c < relief.GetColumns(); ++c) {
            const float h = relief.Get(c, r);
            // NaN needs its own test: it compares false with everything, so as the first value it
            // would stay the lowest and highest to the end.
            if (h == cmMeshModel::NoValue || std::isnan(h))
                continue;
            if (!any || h < lowest)
                lowest = h;
            if (!any || h > highest)
                highest = h;
            any = true;
        }
    return any;
}

} // namespace

// The extension is given with its dot, and case doesn't matter: "PART.K3D" matches ".k3d".
bool KorvaneCadDoc::HasOwnExtension(const std::string& path, std::string_view extension)
{
    return EqualsNoCase(std::filesystem::path(path).extension().string(), extension);
}

// Tells whether the file's toolpaths can go into the job's material, and shows the reason itself
// when they can't. A job without a material block accepts any file.
bool KorvaneCadDoc::CheckImportedMaterial(const mcMaterialBlock& fileBlock)
{
    const mcMaterialBlock* job = GetJobMaterialBlock();
    if (!job)
        return true;
    const int fileOrigin = fileBlock.GetZOrigin(), jobOrigin = job->GetZOrigin();
    if (fileOrigin != jobOrigin) {
        auto originName = [](int code) { return LoadStringId(code == 0 ? TextZOriginSurface : TextZOriginOther); };
        ShowMessage(mcFormatText(LoadStringId(TextZOriginDiffers), {originName(fileOrigin), originName(jobOrigin)}),
                    MB_OK | MB_ICONWARNING);
        return false;
    }
    // With zero at the bottom the surface lies at the thickness, so blocks of different thickness
    // put it at different heights. 18.0 and 18.0005 agree, 18.0 and 18.01 don't. With zero at the
    // surface the thickness isn't compared.
    if (fileOrigin == mcMaterialBlock::ZBottom &&
        std::fabs(fileBlock.Thickness() - job->Thickness()) > kThicknessTolerance) {
        ShowMessage(mcFormatText(LoadStringId(TextThicknessDiffers),
                                 {FormatThickness(fileBlock.Thickness()), FormatThickness(job->Thickness())}),
                    MB_OK | MB_ICONWARNING);
        return false;
    }
    return true;
}

// Reads the file, checks its material, then hands relief, boundary and toolpaths to
// ImportToolpaths. The result tells whether an outline was made; it doesn't count the toolpaths.
bool KorvaneCadDoc::ImportK3dFile(const std::string& path, bool select, const gePoint2* jobPoint)
{
    if (!HasOwnExtension(path, ".k3d"))
        return false;
    mcMaterialBlock fileBlock;
    ioK3dDataReader reader(path, &fileBlock);
    if (reader.IsFailed() || reader.GetToolpaths().empty()) {
        ShowMessage(mcFormatText(LoadStringId(TextModelFileNotRead), {path}), MB_OK | MB_ICONWARNING);
        return false;
    }
    // This comes before anything is added, so a refused file leaves the job unchanged.
    if (!CheckImportedMaterial(fileBlock))
        return false;
    // Relief and boundary pass out of the reader here. The toolpaths go by reference, and the
    // reader's list is empty afterwards.
    kcCadToolpathOutline* outline =
        ImportToolpaths(path, reader.TakeRelief(), fileBlock.IsInMM(), reader.TakeBoundary(), reader.GetToolpaths());
    PlaceImportedOutline(outline, jobPoint);
    if (select) {
        ClearSelection();
        if (outline)
            AddToSelection(outline);
        InvalidateCadView(true);
    } else {
        Show3dView();
    }
    return outline != nullptr;
}

// Moves the outline so that the centre of its box lies on the point. A box from (0, 0) to (100,
// 50) has its centre at (50, 25), so the point (200, 100) shifts it by (150, 75). Without a point
// it stays where the file put it.
void KorvaneCadDoc::PlaceImportedOutline(kcCadObject* outline, const gePoint2* jobPoint)
{
    if (!outline || !jobPoint || jobPoint->isUnset())
        return;
    const geBox2& box = outline->GetExtents();
    if (box.isUnset())
        return;
    const gePoint2 centre((box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2);
    outline->Transform(geMatrix3::translation(gePoint2(jobPoint->x - centre.x, jobPoint->y - centre.y)));
}

// Takes over all that was read. The order matters: picture from the relief, units, outline, then
// the toolpaths that are bound to it. Returns null when there is no outline, though the toolpaths
// are still added.
kcCadToolpathOutline* KorvaneCadDoc::ImportToolpaths(const std::string& path, std::unique_ptr<cmMeshModel> relief,
                                                     bool fileInMM, std::unique_ptr<kdContourGroup> boundary,
                                                     std::vector<std::unique_ptr<mcToolpath>>& toolpaths)
{
    std::unique_ptr<KorvaneImage> picture;
    if (relief) {
        float lowest = 0.0f, highest = 0.0f;
        // The lowest height counts as background and loses its value before the picture is made,
        // so those cells become transparent in it.
        if (DataRange(*relief, lowest, highest))
            relief->RemoveBackground(lowest, cmMeshModel::NoValue, kBackgroundTolerance);
        picture = GreyscaleImageOfRelief(*relief);
    }
    const bool jobInMM = IsMetric();
    // Exactly 1.0 means that file and job share a unit, and the steps below then skip scaling. An
    // inch file in a metric job gets 25.4: 2 inches become 50.8 mm.
    double scale = 1.0;
    if (fileInMM != jobInMM) {
        scale = jobInMM ? kMillimetresPerInch : kInchesPerMillimetre;
        if (relief)
            relief->ConvertUnits(jobInMM);
    }

    kcCadToolpathOutline* outline = nullptr;
    if (boundary) {
        if (scale != 1.0)
            boundary->Transform2D(geMatrix3::scaling(gePoint2(scale, scale)));
        kcCadObject* made = AddContourGroup(std::move(boundary), false, false, 0, true, nullptr, -1, GUID::Null());
        outline = dynamic_cast<kcCadToolpathOutline*>(made);
        // Origin and size are read after ConvertUnits, so the picture is laid out in the same
        // units as the scaled boundary.
        if (outline && picture && relief)
            outline->SetPicture(std::move(picture), gePoint2(relief->GetOriginX(), relief->GetOriginY()),
                                relief->GetRealWidth(), relief->GetRealHeight(), GetOutlineImageFlag());
    }
    relief.reset();
    const GUID groupId = GUID::Create();

    // Runs before the loop below, while none of the file's toolpaths is in the job yet.
    if (!toolpaths.empty() && GetModelManager() && !GetModelManager()->GetSimulationRelief())
        SimulateToolpath();
    // The toolpaths of one file share groupId. One that can't be added is passed over and the rest
    // still go in.
    for (std::unique_ptr<mcToolpath>& toolpath : toolpaths) {
        mcToolpath* added = AddImportedToolpath(path, std::move(toolpath), kImportedK3dToolpath, scale, groupId);
        if (added && outline)
            BindToolpathToOutline(*added, *outline);
    }
    // Only moved-from pointers are left in the caller's list.
    toolpaths.clear();
    return outline;
}

// Gives the toolpath a new id, so importing a file twice doesn't repeat ids. Returns the added
// toolpath, now the manager's, or null. A null groupId keeps the group it came with.
mcToolpath* KorvaneCadDoc::AddImportedToolpath(const std::string& path, std::unique_ptr<mcToolpath> toolpath,
                                               const char* kind, double scale, const GUID& groupId)
{
    if (!toolpath)
        return nullptr;
    toolpath->SetId(GUID::Create());
    if (!groupId.IsNull())
        toolpath->SetGroupId(groupId);
    toolpath->SetName(UniqueImportedToolpathName(path, toolpath->GetName()));
    toolpath->SetString("EditingDialog", kImportedToolpathForm);
    toolpath->SetString("ImportedToolpath", kind);
    // Set only when missing, so a depth from the file is kept and scaled with the rest below.
    if (!toolpath->HasParameter("StartDepth", utParameter::Double))
        toolpath->SetDouble("StartDepth", 0.0);
    if (scale != 1.0)
        toolpath->Scale(scale);
    toolpath->SetVisible(true);
    // Taken before the move empties the pointer, and handed out only if Add succeeds.
    mcToolpath* added = toolpath.get();
    return m_manager->Add(std::move(toolpath)) ? added : nullptr;
}

// The link is by id and goes both ways, so both ids must be final by now; AddImportedToolpath
// replaces the toolpath's.
void KorvaneCadDoc::BindToolpathToOutline(mcToolpath& toolpath, kcCadToolpathOutline& outline)
{
    auto group = std::make_unique<keEntityGroup>();
    group->AddGuid(outline.GetId());
    toolpath.SetEntityGroup(std::move(group));
    outline.AddToolpathId(toolpath.GetId());
}

// Joins the shortened stem and the first letter of the toolpath's name: "Carving panel left.k3d"
// with "Profile 1" gives "Carving pane - P", and if that is taken, "Carving pane - P - 0".
std::string KorvaneCadDoc::UniqueImportedToolpathName(const std::string& path, const std::string& name) const
{
    if (path.empty() || name.empty())
        return "Error";
    // Cutting the UTF-8 bytes instead could split an accented letter.
    std::u16string stem = Utf8ToUtf16(std::filesystem::path(path).stem().string());
    if (stem.size() > size_t(kNameBaseLength))
        stem.resize(kNameBaseLength);
    const std::u16string first = Utf8ToUtf16(name).substr(0, 1);
    const std::string base = Utf16ToUtf8(stem + u" - " + first);
    if (!m_manager->NameExists(base))
        return base;
    for (int n = 0; n < kNameTries; ++n) {
        const std::string candidate = base + " - " + std::to_string(n);
        if (!m_manager->NameExists(candidate))
            return candidate;
    }
    // With every suffix taken the base is returned although it is in use.
    return base;
}

// Cell (c, r) becomes pixel (c, r), darker the lower it lies. Null for an empty relief or a failed
// image; the outline then gets no picture.
std::unique_ptr<KorvaneImage> KorvaneCadDoc::GreyscaleImageOfRelief(cmMeshModel& relief)
{
    if (relief.GetColumns() <= 0 || relief.GetRows() <= 0)
        return nullptr;
    auto image = std::make_unique<KorvaneImage>(relief.GetColumns(), relief.GetRows(), 24);
    if (!image->IsValid())
        return nullptr;
    float lowest = 0.0f, highest = 0.0f;
    const bool any = DataRange(relief, lowest, highest);
    // A flat relief has no range to spread over the greys: every cell with data is grey 0.
    const double step = any && highest > lowest ? (double(highest) - double(lowest)) / kGreyRange : 0.0;
    for (int r = 0; r < relief.GetRows(); ++r)
        for (int c = 0; c < relief.GetColumns(); ++c) {
            const float h = relief.Get(c, r);
            if (h == cmMeshModel::NoValue || std::isnan(h)) {
                image->SetPixelColor(c, r, kNoDataGreen);
                continue;
            }
            const double grey = step > 0.0 ? (double(h) - double(lowest)) / step : 0.0;
            // The fraction is dropped: with heights from 2 to 12, a height of 7 gives 122.5 and so
            // grey 122. The clamp keeps rounding errors from passing the top grey.
            const auto value = static_cast<uint8_t>(std::clamp(grey, 0.0, kGreyRange));
            image->SetPixelColor(c, r, {value, value, value, 0});
        }
    // The 24-bit image has no alpha channel, so cells without data are made transparent by their
    // colour.
    image->SetTransColor(kNoDataGreen);
    return image;
}

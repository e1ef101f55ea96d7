// Pictures and height maps into components: a greyscale picture's levels as heights, a height-map
// file's relief, and the importer code that has no reader.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "components/KorvaneModelManager.h"
#include "components/rlfDrawableRelief.h"
#include "components/rlfHeightMapReader.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcdGreyRelief.h"
#include "foundation/ge/geUnits.h"
#include "foundation/imaging/KorvaneImage.h"
#include "foundation/imaging/imgGreyPicture.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppProgress.h"
#include "foundation/text/mcKeyedTexts.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"

namespace {

constexpr unsigned kTextGridNotMade = 847;
constexpr const char* kBitmapCreationError = "Bitmap creation error: %s";
constexpr const char* kNoGreyDifference = "<h2><font color='maroon'>ERROR Bitmap Import Failed</font></h2>\n"
                                          "Failed to create a component no difference in colour values read from "
                                          "bitmap";
constexpr const char* kFormatNotImplemented = "Format Not Implemented";
// Pixels per inch of a picture that states no resolution of its own.
constexpr double kDefaultPixelsPerInch = 150.0;

double PixelsPerInch(const imgGreyPicture& picture)
{
    const double stated = picture.unit == imgResolutionUnit::PerCentimetre ? picture.xDensity * 2.54 : picture.xDensity;
    return stated > 0 ? stated : kDefaultPixelsPerInch;
}

} // namespace

bool KorvaneCadDoc::PictureFitsMemory(const std::string& path)
{
    const uint64_t pixels = KorvaneImage::FilePixels(path);
    if (pixels == 0 || KorvaneImage::FitsMemoryBudget(pixels))
        return true;
    ShowMessage(mcFormatText(LoadStringId(kTextGridNotMade), {std::to_string(pixels)}));
    return false;
}

bool KorvaneCadDoc::ImportImageAsComponent(const std::string& path, bool clearBackground)
{
    if (path.empty() || !m_modelManager || !PictureFitsMemory(path))
        return false;
    // The pixels a job unit: the picture's own resolution, in the job's units.
    const bool metric = IsMetric();
    auto resolution = [metric](const imgGreyPicture& header) {
        const double perInch = PixelsPerInch(header);
        return metric ? perInch / kMillimetresPerInch : perInch;
    };
    imgGreyPicture picture;
    std::string error;
    std::unique_ptr<rlfDrawableRelief> grid;
    bool written = false;
    switch (ReadGreyRelief(path, resolution, clearBackground, grid, picture, error, &written)) {
    case kcdGreyRelief::NotRead: ShowMessage(mcFormatText(kBitmapCreationError, {error})); return false;
    case kcdGreyRelief::NoGrid:
        ShowMessage(
            mcFormatText(LoadStringId(kTextGridNotMade), {std::to_string(int64_t(picture.columns) * picture.rows)}));
        return false;
    case kcdGreyRelief::OneGrey: ShowMessage(kNoGreyDifference); return false;
    case kcdGreyRelief::Made: break;
    }
    // A picture whose data leaves no component (a single row or column of it) is a failure, not
    // a success with nothing in the job.
    // The relief is the import's own: its heights become the component's without a copy.
    const std::string name = std::filesystem::path(path).stem().string();
    if (written)
        return m_modelManager->AddComponentFromWrittenRelief(std::move(grid), cmCombineMode::Add, true, name, true,
                                                             true) != nullptr;
    return m_modelManager->AddComponentFromRelief(std::move(grid), cmCombineMode::Add, true, name, false, nullptr, true,
                                                  true) != nullptr;
}

bool KorvaneCadDoc::ImportHeightMapFile(const std::string& path, const std::string& componentName)
{
    if (!m_modelManager)
        return false;
    std::unique_ptr<rlfDrawableRelief> relief = ReadHeightMapRelief(path);
    if (!relief || relief->IsEmpty())
        return false;
    if (IsKeyDown(kKeyControl)) {
        relief->ReplaceValue(0.0f, utFloatGrid::NoValue);
        relief->InvalidateMinMax();
    }
    return m_modelManager->AddComponentFromRelief(std::move(relief), cmCombineMode::Add, true, componentName, false,
                                                  nullptr, true, true) != nullptr;
}

bool KorvaneCadDoc::ImportModelFileStub(const std::string&, double, double, const std::string&, int, bool)
{
    ShowMessage(kFormatNotImplemented);
    return false;
}

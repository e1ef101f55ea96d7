/*
 * Turns the program's parts and its first sheet into integer outlines for nfp::Nest, runs the
 * search and hands the layouts back one sheet at a time. Lengths and coordinates are multiplied by
 * one common scale on the way in and placements divided by it on the way out, so both directions
 * must use the same factor. RunNesting answers 0 when there is nothing to nest, a read fails, the
 * user cancels or a sheet report is refused, and 1 otherwise, even when single parts were reported
 * as errors.
 */
#include "view2d/nest/ShapeNestKit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "view2d/nest/NfpNester.h"

ShapeNestKit& ShapeNestKit::Program()
{
    // Built on the first call and shared by every caller, so what SetSearch stores holds for all
    // later runs.
    static ShapeNestKit kit;
    return kit;
}

void ShapeNestKit::SetSearch(int improvingPasses, double seconds)
{
    // Negative values become 0; with 0 passes just the first, largest-first order is nested.
    m_improvingPasses = std::max(0, improvingPasses);
    m_searchSeconds = std::max(0.0, seconds);
}

int ShapeNestKit::RunNesting()
{
    const std::vector<PartType>& parts = Parts();
    if (parts.empty() || Sheets().empty())
        return 0;
    const SheetType& sheet = Sheets().front();

    // Kept in step with parts by index: the part numbers and faults that come back from Nest are
    // looked up in parts by the same index.
    std::vector<std::vector<Profile>> outlines(parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (!ReadPartGeometry(i, outlines[i]))
            return 0;
    std::vector<Profile> sheetOutline;
    if (!sheet.rectangle && !ReadSheetGeometry(sheet, sheetOutline)) {
        Error(1, "The sheet's outline could not be read.");
        return 0;
    }

    // Integer coordinates: the largest extent at 10^8, well inside the range of Clipper's quick
    // arithmetic whatever the units.
    double extent = std::max(sheet.width, sheet.height);
    // Absolute coordinates count, not widths: a part 2 wide drawn at x = 1000 needs an extent of
    // 1000.
    for (const std::vector<Profile>& profiles : outlines)
        for (const Profile& profile : profiles)
            for (const Point& p : profile)
                extent = std::max({extent, std::fabs(p.x), std::fabs(p.y)});
    for (const Profile& profile : sheetOutline)
        for (const Point& p : profile)
            extent = std::max({extent, std::fabs(p.x), std::fabs(p.y)});
    // With an extent of 100 the scale is 1e6, and a clearance of 0.1 becomes 100000.
    const double scale = 1e8 / extent;
    auto toInt = [scale](double v) { return nfp::Int(std::llround(v * scale)); };
    auto toPaths = [&](const std::vector<Profile>& profiles) {
        nfp::Paths paths;
        for (const Profile& profile : profiles) {
            nfp::Path path;
            for (const Point& p : profile)
                path.push_back({toInt(p.x), toInt(p.y)});
            paths.push_back(std::move(path));
        }
        return paths;
    };

    std::vector<nfp::PartInput> inputs(parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        inputs[i].contours = toPaths(outlines[i]);
        inputs[i].quantity = parts[i].quantity;
        inputs[i].rotationStep = parts[i].rotationStep;
        inputs[i].mirror = parts[i].mirrorAllowed;
    }
    nfp::SheetInput sheetInput;
    if (sheet.rectangle) {
        const nfp::Int w = toInt(sheet.width), h = toInt(sheet.height);
        sheetInput.region = {{{0, 0}, {w, 0}, {w, h}, {0, h}}};
    } else {
        sheetInput.region = toPaths(sheetOutline);
    }
    sheetInput.borderGap = toInt(sheet.borderGap);
    sheetInput.corner = sheet.corner;
    sheetInput.alongY = sheet.direction == 'Y';
    nfp::Settings settings;
    settings.distance = toInt(2 * CutterDiameter() + Clearance());
    settings.tolerance = toInt(Resolution() / 2);
    settings.partInPart = PartInPart();
    settings.improvingPasses = m_improvingPasses;
    settings.searchSeconds = m_searchSeconds;

    // The progress bar counts placed parts: the search's share done, spread over the copies.
    long long total = 0;
    for (const PartType& part : parts)
        total += part.quantity;
    long long reported = 0;
    // Turns the fraction into whole copies, rounded down: 0.26 of 20 copies is 5, so Placed is
    // called until 5 are counted. A fraction that does not grow calls nothing. The first refusal
    // from Placed ends the search.
    auto progress = [&](double done) {
        const long long due = std::min(total, (long long)std::floor(done * double(total)));
        while (reported < due) {
            ++reported;
            if (!Placed())
                return false;
        }
        return true;
    };
    const nfp::Result result = nfp::Nest(inputs, sheetInput, settings, progress);
    if (result.cancelled)
        return 0;

    // Faulty parts do not end the run; the layouts of the others are still reported below.
    for (std::size_t i = 0; i < parts.size(); ++i)
        switch (result.faults[i]) {
        case nfp::Fault::NoArea: PartError(i, 652, "The part has no area."); break;
        case nfp::Fault::CrossesItself: PartError(i, 653, "The part's outline crosses itself."); break;
        case nfp::Fault::FitsNoSheet: PartError(i, 651, "The part fits on no sheet."); break;
        case nfp::Fault::None: break;
        }

    for (int s = 0; s < result.sheets; ++s) {
        std::vector<NestedType> layout;
        for (const nfp::Placement& placed : result.placements) {
            if (placed.sheet != s)
                continue;
            auto found = std::find_if(layout.begin(), layout.end(),
                                      [&](const NestedType& t) { return t.part == std::size_t(placed.part); });
            if (found == layout.end()) {
                layout.push_back({std::size_t(placed.part), {}});
                // push_back may move the vector's storage, so the iterator is taken afresh.
                found = layout.end() - 1;
            }
            found->instances.push_back(
                {double(placed.x) / scale, double(placed.y) / scale, placed.angle, placed.mirrored});
        }
        if (!ReportSheet(std::move(layout)))
            return 0;
    }
    return 1;
}

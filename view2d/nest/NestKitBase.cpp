/*
 * Takes the program's settings, part types and sheets call by call, keeps them as plain records,
 * and lets the derived kit use them when NNestOrder calls RunNesting. During that call the kit
 * asks for geometry through ReadPartGeometry and ReadSheetGeometry, whose callbacks send contours
 * through the NDwg methods into m_profile and m_profiles. Finished sheets go out through
 * ReportSheet, whose callback reads m_layout with the NInq methods. The lists and callbacks must
 * therefore be set before NNestOrder, and a sheet can be inquired about only while ReportSheet
 * runs.
 */
#include "view2d/nest/NestKitBase.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <string>
#include <utility>

namespace {

bool CopyText(const std::string& text, char* buffer, int size)
{
    // The size counts the ending zero, so a text of 4 characters needs a buffer of 5. A text that
    // does not fit is refused whole instead of being cut, and the buffer stays untouched.
    if (!buffer || size <= 0 || int(text.size()) >= size)
        return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

} // namespace

NestKitBase::NestKitBase() = default;
NestKitBase::~NestKitBase() = default;

int NestKitBase::NOpenNestLib(const char*, int, nestErrorCallback error)
{
    // Callbacks and parameters of an earlier session are dropped here, so they have to be set
    // again after each opening.
    m_error = error;
    m_progress = nullptr;
    m_partGeometry = m_sheetGeometry = nullptr;
    m_sheetResult = nullptr;
    m_cutterDiameter = m_clearance = m_resolution = 0;
    m_partInPart = 0;
    m_parts.clear();
    m_sheets.clear();
    m_layout.clear();
    return 1;
}

int NestKitBase::NCloseNestLib()
{
    m_parts.clear();
    m_sheets.clear();
    m_layout.clear();
    m_profiles.clear();
    return 1;
}

int NestKitBase::NStartSettingCallBacks() { return 1; }
int NestKitBase::NSetProgressFunctionCB(nestProgressCallback callback)
{
    m_progress = callback;
    return 1;
}
int NestKitBase::NSetNewPartGeomHandleCB(nestGeometryCallback callback)
{
    m_partGeometry = callback;
    return 1;
}
int NestKitBase::NSetNewSheetGeomHandleCB(nestGeometryCallback callback)
{
    m_sheetGeometry = callback;
    return 1;
}
int NestKitBase::NSetNestedSheetResultCB(nestSheetResultCallback callback)
{
    m_sheetResult = callback;
    return 1;
}
int NestKitBase::NSetNestedOrderResultCB(nestOrderResultCallback) { return 1; }
int NestKitBase::NEndSettingCallBacks() { return 1; }

int NestKitBase::NStartSetParams() { return 1; }
int NestKitBase::NSetResolution(double resolution)
{
    if (!std::isfinite(resolution) || resolution <= 0)
        return 0;
    m_resolution = resolution;
    return 1;
}
int NestKitBase::NSetPartDistType(int) { return 1; }
int NestKitBase::NSetCutterDiameter(double diameter)
{
    if (!std::isfinite(diameter) || diameter < 0)
        return 0;
    m_cutterDiameter = diameter;
    return 1;
}
int NestKitBase::NSetClearance(double clearance)
{
    if (!std::isfinite(clearance) || clearance < 0)
        return 0;
    m_clearance = clearance;
    return 1;
}
int NestKitBase::NSetFitPartInPart(int partInPart, int)
{
    m_partInPart = partInPart;
    return 1;
}
int NestKitBase::NEndSetParam() { return 1; }

int NestKitBase::NStartNewPartList()
{
    m_parts.clear();
    return 1;
}

int NestKitBase::NAddPartInfo(const char* id, int quantity, int, int, double width, double height, double rotationStep,
                              char, int, int, int, int mirrorAllowed)
{
    if (!id || quantity < 1)
        return 0;
    PartType part;
    part.id = id;
    part.quantity = quantity;
    part.width = width;
    part.height = height;
    // Angles are the multiples of the step below 360, so a step that is not finite leaves a single
    // orientation.
    part.rotationStep = std::isfinite(rotationStep) ? rotationStep : 360;
    part.mirrorAllowed = mirrorAllowed != 0;
    m_parts.push_back(std::move(part));
    return 1;
}

int NestKitBase::NEndNewPartList() { return m_parts.empty() ? 0 : 1; }

int NestKitBase::NStartNestOrder()
{
    m_sheets.clear();
    return 1;
}

int NestKitBase::NAddSheetInfo(const char* name, int, int, int rectangle, double width, double height, int, double,
                               double, double, double, int corner, char direction, char, int, double borderGap, int,
                               int)
{
    // The negated comparisons also refuse NaN, for which width > 0 is false; infinity has to be
    // caught separately by isfinite.
    if (!name || !(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height))
        return 0;
    SheetType sheet;
    sheet.name = name;
    sheet.rectangle = rectangle != 0;
    sheet.width = width;
    sheet.height = height;
    sheet.corner = corner >= 1 && corner <= 4 ? corner : 1;
    sheet.direction = direction == 'Y' || direction == 'y' ? 'Y' : 'X';
    sheet.borderGap = std::isfinite(borderGap) ? std::max(0.0, borderGap) : 0;
    m_sheets.push_back(std::move(sheet));
    return 1;
}

// The calls answer with plain numbers, so an exception ends here: it becomes a general error with
// code 1 and the answer 0.
int NestKitBase::NNestOrder()
{
    try {
        return RunNesting();
    } catch (const std::exception& e) {
        Error(1, std::string("The nesting failed: ") + e.what());
    } catch (...) {
        Error(1, "The nesting failed.");
    }
    return 0;
}

// The callback is expected to send the contours through the NDwg methods before it returns; they
// gather in m_profiles and are moved to the caller. A callback that agrees but sends nothing still
// gives true with an empty list, whereas ReadSheetGeometry counts that as a failure.
bool NestKitBase::ReadPartGeometry(std::size_t part, std::vector<Profile>& profiles)
{
    profiles.clear();
    if (!m_partGeometry || part >= m_parts.size())
        return false;
    m_profiles.clear();
    const int answer = m_partGeometry(m_parts[part].id.c_str());
    profiles = std::move(m_profiles);
    m_profiles.clear();
    return answer != 0;
}

bool NestKitBase::ReadSheetGeometry(const SheetType& sheet, std::vector<Profile>& profiles)
{
    profiles.clear();
    if (!m_sheetGeometry)
        return false;
    m_profiles.clear();
    const int answer = m_sheetGeometry(sheet.name.c_str());
    profiles = std::move(m_profiles);
    m_profiles.clear();
    return answer != 0 && !profiles.empty();
}

void NestKitBase::Error(int code, const std::string& text)
{
    // Cleared before the callback, so that NInqNextPartType answers with an empty name and the
    // error is not taken for one of a part.
    m_nextPartType.clear();
    if (m_error)
        m_error(code, 0, 0, text.c_str());
}

// The id is stored before the callbacks run, so the program can ask for it with NInqNextPartType
// from inside them. It stays set until a later error replaces or clears it.
void NestKitBase::PartError(std::size_t part, int code, const std::string& text)
{
    if (part >= m_parts.size())
        return;
    m_nextPartType = m_parts[part].id;
    if (m_progress)
        m_progress(19, "");
    if (m_error)
        m_error(code, 0, 0, text.c_str());
}

bool NestKitBase::Placed() { return !m_progress || m_progress(1, "") != 0; }

bool NestKitBase::ReportSheet(std::vector<NestedType> layout)
{
    std::sort(layout.begin(), layout.end(), [](const NestedType& a, const NestedType& b) { return a.part < b.part; });
    m_layout = std::move(layout);
    // The layout has to be in m_layout before the callback runs, because the program reads it back
    // during the call. Without a callback the sheet counts as refused.
    const bool ok = m_sheetResult && m_sheetResult(1) != 0;
    m_layout.clear();
    return ok;
}

int NestKitBase::NInqFitPartInPart(int* value)
{
    if (!value)
        return 0;
    *value = WantsHoles() ? 1 : 0;
    return 1;
}

int NestKitBase::NDwgGeomStart()
{
    m_profiles.clear();
    return 1;
}
int NestKitBase::NDwgProfsStart(int) { return 1; }
int NestKitBase::NDwgClosedProfStart(int)
{
    m_profile.clear();
    return 1;
}
int NestKitBase::NDwgAddLine(double x1, double y1, double x2, double y2)
{
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
        return 0;
    // The start of a line counts only for the first one; later lines are joined to the last stored
    // point. Lines (0,0)-(10,0) and (10,0)-(10,5) give the points (0,0), (10,0), (10,5).
    if (m_profile.empty())
        m_profile.push_back({x1, y1});
    const Point next{x2, y2};
    if (m_profile.back() != next)
        m_profile.push_back(next);
    return 1;
}
int NestKitBase::NDwgClosedProfEnd()
{
    if (m_profile.size() >= 2 && m_profile.front() == m_profile.back())
        m_profile.pop_back();
    // A contour of fewer than three points encloses nothing and is dropped, yet the call still
    // answers 1.
    if (m_profile.size() >= 3)
        m_profiles.push_back(std::move(m_profile));
    m_profile.clear();
    return 1;
}
int NestKitBase::NDwgProfsEnd() { return 1; }
int NestKitBase::NDwgGeomEnd() { return 1; }

int NestKitBase::NInqNextPartType(char* buffer, int size) { return CopyText(m_nextPartType, buffer, size) ? 1 : 0; }

int NestKitBase::NInqNestedParameters() { return 1; }

int NestKitBase::NInqNestedSheet(int* partTypes)
{
    if (!partTypes)
        return 0;
    *partTypes = static_cast<int>(m_layout.size());
    return 1;
}

int NestKitBase::NInqNestedPartType(int type, char* name, int size, int* count)
{
    // Types count from 1: with two entries in m_layout, 1 and 2 are accepted and read entries 0
    // and 1.
    if (type < 1 || type > int(m_layout.size()) || !count)
        return 0;
    const NestedType& nested = m_layout[type - 1];
    if (nested.part >= m_parts.size() || !CopyText(m_parts[nested.part].id, name, size))
        return 0;
    *count = static_cast<int>(nested.instances.size());
    return 1;
}

int NestKitBase::NInqNestedInstance(int type, int instance, double values[9])
{
    if (!values || type < 1 || type > int(m_layout.size()) || instance < 1 ||
        instance > int(m_layout[type - 1].instances.size()))
        return 0;
    const Instance& placed = m_layout[type - 1].instances[instance - 1];
    const double out[9] = {0, 0, placed.x, placed.y, 0, 0, placed.angle, placed.mirrored ? 1.0 : 0.0, 0};
    std::copy(out, out + 9, values);
    return 1;
}

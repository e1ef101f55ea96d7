/*
 * Places the sheets of a job and answers where they lie. The manager holds the origin, size and
 * gap shared by all sheets and passes them to each sheet's Layout, which works out a placement
 * matrix and label position from the sheet's index and the sheet count. Boxes, extents and point
 * lookups are computed on demand from those placements and the manager's current size, so a change
 * of size must go through SetLayout to keep them in step. The manager owns its sheets through
 * plain pointers and frees them in DeleteSheets.
 */
#include "cad/kcCadSheetManager.h"

#include <algorithm>
#include <cmath>

#include "foundation/ge/geArchive.h"

CALVORA_IMPLEMENT_SERIAL(kcCadSheet, SerialObject, 1)
CALVORA_IMPLEMENT_SERIAL(kcCadSheetManager, SerialObject, 1)

namespace {
constexpr int32_t kSheetVersion = 2;
constexpr int32_t kSheetManagerVersion = 1;
// A fraction of the sheet's longer side, used when the given factor is not positive.
constexpr double kDefaultGapFactor = 0.05;
} // namespace

// --- One sheet ------------------------------------------------------------------------------

kcCadSheet::kcCadSheet(int32_t index) : m_index(index) {}

void kcCadSheet::Layout(const gePoint2& origin, double width, double height, double gapFactor, int32_t count)
{
    // One bad side replaces both, so the spacing and the offsets stay positive.
    if (width <= 0.0 || height <= 0.0)
        width = height = 1.0;
    if (count <= 0 || m_index >= count)
        count = 1;
    // A 200 by 100 sheet with factor 0.05 gets a gap of 10 in both directions.
    double spacing = (gapFactor > 0.0 ? gapFactor : kDefaultGapFactor) * std::max(width, height);
    m_spacing = spacing;

    gePoint2 offset(width + spacing, 0.0);
    if (m_index != 0) {
        // As square a grid as the other sheets allow, filled row by row above the material.
        int32_t others = count - 1;
        // Rounding and then adding one when the square falls short gives the square root rounded
        // up: 5 others give 2, and 4 < 5 makes it 3; 7 others give 3 at once. The product is
        // 64-bit so that it cannot overflow.
        int32_t columns = static_cast<int32_t>(std::lround(std::sqrt(static_cast<double>(others))));
        if (static_cast<int64_t>(columns) * columns < others)
            ++columns;
        // A sheet beyond the count has no others to share a grid with: a single column.
        columns = std::max(columns, int32_t{1});
        // Index 0 is not in the grid, hence the minus one. With 6 sheets there are 3 columns, so
        // index 4 gets row 1, column 0 and the offset (0, 2 * (height + spacing)).
        int32_t row = (m_index - 1) / columns;
        int32_t column = (m_index - 1) % columns;
        offset = {column * (width + spacing), (row + 1) * (height + spacing)};
    }
    m_placement = geMatrix3::translation(offset);
    // Centred on the width and half a gap under the lower edge, then moved with the sheet: origin
    // (0,0), width 200 and spacing 10 give (100,-5) before the placement.
    m_labelPosition = m_placement * gePoint2(origin.x + width / 2.0, origin.y - spacing / 2.0);
}

void kcCadSheet::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << kSheetVersion << m_index;
        SerializeGeMatrix3(ar, m_placement);
        SerializeGePoint2(ar, m_labelPosition);
        ar << m_spacing;
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, kSheetVersion, "kcCadSheet");
    ar >> m_index;
    SerializeGeMatrix3(ar, m_placement);
    SerializeGePoint2(ar, m_labelPosition);
    // Version 1 records carry no spacing; it stays zero until the next Layout.
    m_spacing = 0.0;
    if (version >= 2)
        ar >> m_spacing;
}

// --- The sheets of a job --------------------------------------------------------------------

kcCadSheetManager::kcCadSheetManager() = default;

kcCadSheetManager::~kcCadSheetManager() { DeleteSheets(); }

// The caller receives the new manager as a plain pointer and must delete it. Its single sheet has
// not been laid out yet.
kcCadSheetManager* kcCadSheetManager::MakeDefault()
{
    auto* sheets = new kcCadSheetManager;
    sheets->m_origin = gePoint2();
    sheets->m_sheets.push_back(new kcCadSheet(0));
    return sheets;
}

void kcCadSheetManager::DeleteSheets()
{
    for (kcCadSheet* sheet : m_sheets)
        delete sheet;
    m_sheets.clear();
}

// An unset origin or a size that is not positive keeps the earlier value, while the gap factor is
// taken as given, since Layout replaces one that is not positive. Every sheet is laid out again.
bool kcCadSheetManager::SetLayout(const gePoint2& origin, double width, double height, double gapFactor)
{
    if (!origin.isUnset())
        m_origin = origin;
    if (width > 0.0)
        m_width = width;
    if (height > 0.0)
        m_height = height;
    m_gapFactor = gapFactor;
    for (kcCadSheet* sheet : m_sheets)
        sheet->Layout(m_origin, m_width, m_height, m_gapFactor, GetSheetCount());
    return true;
}

bool kcCadSheetManager::SetSheetCount(int32_t count)
{
    // Refused before anything is deleted, so a bad count leaves the present sheets alone.
    // Otherwise all sheets are replaced, and pointers obtained from GetSheet no longer hold.
    if (count <= 0)
        return false;
    DeleteSheets();
    m_sheets.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        m_sheets.push_back(new kcCadSheet(i));
    return SetLayout(m_origin, m_width, m_height, m_gapFactor);
}

// The index is the place in the manager's list, which after reading need not equal the sheet's own
// index.
kcCadSheet* kcCadSheetManager::GetSheet(int32_t index) const
{
    if (index < 0 || index >= GetSheetCount())
        return nullptr;
    return m_sheets[static_cast<size_t>(index)];
}

geBox2 kcCadSheetManager::GetSheetBox(const kcCadSheet& sheet) const
{
    const geMatrix3& placement = sheet.GetPlacement();
    // Two opposite corners are enough because Layout makes placements that only translate; a
    // rotation would need all four.
    return geBox2(placement * m_origin, placement * (m_origin + gePoint2(m_width, m_height)));
}

void kcCadSheetManager::GetExtents(geBox2& box) const
{
    box.reset();
    for (const kcCadSheet* sheet : m_sheets)
        box.extend(GetSheetBox(*sheet));
}

int32_t kcCadSheetManager::FindSheetAt(const gePoint2& point, bool includeFirst) const
{
    if (point.isUnset())
        return -1;
    // The lowest-numbered sheet wins where boxes meet, and without includeFirst the search starts
    // at sheet 1.
    for (int32_t i = includeFirst ? 0 : 1; i < GetSheetCount(); ++i)
        if (GetSheetBox(*m_sheets[static_cast<size_t>(i)]).isInside(point, 0.0))
            return i;
    return -1;
}

void kcCadSheetManager::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << kSheetManagerVersion;
        SerializeGePoint2(ar, m_origin);
        ar << m_width << m_height << m_gapFactor;
        SerializeGeMatrix3(ar, m_baseMatrix);
        ar << GetSheetCount();
        for (const kcCadSheet* sheet : m_sheets)
            ar.WriteObject(sheet);
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, kSheetManagerVersion, kSheetManagerVersion, "kcCadSheetManager");
    SerializeGePoint2(ar, m_origin);
    ar >> m_width >> m_height >> m_gapFactor;
    SerializeGeMatrix3(ar, m_baseMatrix);
    DeleteSheets();
    int32_t count = 0;
    ar >> count;
    if (count < 0)
        throw SerializeError("kcCadSheetManager::Serialize - bad sheet count");
    // One at a time, so that a damaged count ends at the end of the stream; the sheets read so far
    // stay with the manager, which deletes them.
    for (int32_t i = 0; i < count; ++i) {
        SerialObject* object = ar.ReadObject(CALVORA_CLASS(kcCadSheet));
        // Null records are dropped, so fewer sheets than the stored count may result; the clamp
        // below therefore uses the actual number.
        if (!object)
            continue;
        // A sheet listed twice would be deleted twice by DeleteSheets.
        if (!ar.LastReadWasNew())
            throw SerializeError("kcCadSheetManager::Serialize - shared sheet");
        m_sheets.push_back(static_cast<kcCadSheet*>(object));
    }
    // The layout's grid has a column for every sheet below the count only: a damaged index would
    // leave it none to divide by.
    int32_t last = GetSheetCount() - 1;
    // With 3 sheets a stored index of 9 becomes 2. With none, last is -1, but the loop does not
    // run, so clamp never sees a reversed range.
    for (kcCadSheet* sheet : m_sheets)
        sheet->SetIndex(std::clamp(sheet->GetIndex(), int32_t{0}, last));
}

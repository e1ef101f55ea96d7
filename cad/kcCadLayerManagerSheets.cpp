// kcCadLayerManager: the active sheet, setting up and removing sheets, and drawing the sheets
// that are not being edited beside the material.
#include <vector>

#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadLayerMonitor.h"
#include "cad/kcCadObject.h"
#include "cad/kcCadObjectList.h"
#include "cad/kcCadSheetManager.h"
#include "foundation/services/IKorvaneGraphicsView.h"
#include "foundation/text/mcKeyedTexts.h"

namespace {

// Red takes the low byte, green the next and blue the third, so Rgb(1, 2, 3) gives 0x030201.
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }

constexpr uint32_t kSheetOutlineColour = Rgb(200, 200, 200);
constexpr uint32_t kSheetLabelColour = Rgb(150, 150, 150);
constexpr uint32_t kOtherSheetObjectColour = Rgb(155, 155, 155);
// The view's text anchor that centres the text on its point.
constexpr int32_t kTextCentred = 3;

// The point comes in job units and is turned into pixels here, because the view places text by
// screen position. Sheet 0 takes firstLabel when one is given; any other index, or sheet 0 without
// it, is put into the format.
void DrawLabel(IKorvaneGraphicsView* view, const gePoint2& at, int32_t index, const std::string& format,
               const std::string* firstLabel)
{
    const std::string text = index == 0 && firstLabel ? *firstLabel : FormatTextInt(format, index);
    const utPixelPoint pixel = view->WorldToScreen(at);
    utPixelRect rect;
    view->DrawText(text, pixel.x, pixel.y, &rect, nullptr, true, kTextCentred, kSheetLabelColour);
}

} // namespace

bool kcCadLayerManager::SetActiveSheet(int32_t index)
{
    // Choosing the sheet that is already active succeeds at once, so monitors hear only real
    // changes.
    if (index == m_activeSheet)
        return true;
    // With three sheets the indices 0 to 2 pass; -1 and 3 are refused and leave the active sheet
    // as it was.
    if (index < 0 || index >= GetSheetCount())
        return false;
    m_activeSheet = index;
    TellMonitors([](kcCadLayerMonitor& m) { m.LayerListChanged(); });
    return true;
}

bool kcCadLayerManager::SetSheetLayout(const gePoint2& origin, double width, double height)
{
    return m_sheets->SetLayout(origin, width, height, 0.0);
}

void kcCadLayerManager::GetSheetsExtents(geBox2& box) const { m_sheets->GetExtents(box); }

int32_t kcCadLayerManager::FindSheetAt(const gePoint2& point, bool includeFirst) const
{
    return m_sheets->FindSheetAt(point, includeFirst);
}

int32_t kcCadLayerManager::GetSheetCount() const { return m_sheets->GetSheetCount(); }

bool kcCadLayerManager::RemoveExtraSheets(kcCadObjectList* list)
{
    for (kcCadLayer* layer : m_layers) {
        kcCadObjectList& objects = layer->GetObjects();
        for (auto it = objects.Begin(); it != objects.End();) {
            // The successor is fetched before RemoveAt unlinks the current entry, since the loop
            // cannot step on from an entry that is gone.
            auto next = std::next(it);
            if ((*it)->GetSheetIndex() != 0) {
                // The pointer owns the object from here on: without a list it deletes the object
                // at the end of this block.
                std::unique_ptr<kcCadObject> object = layer->RemoveAt(it);
                if (list)
                    list->AddTail(std::move(object)); // refused ones go with the pointer
            }
            it = next;
        }
    }
    // Objects are taken off the layers first, so none is left pointing at a sheet that no longer
    // exists. Count and active sheet are both set before the monitors are told, so a monitor that
    // reads them back sees one sheet, with index 0 active.
    m_sheets->SetSheetCount(1);
    m_activeSheet = 0;
    TellMonitors([](kcCadLayerMonitor& m) { m.LayerListChanged(); });
    return true;
}

bool kcCadLayerManager::SetupSheets(int32_t count, const geBox2& material, bool removeExtra)
{
    // Removal runs before the new layout and count are set, and it tells the monitors itself, so
    // on this path they hear LayerListChanged twice. With a single sheet it is skipped, and
    // objects stay where they are.
    if (removeExtra && GetSheetCount() > 1)
        RemoveExtraSheets(nullptr);
    m_sheets->SetLayout(material.min, material.width(), material.height(), 0.0);
    // The result of the call is that of the sheet count alone; the monitors are told in either
    // case.
    const bool done = m_sheets->SetSheetCount(count);
    TellMonitors([](kcCadLayerMonitor& m) { m.LayerListChanged(); });
    return done;
}

bool kcCadLayerManager::HasObjectsOnOtherSheets() const
{
    // Hidden and system layers count too, and the search ends at the first object found.
    for (const kcCadLayer* layer : m_layers)
        for (const kcCadObject* object : layer->GetObjects())
            if (object->GetSheetIndex() != 0)
                return true;
    return false;
}

void kcCadLayerManager::DrawSheets(IKorvaneGraphicsView* view, const std::string* labelFormat,
                                   const std::string* firstLabel)
{
    const kcCadSheetManager& sheets = *m_sheets;
    const double width = sheets.GetWidth();
    const double height = sheets.GetHeight();
    // This check comes before the pen is touched, so returning here leaves the view as it was.
    if (!view || sheets.GetOrigin().isUnset() || width <= 0.0 || height <= 0.0)
        return;
    const uint32_t penColour = view->GetPenColour();

    for (int32_t i = 0; i < sheets.GetSheetCount(); ++i) {
        const kcCadSheet& sheet = *sheets.GetSheet(i);
        const geBox2 box = sheets.GetSheetBox(sheet);
        // Set anew for each sheet, because drawing the objects of the sheet before leaves the pen
        // in their colour.
        view->SetPen(kSheetOutlineColour, false, false);
        // The first corner is repeated as the fifth point, which closes the rectangle.
        const gePoint2 outline[5] = {box.min, {box.max.x, box.min.y}, box.max, {box.min.x, box.max.y}, box.min};
        view->DrawPolyline(outline, 5, false);
        if (i == m_activeSheet) {
            // The active sheet's objects are at the material: its placeholder is crossed out.
            const gePoint2 diagonal1[2] = {box.min, box.max};
            const gePoint2 diagonal2[2] = {{box.min.x, box.max.y}, {box.max.x, box.min.y}};
            view->DrawPolyline(diagonal1, 2, false);
            view->DrawPolyline(diagonal2, 2, false);
            continue;
        }
        if (labelFormat)
            DrawLabel(view, sheet.GetLabelPosition(), i, *labelFormat, firstLabel);
        view->SetPen(kOtherSheetObjectColour, false, false);
        // The layers are walked again for each inactive sheet, picking the objects with its index.
        // The sheet's placement is handed to the drawing call, so the objects themselves are not
        // moved.
        for (kcCadLayer* layer : m_layers) {
            if (!layer->IsVisible())
                continue;
            for (kcCadObject* object : layer->GetObjects())
                if (object->GetSheetIndex() == i && object->HasStateFlag(kcCadObject::Shown))
                    object->DrawTransformed(view, sheet.GetPlacement(), kOtherSheetObjectColour, false);
        }
    }

    if (const kcCadSheet* active = sheets.GetSheet(m_activeSheet); active && labelFormat) {
        // The active sheet was skipped above before its label, so it gets one here, centred under
        // the material. With origin (0, 0), width 100 and spacing 20 the label is at (50, -10).
        const gePoint2 below = sheets.GetOrigin() + gePoint2(width / 2.0, -active->GetSpacing() / 2.0);
        DrawLabel(view, below, m_activeSheet, *labelFormat, firstLabel);
    }
    view->SetPen(penColour, false, false);
}

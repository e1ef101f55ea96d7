// The task-panel form base: data exchange, initialisation, shortcuts, painted images and clicks.
#include "foundation/services/utTaskPanelDlg.h"

#include <algorithm>
#include <locale>
#include <sstream>

#include "foundation/services/AppMainWindow.h"
#include "foundation/services/AppProgress.h"

namespace {

// The shortcuts every form starts with.
std::vector<utAccelerator>& FormAccelerators()
{
    static std::vector<utAccelerator> entries;
    return entries;
}

// The window of a form that is not shown: it holds no controls.
class DetachedWindow final : public utIDialogWindow {
public:
    std::vector<utDialogChild> Children() const override { return {}; }
    bool HasControl(int) const override { return false; }
    void EnableControl(int, bool) override {}
    bool IsControlEnabled(int) const override { return true; }
    void ShowControl(int, bool) override {}
    bool IsControlVisible(int) const override { return true; }
    void SetReadOnly(int, bool) override {}
    void SetFocus(int) override {}
    void SetControlText(int, const std::string&) override {}
    std::string GetControlText(int) const override { return {}; }
    void SetCheck(int, int) override {}
    int GetCheck(int) const override { return 0; }
    void ResetContent(int) override {}
    int AddString(int, const std::string&) override { return -1; }
    int InsertString(int, int, const std::string&) override { return -1; }
    bool DeleteString(int, int) override { return false; }
    int GetCount(int) const override { return 0; }
    std::string GetItemText(int, int) const override { return {}; }
    void SetItemText(int, int, int, const std::string&) override {}
    std::string GetItemText(int, int, int) const override { return {}; }
    void SetItemData(int, int, std::intptr_t) override {}
    std::intptr_t GetItemData(int, int) const override { return 0; }
    void SetCurSel(int, int) override {}
    int GetCurSel(int) const override { return -1; }
    void SetRange(int, int, int) override {}
    void SetPos(int, int) override {}
    int GetPos(int) const override { return 0; }
    void SetColour(int, std::uint32_t) override {}
    std::uint32_t GetColour(int) const override { return 0; }
    int SetDefaultButton(int) override { return 0; }
    void InvalidateRect(const utRect&, bool) override {}
    void PostCommand(int) override {}
};

DetachedWindow g_detached;

constexpr std::uint32_t kVirtualKeyEscape = 0x1B;

// Numbers in edits are read and written in the C locale, whatever the program's locale.
bool ParseNumber(const std::string& text, double& value)
{
    // The whole text has to be one number: " 12.5 " gives 12.5, while an empty text or "12 mm"
    // answers false. The value is written on success alone, and callers rely on that to keep a
    // member's old value.
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double parsed = 0;
    in >> std::ws >> parsed;
    if (in.fail())
        return false;
    in >> std::ws;
    // Tests the end of the text, not fail(): skipping blanks when the end was already reached may
    // set the fail bit, and a plain "12" would then be refused.
    if (!in.eof())
        return false;
    value = parsed;
    return true;
}

std::string FormatNumber(double value)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    // Fifteen digits show 0.1 as 0.1, where seventeen would show 0.10000000000000001. From 1e+15
    // on the text takes exponent form, which ParseNumber reads back.
    out.precision(15);
    out << value;
    return out.str();
}

} // namespace

void utDataExchange::Check(int id, int& state)
{
    if (m_saving)
        state = m_window.GetCheck(id);
    else
        m_window.SetCheck(id, state);
}

void utDataExchange::Check(int id, bool& checked)
{
    int state = checked ? 1 : 0;
    Check(id, state);
    if (m_saving)
        checked = state == 1;
}

// The position in ids is the index: for three buttons and index 1, loading sets 0, 1, 0. An index
// of -1 or past the end clears the whole group. Saving takes the first checked button in list
// order.
void utDataExchange::Radio(std::initializer_list<int> ids, int& index)
{
    int i = 0;
    if (m_saving) {
        index = -1;
        for (int id : ids) {
            if (m_window.GetCheck(id) == 1) {
                index = i;
                break;
            }
            ++i;
        }
        return;
    }
    for (int id : ids)
        m_window.SetCheck(id, i++ == index ? 1 : 0);
}

void utDataExchange::Text(int id, std::string& text)
{
    if (m_saving)
        text = m_window.GetControlText(id);
    else
        m_window.SetControlText(id, text);
}

void utDataExchange::Text(int id, int& value)
{
    if (!m_saving) {
        m_window.SetControlText(id, std::to_string(value));
        return;
    }
    // Read as a double first so that "3.0" and "1e2" are taken as 3 and 100, while "3.5" is
    // refused because 3 differs from 3.5.
    double parsed = 0;
    if (!ParseNumber(m_window.GetControlText(id), parsed) || parsed != static_cast<double>(static_cast<int>(parsed))) {
        // A later failure does not overwrite the first. The exchange goes on, so controls after a
        // bad edit are still saved and a failed save can leave some members changed.
        if (m_failedId == 0)
            m_failedId = id;
        return;
    }
    value = static_cast<int>(parsed);
}

void utDataExchange::Text(int id, double& value)
{
    if (!m_saving) {
        m_window.SetControlText(id, FormatNumber(value));
        return;
    }
    if (!ParseNumber(m_window.GetControlText(id), value) && m_failedId == 0)
        m_failedId = id;
}

void utDataExchange::ComboIndex(int id, int& index)
{
    if (m_saving)
        index = m_window.GetCurSel(id);
    else
        m_window.SetCurSel(id, index);
}

void utDataExchange::Slider(int id, int& position)
{
    if (m_saving)
        position = m_window.GetPos(id);
    else
        m_window.SetPos(id, position);
}

void utDataExchange::Colour(int id, std::uint32_t& colour)
{
    if (m_saving)
        colour = m_window.GetColour(id);
    else
        m_window.SetColour(id, colour);
}

// Template 0 makes the form self-painted for its whole life. The shortcuts are copied here, so
// SetFormAccelerators reaches only forms constructed after it.
utTaskPanelDlg::utTaskPanelDlg(int templateId, WindowHandle parent)
    : m_templateId(templateId), m_parent(parent), m_selfPainted(templateId == 0), m_accelerators(FormAccelerators())
{
}

utTaskPanelDlg::~utTaskPanelDlg() = default;

utIDialogWindow& utTaskPanelDlg::Window() const { return m_window ? *m_window : g_detached; }

bool utTaskPanelDlg::UpdateData(bool save)
{
    // The exchange object lives for one pass, so a failure does not carry over to the next. Saving
    // with no window attached reads neutral answers: checks become 0, combo indexes -1 and texts
    // empty, while number edits fail and keep their values.
    utDataExchange dx(Window(), save);
    DoDataExchange(dx);
    return !dx.Failed();
}

bool utTaskPanelDlg::OnInitDialog()
{
    if (!UpdateData(false))
        return false;
    // Taken before the loop hides any static, so that visible still tells what the window showed
    // at first.
    const std::vector<utDialogChild> children = Window().Children();
    m_images.clear();
    m_staticRegions.clear();
    // The boxes have to be known before the images are made, because inBox is decided against
    // them.
    RegisterGroupBoxes(children);
    for (const utDialogChild& child : children) {
        if (child.kind != utControlKind::Static || !child.showsBitmap || child.id == -1)
            continue;
        utTaskPanelDlgImage image;
        image.id = child.id;
        image.rect = child.rect;
        image.state = child.visible ? 1 : 0;
        // The centre decides, so an image that sticks out of a box can still belong to it: a
        // rectangle from (10, 40) to (30, 60) is tested at (20, 50).
        const int cx = (child.rect.left + child.rect.right) / 2;
        const int cy = (child.rect.top + child.rect.bottom) / 2;
        image.inBox = std::any_of(m_groupBoxes.begin(), m_groupBoxes.end(),
                                  [&](const utXPGroupBoxInfo& box) { return box.rect.Contains(cx, cy); });
        image.bitmap = LoadAlphaBitmap(child.id);
        m_images.push_back(image);
        Window().ShowControl(child.id, false);
    }
    // Takes in the bitmap statics and hidden ones too. The order of the children is kept, and
    // ToolTipAt depends on it when regions overlap.
    for (const utDialogChild& child : children)
        if (child.kind == utControlKind::Static && child.id != -1)
            m_staticRegions.push_back({child.id, child.rect});
    return true;
}

void utTaskPanelDlg::RegisterGroupBoxes(const std::vector<utDialogChild>& children)
{
    // Colours handed over by UpdateGroupBoxBrush are lost here, so after a rescan they have to be
    // given again. The inBox flags of the images are not worked out anew.
    m_groupBoxes.clear();
    for (const utDialogChild& child : children)
        if (child.kind == utControlKind::GroupBox)
            m_groupBoxes.push_back({child.id, child.rect, 0xFFFFFFFFu});
}

void utTaskPanelDlg::RescanGroupBoxes() { RegisterGroupBoxes(Window().Children()); }

void utTaskPanelDlg::UpdateGroupBoxBrush(int boxId, std::uint32_t colour)
{
    for (utXPGroupBoxInfo& box : m_groupBoxes)
        if (box.boxId == boxId)
            box.colour = colour;
}

void utTaskPanelDlg::PostNcDestroy()
{
    if (m_autoDelete)
        delete this;
}

bool utTaskPanelDlg::IsFormOf(std::string_view className) const
{
    return std::find(m_classNames.begin(), m_classNames.end(), className) != m_classNames.end();
}

std::optional<std::uint32_t> utTaskPanelDlg::GetControlColour(int id) const
{
    if (!m_selfPainted)
        return std::nullopt;
    const std::optional<utDialogChild> child = Window().Child(id);
    if (!child || (child->kind != utControlKind::Static && child->kind != utControlKind::Button))
        return std::nullopt;
    const int cx = (child->rect.left + child->rect.right) / 2;
    const int cy = (child->rect.top + child->rect.bottom) / 2;
    // The first registered box wins, so with nested boxes the order of the window's children
    // decides which colour is taken.
    for (const utXPGroupBoxInfo& box : m_groupBoxes)
        if (box.boxId != id && box.rect.Contains(cx, cy))
            return box.colour == 0xFFFFFFFFu ? GetBackgroundColour() : box.colour;
    // Reached for statics and plain buttons outside the boxes too, so the first such question once
    // a button colour is set fixes the brush. A later SetButtonColour changes what GetButtonColour
    // answers but not this colour.
    if (!m_buttonBrush && m_buttonColour != 0xFFFFFFFFu)
        m_buttonBrush = m_buttonColour;
    if (m_framed && child->taskPanelButton && m_buttonBrush)
        return *m_buttonBrush;
    return GetBackgroundColour();
}

void utTaskPanelDlg::Paint(utIFormPainter& painter)
{
    if (!m_framed && m_selfPainted)
        painter.FillBackground(GetBackgroundColour());
    for (utTaskPanelDlgImage& image : m_images) {
        if (image.inBox || image.state == 0)
            continue;
        if (image.anchorMode != kAnchorNone)
            PlaceAnchoredImage(image);
        if (image.bitmap)
            painter.DrawImage(*image.bitmap, image.rect.left, image.rect.top);
    }
}

void utTaskPanelDlg::PaintImagesInBox(int boxId, utIFormPainter& painter) const
{
    auto box = std::find_if(m_groupBoxes.begin(), m_groupBoxes.end(),
                            [boxId](const utXPGroupBoxInfo& b) { return b.boxId == boxId; });
    if (box == m_groupBoxes.end())
        return;
    for (const utTaskPanelDlgImage& image : m_images) {
        // Anchored images are not placed by this const method: one inside a box is drawn at its
        // stored rectangle, which RepositionAnchoredImages has to bring up to date.
        if (!image.inBox || image.state == 0 || !image.bitmap)
            continue;
        const utRect& r = image.rect;
        const bool meets = r.left < box->rect.right && box->rect.left < r.right && r.top < box->rect.bottom &&
                           box->rect.top < r.bottom;
        // The painter works from the box's corner: an image at (30, 50) in a box at (20, 40) is
        // drawn at (10, 10).
        if (meets)
            painter.DrawImage(*image.bitmap, r.left - box->rect.left, r.top - box->rect.top);
    }
}

void utTaskPanelDlg::OnSize(int width, int height) { Window().InvalidateRect({0, 0, width, height}, false); }

void utTaskPanelDlg::SetBackgroundColour(std::uint32_t colour)
{
    m_backgroundColour = colour;
    OnBackgroundColourChanged();
}

std::uint32_t utTaskPanelDlg::GetBackgroundColour() const
{
    return m_backgroundColour == 0xFFFFFFFFu ? 255u : m_backgroundColour;
}

bool utTaskPanelDlg::OnCommand(int id, utNotify code)
{
    auto found = m_handlers.find({id, code});
    if (found == m_handlers.end() || !found->second)
        return false;
    found->second();
    return true;
}

void utTaskPanelDlg::MapCommand(int id, utNotify code, std::function<void()> handler)
{
    m_handlers[{id, code}] = std::move(handler);
}

std::vector<utAccelerator> utTaskPanelDlg::SetFormAccelerators(std::vector<utAccelerator> entries)
{
    std::swap(FormAccelerators(), entries);
    return entries;
}

void utTaskPanelDlg::AddAccelerator(std::uint32_t key, bool ctrl, bool shift, std::uint32_t command)
{
    // The parameters give ctrl before shift but the entry stores shift first: (key, true, false,
    // command) becomes shift 0, ctrl 1.
    m_accelerators.push_back(
        {key, static_cast<std::uint8_t>(shift ? 1 : 0), static_cast<std::uint8_t>(ctrl ? 1 : 0), command});
}

bool utTaskPanelDlg::PreTranslateKeyDown(std::uint32_t key, bool shiftDown, bool ctrlDown)
{
    for (const utAccelerator& entry : m_accelerators) {
        if (entry.key != key)
            continue;
        if ((entry.shift != 0) != shiftDown || (entry.ctrl != 0) != ctrlDown)
            continue;
        if (PostMainWindowCommand(static_cast<int>(entry.command)))
            return true;
        // A post that fails ends the search: a later entry with the same keys is not tried, and
        // only the Esc test below remains.
        break;
    }
    return key == kVirtualKeyEscape && GetWorkingCount() > 0;
}

utTaskPanelDlgImage* utTaskPanelDlg::FindImageMutable(int id)
{
    for (utTaskPanelDlgImage& image : m_images)
        if (image.id == id)
            return &image;
    return nullptr;
}

const utTaskPanelDlgImage* utTaskPanelDlg::FindImage(int id) const
{
    return const_cast<utTaskPanelDlg*>(this)->FindImageMutable(id);
}

const utTaskPanelDlgImage* utTaskPanelDlg::ImageAt(int x, int y) const
{
    // The state plays no part, so an image switched off is still found and can take a click. The
    // first in the list wins where images overlap.
    for (const utTaskPanelDlgImage& image : m_images)
        if (image.rect.Contains(x, y))
            return &image;
    return nullptr;
}

int utTaskPanelDlg::SetImageState(int id, int state, bool repaint)
{
    utTaskPanelDlgImage* image = FindImageMutable(id);
    if (!image)
        return 0;
    const int old = std::exchange(image->state, state);
    // The rectangle is invalidated even when the state stays the same. A caller changing several
    // images can pass false and repaint once, as ShowDatumPositionImages does.
    if (repaint)
        Window().InvalidateRect(image->rect, true);
    return old;
}

bool utTaskPanelDlg::SetImageCommand(int id, int command)
{
    utTaskPanelDlgImage* image = FindImageMutable(id);
    if (!image)
        return false;
    image->clickCommand = command;
    return true;
}

bool utTaskPanelDlg::MoveImage(int id, int dx, int dy)
{
    utTaskPanelDlgImage* image = FindImageMutable(id);
    if (!image)
        return false;
    // Nothing is repainted here, and the anchor offsets stay as they were: an anchored image
    // returns to its old distance at the next placement.
    image->rect.Offset(dx, dy);
    return true;
}

bool utTaskPanelDlg::AnchorImage(int id, int controlId, int mode)
{
    utTaskPanelDlgImage* image = FindImageMutable(id);
    if (!image)
        return false;
    const utRect control = Window().GetControlRect(controlId);
    image->anchorId = controlId;
    image->anchorMode = mode;
    // With an image from 100 to 120 and a control whose right edge is 90, kAnchorRight stores 10;
    // when that edge moves to 140, the image goes to 150 and, keeping its width, ends at 170.
    // Vertically the bottom edges are compared in both modes.
    image->anchorOffsetX = image->rect.left - (mode == kAnchorRight ? control.right : control.left);
    image->anchorOffsetY = image->rect.bottom - control.bottom;
    return true;
}

void utTaskPanelDlg::PlaceAnchoredImage(utTaskPanelDlgImage& image)
{
    const utRect control = Window().GetControlRect(image.anchorId);
    const int width = image.rect.Width(), height = image.rect.Height();
    image.rect.left = image.anchorOffsetX + (image.anchorMode == kAnchorRight ? control.right : control.left);
    image.rect.right = image.rect.left + width;
    image.rect.bottom = control.bottom + image.anchorOffsetY;
    image.rect.top = image.rect.bottom - height;
}

void utTaskPanelDlg::RepositionAnchoredImages()
{
    for (utTaskPanelDlgImage& image : m_images) {
        if (image.anchorMode == kAnchorNone)
            continue;
        // Kept because the old place has to be erased as well, or the image could stay visible
        // there.
        const utRect old = image.rect;
        PlaceAnchoredImage(image);
        Window().InvalidateRect(old, true);
        Window().InvalidateRect(image.rect, true);
    }
}

bool utTaskPanelDlg::AddImageToolTip(int id, int toolId, utIToolTipControl& tooltip) const
{
    const utTaskPanelDlgImage* image = FindImage(id);
    if (!image)
        return false;
    tooltip.AddTool(toolId, image->rect);
    return true;
}

void utTaskPanelDlg::RefreshImageRects()
{
    for (const utDialogChild& child : Window().Children()) {
        if (child.kind != utControlKind::Static || !child.showsBitmap || child.id == -1)
            continue;
        if (utTaskPanelDlgImage* image = FindImageMutable(child.id))
            image->rect = child.rect;
    }
}

void utTaskPanelDlg::ShowDatumPositionImages(int xyOrigin, utTaskPanelDlg* form)
{
    if (!form)
        return;
    // Image per origin code: lower left, lower right, upper right, upper left, centre.
    static constexpr int kImageOfCode[] = {998, 999, 1002, 1001, 1000};
    static constexpr int kImages[] = {998, 999, 1000, 1001, 1002};
    // Codes run round the corners while image ids run row by row, so code 2 gives 1002 and code 3
    // gives 1001. A code outside 0 to 4 gives 0, which matches no image, and all five go off.
    const int on = xyOrigin >= 0 && xyOrigin < 5 ? kImageOfCode[xyOrigin] : 0;
    // The first four calls change states without repainting; the last, for 1002, invalidates that
    // image's rectangle alone, so the change shows at once where the pictures share that place.
    for (int id : kImages)
        form->SetImageState(id, id == on ? 1 : 0, id == kImages[4]);
}

std::vector<std::pair<int, utRect>> utTaskPanelDlg::GetStaticRegions() const
{
    std::vector<std::pair<int, utRect>> regions;
    for (const StaticObjectBounds& region : m_staticRegions)
        regions.emplace_back(region.id, region.rect);
    return regions;
}

void utTaskPanelDlg::OnLButtonDown(int x, int y)
{
    const utTaskPanelDlgImage* image = ImageAt(x, y);
    // -1 means no pending press; a new press replaces an unfinished one. The command is
    // remembered, not the image, so releasing over another image with the same command counts as a
    // click.
    m_pressedCommand = image && image->clickCommand != 0 ? image->clickCommand : -1;
}

void utTaskPanelDlg::OnLButtonUp(int x, int y)
{
    const int pressed = std::exchange(m_pressedCommand, -1);
    if (pressed == -1)
        return;
    const utTaskPanelDlgImage* image = ImageAt(x, y);
    if (image && image->clickCommand == pressed)
        Window().PostCommand(pressed);
}

std::string utTaskPanelDlg::ToolTipAt(int x, int y)
{
    // The first region holding the point decides even if its text is empty; a region further on
    // that overlaps it is not asked.
    for (const StaticObjectBounds& region : m_staticRegions)
        if (region.rect.Contains(x, y))
            return GetImageToolTip(region.id);
    return {};
}

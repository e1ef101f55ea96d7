// The job's notes dialog.
#include "app/uiNotesDialog.h"

#include <algorithm>
#include <cstdint>

#include "document/kwmState.h"
#include "foundation/services/utDialogTemplate.h"
#include "platform/MessageBox.h"

namespace {

std::int64_t Overlap(const utPixelRect& a, const utPixelRect& b)
{
    const std::int64_t w = std::int64_t(std::min(a.right, b.right)) - std::max(a.left, b.left);
    const std::int64_t h = std::int64_t(std::min(a.bottom, b.bottom)) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

// One edge pair of the rectangle pulled inside [low, high), keeping its size where it fits.
void PullInside(std::int32_t& from, std::int32_t& to, std::int32_t low, std::int32_t high)
{
    const std::int32_t size = std::min<std::int64_t>(std::int64_t(to) - from, std::int64_t(high) - low);
    from = std::clamp(from, low, std::max(low, high - size));
    to = from + size;
}

} // namespace

utPixelRect PullInsideScreens(const utPixelRect& rect, const std::vector<utPixelRect>& screens)
{
    if (screens.empty())
        return rect;
    const utPixelRect* best = &screens.front();
    std::int64_t most = 0;
    for (const utPixelRect& screen : screens) {
        if (const std::int64_t overlap = Overlap(rect, screen); overlap > most) {
            most = overlap;
            best = &screen;
        }
    }
    utPixelRect pulled = rect;
    PullInside(pulled.left, pulled.right, best->left, best->right);
    PullInside(pulled.top, pulled.bottom, best->top, best->bottom);
    return pulled;
}

utDialogTemplate uiNotesDialog::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    utDialogTemplate t(kTemplate, 260, 180);
    t.Add(Kind::Edit, kText, {6, 6, 248, 146}, 0, Style::Multiline);
    t.Add(Kind::Static, kHint, {6, 160, 180, 14}, utTemplateTextId(kTemplate, 1));
    t.Add(Kind::Button, IDOK, {204, 160, 50, 14}, utTemplateTextId(kTemplate, 2));
    return t;
}

void uiNotesDialog::Register() { RegisterDialogTemplate(&uiNotesDialog::Template); }

uiNotesDialog::uiNotesDialog() : utTaskPanelDlg(kTemplate)
{
    MapCommand(kText, utNotify::EditChange, [this] { m_modified = true; });
    MapCommand(IDOK, [this] { OnOk(); });
}

void uiNotesDialog::SetNotes(const std::string& text, const utPixelRect& rect)
{
    m_text = text;
    m_rect = rect;
}

void uiNotesDialog::PlaceWith(kwmIWindow* frame, std::vector<utPixelRect> screens)
{
    m_frame = frame;
    m_screens = std::move(screens);
}

bool uiNotesDialog::OnInitDialog()
{
    if (!utTaskPanelDlg::OnInitDialog())
        return false;
    Window().SetControlText(kText, m_text);
    // A rectangle of no size keeps the template's place; one saved on a screen that is gone
    // comes back inside the screens there are.
    if (m_frame && m_rect.right - m_rect.left > 0 && m_rect.bottom - m_rect.top > 0)
        m_frame->MoveTo(PullInsideScreens(m_rect, m_screens));
    // Setting the text above reported a change the user did not make.
    m_modified = false;
    return true;
}

void uiNotesDialog::OnOk()
{
    m_text = Window().GetControlText(kText);
    if (m_frame)
        m_rect = m_frame->GetRect();
}

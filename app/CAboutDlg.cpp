/*
 * Lays out the About box and fills it when it opens. Register hands the Template builder to the
 * dialog registry under the shared template id; OnInitDialog then gathers the texts, and
 * DoDataExchange binds them to controls by index. The texts must be in place before the base
 * class's OnInitDialog takes over.
 */
#include "app/CAboutDlg.h"

#include "foundation/services/utDialogTemplate.h"

namespace {

constexpr unsigned Text(int n) { return utTemplateTextId(CAboutDlg::kTemplateId, n); }

} // namespace

utDialogTemplate CAboutDlg::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    // Wide enough for the version line with the renderer the 3D view names on one line.
    utDialogTemplate t(kTemplateId, 280, 118);
    t.Add(Kind::Static, IdIcon, {8, 8, 20, 20});
    // Carries no text id because OnInitDialog writes the main window's title here.
    t.Add(Kind::Static, IdCaption, {36, 8, 236, 12}, 0, Style::Bold);
    t.Add(Kind::Static, IdSubCaption, {36, 22, 236, 10}, Text(1), Style::Bold);
    t.Add(Kind::Static, -1, {36, 38, 44, 10}, Text(2));
    t.Add(Kind::Static, IdVersion, {82, 38, 190, 10});
    t.Add(Kind::Static, -1, {36, 50, 44, 10}, Text(3));
    t.Add(Kind::Static, IdBuildDate, {82, 50, 190, 10});
    t.Add(Kind::Static, IdProduct, {36, 62, 236, 10});
    t.Add(Kind::Static, IdSpare, {36, 74, 236, 8});
    t.Add(Kind::Static, IdCopyright, {36, 82, 236, 10}, Text(4));
    t.Add(Kind::Static, IdInfo, {8, 96, 200, 16}, Text(5));
    t.Add(Kind::Button, IdOk, {220, 98, 52, 14}, Text(6));
    return t;
}

void CAboutDlg::Register() { RegisterDialogTemplate(&CAboutDlg::Template); }

CAboutDlg::CAboutDlg(AboutRenderer renderer) : utTaskPanelDlg(kTemplateId), m_renderer(renderer) {}

bool CAboutDlg::OnInitDialog()
{
    m_texts[0] = AboutVersionText(m_renderer);
    m_texts[1] = kBuildDate;
    m_texts[2] = GetMainWindowTitle();
    // The control's present text is the format, so it is read before being overwritten; a second
    // pass would take the finished line as its format.
    if (Window().HasControl(IdCopyright))
        Window().SetControlText(IdCopyright, AboutYearText(Window().GetControlText(IdCopyright)));
    Window().SetControlText(IdCaption, GetMainWindowTitle());
    return utTaskPanelDlg::OnInitDialog();
}

void CAboutDlg::DoDataExchange(utDataExchange& dx)
{
    // The indexes must match those OnInitDialog fills.
    dx.Text(IdVersion, m_texts[0]);
    dx.Text(IdBuildDate, m_texts[1]);
    dx.Text(IdProduct, m_texts[2]);
    dx.Text(IdSpare, m_texts[3]);
}

/*
 * Joins a folder path field to a browse button that lives beside it in the same parent. Paths lose
 * their trailing separator on the way in and out, so the chooser and the check see the same form.
 * The button exists only after CreateBrowseButton and then follows each move and resize of the
 * field.
 */
#include "app/qt/CGetFolderControl.h"

#include <QPushButton>

#include "app/FolderField.h"
#include "foundation/services/AppOpenFileDialog.h"
#include "foundation/text/utStringTable.h"

CGetFolderControl::CGetFolderControl(QWidget* parent) : QLineEdit(parent) {}

// The button is the parent's child, not the field's, so it would outlive the field; the pointer is
// already null if the parent destroyed the button first.
CGetFolderControl::~CGetFolderControl() { delete m_button.data(); }

void CGetFolderControl::SetOptions(int options, std::string title)
{
    m_options = options;
    m_title = std::move(title);
}

std::string CGetFolderControl::GetFolder() const { return FolderWithoutTrailingSeparator(text().toStdString()); }

void CGetFolderControl::SetFolder(const std::string& folder)
{
    setText(QString::fromStdString(FolderWithoutTrailingSeparator(folder)));
}

bool CGetFolderControl::CreateBrowseButton()
{
    if (m_button)
        return true;
    if (!parentWidget())
        return false;
    m_button = new QPushButton(QString::fromStdString(LoadStringId(kTextBrowseCaption)), parentWidget());
    m_button->setObjectName(QString::number(kBrowseButtonId));
    m_button->setToolTip(QString::fromStdString(LoadStringId(kTextBrowseTip)));
    m_button->setFont(parentWidget()->font());
    connect(m_button, &QPushButton::clicked, this, [this] { Browse(); });
    PlaceButton();
    m_button->show();
    return true;
}

bool CGetFolderControl::Browse()
{
    if (m_options & kFolderOptionNoBrowse)
        return false;
    utOpenFileDialogRequest request;
    request.folder = true;
    request.startFolder = GetFolder();
    request.title = m_title;
    const std::optional<std::string> chosen = ShowOpenFileDialog(request);
    // A cancelled chooser leaves the text as it was.
    if (!chosen || chosen->empty())
        return false;
    SetFolder(*chosen);
    return true;
}

bool CGetFolderControl::Validate() const { return CheckFolderExists(GetFolder(), m_options); }

void CGetFolderControl::moveEvent(QMoveEvent* event)
{
    QLineEdit::moveEvent(event);
    PlaceButton();
}

void CGetFolderControl::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    PlaceButton();
}

void CGetFolderControl::PlaceButton()
{
    if (!m_button)
        return;
    const QRect g = geometry();
    // Right and bottom are exclusive here, while QRect::right() is one less: left 10 and width 200
    // give 210, not 209.
    const utPixelRect r = BrowseButtonRect({g.left(), g.top(), g.left() + g.width(), g.top() + g.height()});
    m_button->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

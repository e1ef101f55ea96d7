/*
 * Puts the clipart library together as a tab widget: one tab browses local folders or says that
 * this is switched off, the other shows the store's form. MakeClipartLibraryPane builds the tabs,
 * then plugs the thumbnail view into the local browser. A folder picked in the tree goes to the
 * browser's model, which drives the view through the hooks given to SetFolderView. Clicks on the
 * size buttons and drags of the split bar go to the same model, and ApplySplit takes the row
 * heights back from it.
 */
#include "app/qt/QtClipartBrowser.h"

#include <QDesktopServices>
#include <QLineEdit>
#include <QPainter>
#include <QResizeEvent>
#include <QUrl>

#include "app/CommonControls.h"
#include "app/qt/FormWindow.h"
#include "app/qt/QtClipartThumbnailView.h"
#include "app/qt/QtExplorerTree.h"
#include "app/qt/uiSplitBarRadioButton.h"
#include "app/qt/uiStaticImage.h"
#include "foundation/text/utStringTable.h"

namespace {

constexpr int kBorder = 2;
constexpr int kSmallCaption = 17;
constexpr int kFaceRole = 15;

// The pictures of the store page's images.
int PictureOf(int controlId)
{
    switch (controlId) {
    case uiVa3vClipartBrowser::kStoreLink: return 913;
    case uiVa3vClipartBrowser::kPicture: return 914;
    case uiVa3vClipartBrowser::kSecondLink: return 915;
    default: return 916;
    }
}

void RegisterPageControls()
{
    // The static makes registration run once per process, however many browsers and tab widgets
    // call this. Both control factories must be known before a form that holds such controls is
    // built.
    static const bool done = [] {
        RegisterClipartBrowserTemplates();
        FormWindow::RegisterCustomControl("uiHyperlinkImage", [](const utDialogControl& control, QWidget* parent) {
            auto* image = new uiHyperlinkImage(parent);
            image->SetLink(QString::fromStdString(uiVa3vClipartBrowser::LinkOf(control.id)));
            image->LoadImage(PictureOf(control.id));
            return static_cast<QWidget*>(image);
        });
        FormWindow::RegisterCustomControl("uiStaticImage", [](const utDialogControl& control, QWidget* parent) {
            auto* image = new uiStaticImage(parent);
            image->LoadImage(PictureOf(control.id));
            return static_cast<QWidget*>(image);
        });
        return true;
    }();
    (void)done;
}

QString Text(unsigned id)
{
    std::string text;
    return LookupString(id, text) ? QString::fromStdString(text) : QString();
}

} // namespace

// -- The split bar

QtClipartSplitBar::QtClipartSplitBar(QSplitter* parent) : QSplitterHandle(Qt::Vertical, parent)
{
    for (int i = 0; i < 3; ++i) {
        const uiClipartIconButton& spec = kClipartIconButtons[i];
        auto* button = new uiSplitBarRadioButton(this);
        button->SetBitmap(spec.bitmap);
        button->setToolTip(Text(spec.textId));
        button->resize(15, 15);
        const int command = spec.command;
        // onCommand is looked up at the click, so it can be set after the bar is made, as
        // createHandle does.
        connect(button, &QAbstractButton::clicked, this, [this, command] {
            if (onCommand)
                onCommand(command);
        });
        m_buttons[i] = button;
    }
}

void QtClipartSplitBar::CheckSize(int iconSize)
{
    for (int i = 0; i < 3; ++i)
        m_buttons[i]->SetCheckMessage(kClipartIconButtons[i].size == iconSize ? 1 : 0);
}

QSize QtClipartSplitBar::sizeHint() const
{
    const int size = ClipartSplitBarSize(kSmallCaption, kBorder);
    return {size, size};
}

void QtClipartSplitBar::resizeEvent(QResizeEvent* event)
{
    QSplitterHandle::resizeEvent(event);
    const uiClipartSplitBarLayout layout = LayoutClipartSplitBar(width(), height());
    for (int i = 0; i < 3; ++i)
        m_buttons[i]->setGeometry(layout.buttons[i].left, layout.buttons[i].top, layout.buttons[i].Width(),
                                  layout.buttons[i].Height());
}

void QtClipartSplitBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_buttons[0]->RoleColour(kFaceRole));
    const uiClipartSplitBarLayout layout = LayoutClipartSplitBar(width(), height());
    const QColor shadow = palette().color(QPalette::Dark);
    for (const utRect& line : layout.gripLines)
        if (line.Width() > 0)
            painter.fillRect(line.left, line.top, line.Width(), line.Height(), shadow);
}

// -- The local browser

QtLocalClipartBrowser::QtLocalClipartBrowser(QWidget* parent) : QSplitter(Qt::Vertical, parent)
{
    RegisterPageControls();
    setChildrenCollapsible(true);
    setOpaqueResize(false);
    setHandleWidth(ClipartSplitBarSize(kSmallCaption, kBorder));
    // A moved handle emits splitterMoved while setSizes does not, so ApplySplit never feeds its
    // own heights back into the model.
    connect(this, &QSplitter::splitterMoved, this, [this] {
        const QList<int> rows = sizes();
        if (rows.size() == 2)
            m_model.OnSplitDragged(rows[0], rows[1]);
    });
}

QtLocalClipartBrowser::~QtLocalClipartBrowser() = default;

QSplitterHandle* QtLocalClipartBrowser::createHandle()
{
    // QSplitter calls this for each widget added, also for the first, whose handle stays hidden.
    // The command therefore updates the bar that Bar finds, not necessarily the one made here.
    auto* bar = new QtClipartSplitBar(this);
    bar->onCommand = [this](int command) {
        if (m_model.OnIconSizeCommand(command))
            if (QtClipartSplitBar* shown = Bar())
                shown->CheckSize(m_model.GetIconSize());
    };
    return bar;
}

QtClipartSplitBar* QtLocalClipartBrowser::Bar() const
{
    return count() > 1 ? dynamic_cast<QtClipartSplitBar*>(handle(1)) : nullptr;
}

bool QtLocalClipartBrowser::Create(bool visible)
{
    if (m_tree)
        return false;
    m_tree = new QtExplorerTree;
    m_view = new QWidget;
    addWidget(m_tree);
    addWidget(m_view);
    QtClipartSplitBar* bar = Bar();
    if (!bar)
        return false;
    bar->CheckSize(m_model.GetIconSize());
    // The callback is set before Populate, so that a selection made while the tree fills already
    // reaches the model.
    m_tree->onSelectionChanged = [this] { m_model.OnFolderSelected(m_tree->GetSelectedFolder()); };
    m_tree->Populate(uiClipartSettings::ReadSelectedPath());
    setVisible(visible);
    return true;
}

void QtLocalClipartBrowser::SetFolderView(QWidget* view, ClipartFolderViewHooks hooks)
{
    if (!view || view == m_view)
        return;
    QWidget* old = m_view;
    // The row heights are read before the swap and set again after it, so the new view keeps the
    // space the old one had.
    const QList<int> rows = sizes();
    m_view = view;
    if (old)
        replaceWidget(indexOf(old), view);
    else
        addWidget(view);
    delete old;
    if (rows.size() == 2)
        setSizes(rows);
    // The hooks go in first, since selecting the present folder again is what makes the new view
    // show it.
    m_model.SetViewHooks(std::move(hooks));
    m_model.OnFolderSelected(m_model.GetSelectedFolder());
}

void QtLocalClipartBrowser::ApplySplit()
{
    if (count() != 2)
        return;
    // The bar takes its share of the height first. A browser shorter than its bar is held at 0: 12
    // high with a bar of 20 gives 0, not -8.
    const int height = this->height() - handleWidth();
    const auto [upper, lower] = m_model.RowHeights(std::max(0, height));
    setSizes({upper, lower});
}

void QtLocalClipartBrowser::resizeEvent(QResizeEvent* event)
{
    QSplitter::resizeEvent(event);
    // QSplitter has shared out the new height by its own rules by now; the model's split replaces
    // that.
    ApplySplit();
}

// -- The tabs

QtClipartLibraryTabs::QtClipartLibraryTabs(QWidget* parent, uiClipartUrlService openUrl)
    : QTabWidget(parent), m_store(openUrl ? std::move(openUrl) : uiClipartUrlService(&OpenWithDesktop))
{
    RegisterPageControls();
}

QtClipartLibraryTabs::~QtClipartLibraryTabs()
{
    // The pages' forms are members: their windows go first.
    delete m_storeWindow;
    delete m_disabledWindow;
    // Deleting a child takes it off its parent's list, so the QWidget destructor does not delete
    // it a second time; a page that was not made is null here.
    delete m_local;
}

bool QtClipartLibraryTabs::OpenWithDesktop(const std::string& address)
{
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(address), QUrl::StrictMode));
}

FormWindow* QtClipartLibraryTabs::MakePage(utTaskPanelDlg& form)
{
    auto* window = new FormWindow(form, form.GetTemplateId(), this);
    // The form is a member of the tabs and outlives the window, so the window lets go of it before
    // being deleted.
    if (!window->IsBuilt()) {
        window->ReleaseForm();
        delete window;
        return nullptr;
    }
    form.SetBackgroundColour(GetInfoPanelColour());
    window->InitDialog();
    return window;
}

bool QtClipartLibraryTabs::Build()
{
    const bool enabled = uiClipartSettings::ReadEnabled();
    QWidget* first = nullptr;
    if (enabled) {
        m_local = new QtLocalClipartBrowser(this);
        // On a failure here or below, the parts already made stay in their members and the
        // destructor frees them.
        if (!m_local->Create(true))
            return false;
        first = m_local;
    } else {
        m_disabledWindow = MakePage(m_disabled);
        if (!m_disabledWindow)
            return false;
        first = m_disabledWindow;
    }
    m_storeWindow = MakePage(m_store);
    if (!m_storeWindow)
        return false;
    if (auto* words = qobject_cast<QLineEdit*>(m_storeWindow->Control(uiVa3vClipartBrowser::kSearchWords)))
        connect(words, &QLineEdit::returnPressed, this, [this] { m_store.Search(); });
    addTab(first, Text(907));
    addTab(m_storeWindow, QStringLiteral("Devari Did 3E"));
    return true;
}

QtClipartLibraryTabs* MakeClipartLibraryPane()
{
    auto* tabs = new QtClipartLibraryTabs;
    if (!tabs->Build()) {
        delete tabs;
        return nullptr;
    }
    // The chosen folder's clipart shows in the thumbnail view below the tree.
    if (QtLocalClipartBrowser* local = tabs->LocalBrowser()) {
        // The splitter owns the view from SetFolderView on. The hooks hold a bare pointer to it,
        // so another view must come with its own hooks.
        auto* view = new QtClipartThumbnailView;
        local->SetFolderView(view,
                             {[view](const std::string& folder) { view->ShowFolder(std::filesystem::u8path(folder)); },
                              [view](int pixels) { view->SetIconSize(pixels); }});
    }
    return tabs;
}

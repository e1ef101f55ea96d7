#include "app/qt/QtMainWindow.h"

#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <sstream>

#include "app/qt/QtMenuData.h"
#include "foundation/settings/utProfile.h"
#include "foundation/text/utStringTable.h"

namespace {

constexpr int kFirstMachineCommand = 3000;
constexpr const char* kCommandBarsSection = "CommandBars";
constexpr const char* kHiddenButtonsKey = "HiddenButtons";

// The document area's background (bitmap 224): a quiet gradient with the program's mark, drawn
// here in place of a picture resource.
QImage Background()
{
    QImage image(512, 384, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 0, image.height());
    gradient.setColorAt(0, QColor(236, 240, 245));
    gradient.setColorAt(1, QColor(200, 210, 222));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QColor(170, 182, 198));
    QFont font = painter.font();
    font.setPixelSize(40);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Calvora"));
    return image;
}

// A placeholder icon for a toolbar button whose name the icon theme lacks: a grey square with the
// command's last digits.
QIcon Placeholder(int command)
{
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QColor(120, 120, 120));
    painter.setBrush(QColor(225, 225, 225));
    painter.drawRect(2, 2, 19, 19);
    QFont font = painter.font();
    font.setPixelSize(8);
    painter.setFont(font);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QString::number(command % 100));
    return QIcon(pixmap);
}

std::vector<int> ParseIds(const std::string& text)
{
    std::vector<int> ids;
    std::istringstream in(text);
    std::string word;
    while (std::getline(in, word, ',')) {
        try {
            ids.push_back(std::stoi(word));
        } catch (...) {
            // a damaged entry is passed over
        }
    }
    return ids;
}

} // namespace

void QtActionState::Enable(bool enable) { m_action.setEnabled(enable); }

void QtActionState::SetCheck(int check)
{
    m_action.setCheckable(true);
    m_action.setChecked(check != 0);
}

void QtActionState::SetText(const std::string& text)
{
    // A state text may carry its shortcut after a tab, as menu texts do.
    const QString full = QString::fromStdString(text);
    m_action.setText(full.left(full.indexOf('\t')));
}

const std::vector<int>& QtMainWindow::PaneIds()
{
    static const std::vector<int> ids{kDrawingPane, kToolpathPane, kModellingPane,
                                      kLayersPane,  kClipartPane,  kStartPagePane};
    return ids;
}

QtMainWindow::QtMainWindow(Commands commands, Panes panes, QWidget* parent)
    : QMainWindow(parent), m_commands(std::move(commands)), m_panes(std::move(panes))
{
    setObjectName(QStringLiteral("MainFrame"));
    setDockOptions(QMainWindow::AllowTabbedDocks | QMainWindow::AnimatedDocks);
    setDocumentMode(false);

    m_mdi = new QMdiArea(this);
    m_mdi->setViewMode(QMdiArea::TabbedView);
    m_mdi->setTabsClosable(false);
    m_mdi->setTabsMovable(true);
    m_mdi->setBackground(QBrush(Background()));
    setCentralWidget(m_mdi);

    // Status bar: pane 0 the messages, panes 1 and 2 sized by the texts of their indicators.
    QStatusBar* bar = statusBar();
    for (int i = 0; i < 3; ++i) {
        m_status[i] = new QLabel(QStringLiteral(" "), bar);
        m_status[i]->setObjectName(QStringLiteral("StatusPane%1").arg(i));
        if (i == 0) {
            bar->addWidget(m_status[i], 1);
        } else {
            const QString sizing = QString::fromStdString(LoadStringId(i == 1 ? 104 : 141));
            const int width = m_status[i]->fontMetrics().horizontalAdvance(
                sizing.trimmed().isEmpty() ? QStringLiteral("X:9999.9999 Y:9999.9999 Z:9999.9999") : sizing);
            m_status[i]->setMinimumWidth(width);
            m_status[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            bar->addPermanentWidget(m_status[i]);
        }
    }

    // The panes: 4005, 4008 and 873 share 4000's place as tabs, 4003 on the right, the start page
    // on the left without a title bar; none can be closed.
    QDockWidget* drawing = MakePane(kDrawingPane, m_panes.toolboxWidth, true);
    QDockWidget* toolpaths = MakePane(kToolpathPane, m_panes.toolpathWidth, true);
    QDockWidget* modelling = MakePane(kModellingPane, m_panes.toolboxWidth, true);
    QDockWidget* layers = MakePane(kLayersPane, m_panes.toolboxWidth, true);
    QDockWidget* clipart = MakePane(kClipartPane, m_panes.toolboxWidth, true);
    QDockWidget* start = MakePane(kStartPagePane, m_panes.toolboxWidth, false);
    addDockWidget(Qt::LeftDockWidgetArea, drawing);
    addDockWidget(Qt::RightDockWidgetArea, toolpaths);
    tabifyDockWidget(drawing, modelling);
    tabifyDockWidget(drawing, layers);
    tabifyDockWidget(layers, clipart);
    addDockWidget(Qt::LeftDockWidgetArea, start);
    resizeDocks({drawing, toolpaths, start}, {m_panes.toolboxWidth, m_panes.toolpathWidth, m_panes.toolboxWidth},
                Qt::Horizontal);
    for (int id : {kClipartPane, kDrawingPane, kToolpathPane, kLayersPane, kModellingPane})
        m_docks[id]->hide();
}

QtMainWindow::~QtMainWindow() = default;

QDockWidget* QtMainWindow::MakePane(int paneId, int width, bool titled)
{
    const std::string caption = m_panes.caption ? m_panes.caption(paneId) : std::string();
    auto* dock = new QDockWidget(QString::fromStdString(caption), this);
    dock->setObjectName(QString::number(paneId));
    dock->setFeatures(titled ? QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable
                             : QDockWidget::NoDockWidgetFeatures);
    if (!titled)
        dock->setTitleBarWidget(new QWidget(dock));
    if (paneId != kStartPagePane) {
        dock->setMinimumWidth(width);
        dock->setMaximumWidth(paneId == kClipartPane ? QWIDGETSIZE_MAX : m_panes.toolpathWidth);
    }
    // The content comes when the pane first shows.
    dock->setWidget(new QWidget(dock));
    connect(dock, &QDockWidget::visibilityChanged, this, [this, paneId](bool visible) {
        if (visible)
            FillPane(paneId);
    });
    m_docks[paneId] = dock;
    return dock;
}

void QtMainWindow::FillPane(int paneId)
{
    if (m_filled[paneId])
        return;
    m_filled[paneId] = true;
    QWidget* content = m_panes.content ? m_panes.content(paneId) : nullptr;
    if (content)
        m_docks[paneId]->setWidget(content);
}

QAction* QtMainWindow::Action(int command)
{
    auto found = m_actions.find(command);
    if (found != m_actions.end())
        return found->second;
    auto* action = new QAction(QString::number(command), this);
    action->setObjectName(QString::number(command));
    action->setData(command);
    connect(action, &QAction::triggered, this, [this, command] {
        if (m_commands.execute)
            m_commands.execute(command);
    });
    addAction(action); // so that its shortcut works with the menus closed
    m_actions[command] = action;
    return action;
}

bool QtMainWindow::BuildCommandBars(int menuId, int toolbarId, const std::vector<std::string>& machines,
                                    int machineMenuTextId)
{
    const std::optional<std::vector<QtMenuEntry>> menu = LoadMenuResource(menuId);
    if (!menu)
        return false;
    QMenuBar* bar = menuBar();
    bar->clear();
    auto actionFor = [this](int command) { return Action(command); };
    FillMenuBar(*bar, *menu, actionFor, [&](QMenuBar& into) {
        if (machines.size() <= 1)
            return;
        QMenu* list = into.addMenu(QString::fromStdString(MenuText(machineMenuTextId)));
        for (size_t i = 0; i < machines.size(); ++i) {
            QAction* action = Action(kFirstMachineCommand + int(i));
            action->setText(QString::fromStdString(machines[i]));
            list->addAction(action);
        }
    });
    // Each menu asks for its items' states as it opens.
    for (QMenu* popup : bar->findChildren<QMenu*>())
        connect(popup, &QMenu::aboutToShow, this, [this, popup] {
            for (QAction* action : popup->actions())
                if (action->data().isValid()) {
                    QtActionState state(*action);
                    if (!m_commands.update || !m_commands.update(action->data().toInt(), state))
                        action->setEnabled(false);
                }
        });

    if (!m_toolbar) {
        m_toolbar = addToolBar(QStringLiteral("Standard"));
        m_toolbar->setObjectName(QStringLiteral("Toolbar%1").arg(toolbarId));
        m_toolbar->setMovable(false);
        m_toolbar->setIconSize(QSize(24, 24));
    }
    m_toolbar->clear();
    m_toolbarCommands.clear();
    if (const std::optional<std::vector<QtToolbarButton>> buttons = LoadToolbarResource(toolbarId)) {
        for (const QtToolbarButton& button : *buttons) {
            if (button.command == 0) {
                m_toolbar->addSeparator();
                continue;
            }
            QAction* action = Action(button.command);
            if (action->text() == QString::number(button.command))
                action->setText(action->objectName());
            action->setIcon(QIcon::fromTheme(QString::fromStdString(button.icon), Placeholder(button.command)));
            m_toolbar->addAction(action);
            m_toolbarCommands.push_back(button.command);
        }
    }
    SetHiddenButtons(ParseIds(ProfileGetString(kCommandBarsSection, kHiddenButtonsKey, "")));
    return true;
}

void QtMainWindow::RefreshActions()
{
    for (auto& [command, action] : m_actions) {
        QtActionState state(*action);
        if (!m_commands.update || !m_commands.update(command, state))
            action->setEnabled(false);
    }
}

QDockWidget* QtMainWindow::Pane(int paneId) const
{
    auto found = m_docks.find(paneId);
    return found == m_docks.end() ? nullptr : found->second;
}

void QtMainWindow::ShowPane(int paneId, bool refresh)
{
    QDockWidget* dock = Pane(paneId);
    if (!dock)
        return;
    if (!dock->isVisible()) {
        dock->show();
        dock->raise();
    }
    if (refresh)
        RefreshActions();
}

void QtMainWindow::HidePane(int paneId)
{
    if (QDockWidget* dock = Pane(paneId))
        dock->hide();
}

bool QtMainWindow::IsPaneVisible(int paneId) const
{
    QDockWidget* dock = Pane(paneId);
    return dock && !dock->isHidden();
}

bool QtMainWindow::IsPaneFloating(int paneId) const
{
    QDockWidget* dock = Pane(paneId);
    return dock && dock->isFloating();
}

void QtMainWindow::ActivatePane(int paneId)
{
    if (QDockWidget* dock = Pane(paneId)) {
        dock->show();
        dock->raise();
    }
}

QMdiSubWindow* QtMainWindow::AddDocumentWindow(QWidget* view, const QString& title)
{
    QMdiSubWindow* window = m_mdi->addSubWindow(view);
    window->setWindowTitle(title);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->showMaximized();
    return window;
}

void QtMainWindow::SetPaneText(int pane, const std::string& text)
{
    if (pane >= 0 && pane < 3)
        m_status[pane]->setText(QString::fromStdString(text));
}

std::string QtMainWindow::PaneText(int pane) const
{
    return pane >= 0 && pane < 3 ? m_status[pane]->text().toStdString() : std::string();
}

QWidget* QtMainWindow::StatusPane(int pane) const { return pane >= 0 && pane < 3 ? m_status[pane] : nullptr; }

void QtMainWindow::ShowStatusBar(bool show) { statusBar()->setVisible(show); }

QByteArray QtMainWindow::SaveLayout() const { return saveState(); }

bool QtMainWindow::RestoreLayout(const QByteArray& bytes) { return !bytes.isEmpty() && restoreState(bytes); }

std::vector<int> QtMainWindow::HiddenButtons() const
{
    std::vector<int> hidden;
    for (int command : m_toolbarCommands)
        if (QWidget* button = m_toolbar->widgetForAction(m_actions.at(command)); button && button->isHidden())
            hidden.push_back(command);
    return hidden;
}

void QtMainWindow::SetHiddenButtons(const std::vector<int>& commands)
{
    if (!m_toolbar)
        return;
    // Only the toolbar's widget for the action is hidden: the menu item stays.
    for (int command : m_toolbarCommands) {
        const bool hidden = std::find(commands.begin(), commands.end(), command) != commands.end();
        if (QWidget* button = m_toolbar->widgetForAction(m_actions.at(command)))
            button->setVisible(!hidden);
    }
    std::string text;
    for (int command : commands) {
        if (!text.empty())
            text.push_back(',');
        text.append(std::to_string(command));
    }
    ProfileSetString(kCommandBarsSection, kHiddenButtonsKey, text);
}

void QtMainWindow::CustomiseToolbar()
{
    QDialog dialog(this);
    dialog.setWindowTitle(tr("Customize Toolbar"));
    auto* list = new QListWidget(&dialog);
    const std::vector<int> hidden = HiddenButtons();
    for (int command : m_toolbarCommands) {
        QAction* action = m_actions.at(command);
        auto* item = new QListWidgetItem(action->icon(), action->text(), list);
        item->setData(Qt::UserRole, command);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(std::find(hidden.begin(), hidden.end(), command) == hidden.end() ? Qt::Checked
                                                                                             : Qt::Unchecked);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(list);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return;
    std::vector<int> chosen;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Unchecked)
            chosen.push_back(list->item(i)->data(Qt::UserRole).toInt());
    SetHiddenButtons(chosen);
}

void QtMainWindow::closeEvent(QCloseEvent* event)
{
    if (canClose && !canClose())
        event->ignore();
    else
        event->accept();
}

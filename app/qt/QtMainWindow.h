#pragma once
// QtMainWindow: the program's main window in Qt. It carries what the frame's plain code decides
// about: the menu bar and toolbar built from the menu data with one QAction per command id, the
// six docking panes named by their pane ids, the tabbed document area over its background
// picture, and the three-pane status bar. Command states come from the command router: an
// action asks for its state when its menu is about to show, on every idle pass and when a pane
// is shown with a refresh.

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QDockWidget;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QToolBar;

// The state of a command as the router reports it onto an action.
class QtActionState {
public:
    explicit QtActionState(QAction& action) : m_action(action) {}
    void Enable(bool enable);
    void SetCheck(int check);
    void SetText(const std::string& text);

private:
    QAction& m_action;
};

class QtMainWindow : public QMainWindow {
    Q_OBJECT
public:
    // The pane ids, in the order the panes are made.
    static constexpr int kDrawingPane = 4000;
    static constexpr int kToolpathPane = 4003;
    static constexpr int kModellingPane = 4005;
    static constexpr int kLayersPane = 4008;
    static constexpr int kClipartPane = 873;
    static constexpr int kStartPagePane = 154;
    static const std::vector<int>& PaneIds();

    struct Commands {
        // Runs a command through the router.
        std::function<void(int command)> execute;
        // Reports a command's state through the router onto the action: false when nobody
        // handles the id (the action is then disabled).
        std::function<bool(int command, QtActionState& state)> update;
    };
    struct Panes {
        // Pane widths in pixels (before Qt's device pixel ratio): the toolbox width and the
        // toolpath pane's.
        int toolboxWidth = 245;
        int toolpathWidth = 280;
        // Makes the content of a pane on its first show; none leaves a placeholder.
        std::function<QWidget*(int paneId)> content;
        // The pane captions by id.
        std::function<std::string(int paneId)> caption;
    };

    QtMainWindow(Commands commands, Panes panes, QWidget* parent = nullptr);
    ~QtMainWindow() override;

    // The action of a command id, made on first asking; its trigger runs the command.
    QAction* Action(int command);
    // Builds the menu bar from menu data (the machine menu when more than one machine is named,
    // commands from 3000) and the toolbar from toolbar data; false when the menu cannot be read.
    bool BuildCommandBars(int menuId, int toolbarId, const std::vector<std::string>& machines, int machineMenuTextId);
    // Asks the router for the state of every action.
    void RefreshActions();

    QDockWidget* Pane(int paneId) const;
    // Shows a hidden pane and raises it; with refresh the command states refresh at once.
    void ShowPane(int paneId, bool refresh);
    void HidePane(int paneId);
    bool IsPaneVisible(int paneId) const;
    bool IsPaneFloating(int paneId) const;
    void ActivatePane(int paneId);

    QMdiArea* DocumentArea() const { return m_mdi; }
    // Adds a document window (a view) as a tab.
    QMdiSubWindow* AddDocumentWindow(QWidget* view, const QString& title);

    // Status-bar panes 0 to 2.
    void SetPaneText(int pane, const std::string& text);
    std::string PaneText(int pane) const;
    QWidget* StatusPane(int pane) const;
    void ShowStatusBar(bool show);

    // The dock layout as bytes (Qt's saveState) and back; false leaves the layout as it was.
    QByteArray SaveLayout() const;
    bool RestoreLayout(const QByteArray& bytes);

    // Toolbar buttons the user has hidden (command 35001), kept in the profile.
    std::vector<int> HiddenButtons() const;
    void SetHiddenButtons(const std::vector<int>& commands);
    // Opens the dialog that shows and hides toolbar buttons.
    void CustomiseToolbar();

    // Called when closing is asked for: true lets the window close.
    std::function<bool()> canClose;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QDockWidget* MakePane(int paneId, int width, bool titled);
    void FillPane(int paneId);

    Commands m_commands;
    Panes m_panes;
    std::map<int, QAction*> m_actions;
    std::map<int, QDockWidget*> m_docks;
    std::map<int, bool> m_filled;
    QMdiArea* m_mdi = nullptr;
    QToolBar* m_toolbar = nullptr;
    std::vector<int> m_toolbarCommands;
    QLabel* m_status[3] = {};
};

#pragma once
// QtMainWindow: the program's main window in Qt, the window the main frame's rules drive
// (IMainFrameWindow). It carries the menu bar and toolbar built from the menu data with one
// QAction per command id, the docking panes named by their pane ids, the tabbed document area over
// its background picture, and the three-part status bar. Command states come from the command
// router: an action asks for its state when its menu is about to show, on every idle pass
// (RefreshCommandStates) and when a pane is shown with a refresh.
//
// Panes: a closed pane is a hidden dock the frame has closed; a hidden pane is a hidden dock the
// frame has hidden (auto-hide is plain hiding here). A pane's content is made when it first shows.

#include <QMainWindow>
#include <QPointer>
#include <QStaticText>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/MainFrameWindow.h"

class ChildFrame;
class ChildFrameTabStyle;
class CommandRouter;
class QDockWidget;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QToolBar;

// The status bar's message part: a plain line of text, laid out once per change. Unlike a QLabel a
// new text neither re-lays the status bar out nor repaints what lies over the part (the progress
// bar and its Cancel button sit on it and a long operation rewrites the text at every step).
class QtStatusMessage : public QWidget {
    Q_OBJECT
public:
    explicit QtStatusMessage(QWidget* parent);
    const QString& Text() const { return m_text; }
    // width: the text's width in the part's font where the caller knows it, else -1.
    void SetText(const QString& text, int width = -1);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QStaticText m_laidOut;
    int m_width = 0;
};

class QtMainWindow : public QMainWindow, public IMainFrameWindow {
    Q_OBJECT
public:
    explicit QtMainWindow(CommandRouter& router, QWidget* parent = nullptr);
    ~QtMainWindow() override;

    // The QWidget behind a handle of the program's windows, and back.
    static QWidget* FromHandle(WindowHandle handle) { return reinterpret_cast<QWidget*>(handle); }
    static WindowHandle ToHandle(QWidget* widget) { return reinterpret_cast<WindowHandle>(widget); }

    // The action of a command id, made on first asking; its trigger runs the command through the
    // router.
    QAction* Action(int command);
    // Builds the menu bar from menu data (with the machine menu from command 3000 when more than
    // one machine is named) and the toolbar from toolbar data; false when the menu cannot be read.
    bool BuildCommandBars(int menuId, int toolbarId, const std::vector<std::string>& machines, int machineMenuTextId);

    // What the program gives the window: the frame's part of a pane's first show (it makes the
    // toolbox), then the content widget for the pane (none leaves an empty pane); whether closing
    // may go on; the pane captions.
    std::function<void(int pane)> onPaneFirstShown;
    std::function<QWidget*(int pane)> paneContent;
    std::function<bool()> canClose;
    std::function<std::string(int pane)> paneCaption;
    // The stand-in views' contents (the material block to picture).
    std::function<QWidget*(MainFrameViewKind kind)> viewContent;
    // The open job's title for the child frames' window texts and the window's title; none
    // without a job.
    std::function<std::optional<std::string>()> jobTitle;
    // The window's title again: the job's title, a dash and the stored title, or the stored title.
    void UpdateTitle();

    QDockWidget* Pane(int pane) const;
    QMdiArea* DocumentArea() const { return m_mdi; }
    QWidget* StatusPart(int part) const;
    std::string StatusText(int part) const;
    // The text a command's action shows (its menu text), without making an action; empty when
    // none was made.
    QString CommandText(int command) const;
    // Part 0's text with its width already measured in the status bar's font (-1: not known).
    void SetStatusMessage(const QString& text, int width);
    QToolBar* Toolbar() const { return m_toolbar; }
    // Whether a command's toolbar button shows.
    bool IsToolbarButtonShown(int command) const;
    // The toolbar's commands, in order.
    std::vector<int> ToolbarCommands() const;
    // The dialog of command 35001: a check box per toolbar button; on OK setHidden is told each
    // button's choice (the frame keeps it and hides the button through the window).
    void CustomiseToolbar(const std::function<void(int command, bool hidden)>& setHidden);

    // -- IMainFrameWindow
    WindowHandle GetHandle() const override;
    void EnableWindow(WindowHandle window, bool enable) override;
    void ShowWindow() override;
    void ShowWindowPlaced(int showCommand) override;
    void SetWindowTitle(const std::string& title) override;
    void SetWindowIcon(int iconId) override;
    bool IsMinimised() const override;
    void RestoreFromMinimised() override;
    void DestroyWindow() override;
    void RequestClose() override;
    int GetResolutionX() const override;
    int GetResolutionY() const override;
    int GetDialogBaseUnitX() const override;
    int GetPaneWidthForForm(int dialogUnits) const override;
    bool CreatePane(const MainFramePaneSpec& spec) override;
    void AttachPane(int pane, int toPane) override;
    void ShowPane(int pane) override;
    void HidePane(int pane) override;
    void ClosePane(int pane) override;
    void ActivatePane(int pane) override;
    bool IsPaneClosed(int pane) const override;
    bool IsPaneHidden(int pane) const override;
    bool IsPaneFloating(int pane) const override;
    void SetPaneOptions(int pane, const MainFramePaneOptions& options) override;
    std::vector<uint8_t> SavePaneLayout() const override;
    bool RestorePaneLayout(const std::vector<uint8_t>& bytes) override;
    void EnablePanes(bool enable) override;
    void EnablePane(int pane, bool enable) override;
    void KeepFocus() override;
    void RestoreKeptFocus() override;
    void FocusActiveView() override;
    void RefreshCommandStates() override;
    void SetStatusText(int part, const std::string& text) override;
    void ShowStatusBar(bool show) override;
    void SetToolbarButtonHidden(int command, bool hidden) override;
    int CreateView(MainFrameViewKind kind, const std::string& title) override;
    void CloseView(int view) override;
    void ActivateView(int view) override;
    void SetViewTitle(int view, const std::string& title) override;
    int GetActiveView() const override;
    std::vector<MainFrameChild> GetChildFrames() const override;
    void MoveChildFrame(int view, const utPixelRect& rect) override;
    std::optional<utPixelRect> GetViewScreenRect(int view) const override;
    int WheelView(int view, unsigned flags, int delta, int clientX, int clientY) override;
    void PostCommandToView(int view, int command) override;
    void ArrangeViews(Arrange how) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FillPane(int pane);
    void RefreshAction(int command, QAction& action);
    QMdiSubWindow* View(int view) const;
    ChildFrame* Frame(int view) const;

    CommandRouter& m_router;
    std::map<int, QAction*> m_actions;
    std::map<int, QDockWidget*> m_docks;
    std::set<int> m_filled;
    std::set<int> m_closed; // panes the frame closed (hidden ones are merely not visible)
    std::set<int> m_hiddenButtons;
    std::map<int, QPointer<QMdiSubWindow>> m_views;
    int m_nextView = 1;
    QMdiArea* m_mdi = nullptr;
    ChildFrameTabStyle* m_tabStyle = nullptr;
    QMetaObject::Connection m_titleFollowsViews;
    std::string m_title;
    QToolBar* m_toolbar = nullptr;
    std::map<int, QAction*> m_toolbarButtons; // command -> the toolbar's action of its button
    QtStatusMessage* m_message = nullptr;
    QLabel* m_status[3] = {}; // parts 1 and 2
    QPointer<QWidget> m_keptFocus;
};

#pragma once
// The clipart library pane's widgets: a tab widget (tab 0 the local browser, or the page saying
// it is switched off; tab 1 the outside store's page) placed in the main frame's clipart dock.
// The local browser is a splitter of the folder tree above and the thumbnail view below, with the
// three icon-size buttons and a grip painted on its bar; the view is plugged in by SetFolderView
// (a plain widget until then). The rules are plain code (app/uiClipartBrowser.h).

#include <QSplitter>
#include <QSplitterHandle>
#include <QTabWidget>

#include <memory>

#include "app/uiClipartBrowser.h"

class FormWindow;
class QtExplorerTree;
class uiSplitBarRadioButton;

// The split bar between the tree and the thumbnails: the button face, the grip, three buttons.
class QtClipartSplitBar : public QSplitterHandle {
    Q_OBJECT
public:
    explicit QtClipartSplitBar(QSplitter* parent);
    uiSplitBarRadioButton* Button(int index) const { return m_buttons[index]; }
    // The buttons' checks follow the icon size.
    void CheckSize(int iconSize);

    // A button was clicked: its command (2061 to 2063).
    std::function<void(int command)> onCommand;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    QSize sizeHint() const override;

private:
    uiSplitBarRadioButton* m_buttons[3] = {};
};

class QtLocalClipartBrowser : public QSplitter {
    Q_OBJECT
public:
    explicit QtLocalClipartBrowser(QWidget* parent = nullptr);
    ~QtLocalClipartBrowser() override;

    // Makes the tree, the placeholder view and the buttons, and starts the tree at the saved
    // folder; false when a part cannot be made.
    bool Create(bool visible);
    // The lower row becomes the view (the browser owns it) and the hooks drive it; the present
    // folder, if any, is shown in it.
    void SetFolderView(QWidget* view, ClipartFolderViewHooks hooks);

    uiLocalClipartBrowserModel& Model() { return m_model; }
    QtExplorerTree* Tree() const { return m_tree; }
    QWidget* FolderView() const { return m_view; }
    QtClipartSplitBar* Bar() const;

protected:
    QSplitterHandle* createHandle() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ApplySplit();

    uiLocalClipartBrowserModel m_model;
    QtExplorerTree* m_tree = nullptr;
    QWidget* m_view = nullptr;
};

class QtClipartLibraryTabs : public QTabWidget {
    Q_OBJECT
public:
    // The URL service opens the store's searches; none: the desktop's handler.
    explicit QtClipartLibraryTabs(QWidget* parent = nullptr, uiClipartUrlService openUrl = {});
    ~QtClipartLibraryTabs() override;

    // Fills the tabs (reading "Enabled" once); false when a page cannot be made.
    bool Build();

    // The local browser; null while it is switched off.
    QtLocalClipartBrowser* LocalBrowser() const { return m_local; }
    FormWindow* DisabledPage() const { return m_disabledWindow; }
    FormWindow* StorePage() const { return m_storeWindow; }

    // The desktop's handler for addresses (QDesktopServices).
    static bool OpenWithDesktop(const std::string& address);

private:
    FormWindow* MakePage(utTaskPanelDlg& form);

    uiVa3vClipartBrowser m_store;
    uiLocalClipartDisabledBrowser m_disabled;
    QtLocalClipartBrowser* m_local = nullptr;
    FormWindow* m_disabledWindow = nullptr;
    FormWindow* m_storeWindow = nullptr;
};

// The pane the main frame puts in its clipart dock; null when it cannot be made.
QtClipartLibraryTabs* MakeClipartLibraryPane();

#pragma once
// QtClipartThumbnailView: the lower pane of the local clipart browser, a scrolling window of the
// thumbnails of the job, model and clipart files of one folder. A uiThumbnailThread lists the
// folder and makes the thumbnails; its results are posted to this view, which drops those of any
// listing older than the one it shows, so a folder switched while a thumbnail is made never shows
// the old folder's file. A change of the folder on disk lists it again.
//
// Items are laid out in rows (LayOutThumbnails) and painted from a picture of the client size. The
// item under the mouse is raised and its file name (at most 79 characters) is its tooltip; a
// double click brings the file into the open job at its 2D view's centre (OpenClipartFile); a drag
// carries the file out (CDataObject), copy only. Nothing may be dropped onto the view itself.

#include <QAbstractScrollArea>
#include <QFileSystemWatcher>
#include <QImage>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/uiThumbnailImage.h"
#include "app/uiThumbnailThread.h"

class KorvaneCadDoc;

class QtClipartThumbnailView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit QtClipartThumbnailView(QWidget* parent = nullptr);
    ~QtClipartThumbnailView() override;

    // Shows the folder's files; the items of another folder go at once.
    void ShowFolder(const std::filesystem::path& folder);
    // The longer side thumbnails are shrunk to; a shown folder is listed again at the new size.
    void SetIconSize(int size);
    int GetIconSize() const { return m_iconSize; }

    // -- For the pane and the tests.
    // Where a double click finds the open job; the application's active document by default.
    void SetDocumentSource(std::function<KorvaneCadDoc*()> source) { m_document = std::move(source); }
    uiThumbnailThread& GetWorker() { return m_worker; }
    // The items shown, in their order, and the one under the mouse (none: nullptr).
    std::vector<const uiThumbnailImage*> Items() const;
    const uiThumbnailImage* HoveredItem() const { return m_hovered; }
    // The item at a point of the client area; nullptr for none.
    const uiThumbnailImage* ItemAt(const QPoint& client) const;
    // The generation of the listing shown.
    std::uint64_t Generation() const { return m_generation; }
    // Hands a worker result over as its posted call does.
    void TakeResult(uiThumbnailResult result);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct Pictures {
        QImage image;
        QImage shadow;
        QImage plain; // the image on its key colour, for the drag
    };
    struct NameLess {
        bool operator()(const std::string& a, const std::string& b) const { return ClipartNameLess(a, b); }
    };
    void ListFolder();
    void Clear();
    void LayOut();
    void SetHovered(const uiThumbnailImage* item);
    void StartDrag(const uiThumbnailImage& item);
    QPoint ScrollOffset() const;
    QRect ScreenRect(const uiThumbnailImage& item) const;

    uiThumbnailThread m_worker;
    QFileSystemWatcher m_watcher;
    std::filesystem::path m_folder;
    bool m_hasFolder = false;
    int m_iconSize = 64;
    std::uint64_t m_generation = 0;
    std::map<std::string, std::unique_ptr<uiThumbnailImage>, NameLess> m_items;
    std::map<const uiThumbnailImage*, Pictures> m_pictures;
    const uiThumbnailImage* m_hovered = nullptr;
    QPoint m_pressAt;
    bool m_pressed = false;
    QImage m_memory;
    QColor m_background;
    std::function<KorvaneCadDoc*()> m_document;
};

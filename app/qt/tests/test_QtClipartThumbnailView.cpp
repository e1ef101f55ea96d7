// The clipart thumbnail view offscreen on a real temporary folder: results posted by its worker,
// the folder followed on disk, the layout, a folder switched while a thumbnail is made, closing
// while results are on their way, the tooltip, a double click, the drag data and a refused drop.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHelpEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolTip>
#include <QUrl>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "app/qt/CDataObject.h"
#include "app/qt/QtClipartThumbnailView.h"
#include "app/tests/LayerJob.h"
#include "app/tests/ThumbnailFakes.h"
#include "foundation/text/mcKeyedTexts.h"
#include "foundation/text/utStringTable.h"
#include "testsupport/TestEnvironment.h"
#include "testsupport/qt/QtTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Runs the thumbnail view on real folders, where a worker makes the thumbnails on its own thread
// and posts them to the view. The results arrive only while events are processed, so tests poll
// through this helper, which gives up and returns false after ten seconds, before they look at the
// items. Most views get a preview source that draws discs, so junk files still yield predictable
// pictures. Mouse, tooltip and drop events are built by hand and sent to the viewport, at the
// centre of an item's rectangle where an item is meant.
template <class Condition> bool WaitUntil(Condition condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        // The condition is tested before the deadline, so one that already holds succeeds without
        // processing events.
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Gives the worker time to run instead of spinning on an empty event queue.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Keeps the view's own order, so comparing with a list checks the sorting as well as the content.
std::vector<std::string> Names(const QtClipartThumbnailView& view)
{
    std::vector<std::string> names;
    for (const uiThumbnailImage* item : view.Items())
        names.push_back(item->GetFileName());
    return names;
}

// A square preview of that side with a disc of a colour chosen by the file's first letter.
std::unique_ptr<KorvaneImage> DiscPreview(const std::string& path, int side)
{
    static const utPaletteEntry colours[] = {{60, 80, 200, 0}, {50, 170, 60, 0}, {200, 120, 40, 0}};
    // The letter's code modulo 3 picks the entry: A is 65 and gives 2, B is 66 and gives 0, C is
    // 67 and gives 1. The three files of the picture test therefore get three different colours.
    const utPaletteEntry colour = colours[size_t(fs::path(path).filename().string()[0]) % 3];
    auto image = std::make_unique<KorvaneImage>(side, side, 24);
    // For a side of 128 the radius is 51.2 around 64, which leaves a margin of 12.8 on each side.
    const double r = side * 0.4, c = side / 2.0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // Compares squared distances, which needs no square root.
            const bool inside = (x - c) * (x - c) + (y - c) * (y - c) <= r * r;
            image->SetPixelColor(x, y, inside ? colour : kThumbnailBackground);
        }
    return image;
}

// A view of exactly that client size (no frame, no scroll bar) showing discs of that side.
std::unique_ptr<QtClipartThumbnailView> MakeView(int width, int height, int previewSide = 128)
{
    auto view = std::make_unique<QtClipartThumbnailView>();
    // A frame or a scroll bar would narrow the viewport, and the positions the layout test expects
    // would no longer hold.
    view->setFrameShape(QFrame::NoFrame);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->resize(width, height);
    view->show();
    // Set before the caller shows a folder, so that the worker does not try to read the junk
    // files. The side is captured by value because the worker calls the function after MakeView
    // has returned.
    view->GetWorker().SetPreviewSource(
        [previewSide](const std::string& path) { return DiscPreview(path, previewSide); });
    return view;
}

// The result is in viewport coordinates, ready for an event: edges at 12 and 122 give 67.
QPoint Centre(const uiThumbnailImage& item)
{
    const utRect& r = item.GetRect();
    return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

} // namespace

TEST(QtClipartThumbnailView, ShowsTheFolderAndFollowsItsFilesOnDisk)
{
    const fs::path folder = testsupport::FreshFolder("view-follow");
    apptest::WriteJunkFile(folder / "b.kjb");
    apptest::WriteJunkFile(folder / "A.3dclip");
    // Not clipart, so it must not appear among the items.
    apptest::WriteJunkFile(folder / "readme.txt");
    auto view = MakeView(300, 200);
    view->ShowFolder(folder);
    ASSERT_TRUE(WaitUntil([&] { return view->Items().size() == 2; }));
    EXPECT_EQ(Names(*view), (std::vector<std::string>{"A.3dclip", "b.kjb"}));

    struct Step {
        const char* what;
        std::function<void()> change;
        std::vector<std::string> names;
    };
    // The steps build on each other and depend on their order: each starts from the files the one
    // before left. The rename also moves the file behind c.k3m, so the new name has to be sorted
    // in and not just replaced in its old place.
    const Step steps[] = {
        {"created", [&] { apptest::WriteJunkFile(folder / "c.k3m"); }, {"A.3dclip", "b.kjb", "c.k3m"}},
        {"renamed", [&] { fs::rename(folder / "b.kjb", folder / "d.kjb3d"); }, {"A.3dclip", "c.k3m", "d.kjb3d"}},
        {"deleted", [&] { fs::remove(folder / "A.3dclip"); }, {"c.k3m", "d.kjb3d"}},
        {"emptied", [&] { fs::remove(folder / "c.k3m"), fs::remove(folder / "d.kjb3d"); }, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        // The view is not told of the change; only its own watching of the folder can bring the
        // names in line.
        EXPECT_TRUE(WaitUntil([&] { return Names(*view) == step.names; }));
    }
    EXPECT_EQ(view->HoveredItem(), nullptr);
}

TEST(QtClipartThumbnailView, AnUnreadablePreviewShowsThePlaceholder)
{
    const fs::path folder = testsupport::FreshFolder("view-placeholder");
    apptest::WriteJunkFile(folder / "damaged.kjb");
    // Made directly and not through MakeView, whose disc source would give even a damaged file a
    // picture.
    QtClipartThumbnailView view; // the real extractor
    view.resize(200, 200);
    view.ShowFolder(folder);
    ASSERT_TRUE(WaitUntil([&] { return view.Items().size() == 1; }));
    EXPECT_TRUE(view.Items()[0]->IsPlaceholder());
    EXPECT_TRUE(view.Items()[0]->GetImage().IsValid());
}

TEST(QtClipartThumbnailView, ItemsAreLaidOutInRowsWithTheSharedGap)
{
    const fs::path folder = testsupport::FreshFolder("view-layout");
    for (const char* name : {"a.kjb", "b.kjb", "c.kjb", "d.kjb", "e.kjb"})
        apptest::WriteJunkFile(folder / name);
    // The expected left edges follow from sharing the free width evenly. At 500 four items take
    // 440, and the remaining 60 over five gaps is 12, so the second item starts at 12 + 110 + 12 =
    // 134. At 150 one item fits, and 40 over two gaps is 20. A negative y in second marks the
    // single column.
    struct Case {
        int width;
        QPoint first;
        QPoint second;
    };
    // Icon size 104: items 110 wide (the picture and its border).
    for (const Case& c : {Case{500, {12, 12}, {134, 12}}, Case{150, {20, 10}, {20, -1}}}) {
        SCOPED_TRACE(c.width);
        auto view = MakeView(c.width, 300, 208);
        // Set before the folder is shown, so the five items waited for are made at this size.
        view->SetIconSize(104);
        view->ShowFolder(folder);
        ASSERT_TRUE(WaitUntil([&] { return view->Items().size() == 5; }));
        const std::vector<const uiThumbnailImage*> items = view->Items();
        // The picture's 104 and a border of 3 on each side.
        EXPECT_EQ(items[0]->GetRect().Width(), 110);
        EXPECT_EQ(QPoint(items[0]->GetRect().left, items[0]->GetRect().top), c.first);
        const QPoint second(items[1]->GetRect().left, items[1]->GetRect().top);
        if (c.second.y() >= 0)
            EXPECT_EQ(second, c.second);
        else // one column: the next item is below the first
            EXPECT_EQ(second, QPoint(c.first.x(), items[0]->GetRect().bottom));
    }
}

TEST(QtClipartThumbnailView, AFolderSwitchedWhileAThumbnailIsMadeNeverShowsTheOldFile)
{
    const fs::path first = testsupport::FreshFolder("view-first");
    const fs::path second = testsupport::FreshFolder("view-second");
    apptest::WriteJunkFile(first / "old.kjb");
    apptest::WriteJunkFile(second / "new.kjb");
    // Two signals steer the worker: started tells the test that a thumbnail is being made,
    // released lets the worker finish it.
    std::promise<void> started, release;
    std::shared_future<void> released = release.get_future().share();
    auto view = MakeView(300, 200);
    bool firstCall = true;
    view->GetWorker().SetPreviewSource([&](const std::string& path) {
        // Only the first preview is held back. The guard is needed, as setting the promise a
        // second time would throw.
        if (firstCall) {
            firstCall = false;
            started.set_value();
            released.wait();
        }
        return DiscPreview(path, 64);
    });
    view->ShowFolder(first);
    // Blocks until the worker is inside the preview of old.kjb, so the switch below really falls
    // in the middle of it and does not depend on timing.
    started.get_future().wait();
    // Has to return while the worker is still held: if it waited for the worker, the release on
    // the next line would never be reached.
    view->ShowFolder(second);
    release.set_value();
    ASSERT_TRUE(WaitUntil([&] { return Names(*view) == std::vector<std::string>{"new.kjb"}; }));
    // Nothing older arrives later either.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Delivers what the worker may have posted during the pause; without it a late old result
    // would go unnoticed.
    QCoreApplication::processEvents();
    EXPECT_EQ(Names(*view), std::vector<std::string>{"new.kjb"});

    // A result of an older listing still on its way is dropped by the view itself.
    auto stale = std::make_unique<uiThumbnailImage>(64);
    stale->SetFileName((first / "old.kjb").string());
    // Gives the item a picture, so that its older generation is the reason it is dropped.
    stale->SetPlaceholderImage();
    view->TakeResult({view->Generation() - 1, 0, std::move(stale)});
    // A result without an image takes the same path, and must be dropped on its generation too.
    view->TakeResult({view->Generation() - 1, 0, nullptr});
    EXPECT_EQ(Names(*view), std::vector<std::string>{"new.kjb"});
}

TEST(QtClipartThumbnailView, ClosingWhileResultsAreOnTheirWayNeitherHangsNorCrashes)
{
    const fs::path folder = testsupport::FreshFolder("view-close");
    for (int i = 0; i < 20; ++i)
        apptest::WriteJunkFile(folder / ("clip" + std::to_string(i) + ".kjb"));
    // The pauses of 0, 10 and 20 milliseconds close the view at different points of the worker's
    // progress.
    for (int round = 0; round < 3; ++round) {
        auto view = MakeView(300, 200);
        view->ShowFolder(folder);
        // Results pile up unhandled: the worker posts them and never waits for an answer.
        std::this_thread::sleep_for(std::chrono::milliseconds(10 * round));
        // No events were processed since ShowFolder, so results may still be queued while the view
        // and its worker are taken down.
        view.reset();
        QCoreApplication::processEvents(); // the calls queued for the view go with it
    }
    // There is nothing to compare: arriving here without a hang or a crash is the result.
    SUCCEED();
}

TEST(QtClipartThumbnailView, TheTooltipIsTheFileNameOfAtMost79Characters)
{
    const fs::path folder = testsupport::FreshFolder("view-tooltip");
    // With its extension the name has 94 characters, so the expected 79 are just the letter n and
    // the extension is cut off.
    const std::string name = std::string(90, 'n') + ".kjb";
    apptest::WriteJunkFile(folder / name);
    auto view = MakeView(300, 200);
    view->show();
    view->ShowFolder(folder);
    ASSERT_TRUE(WaitUntil([&] { return view->Items().size() == 1; }));
    const QPoint at = Centre(*view->Items()[0]);
    QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &help);
    EXPECT_EQ(QToolTip::text().toStdString(), name.substr(0, 79));
    // The tooltip's text is shared by the whole program and would otherwise linger into later
    // tests.
    QToolTip::hideText();
}

TEST(QtClipartThumbnailView, ADoubleClickImportsByKindAndAFailureNamesThePath)
{
    const fs::path folder = testsupport::FreshFolder("view-open");
    apptest::WriteJunkFile(folder / "job.kjb");
    apptest::WriteJunkFile(folder / "broken.3dclip");
    apptest::LayerJob job;
    apptest::ClipartCadView cadView;
    // The document keeps a pointer to this local view, which is why it is removed again at the end
    // of the test.
    job.document->AddView(&cadView);
    auto view = MakeView(300, 200);
    // The view asks for the document through a function, so it holds no pointer that could outlast
    // the job.
    view->SetDocumentSource([&] { return job.document.get(); });
    view->ShowFolder(folder);
    ASSERT_TRUE(WaitUntil([&] { return view->Items().size() == 2; }));
    auto doubleClick = [&](const uiThumbnailImage& item) {
        const QPoint at = Centre(item);
        QMouseEvent event(QEvent::MouseButtonDblClick, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &event);
    };
    // The recorder is shared between tests, so boxes from earlier ones have to go before this test
    // counts its own.
    testsupport::Messages().Clear();
    // The items are sorted by name, so broken.3dclip is item 0 and job.kjb item 1. The good file
    // goes first to show that it raises no box.
    doubleClick(*view->Items()[1]); // job.kjb
    EXPECT_TRUE(testsupport::Messages().Boxes().empty());
    doubleClick(*view->Items()[0]); // broken.3dclip
    ASSERT_EQ(testsupport::Messages().Boxes().size(), 1u);
    // Builds the expected text from the same string table entry, so a changed wording does not
    // break the test; what counts is the full path in it.
    EXPECT_EQ(testsupport::Messages().Boxes()[0].text,
              mcFormatText(LoadStringId(564), {(folder / "broken.3dclip").string()}));
    job.document->RemoveView(&cadView);
}

TEST(QtClipartThumbnailView, TheDragCarriesOneFileForCopyingAndTheViewRefusesDrops)
{
    // The file need not exist, since only the drag's data is built. The space in the name checks
    // that the path survives its way through a URL.
    const std::string path = "/home/user/Clipart/Rose Leaf.3dclip";
    QImage picture(70, 38, QImage::Format_RGB32);
    picture.fill(qRgb(20, 20, 20));
    // One pixel of another colour at 35, 19, the middle of 70 by 38 and so also the expected hot
    // spot. It is the only one that must stay opaque.
    picture.setPixel(35, 19, qRgb(200, 10, 10));
    QObject source;
    std::unique_ptr<QDrag> drag = MakeClipartDrag(&source, path, picture);
    ASSERT_NE(drag->mimeData(), nullptr);
    const QList<QUrl> urls = drag->mimeData()->urls();
    ASSERT_EQ(urls.size(), 1);
    EXPECT_EQ(urls[0].toLocalFile().toStdString(), path);
    EXPECT_TRUE(drag->mimeData()->hasFormat("text/uri-list"));
    EXPECT_EQ(drag->pixmap().size(), QSize(70, 38));
    EXPECT_EQ(drag->hotSpot(), QPoint(35, 19));
    // The key colour is clear in the drag picture, the rest shown.
    const QImage shown = drag->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    // The fill of 20, 20, 20 is the key colour, so the corner must come out fully transparent.
    EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(shown.pixel(35, 19)), 255);
    EXPECT_EQ(kClipartDragActions, Qt::DropActions(Qt::CopyAction));

    auto view = MakeView(200, 200);
    view->show();
    CDataObject data(path);
    for (QEvent::Type type : {QEvent::DragEnter, QEvent::DragMove}) {
        // Copy, move and link are all offered, so a refusal cannot come from a missing action. The
        // type argument lets one event class serve for both entering and moving.
        QDragMoveEvent event(QPoint(50, 50), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton,
                             Qt::NoModifier, type);
        QApplication::sendEvent(view->viewport(), &event);
        EXPECT_FALSE(event.isAccepted());
    }
    // Sent directly although entering was refused, to check that the drop handler refuses by
    // itself.
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &drop);
    EXPECT_FALSE(drop.isAccepted());
}

// The third title is one word wider than its picture: it ends in an ellipsis.
TEST(QtClipartThumbnailView, PictureOfThreeThumbnailsWithOneHovered)
{
    const fs::path folder = testsupport::FreshFolder("view-picture");
    // Listed in sorted order, so the index of an item below is its place here; the second is the
    // one hovered.
    for (const char* name : {"Acorn.3dclip", "Birch Leaf Border.kjb3d", "Crestwithoutanybreak.k3m"})
        apptest::WriteJunkFile(folder / name);
    auto view = MakeView(330, 150);
    view->show();
    view->ShowFolder(folder);
    ASSERT_TRUE(WaitUntil([&] { return view->Items().size() == 3; }));
    const QPoint at = Centre(*view->Items()[1]);
    // Moves without a button held, which makes it a hover and not the start of a drag.
    QMouseEvent move(QEvent::MouseMove, at, view->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    EXPECT_EQ(view->HoveredItem(), view->Items()[1]);
    EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(*view), "clipart-thumbnails", 40));
}

TEST(QtClipartThumbnailView, ANewIconSizeRebuildsEveryThumbnail)
{
    const fs::path folder = testsupport::FreshFolder("view-icon-size");
    for (const char* name : {"a.kjb", "b.kjb"})
        apptest::WriteJunkFile(folder / name);
    auto view = MakeView(400, 300);
    view->ShowFolder(folder);
    ASSERT_TRUE(WaitUntil([&] { return view->Items().size() == 2; }));
    EXPECT_EQ(view->Items()[0]->GetIconSize(), 64);
    // The folder is not shown again by the test: the view has to rebuild its items by itself.
    view->SetIconSize(32);
    // Checks the size of both items and not just their number, because the old pair would already
    // satisfy a count of two.
    ASSERT_TRUE(WaitUntil([&] {
        const auto items = view->Items();
        return items.size() == 2 && items[0]->GetIconSize() == 32 && items[1]->GetIconSize() == 32;
    }));
    // 32 and the same border of 3 on each side as at the larger size.
    EXPECT_EQ(view->Items()[0]->GetRect().Width(), 38);
}

/*
 * Checks how message boxes get their text, caption, flags and parent, and how string table files
 * are read. Boxes go to a recorder instead of the screen, and the fixture's hooks supply the
 * caption and main window and note each closing of the splash. The recorder and the string table
 * are shared between tests, so the fixture clears the one and sets the other before each of its
 * tests.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "foundation/services/AppMainWindow.h"
#include "foundation/services/AppMessageHooks.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"
#include "testsupport/AppScopes.h"
#include "testsupport/TestEnvironment.h"

namespace {

int g_window = 0; // its address stands for the main window

// Any address stands for a window in these tests.
WindowHandle Handle(int& stands) { return reinterpret_cast<WindowHandle>(&stands); }

class MessagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Cleared first, since the splash hook notes the number of boxes and the tests index them
        // from 0.
        testsupport::Messages().Clear();
        m_messageHooks.emplace(
            utMessageHooks{[this] { splashClosedBeforeBoxes.push_back(testsupport::Messages().Boxes().size()); },
                           [] { return std::string("Calvora Pro"); }});
        m_windowHooks.emplace(utWindowHooks{[] { return Handle(g_window); }, nullptr, nullptr});
        SetStringTable({{224, "Unknown file format"}});
    }
    void TearDown() override
    {
        // Removed in the reverse of the order they were installed. The splash hook captures this,
        // so it must be gone before the fixture is destroyed.
        m_windowHooks.reset();
        m_messageHooks.reset();
    }
    // Optional, so that the scopes can begin in SetUp and end in TearDown.
    std::optional<testsupport::ScopedMessageHooks> m_messageHooks;
    std::optional<testsupport::ScopedWindowHooks> m_windowHooks;
    const std::vector<RecordingMessageHandler::Box>& Boxes() { return testsupport::Messages().Boxes(); }

    std::vector<size_t> splashClosedBeforeBoxes; // boxes already shown each time the splash closed
};

TEST_F(MessagesTest, ShowMessageClosesTheSplashAndDefaultsCaptionAndParent)
{
    // The queued answer serves one box only; the next one returns IDOK.
    testsupport::Messages().QueueAnswer(IDNO);
    EXPECT_EQ(ShowMessage("Save changes?", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(ShowMessage("Done", MB_OK, "Nesting"), IDOK);
    int other = 0;
    ShowMessageFor(Handle(other), "Owned", MB_OK);
    // A null owner falls back to the main window.
    ShowMessageFor(nullptr, "Unowned", MB_OK);

    // Each closing saw only the earlier boxes, so the splash was closed before every box, not just
    // the first.
    EXPECT_EQ(splashClosedBeforeBoxes, (std::vector<size_t>{0, 1, 2, 3}));
    ASSERT_EQ(Boxes().size(), 4u);
    EXPECT_EQ(Boxes()[0].text, "Save changes?");
    EXPECT_EQ(Boxes()[0].caption, "Calvora Pro");
    EXPECT_EQ(Boxes()[0].flags, static_cast<unsigned>(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(Boxes()[0].parent, Handle(g_window));
    EXPECT_EQ(Boxes()[1].caption, "Nesting");
    EXPECT_EQ(Boxes()[2].parent, Handle(other));
    EXPECT_EQ(Boxes()[3].parent, Handle(g_window));
}

TEST_F(MessagesTest, ShowMessageIdUsesTheStringTable)
{
    ShowMessageId(224, 128);
    // No text has this id, so the box shows a fixed notice instead of staying empty.
    ShowMessageId(99999);
    int other = 0;
    ShowMessageIdFor(Handle(other), 224, MB_OK);
    ASSERT_EQ(Boxes().size(), 3u);
    EXPECT_EQ(Boxes()[0].text, "Unknown file format");
    EXPECT_EQ(Boxes()[0].flags, 128u);
    EXPECT_EQ(Boxes()[0].caption, "Calvora Pro");
    EXPECT_EQ(Boxes()[1].text, "UNKNOWN STRING REQUESTED");
    EXPECT_EQ(Boxes()[2].parent, Handle(other));
    EXPECT_EQ(splashClosedBeforeBoxes.size(), 3u);
}

TEST_F(MessagesTest, ReportErrorJoinsCategoryAndMessage)
{
    ReportError("Geometry", "Matrix is singular");
    // Null parts count as empty texts, which leaves just the joining space.
    ReportError(nullptr, nullptr);
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[0].text, "Geometry Matrix is singular");
    EXPECT_EQ(Boxes()[0].flags, 0u);
    EXPECT_EQ(Boxes()[0].caption, "Calvora Pro");
    EXPECT_EQ(Boxes()[1].text, " ");
}

TEST(StringTable, LoadsTableFiles)
{
    const auto file = testsupport::FreshFolder("strings") / "ENU.tsv";
    // Mixes a comment, a blank line and both kinds of line end. The doubled backslashes put
    // escapes such as \n into the file for the reader to turn into characters; the unknown \q
    // keeps its backslash. The temporary stream closes at the end of the statement, before the
    // file is read.
    std::ofstream(file, std::ios::binary) << "# texts\r\n"
                                             "\n"
                                             "129\tIDS_DOC_TEMPLATE\tJob\\nKorvane Job\r\n"
                                             "990\t\tPlay \\t\\\\video\\q\n"
                                             "7\tIDS_TOO_MANY_GEOMETRY_ERRORS\tToo many geometry errors\n";
    std::string error;
    ASSERT_TRUE(LoadStringTableFile(file, &error)) << error;
    EXPECT_EQ(LoadStringId(129), "Job\nKorvane Job");
    EXPECT_EQ(LoadStringId(990), "Play \t\\video\\q");
    EXPECT_EQ(LoadStringId(5), "");
    std::string text;
    EXPECT_TRUE(LookupStringKey("IDS_TOO_MANY_GEOMETRY_ERRORS", text));
    EXPECT_EQ(text, "Too many geometry errors");
    // The entry 990 has an empty key, yet an empty key must not find it.
    EXPECT_FALSE(LookupStringKey("", text));

    // A damaged file leaves the table as it was and says where.
    const auto bad = file.parent_path() / "bad.tsv";
    std::ofstream(bad, std::ios::binary) << "1\tIDS_A\tfine\nx2\tIDS_B\tnot a number\n";
    EXPECT_FALSE(LoadStringTableFile(bad, &error));
    EXPECT_NE(error.find(":2:"), std::string::npos) << error;
    EXPECT_EQ(LoadStringId(129), "Job\nKorvane Job");
    EXPECT_FALSE(LoadStringTableFile(file.parent_path() / "none.tsv", &error));
}

} // namespace

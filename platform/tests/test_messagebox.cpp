/*
 * Checks which button a message box answers with when nobody presses one, and how the installed
 * handler is replaced. The answer follows from the flags unless the recording handler has one
 * queued. Both handler tests change the handler for the whole process and put the previous one
 * back, so that later tests are unaffected.
 */
#include <gtest/gtest.h>

#include "platform/MessageBox.h"
#include "testsupport/TestEnvironment.h"

namespace {

TEST(MessageBox, DefaultAnswerIsTheDefaultButton)
{
    struct Case {
        unsigned flags;
        int answer;
    };
    // A default button beyond the last one falls back to the first, not to the nearest: MB_YESNO
    // with MB_DEFBUTTON3 gives IDYES.
    const Case cases[] = {
        {MB_OK, IDOK},
        {MB_OK | MB_DEFBUTTON2, IDOK}, // no second button: the first
        {MB_OKCANCEL, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_ABORTRETRYIGNORE, IDABORT},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
        {MB_YESNOCANCEL | MB_ICONQUESTION, IDYES},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_YESNO | MB_DEFBUTTON2 | MB_ICONWARNING, IDNO},
        {MB_YESNO | MB_DEFBUTTON3, IDYES},
        {MB_RETRYCANCEL, IDRETRY},
        {MB_RETRYCANCEL | MB_DEFBUTTON2, IDCANCEL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DefaultAnswer(c.flags), c.answer) << std::hex << c.flags;
}

TEST(MessageBox, RecordingHandlerAnswersFromItsQueueThenByDefault)
{
    RecordingMessageHandler handler;
    MessageHandler* previous = InstallMessageHandler(&handler);
    handler.QueueAnswer(IDNO);
    EXPECT_EQ(GetMessageHandler().Show(nullptr, "Save?", "Calvora", MB_YESNO), IDNO);
    // The queue held one answer and the first box used it up, so this box gets its default.
    EXPECT_EQ(GetMessageHandler().Show(nullptr, "Again?", "Calvora", MB_YESNO), IDYES);
    ASSERT_EQ(handler.Boxes().size(), 2u);
    EXPECT_EQ(handler.Boxes()[0].text, "Save?");
    EXPECT_EQ(handler.Boxes()[1].flags, static_cast<unsigned>(MB_YESNO));
    EXPECT_EQ(InstallMessageHandler(previous), &handler);
    EXPECT_EQ(&GetMessageHandler(), previous);
}

TEST(MessageBox, StderrHandlerPrintsAndAnswersTheDefault)
{
    // Installing null selects the handler that prints to stderr.
    MessageHandler* previous = InstallMessageHandler(nullptr);
    testing::internal::CaptureStderr();
    const int answer = GetMessageHandler().Show(nullptr, "Disk full", "Calvora", MB_RETRYCANCEL | MB_DEFBUTTON2);
    const std::string printed = testing::internal::GetCapturedStderr();
    InstallMessageHandler(previous);
    EXPECT_EQ(answer, IDCANCEL);
    EXPECT_EQ(printed, "Calvora: Disk full\n");
}

} // namespace

/*
 * Runs real shell commands through utConsolePipe and checks what reaches OnOutput: pieces of text,
 * then one call with null as the end. RecordingPipe keeps the calls under a mutex, and the tests
 * wait for that end before they look at the results.
 */
#include "platform/utConsolePipe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Records every call of OnOutput; the test waits for the end.
class RecordingPipe : public utConsolePipe {
public:
    using utConsolePipe::utConsolePipe;
    void OnOutput(const std::string* text) override
    {
        std::lock_guard lock(mutex);
        if (text)
            pieces.push_back(*text);
        else
            ++ends;
        // Called with the lock held, so a waiting test cannot see the end before the base class
        // has finished with it, including any text for the window.
        utConsolePipe::OnOutput(text);
        changed.notify_all();
    }
    bool WaitForEnd()
    {
        std::unique_lock lock(mutex);
        // The condition also covers an end that came before the wait began, and the time limit
        // turns a hang into a failure.
        return changed.wait_for(lock, std::chrono::seconds(10), [this] { return ends > 0; });
    }
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> pieces;
    int ends = 0;
};

TEST(ConsolePipe, StartRefusesAnEmptyCommandAndASecondChild)
{
    RecordingPipe pipe(utConsolePipe::KeepObject);
    EXPECT_EQ(pipe.Start(""), 1);
    // cat runs until its input closes, so the next Start is sure to meet a live child.
    ASSERT_EQ(pipe.Start("cat"), 0); // waits on its input
    EXPECT_EQ(pipe.Start("echo second"), 2);
    pipe.Stop(); // closes cat's input
    ASSERT_TRUE(pipe.WaitForEnd());
    EXPECT_TRUE(pipe.pieces.empty());
    EXPECT_FALSE(pipe.IsRunning());
}

TEST(ConsolePipe, OutputComesInPiecesOfAtMost255ThenOnceNone)
{
    RecordingPipe pipe(utConsolePipe::KeepObject);
    ASSERT_EQ(pipe.Start("head -c 600 /dev/zero | tr '\\0' a; echo oops >&2"), 0);
    ASSERT_TRUE(pipe.WaitForEnd());
    std::string all;
    for (const std::string& piece : pipe.pieces) {
        EXPECT_LE(piece.size(), 255u);
        all += piece;
    }
    EXPECT_EQ(all, std::string(600, 'a') + "oops\n"); // errors come on the same pipe
    // Leaves time for a wrong second end to arrive before the count is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(pipe.ends, 1);
}

TEST(ConsolePipe, PrefixStartsEachLineInTheWindow)
{
    utConsoleOutputText window;
    RecordingPipe pipe(utConsolePipe::KeepObject | utConsolePipe::PrefixLines, &window);
    ASSERT_EQ(pipe.Start("printf 'one\\ntwo\\n'"), 0);
    ASSERT_TRUE(pipe.WaitForEnd());
    char prefix[40];
    // The prefix holds the address of the utConsolePipe object in hexadecimal, hence the cast to
    // the base class.
    std::snprintf(prefix, sizeof prefix, "PIPE %lx: ",
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(static_cast<utConsolePipe*>(&pipe))));
    EXPECT_EQ(window.GetText(), std::string(prefix) + "one\n" + prefix + "two\n");
}

TEST(ConsolePipe, InteractiveSendsEachCommandToOneInterpreter)
{
    RecordingPipe pipe(utConsolePipe::KeepObject | utConsolePipe::Interactive);
    ASSERT_EQ(pipe.Start("x=kept; echo first"), 0);
    // Only the shell that ran the first command knows x, so "kept" proves both went to the same
    // one; exit then brings the end.
    EXPECT_EQ(pipe.Start("echo $x; exit"), 0);
    ASSERT_TRUE(pipe.WaitForEnd());
    std::string all;
    for (const std::string& piece : pipe.pieces)
        all += piece;
    EXPECT_EQ(all, "first\nkept\n");
}

} // namespace

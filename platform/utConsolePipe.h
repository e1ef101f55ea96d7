#pragma once
// A command interpreter run as a child process with its standard input on a pipe of ours and its
// standard output and error together on another, read on a thread of its own: "/bin/sh -c
// <command>" once, or, interactive, one "/bin/sh" reading the commands sent to it. Lines end in
// "\n"; text is UTF-8 both ways (the code-page bit changes nothing here).
//
// The reader thread passes each piece of output (at most 255 bytes) to OnOutput, then OnOutput
// with none when the output ends; it then stops the object and, unless KeepObject is set,
// deletes it (so such an object must be made with new and not touched once started). A waiter
// that must learn of the end after it may have stopped waiting shares a flag with the object
// (PScriptShellProcessor does), never a pointer into the object.

#include <memory>
#include <mutex>
#include <string>
#include <thread>

// The text an object writes its output into, shown by whoever owns it; safe to read from any
// thread while output arrives.
class utConsoleOutputText {
public:
    explicit utConsoleOutputText(size_t limit = 30000) : m_limit(limit) {}
    std::string GetText() const;
    // Appends as the pipe does: when the text is within 255 characters of the limit its first 255
    // go; with a prefix, every line begun gets it first.
    void Append(const std::string& text, const std::string& prefix);

private:
    mutable std::mutex m_mutex;
    std::string m_text;
    size_t m_limit;
};

class utConsolePipe {
public:
    enum Options {
        PrefixLines = 2,   // output lines start with "PIPE %x: " (the object's address)
        Interactive = 4,   // keep the interpreter and send it each command
        KeepObject = 8,    // the reader thread leaves the object alive at the end
        AnsiCodePage = 16, // the other code page (no difference here)
    };

    explicit utConsolePipe(int options = 0, utConsoleOutputText* window = nullptr);
    utConsolePipe(const utConsolePipe&) = delete;
    utConsolePipe& operator=(const utConsolePipe&) = delete;
    // Stops the object and waits for its reader thread (never called by that thread for an object
    // without KeepObject, which deletes itself).
    virtual ~utConsolePipe();

    // 0 started (or, interactive and running, the command sent followed by "\n"); 1 an empty
    // command or a child that could not be made; 2 a system call failed, or a child runs and the
    // object is not interactive.
    int Start(const std::string& command);
    // Writes the text to the child's input; nothing when no child runs.
    void Send(const std::string& text);
    // Closes the child's input and ends the reading; the child is reaped (in the background when
    // it has not ended yet). Safe to call more than once and from either thread.
    void Stop();
    bool IsRunning() const;

    // On the reader thread: a piece of output, or none when the output ended. The default writes
    // into the output window, when there is one.
    virtual void OnOutput(const std::string* text);

private:
    void ReadOutput();

    int m_options;
    utConsoleOutputText* m_window;
    mutable std::mutex m_mutex;
    std::thread m_reader;
    bool m_running = false;
    int m_input = -1;    // write end of the child's input
    int m_output = -1;   // read end of the child's output and errors (the reader's)
    int m_stopRead = -1; // Stop wakes the reader through this pipe
    int m_stopWrite = -1;
    int m_pid = -1;
};

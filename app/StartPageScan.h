#pragma once
// The start page's tutorial groups, apart from any window: the tutorial folder and every folder
// below it, each with its videos, sample jobs (folders whose names begin with "_") or, when it
// has neither, its programs. Every listed file gets a command id from 33400 on and an entry in
// the file list that the command opens; the main frame answers 33400..33499 only, so at most 100
// files are listed.

#include <functional>
#include <string>
#include <vector>

class utFFL;

struct StartPageItem {
    unsigned commandId = 0;
    int imageId = 0;
    std::string caption;
    std::string tooltip;
};

struct StartPageGroup {
    int groupId = 0;
    std::string caption;
    std::vector<StartPageItem> items;
};

class StartPageScan {
public:
    static constexpr int kFirstGroupId = 33400;
    static constexpr unsigned kFirstFileCommand = 33400;
    static constexpr unsigned kLastFileCommand = 33499;
    static constexpr int kVideoImage = 33686;
    static constexpr int kJobImage = 57616;
    static constexpr int kProgramImage = 33685;
    static constexpr std::size_t kInfoTextBytes = 5000;

    // Lists folder (nothing for an empty path) into groups, filling files with the entries the
    // items' commands open. videoPrefix (text 990) goes before each video's caption. A folder that
    // cannot be read adds no group.
    static std::vector<StartPageGroup> Scan(const std::string& folder, const std::string& videoPrefix, utFFL& files);

    // The first 5000 bytes of the file as UTF-8 text, an incomplete last character dropped; empty
    // when the file cannot be read.
    static std::string ReadInfoText(const std::string& path);
    // Bytes of text up to the end of its last complete UTF-8 character.
    static std::size_t CompleteUtf8Length(const std::string& text);

    // Whether an entry with this extension opens through the shell (videos and programs, in any
    // case) rather than as a job.
    static bool OpensWithShell(const std::string& extension);
    static bool IsProgram(const std::string& extension);

    // What choosing an entry does with its file.
    struct Actions {
        std::function<void(const std::string& path)> openJob;       // opens the file as a job
        std::function<void(const std::string& path)> openWithShell; // the shell's "open"
    };
    // The question before a program runs (its full path in it; No is the default).
    static constexpr unsigned kTextRunProgram = 110100;
    // Opens the entry of the command: nothing while busy or for an unknown command; videos through
    // the shell, programs through the shell after a Yes to the question, anything else as a job.
    // True when something was opened.
    static bool OpenEntry(const utFFL& files, int commandId, bool busy, const Actions& actions);
};

#pragma once
// The post-processor scanner: one program-wide object that reads every .pp file of the
// post-processor folder on a worker thread and keeps a summary of each accepted file
// (mcPostPInfo) in a table keyed by its POST_NAME, which the save forms copy.
//
// The worker reads the files and builds the new table without the lock and swaps it in whole
// under it, so a copy sees the old table or the new one, never part of one. The worker shows no
// boxes: the messages of rejected and duplicate files are queued and shown on the
// user-interface thread at its next CopyTo or RequestScan. A quit is noticed between files.

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class mcConfigPostProcessor;

// The summary of one accepted .pp file. The flags are the post processor's answers to the
// feature codes named.
struct mcPostPInfo {
    std::string postName;         // POST_NAME
    std::string extension;        // FILE_EXTENSION
    std::string fileTitle;        // the file's name without folder and extension
    std::string path;             // the .pp file
    bool hasToolChange = false;   // ofToolChange
    bool takesArcs = false;       // ofArcs
    bool printDirect = false;     // ofPrintDirect
    bool wrapsX = false;          // ofWrapX
    bool wrapsY = false;          // ofWrapY
    bool hasDirectOutput = false; // ofDirectOutput
    std::string directOutput;     // set only with hasDirectOutput
    bool hasRunExeAfter = false;  // ofRunExeAfter
    std::string runExeAfter;      // set only with hasRunExeAfter
    bool hasRotaryIndex = false;  // ofRotaryIndex
    bool rotary = false;          // ofRotary
    bool takesDrillBanks = false; // never, for these files

    // The summary of a read post processor from the given file.
    static mcPostPInfo FromPostProcessor(mcConfigPostProcessor& pp, const std::string& path);
};

class mcPostProcessorScanner {
public:
    // Answers whether to list a read post processor.
    using Filter = std::function<bool(mcConfigPostProcessor&)>;
    // Reads one file (a rejected one has LoadFailed set); tests replace it.
    using Reader = std::function<std::unique_ptr<mcConfigPostProcessor>(const std::string& path)>;

    mcPostProcessorScanner();
    // Signals the quit and waits for the worker to end.
    ~mcPostProcessorScanner();
    mcPostProcessorScanner(const mcPostProcessorScanner&) = delete;
    mcPostProcessorScanner& operator=(const mcPostProcessorScanner&) = delete;

    // The program's scanner.
    static mcPostProcessorScanner& Get();

    // Makes the worker at the first call, stores the filter (none lists all) and asks for a scan.
    // True when a worker exists. Shows the messages queued by earlier scans first.
    bool RequestScan(Filter filter);
    // Appends a copy of every summary in table order; waits while a scan is asked for or runs.
    // Shows the messages queued by the scans first.
    void CopyTo(std::vector<mcPostPInfo>& list);
    // One scan on the calling thread (the worker's step): lists the folder's "*.pp" files, reads
    // each, and swaps the finished table in. False when a quit stopped it (the table unchanged).
    bool Scan();
    // Whether the last finished scan met a post name twice.
    bool HadDuplicates() const;

    // The folder scanned; GetPostProcessorFolder unless set.
    void SetFolder(std::function<std::filesystem::path()> folder);
    void SetReader(Reader reader);
    Reader GetReader() const;

private:
    struct QueuedBox {
        std::string text;
        std::string caption;
        unsigned flags;
    };
    void WorkerLoop();
    void ShowQueuedMessages();

    mutable std::mutex m_mutex; // the table, the filter, the queue and the signals
    std::condition_variable m_signal;
    std::condition_variable m_idle;
    std::thread m_worker;
    bool m_quit = false;   // manual: stays set
    bool m_rescan = false; // automatic: the worker clears it when it takes it
    bool m_scanning = false;
    std::map<std::u16string, mcPostPInfo> m_table; // by post name, UTF-16 code units, case kept
    Filter m_filter;
    bool m_duplicates = false;
    std::vector<QueuedBox> m_queued;
    std::function<std::filesystem::path()> m_folder;
    Reader m_reader;
};

// What start-up asks of the scanner once the main window exists: a scan that lists every post
// processor.
bool RequestFirstPostProcessorScan();

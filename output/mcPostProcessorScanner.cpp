#include "output/mcPostProcessorScanner.h"

#include <system_error>

#include "foundation/files/utDataFolders.h"
#include "foundation/files/utDirRead.h"
#include "foundation/text/utMessages.h"
#include "output/mcConfigPostProcessor.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"
#include "platform/ThreadMessageHandler.h"
#include "toolpaths/mcToolpathTexts.h"

namespace {

constexpr unsigned kMessageStyle = 128;

// Keeps the boxes a worker's reading would show.
class QueueingHandler : public MessageHandler {
public:
    struct Box {
        std::string text;
        std::string caption;
        unsigned flags;
    };
    int Show(WindowHandle, const std::string& text, const std::string& caption, unsigned flags) override
    {
        boxes.push_back({text, caption, flags});
        return DefaultAnswer(flags);
    }
    std::vector<Box> boxes;
};

// The calling thread's boxes go to the handler while it lives.
class ThreadMessages {
public:
    explicit ThreadMessages(MessageHandler* handler) : m_saved(InstallThreadMessageHandler(handler)) {}
    ~ThreadMessages() { InstallThreadMessageHandler(m_saved); }
    ThreadMessages(const ThreadMessages&) = delete;
    ThreadMessages& operator=(const ThreadMessages&) = delete;

private:
    MessageHandler* m_saved;
};

} // namespace

mcPostPInfo mcPostPInfo::FromPostProcessor(mcConfigPostProcessor& pp, const std::string& path)
{
    mcPostPInfo info;
    info.postName = pp.GetPostName();
    info.extension = pp.GetFileExtension();
    info.fileTitle = std::filesystem::path(path).stem().string();
    info.path = path;
    info.hasToolChange = pp.Supports(ofToolChange);
    info.takesArcs = pp.Supports(ofArcs);
    info.printDirect = pp.Supports(ofPrintDirect);
    info.wrapsX = pp.Supports(ofWrapX);
    info.wrapsY = pp.Supports(ofWrapY);
    info.hasDirectOutput = pp.Supports(ofDirectOutput);
    if (info.hasDirectOutput)
        info.directOutput = pp.GetDirectOutput() ? pp.GetDirectOutput() : "";
    info.hasRunExeAfter = pp.Supports(ofRunExeAfter);
    if (info.hasRunExeAfter)
        info.runExeAfter = pp.GetRunExeAfter();
    info.hasRotaryIndex = pp.Supports(ofRotaryIndex);
    info.rotary = pp.Supports(ofRotary);
    info.takesDrillBanks = pp.Supports(ofReserved3);
    return info;
}

mcPostProcessorScanner::mcPostProcessorScanner()
    : m_folder([] { return GetPostProcessorFolder(); }),
      m_reader([](const std::string& path) { return std::make_unique<mcConfigPostProcessor>(path); })
{
}

mcPostProcessorScanner::~mcPostProcessorScanner()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_signal.notify_all();
    if (m_worker.joinable())
        m_worker.join();
}

mcPostProcessorScanner& mcPostProcessorScanner::Get()
{
    static mcPostProcessorScanner scanner;
    return scanner;
}

void mcPostProcessorScanner::SetFolder(std::function<std::filesystem::path()> folder)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_folder = std::move(folder);
}

void mcPostProcessorScanner::SetReader(Reader reader)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_reader = std::move(reader);
}

mcPostProcessorScanner::Reader mcPostProcessorScanner::GetReader() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_reader;
}

bool mcPostProcessorScanner::RequestScan(Filter filter)
{
    ShowQueuedMessages();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_worker.joinable()) {
        try {
            m_worker = std::thread(&mcPostProcessorScanner::WorkerLoop, this);
        } catch (const std::system_error&) {
            return false;
        }
    }
    m_filter = std::move(filter);
    m_rescan = true;
    m_signal.notify_all();
    return true;
}

void mcPostProcessorScanner::CopyTo(std::vector<mcPostPInfo>& list)
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The worker needs nothing of this thread, so waiting for it cannot block it.
        m_idle.wait(lock, [this] { return (!m_rescan && !m_scanning) || m_quit; });
        for (const auto& entry : m_table)
            list.push_back(entry.second);
    }
    ShowQueuedMessages();
}

bool mcPostProcessorScanner::HadDuplicates() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_duplicates;
}

void mcPostProcessorScanner::WorkerLoop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_signal.wait(lock, [this] { return m_rescan || m_quit; });
        // The rescan is looked at first, as the worker's wait lists it first.
        if (m_rescan) {
            m_rescan = false;
            m_scanning = true;
            lock.unlock();
            Scan();
            lock.lock();
            m_scanning = false;
            m_idle.notify_all();
            continue;
        }
        if (m_quit)
            return;
    }
}

bool mcPostProcessorScanner::Scan()
{
    Filter filter;
    Reader reader;
    std::filesystem::path folder;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        filter = m_filter;
        reader = m_reader;
        folder = m_folder ? m_folder() : std::filesystem::path();
    }
    QueueingHandler boxes;
    std::map<std::u16string, mcPostPInfo> table;
    bool duplicates = false;
    bool stopped = false;
    {
        ThreadMessages capture(&boxes);
        std::vector<std::string> paths;
        if (!folder.empty())
            utDirRead::ListFiles(folder.string(), "*.pp", paths);
        for (const std::string& path : paths) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_quit) {
                    stopped = true;
                    break;
                }
            }
            std::unique_ptr<mcConfigPostProcessor> pp = reader(path);
            if (!pp || pp->LoadFailed())
                continue; // its reading has reported why
            if (filter && !filter(*pp))
                continue;
            mcPostPInfo info = mcPostPInfo::FromPostProcessor(*pp, path);
            // A name already listed leaves info as it is (try_emplace moves only what it inserts).
            auto [at, inserted] = table.try_emplace(Utf8ToUtf16(info.postName), std::move(info));
            if (!inserted) {
                duplicates = true;
                mcShowToolpathMessage(mcMsgDuplicatePostName, {info.postName, at->second.path, info.path},
                                      kMessageStyle);
            }
        }
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    for (QueueingHandler::Box& box : boxes.boxes)
        m_queued.push_back({std::move(box.text), std::move(box.caption), box.flags});
    if (stopped)
        return false;
    m_table.swap(table);
    m_duplicates = duplicates;
    return true;
}

void mcPostProcessorScanner::ShowQueuedMessages()
{
    std::vector<QueuedBox> boxes;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        boxes.swap(m_queued);
    }
    for (const QueuedBox& box : boxes)
        ShowMessage(box.text, box.flags, box.caption);
}

bool RequestFirstPostProcessorScan()
{
    return mcPostProcessorScanner::Get().RequestScan([](mcConfigPostProcessor&) { return true; });
}

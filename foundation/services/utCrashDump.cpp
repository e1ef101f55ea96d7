/*
 * Asks the user after a fatal error whether to save a dump, writes it through CrashSignals and
 * reports the outcome. One mutex-guarded state holds the application name and the dump folder;
 * installing the handler or setting the folder also passes the resulting title and path on to
 * CrashSignals. An uncaught exception arrives through the terminate handler, which runs the same
 * filter and then aborts. InstallCrashHandler resets the folder to the temporary one, so a folder
 * of the program's own must be set after it.
 */
#include "foundation/services/utCrashDump.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <mutex>

#include "foundation/services/AppMessageHooks.h"
#include "platform/MessageBox.h"

namespace {

// Where the dump is to be sent: the maker's support address.
constexpr const char* kSupportAddress = "support@korvane.com";

// The mutex guards all the other fields. A folder that is set ends in '/', and an empty one stands
// for the temporary folder.
struct CrashHandlerState {
    std::mutex mutex;
    std::string name;
    std::string folder;
    std::terminate_handler previousTerminate = nullptr;
    bool terminateHooked = false;
};

CrashHandlerState& State()
{
    static CrashHandlerState state;
    return state;
}

std::string TemporaryFolder()
{
    // The error_code overload reports failure without throwing; a failure or an empty answer falls
    // back to /tmp.
    std::error_code ec;
    std::string folder = std::filesystem::temp_directory_path(ec).string();
    return ec || folder.empty() ? std::string("/tmp") : folder;
}

std::string WithSeparator(std::string folder)
{
    // Both "/tmp" and "/tmp/" come out as "/tmp/", so that PathOf can append the file name
    // directly.
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

std::string NameOf(const CrashHandlerState& state) { return state.name.empty() ? "Application" : state.name; }

// Expects the caller to hold the mutex, which is not recursive; calling GetCrashDumpPath from
// under the lock would deadlock. The name Demo and the folder /data/ give /data/Demo.dmp.
std::string PathOf(const CrashHandlerState& state)
{
    const std::string folder = state.folder.empty() ? WithSeparator(TemporaryFolder()) : state.folder;
    return folder + NameOf(state) + ".dmp";
}

// Hands the current path and name to the signal handler's fixed buffers.
void PublishToSignalHandler(const CrashHandlerState& state)
{
    CrashSignals::SetTitle(NameOf(state));
    CrashSignals::SetReportPath(PathOf(state));
}

std::string Format(const char* format, const std::string& path, int error)
{
    // snprintf cuts the text at 4199 characters plus the terminator, so an overlong path is
    // shortened in the message. A format without %d ignores the error argument.
    char buf[4200];
    std::snprintf(buf, sizeof buf, format, path.c_str(), error);
    return buf;
}

// An exception nobody caught: the filter asks and reports, then the abort must not write
// the dump a second time.
[[noreturn]] void OnTerminate()
{
    // Declared out here because info.what points into it until the filter returns. An exception
    // not derived from std::exception keeps this default text.
    std::string what = "unknown exception";
    bool haveException = false;
    if (auto current = std::current_exception()) {
        haveException = true;
        try {
            // Rethrowing is how the message is reached, as an exception_ptr does not reveal what
            // it holds.
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
    }
    CrashInfo info;
    info.what = haveException ? what.c_str() : "terminate called without an exception";
    CrashDumpFilter(&info);
    CrashSignals::SuppressNextReport();
    std::abort();
}

} // namespace

void InstallCrashHandler(std::string_view applicationName)
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.name = applicationName.empty() ? std::string("Application") : std::string(applicationName);
    state.folder = WithSeparator(TemporaryFolder());
    // Published before the handlers go in, so that they have a title and path from the start.
    PublishToSignalHandler(state);
    CrashSignals::Install();
    // Hooked once only: a second set_terminate would return OnTerminate itself, and
    // RemoveCrashHandler would then restore that instead of the earlier handler.
    if (!state.terminateHooked) {
        state.previousTerminate = std::set_terminate(OnTerminate);
        state.terminateHooked = true;
    }
}

void SetCrashDumpFolder(std::string_view folder)
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.folder = WithSeparator(folder.empty() ? TemporaryFolder() : std::string(folder));
    PublishToSignalHandler(state);
}

void ReleaseCrashHandlerTexts()
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    // clear alone keeps the capacity; shrink_to_fit asks for the memory back. From here on NameOf
    // and PathOf use their defaults.
    state.name.clear();
    state.name.shrink_to_fit();
    state.folder.clear();
    state.folder.shrink_to_fit();
    CrashSignals::SetReportPath({});
}

void RemoveCrashHandler()
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    // The name and folder are kept, so GetCrashDumpPath answers as before.
    CrashSignals::Uninstall();
    if (state.terminateHooked) {
        std::set_terminate(state.previousTerminate);
        state.terminateHooked = false;
    }
}

std::string GetCrashDumpFolder()
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    return state.folder.empty() ? WithSeparator(TemporaryFolder()) : state.folder;
}

std::string GetCrashDumpPath()
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    return PathOf(state);
}

int CrashDumpFilter(const CrashInfo* info)
{
    std::string name, path;
    {
        auto& state = State();
        // Held only while copying: the message boxes wait for the user, and anything asking for
        // the dump path meanwhile would block.
        std::lock_guard lock(state.mutex);
        name = NameOf(state);
        path = PathOf(state);
    }
    HideSplashScreen();
    MessageHandler& boxes = GetMessageHandler();
    const std::string question = "A fatal error has occurred in " + name +
                                 ".\n\nPlease save a diagnostic 'dump' file and send it to " + kSupportAddress +
                                 " so that the cause can be found.\n\nDo you want to save the dump file?";
    if (boxes.Show(nullptr, question, name, MB_YESNO | MB_ICONERROR) != IDYES)
        return 0;

    // Becomes 1 only when the file was saved, and also selects the icon of the closing message.
    // Declining above returns 0 with nothing written.
    int result = 0;
    std::string text;
    // A null info is replaced by a default CrashInfo, so the report can be written without
    // details.
    const auto written = CrashSignals::WriteReportFile(path, info ? *info : CrashInfo{});
    switch (written.outcome) {
    case CrashSignals::ReportFileResult::Saved:
        text = Format("Saved dump file to '%s'", path, 0);
        result = 1;
        break;
    case CrashSignals::ReportFileResult::CreateFailed:
        text = Format("Failed to create dump file '%s' (error %d)", path, written.error);
        break;
    case CrashSignals::ReportFileResult::WriteFailed:
        text = Format("Failed to save dump file to '%s' (error %d)", path, written.error);
        break;
    }
    boxes.Show(nullptr, text, name, MB_OK | (result ? MB_ICONINFORMATION : MB_ICONERROR));
    return result;
}

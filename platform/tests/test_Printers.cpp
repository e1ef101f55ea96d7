// Raw print jobs through a private print server: cupsd on 127.0.0.1 at a free port with its
// folders in a temporary folder and a backend of the test's own that copies each job to the path
// in its device URI.
#include "platform/Printers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <signal.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/ChildProcess.h"
#include "platform/System.h"

namespace fs = std::filesystem;

namespace {

const char* const kCupsd = "/usr/sbin/cupsd";
const char* const kCupsPrograms = "/usr/lib/cups";

// The zeroed address asks for port 0, so the kernel picks an unused port and getsockname reads it
// back. Answers 0 when either call fails. Nothing holds the port between the close and the
// server's own listen.
int FreePort()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    close(s);
    return port;
}

void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The server for one test, stopped by its process id at the end.
class PrivatePrintServer {
public:
    // All that the server reads at its start is in place before the fork. The constructor does not
    // wait for the server to listen, so WaitUntilUp must come before the first request.
    PrivatePrintServer() : m_root(System::MakeTemporaryFolder("calvora-cups-")), m_port(FreePort())
    {
        const fs::path bin = m_root / "bin";
        std::error_code ec;
        // Working on a copy lets the test add its backend under ServerBin without touching the
        // installed folder.
        fs::copy(kCupsPrograms, bin, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
        fs::create_directories(bin / "backend");
        for (const char* folder : {"spool", "tmp", "cache", "state"})
            fs::create_directories(m_root / folder);
        const fs::path backend = bin / "backend" / "copyjob";
        // Without arguments the script answers the server's search for devices. For a job it cuts
        // the scheme off the URI, so copyjob:/tmp/x/job.bin gives /tmp/x/job.bin, and reads the
        // file named by the sixth argument or else standard input. The rename gives the output its
        // final name only after the copying, which the test's wait relies on.
        WriteText(backend, "#!/bin/sh\n"
                           "if [ $# -eq 0 ]; then echo 'direct copyjob \"Unknown\" \"Copy job\"'; exit 0; fi\n"
                           "out=\"${DEVICE_URI#*:}\"\n"
                           "if [ -n \"$6\" ]; then cat \"$6\" > \"$out.part\"; else cat > \"$out.part\"; fi\n"
                           "mv \"$out.part\" \"$out\"\n");
        // Only the owner may run it, so the server runs it as that owner.
        fs::permissions(backend, fs::perms::owner_all, ec);
        const std::string root = m_root.string();
        // No authentication is asked for, so lpadmin can add a queue without a password.
        WriteText(m_root / "cupsd.conf", "Listen 127.0.0.1:" + std::to_string(m_port) +
                                             "\nServerName 127.0.0.1\nLogLevel warn\nWebInterface No\n"
                                             "Browsing No\nDefaultAuthType None\n<Location />\n  Order allow,deny\n"
                                             "  Allow all\n</Location>\n<Policy default>\n  <Limit All>\n"
                                             "    Order deny,allow\n  </Limit>\n</Policy>\n");
        WriteText(m_root / "cups-files.conf",
                  "ServerRoot " + root + "\nServerBin " + root + "/bin\nDataDir /usr/share/cups\nRequestRoot " + root +
                      "/spool\nTempDir " + root + "/tmp\nCacheDir " + root + "/cache\nStateDir " + root +
                      "/state\nErrorLog " + root + "/error_log\nAccessLog " + root + "/access_log\nPageLog " + root +
                      "/page_log\nFileDevice Yes\nSandboxing Relaxed\n");
        // -f keeps the server in the foreground, so m_pid is the server itself and not a parent
        // that has already gone; the destructor needs that to stop it.
        m_pid = fork();
        if (m_pid == 0) {
            const std::string conf = root + "/cupsd.conf", files = root + "/cups-files.conf";
            execl(kCupsd, kCupsd, "-f", "-c", conf.c_str(), "-s", files.c_str(), static_cast<char*>(nullptr));
            // Reached only when execl fails. _exit ends the child without running the exit
            // handlers or flushing the buffers it inherited from the test program.
            _exit(127);
        }
    }
    ~PrivatePrintServer()
    {
        SetPrintServer("");
        // After a failed fork m_pid is -1, and kill with -1 would signal every process the user
        // may signal.
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            int status = 0;
            // Waiting for the server's end keeps it from writing into the folder while that is
            // being removed.
            waitpid(m_pid, &status, 0);
        }
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    // A copy would stop the same process and remove the same folder a second time.
    PrivatePrintServer(const PrivatePrintServer&) = delete;
    PrivatePrintServer& operator=(const PrivatePrintServer&) = delete;

    std::string Address() const { return "127.0.0.1:" + std::to_string(m_port); }
    const fs::path& Root() const { return m_root; }

    // Runs a client program of the server's; true when it succeeded. Its standard output goes to
    // output when given.
    bool Client(const std::string& program, std::vector<std::string> arguments, std::string* output = nullptr) const
    {
        arguments.insert(arguments.begin(), {"-h", Address()});
        const ChildProcessResult r = RunChildProcess(program, arguments, {}, std::chrono::seconds(20));
        if (output)
            *output = r.output;
        return r.status == ChildProcessResult::Exited && r.exitCode == 0;
    }
    // Waits until the server answers. lpstat -r succeeds whether or not a scheduler is there, so
    // its words decide.
    bool WaitUntilUp() const
    {
        for (int i = 0; i < 100; ++i) {
            std::string said;
            if (Client("lpstat", {"-r"}, &said) && said.find("is running") != std::string::npos &&
                said.find("not running") == std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

private:
    fs::path m_root;
    int m_port;
    pid_t m_pid = -1;
};

// Makes the calls in the order printer, document, page, data, and returns at the first that fails
// without closing what is open.
bool Send(RawPrintService& service, const std::string& printer, const std::string& bytes)
{
    if (!service.OpenPrinter(printer) || !service.StartDoc("Profile 1", "RAW") || !service.StartPage())
        return false;
    // 300000 bytes go out as 29 pieces of 10240 and a last one of 3040.
    for (size_t at = 0; at < bytes.size(); at += 10240)
        if (!service.Write(bytes.data() + at, std::min<size_t>(10240, bytes.size() - at)))
            return false;
    return service.EndPage() && service.EndDoc() && service.ClosePrinter();
}

} // namespace

TEST(RawPrinting, JobArrivesByteForByteThroughAPrivatePrintServer)
{
    if (!fs::exists(kCupsd) || !fs::is_directory(kCupsPrograms))
        GTEST_SKIP() << "the print server (cups-daemon) is not installed";
    PrivatePrintServer server;
    ASSERT_TRUE(server.WaitUntilUp());
    const fs::path out = server.Root() / "job.bin";
    // -E after -p enables the queue and lets it accept jobs; before -p it would ask for
    // encryption. No driver is named, so the queue passes the data on unfiltered.
    ASSERT_TRUE(server.Client("lpadmin", {"-p", "cnc", "-E", "-v", "copyjob:" + out.string()}));
    SetPrintServer(server.Address());

    bool listed = false;
    for (const PrinterInfo& p : ListLocalPrinters())
        listed |= p.name == "cnc";
    EXPECT_TRUE(listed);

    std::string bytes(300000, '\0');
    // Spreads the values over the whole byte range, zero and control bytes included, so that a
    // text conversion on the way would show.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 2654435761u) >> 13);
    std::unique_ptr<RawPrintService> service = MakeRawPrintService();
    ASSERT_TRUE(Send(*service, "cnc", bytes));
    // A closed printer does not mean that the backend has run, so the test waits up to about 20 s
    // for the file's final name.
    for (int i = 0; i < 200 && !fs::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(fs::exists(out));
    // Compared as a bool, so a mismatch does not print 300000 bytes.
    EXPECT_TRUE(Slurp(out) == bytes);

    // A queue the server does not know cannot be opened.
    std::unique_ptr<RawPrintService> other = MakeRawPrintService();
    EXPECT_FALSE(other->OpenPrinter("no-such-queue"));
}

TEST(RawPrinting, NoServerMeansNoPrinterToOpen)
{
    std::unique_ptr<RawPrintService> service = MakeRawPrintService();
    EXPECT_FALSE(service->OpenPrinter("anything"));
    EXPECT_FALSE(service->StartDoc("x", "RAW"));
}

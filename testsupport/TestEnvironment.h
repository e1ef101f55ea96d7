#pragma once
// Every test executable runs in a sandbox: the profile, the data folders and the user-files
// folder point into a fresh temporary folder, no print server is reachable, and message boxes
// are recorded, not shown.

#include <filesystem>

#include "platform/MessageBox.h"

namespace testing {
class Environment;
}

namespace testsupport {

// The environment that sets the sandbox up and removes it; the test main installs it.
::testing::Environment* MakeSandboxEnvironment();
// The temporary folder of this test run (removed at exit).
const std::filesystem::path& SandboxFolder();
// The recording handler installed for the whole run; tests clear it before they look.
RecordingMessageHandler& Messages();
// A fresh empty folder inside the sandbox, for one test's files.
std::filesystem::path FreshFolder(const char* name);

} // namespace testsupport

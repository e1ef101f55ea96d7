#pragma once
// Points the program's profile at a new empty file in the sandbox, for one test.

#include <filesystem>

#include "platform/ProfileStore.h"
#include "testsupport/TestEnvironment.h"

namespace testsupport {

inline std::filesystem::path UseFreshProfile()
{
    std::filesystem::path file = FreshFolder("profile") / "CalvoraV4.ini";
    ProfileStore::Program().SetPath(file);
    return file;
}

} // namespace testsupport

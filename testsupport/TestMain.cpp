// The main of every test program: the sandbox, and the stored classes of the libraries the program
// tests (CALVORA_REGISTER_CLASSES names that library's registration function), so that tests read
// records of classes they never name.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testsupport/TestEnvironment.h"

#ifdef CALVORA_REGISTER_CLASSES
void CALVORA_REGISTER_CLASSES();
#endif

int main(int argc, char** argv)
{
#ifdef CALVORA_REGISTER_CLASSES
    CALVORA_REGISTER_CLASSES();
#endif
    ::testing::InitGoogleMock(&argc, argv);
    ::testing::AddGlobalTestEnvironment(testsupport::MakeSandboxEnvironment());
    return RUN_ALL_TESTS();
}

// The main of every test program: the sandbox, and the stored classes of the libraries the program
// tests (CALVORA_REGISTER_CLASSES names that library's registration function), so that tests read
// records of classes they never name. Under ctest each test has a budget of threads
// (CALVORA_TEST_THREADS), which OpenMP takes unless OMP_NUM_THREADS names a count of its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testsupport/TestEnvironment.h"
#include "testsupport/TestThreadBudget.h"

#ifdef CALVORA_REGISTER_CLASSES
void CALVORA_REGISTER_CLASSES();
#endif

int main(int argc, char** argv)
{
    testsupport::ApplyTestThreadBudget();
#ifdef CALVORA_REGISTER_CLASSES
    CALVORA_REGISTER_CLASSES();
#endif
    ::testing::InitGoogleMock(&argc, argv);
    ::testing::AddGlobalTestEnvironment(testsupport::MakeSandboxEnvironment());
    return RUN_ALL_TESTS();
}

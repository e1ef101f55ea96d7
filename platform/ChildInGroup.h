#pragma once
// Runs a program from its argument vector (argv[0] is the program, looked up along PATH when it
// holds no '/') and waits for it. No shell sees the arguments. Unlike RunChildProcess the child
// stays in the caller's process group and shares its standard input, output and error, so that
// whoever limits the caller's group in time limits the child too.

#include <string>
#include <vector>

// The child's exit status; 128 + the signal that ended it; -1 when it could not be started (then
// *error, when given, says why).
int RunChildInGroup(const std::vector<std::string>& argv, std::string* error = nullptr);

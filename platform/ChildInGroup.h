#pragma once
// Runs a program from its argument vector (argv[0] is the program, looked up along PATH when it
// holds no '/') and waits for it. No shell sees the arguments. Unlike RunChildProcess the child
// stays in the caller's process group and shares its standard input, output and error, so that
// whoever limits the caller's group in time limits the child too.

#include <functional>
#include <string>
#include <vector>

// The child's exit status; 128 + the signal that ended it; -1 when it could not be started (then
// *error, when given, says why).
int RunChildInGroup(const std::vector<std::string>& argv, std::string* error = nullptr);

// Runs each job in a child process of its own, forked from this one (which must have no other
// threads) and in its group, all at once, and waits for them all. A job's answer is its child's
// exit status. 0 when every job answered 0; otherwise the first other status in job order (128 +
// the signal for a child that a signal ended, -1 for one that could not be forked).
int RunForkedInGroup(const std::vector<std::function<int()>>& jobs);

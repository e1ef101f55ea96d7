#pragma once
// The file load and save progress window as the readers and writers of job streams see it: one
// step at a time, each also letting the window handle its pending messages. Nothing happens until
// the application installs its hook, nor while no such window is open.

#include <functional>

struct utFileProgressHooks {
    std::function<void()> step; // advances the open window by one step and pumps its messages
};

// Replaces the installed hooks and returns the old ones.
utFileProgressHooks InstallFileProgressHooks(utFileProgressHooks hooks);

void StepFileProgress();

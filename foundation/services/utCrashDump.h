#pragma once
// The crash handler: what the program leaves behind when it dies. Installed once at start-up,
// it keeps the application's name and the dump folder; the dump is "<folder><name>.dmp".
//
// Two roads lead to a dump. A fatal signal (a bad memory access, an illegal instruction, an
// abort) writes the dump at once without asking (platform/CrashSignals.h: no box can be shown
// safely inside a signal handler) and ends the process with that signal. An unhandled C++
// exception reaches CrashDumpFilter instead, which asks first and reports in boxes.

#include <string>
#include <string_view>

#include "platform/CrashSignals.h"

// Keeps the name ("Application" when empty), sets the dump folder to the system's temporary
// folder, and installs the fatal-signal handler and the unhandled-exception hook.
void InstallCrashHandler(std::string_view applicationName = {});
// Replaces the dump folder (the system's temporary folder when empty); a final '/' is added
// when missing.
void SetCrashDumpFolder(std::string_view folder);
// Drops the kept name and folder at exit; a fatal signal after this writes no dump.
void ReleaseCrashHandlerTexts();
// Takes the handlers out again (the ones before InstallCrashHandler come back).
void RemoveCrashHandler();

std::string GetCrashDumpFolder();
std::string GetCrashDumpPath();

// Asks (Yes/No, captioned with the application name) whether to save a diagnostic dump; on Yes
// writes the report of info (null: no signal, no exception text) with a backtrace to the dump
// path and shows "Saved dump file to '<path>'", or the failure, in an OK box. Returns 1 when a
// dump was written, 0 otherwise (answered No, or the file could not be made or written).
int CrashDumpFilter(const CrashInfo* info);

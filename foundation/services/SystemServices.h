#pragma once
// Small services of the operating system that the program reports with.

#include <cstdint>
#include <string>

// The system's text for an error code (an errno value here), up to its first line end; for a
// code the system does not know, "Unknown error 0x%08x (%d)" with the code and its low 16 bits.
std::string GetSystemErrorText(uint32_t errorCode);
// The part of a path after its last separator ("/" or "\"); the whole text when it has none.
std::string FileNameOfPath(const std::string& path);

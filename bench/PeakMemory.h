#pragma once
// The process's peak resident memory, as the benchmarks print it beside their timings.

#include <fstream>
#include <string>

// In MB, from the kernel's status of the process (0 where there is none).
inline double PeakMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == "VmHWM:") {
            double kilobytes = 0;
            status >> kilobytes;
            return kilobytes / 1024.0;
        }
    return 0.0;
}

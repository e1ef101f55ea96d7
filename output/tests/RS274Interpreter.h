#pragma once
// LinuxCNC's rs274 interpreter as a reader of our machine files that owes nothing to our post
// processors: a file runs in batch mode and its canonical output is read back as moves and dwells.
// scripts/deps.sh installs it with linuxcnc-uspace. Every file runs against a tool table of its
// own in which tools 1 to 99 have no length, so that tool changes and length offsets are
// accepted and the positions stay those of the program.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ChildProcess.h"

namespace rs274 {

struct Canonical {
    enum Kind { Traverse, Feed, Arc } kind;
    double x, y, z;
    double cx = 0, cy = 0;
    int turn = 0; // -1 clockwise, 1 anticlockwise
    std::string line;
};

// The arguments of the canonical calls named `name(` on the output's lines, one list a call.
inline std::vector<std::pair<std::string, std::vector<double>>> Calls(const std::string& output,
                                                                      const std::vector<std::string>& names)
{
    std::vector<std::pair<std::string, std::vector<double>>> calls;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        for (const std::string& name : names) {
            const size_t at = line.find(name + "(");
            if (at == std::string::npos)
                continue;
            const size_t open = at + name.size() + 1;
            const size_t close = line.find(')', open);
            if (close == std::string::npos)
                break;
            std::vector<double> v;
            std::istringstream args(line.substr(open, close - open));
            std::string arg;
            while (std::getline(args, arg, ','))
                v.push_back(std::stod(arg));
            calls.emplace_back(line, std::move(v));
            break;
        }
    }
    return calls;
}

// The moves of rs274's canonical output: STRAIGHT_TRAVERSE(x, y, z, a, b, c), STRAIGHT_FEED(...)
// and ARC_FEED(end x, end y, centre x, centre y, turn, end z, a, b, c).
inline std::vector<Canonical> ReadCanonical(const std::string& output)
{
    std::vector<Canonical> moves;
    for (const auto& [line, v] : Calls(output, {"STRAIGHT_TRAVERSE", "STRAIGHT_FEED", "ARC_FEED"})) {
        Canonical c{};
        c.line = line;
        if (line.find("ARC_FEED(") != std::string::npos) {
            EXPECT_EQ(v.size(), 9u) << line;
            if (v.size() < 6)
                continue;
            c.kind = Canonical::Arc;
            c.x = v[0];
            c.y = v[1];
            c.cx = v[2];
            c.cy = v[3];
            c.turn = int(v[4]);
            c.z = v[5];
        } else {
            EXPECT_EQ(v.size(), 6u) << line;
            if (v.size() < 3)
                continue;
            c.kind = line.find("STRAIGHT_TRAVERSE(") != std::string::npos ? Canonical::Traverse : Canonical::Feed;
            c.x = v[0];
            c.y = v[1];
            c.z = v[2];
        }
        moves.push_back(c);
    }
    return moves;
}

// The seconds of each DWELL call, in order.
inline std::vector<double> ReadDwells(const std::string& output)
{
    std::vector<double> seconds;
    for (const auto& [line, v] : Calls(output, {"DWELL"})) {
        EXPECT_EQ(v.size(), 1u) << line;
        if (!v.empty())
            seconds.push_back(v[0]);
    }
    return seconds;
}

inline ChildProcessResult Run(const std::filesystem::path& file)
{
    using namespace std::chrono_literals;
    const std::filesystem::path tools = file.parent_path() / "rs274-tools.tbl";
    {
        std::ofstream table(tools, std::ios::binary);
        for (int t = 1; t <= 99; ++t)
            table << "T" << t << " P" << t << " Z0 D0\n";
    }
    // rs274 keeps its tool table in a memory-mapped file in the home folder, truncated at each
    // start: two runs at once (the test shards) tore it from under each other (a bus error). Each
    // run keeps its own beside its input, and the real home folder is left alone.
    ChildProcessResult r = RunChildProcess("rs274", {"-t", tools.string(), "-g", file.string()}, file.parent_path(),
                                           60s, {{"HOME", file.parent_path().string()}});
    EXPECT_EQ(r.status, ChildProcessResult::Exited)
        << "rs274 did not run (scripts/deps.sh installs it with linuxcnc-uspace): " << r.error;
    return r;
}

} // namespace rs274

// The PostScript reader's header check and its copy with procedure sets: any bytes are checked
// within their first 32,000; the needed sets never repeat (without regard to case); a copy starts
// with the source's first line and holds every byte of the source after it.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "import/PScriptHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The set files' folder goes when the target ends.
    static const System::TemporaryFolderScope folder("calvora-fuzz-sets-");
    static const std::filesystem::path sets = [] {
        std::ofstream(folder.path / "Pro.ps_inc") << "/pro 1 def\n" << std::string(1500, 'p') << "\n";
        std::ofstream(folder.path / "Tail_Adobe_.ps_inc") << "/tail 2 def";
        return folder.path;
    }();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    geBox2 box;
    std::vector<std::string> needed;
    if (!CheckPostScriptHeader(bytes, box, needed))
        return 0;
    for (size_t i = 0; i < needed.size(); ++i)
        for (size_t j = i + 1; j < needed.size(); ++j)
            if (std::equal(needed[i].begin(), needed[i].end(), needed[j].begin(), needed[j].end(),
                           [](char a, char b) { return std::tolower(uint8_t(a)) == std::tolower(uint8_t(b)); }))
                __builtin_trap();
    const std::filesystem::path source = fuzz::ScratchFile("source.eps", data, size);
    const std::filesystem::path copy = source.parent_path() / "copy.eps";
    if (!CopyWithProcedureSets(source, copy, needed, sets))
        return 0;
    const std::vector<uint8_t> copied = fuzz::FileBytes(copy);
    const size_t end = bytes.find_first_of("\r\n");
    const size_t firstLine = end + ((bytes[end] == '\r' && end + 1 < size && bytes[end + 1] == '\n') ? 2 : 1);
    if (copied.size() < size || !std::equal(data, data + firstLine, copied.begin()) ||
        !std::equal(data + firstLine, data + size, copied.end() - std::ptrdiff_t(size - firstLine)))
        __builtin_trap();
    return 0;
}

// The DXF import's first pass, which stands between a file and dxflib: any bytes give a failure
// or a text that dxflib can read without looping or sizing a buffer from a damaged count. The
// text handed on is checked here line by line: no line beyond the 1,023 characters dxflib reads,
// and every count dxflib sizes from (vertices, knots, control and fit points, loops, edges) between
// 0 and the number of groups of its entity. A strict pass that succeeds reports nothing.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "import/DxfDrawing.h"

namespace {

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    return text;
}

void CheckHandedOn(const std::string& text)
{
    std::vector<std::string_view> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        const size_t stop = end == std::string::npos ? text.size() : end;
        if (stop - at > 1023)
            __builtin_trap();
        lines.push_back(std::string_view(text).substr(at, stop - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    // Each entity: its type, its groups and its largest count.
    std::string_view type;
    long long groups = 0, largest = 0;
    const auto close = [&] {
        if (largest > groups)
            __builtin_trap();
    };
    for (size_t i = 0; i + 1 < lines.size(); i += 2) {
        const int code = std::atoi(std::string(Trimmed(lines[i])).c_str());
        const std::string_view value = Trimmed(lines[i + 1]);
        if (code == 0) {
            close();
            type = value;
            groups = largest = 0;
            continue;
        }
        ++groups;
        if (IsDxfSizingCount(type, code)) {
            const long long count = std::strtoll(std::string(value).c_str(), nullptr, 10);
            if (count < 0)
                __builtin_trap();
            largest = count > largest ? count : largest;
        }
    }
    close();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const bool lenient : {false, true}) {
        std::string kept, why;
        std::vector<odaAuditReport> reports;
        if (!CheckDxfText(bytes, lenient, kept, reports, why)) {
            if (why.empty())
                __builtin_trap();
            continue;
        }
        if (!lenient && !reports.empty())
            __builtin_trap();
        CheckHandedOn(kept);
    }
    return 0;
}

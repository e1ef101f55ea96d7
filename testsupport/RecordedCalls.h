#pragma once
// What the recording fakes share: the recorded calls of one kind, in order.

#include <string>
#include <vector>

namespace testsupport {

template <class Call> std::vector<Call> CallsOfKind(const std::vector<Call>& calls, const std::string& what)
{
    std::vector<Call> out;
    for (const Call& call : calls)
        if (call.what == what)
            out.push_back(call);
    return out;
}

} // namespace testsupport

#pragma once
// The curve approximation's internal consistency checks. A failed check throws ApxCheckFailed
// carrying the checked expression's text; the approximator's entry point catches it, reports the
// internal error and frees the run, so a broken invariant never ends the program.

#include <cstring>
#include <stdexcept>
#include <string>

namespace apx {

class ApxCheckFailed : public std::logic_error {
public:
    explicit ApxCheckFailed(const std::string& expression) : std::logic_error(expression) {}
    // The checked expression as written in the source.
    const char* expression() const noexcept { return what(); }
};

// Test seam: while set, the check known by this text fails wherever it is evaluated, so that the
// path from a broken invariant to the entry point can be exercised on well-formed input.
inline const char* g_failingCheck = nullptr;

inline bool CheckForcedToFail(const char* text)
{
    return g_failingCheck != nullptr && std::strcmp(g_failingCheck, text) == 0;
}

} // namespace apx

// Throws apx::ApxCheckFailed(text) unless expr holds; for a check known by a text other than the
// code's own expression.
#define APX_CHECK_TEXT(expr, text) \
    do { \
        if (!(expr) || ::apx::CheckForcedToFail(text)) \
            throw ::apx::ApxCheckFailed(text); \
    } while (false)

// Throws apx::ApxCheckFailed("expr") unless expr holds.
#define APX_CHECK(expr) APX_CHECK_TEXT(expr, #expr)

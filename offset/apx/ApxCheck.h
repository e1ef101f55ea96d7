#pragma once
// The curve approximation's internal consistency checks. A failed check throws ApxCheckFailed
// carrying the checked expression's text; the approximator's entry point catches it, reports the
// internal error and frees the run, so a broken invariant never ends the program.

#include <stdexcept>
#include <string>

namespace apx {

class ApxCheckFailed : public std::logic_error {
public:
    explicit ApxCheckFailed(const std::string& expression) : std::logic_error(expression) {}
    // The checked expression as written in the source.
    const char* expression() const noexcept { return what(); }
};

} // namespace apx

// Throws apx::ApxCheckFailed("expr") unless expr holds.
#define APX_CHECK(expr) \
    do { \
        if (!(expr)) \
            throw ::apx::ApxCheckFailed(#expr); \
    } while (false)

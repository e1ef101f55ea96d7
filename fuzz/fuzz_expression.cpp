// The formula of a number field, as typed.
#include <string>

#include "foundation/text/ExpressionEvaluator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string error;
    EvaluateExpressionText(std::string(reinterpret_cast<const char*>(data), size), error);
    return 0;
}

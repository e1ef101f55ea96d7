#pragma once
// The names of a parameter list head first, as the parameter records' tests compare them.

#include <string>
#include <vector>

#include "foundation/params/utParameterObject.h"

namespace testrecords {

inline std::vector<std::string> Names(const utParameterObject& object)
{
    std::vector<std::string> names;
    for (size_t i = 0; i < object.GetParameters().GetCount(); ++i)
        names.emplace_back(object.GetParameters().GetAt(i)->GetName());
    return names;
}

} // namespace testrecords

#include "components/cmComponentTexts.h"

#include "foundation/text/utStringTable.h"

namespace {

const char* BuiltInText(unsigned id)
{
    switch (id) {
    case 556: return "Working Model";
    case 558: return "Group";
    case 780: return "Component %d";
    case 782: return "Select one open vector, or closed vectors only, to split the component with.";
    case 783: return "The vectors do not split the component: all of its heights lie on one side.";
    case 784: return "Split Component";
    case 785: return "Edit Component";
    case 786: return " Group";
    case 800: return " Merged";
    case 837: return "The component has no heights over the material block (or it is hidden), so it cannot be edited.";
    default: return "";
    }
}

} // namespace

std::string cmComponentText(unsigned id)
{
    std::string text;
    if (LookupString(id, text) && !text.empty())
        return text;
    return BuiltInText(id);
}

std::string cmNumberedComponentName(int n)
{
    std::string text = cmComponentText(780);
    const size_t at = text.find("%d");
    if (at == std::string::npos)
        return text + " " + std::to_string(n);
    return text.replace(at, 2, std::to_string(n));
}

#include "cad/kcLayerPreviews.h"

#include <algorithm>
#include <vector>

#include "cad/kcCadObject.h"

namespace {

std::vector<const RuntimeClass*>& PreviewClasses()
{
    static std::vector<const RuntimeClass*> classes;
    return classes;
}

} // namespace

void kcRegisterLayerPreviewClass(const RuntimeClass* cls)
{
    auto& classes = PreviewClasses();
    if (cls && std::find(classes.begin(), classes.end(), cls) == classes.end())
        classes.push_back(cls);
}

bool kcIsLayerPreview(const kcCadObject* object)
{
    if (!object)
        return false;
    for (const RuntimeClass* cls : PreviewClasses())
        if (object->IsKindOf(cls))
            return true;
    return false;
}

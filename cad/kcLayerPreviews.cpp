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
    // Layers ask of long runs of objects of one class: the last class's answer stands while no
    // preview class has been registered since.
    thread_local const RuntimeClass* lastClass = nullptr;
    thread_local size_t lastRegistered = 0;
    thread_local bool lastAnswer = false;
    const RuntimeClass* own = object->GetRuntimeClass();
    const std::vector<const RuntimeClass*>& classes = PreviewClasses();
    if (own == lastClass && lastRegistered == classes.size())
        return lastAnswer;
    lastAnswer =
        std::any_of(classes.begin(), classes.end(), [own](const RuntimeClass* cls) { return own->IsDerivedFrom(cls); });
    lastClass = own;
    lastRegistered = classes.size();
    return lastAnswer;
}

size_t kcLayerPreviewClassCount() { return PreviewClasses().size(); }

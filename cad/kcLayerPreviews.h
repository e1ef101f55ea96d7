#pragma once
// The drawing objects that stand for components of the 3D side (component previews and the
// active component's preview). Layers keep them in one run at the front of their list, under the
// vectors. Their classes register here together with the library's stored classes; an object is
// a preview when it is of a registered class or one derived from it.

#include <cstddef>

class kcCadObject;
struct RuntimeClass;

// Registering a class again does nothing.
void kcRegisterLayerPreviewClass(const RuntimeClass* cls);
bool kcIsLayerPreview(const kcCadObject* object);
// How many classes have registered: an answer of kcIsLayerPreview stands while this stays.
size_t kcLayerPreviewClassCount();

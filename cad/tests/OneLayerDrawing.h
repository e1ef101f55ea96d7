#pragma once
// The shared fake document with one visible user layer, made the active job's for its scope.

#include <memory>

#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeCadDocument.h"

namespace cadtest {

class OneLayerDrawing : public testsupport::FakeCadDocument {
public:
    OneLayerDrawing()
    {
        auto owned = std::make_unique<kcCadLayer>("Layer 1");
        layer = owned.get();
        layers.AddLayer(std::move(owned), -1);
    }

    kcCadLayer* layer;

private:
    testsupport::ScopedActiveCadDocument m_active{this};
};

} // namespace cadtest

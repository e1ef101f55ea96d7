// ProgressBar, the progress window of a gadget, and CombineMode, the constants of the component
// model's combine modes; and the program-wide list of the script classes.
#include <memory>
#include <string>

#include <luabind/luabind.hpp>

#include "foundation/params/luaClassRegistration.h"
#include "foundation/services/uiProgressBar.h"
#include "scripting/luaScripting.h"
#include "scripting/luaValueTypes.h"

namespace {

// The bar of a script: never cancellable, bouncing for any mode but 0. It holds the application
// busy from construction until Finished, or until the state collects it.
class luaProgressBar {
public:
    luaProgressBar(const char* title, int mode)
        : m_bar(std::make_unique<uiProgressBar>(luaTextIn(title), false, mode != 0))
    {
    }
    void SetPercentProgress(int percent) { m_bar->SetPercentProgress(percent); }
    void StepProgress() { m_bar->StepProgress(); }
    bool SetText(const char* text)
    {
        m_bar->SetText(luaTextIn(text), true);
        return true;
    }
    void Finished() { m_bar->Close(); }

private:
    std::unique_ptr<uiProgressBar> m_bar;
};

std::string ProgressBarText(const luaProgressBar&) { return "ProgressBar"; }

// Carries the combine-mode constants into scripts; nothing else.
struct luaCombineMode {};

} // namespace

bool RegisterProgressBarBinding(lua_State* state)
{
    if (!state)
        return false;
    using namespace luabind;
    module(state)[(class_<luaProgressBar>("ProgressBar")
                       .def(constructor<const char*, int>())
                       .def("SetPercentProgress", &luaProgressBar::SetPercentProgress)
                       .def("StepProgress", &luaProgressBar::StepProgress)
                       .def("SetText", &luaProgressBar::SetText)
                       .def("Finished", &luaProgressBar::Finished)
                       .enum_("constants")[(value("PINGPONG", 1), value("LINEAR", 0))]
                       .def("__tostring", &ProgressBarText))];
    return true;
}

bool RegisterCombineModeBinding(lua_State* state)
{
    if (!state)
        return false;
    using namespace luabind;
    module(state)[(
        class_<luaCombineMode>("CombineMode")
            .enum_("constants")[(value("Invalid", -1), value("Add", 0), value("Subtract", 1), value("MergeHeighest", 2),
                                 value("MergeLowest", 3), value("Multiply", 4), value("Replace", 5))])];
    return true;
}

void RegisterScriptingClasses()
{
    // Made once, in this order, and kept until the program ends.
    static const luaClassRegistration entries[] = {
        {"luaProgressBar", &RegisterProgressBarBinding}, {"luaCombineMode", &RegisterCombineModeBinding},
        {"luaMeshModel", &RegisterReliefBinding},        {"luaModelManager", &RegisterComponentManagerBinding},
        {"luaObjectNode", &RegisterComponentBindings},
    };
    (void)entries;
}

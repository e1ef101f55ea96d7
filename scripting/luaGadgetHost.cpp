/*
 * Runs gadget scripts in one Lua state that lives as long as the host object. The constructor
 * builds the state over its own allocator, opens the libraries and luabind, registers the value
 * types and then each entry of the class list, and it sets m_state only once all of that has
 * succeeded. RunFile reads a file's text and hands it to RunString, which loads and calls it and
 * passes the status to Finish, where the error text is taken and the state collected. Scripts
 * share the state, so a global set by one is still there for the next.
 */
#include "scripting/luaGadgetHost.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>

#include <lua.hpp>
#include <luabind/luabind.hpp>
#include <luabind/operator.hpp>
#include <luabind/out_value_policy.hpp>

#include "foundation/ge/geBox.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/ge/gePoint.h"
#include "foundation/params/luaClassRegistration.h"
#include "platform/Archive.h"
#include "scripting/luaComponentManager.h"
#include "scripting/luaScripting.h"
#include "scripting/luaValueTypes.h"

std::ostream& operator<<(std::ostream& out, const GUID& id) { return out << id.ToString(); }

namespace {

// Every block starts 8 bytes past the allocator's 16-byte boundary, so that the payload of a
// userdata (which Lua puts 8 bytes past its block's start) is 16-byte aligned, as luabind's
// instance records need. realloc keeps the offset: it copies the 8 leading bytes along.
constexpr size_t kShift = 8;

void* AlignedAllocate(void*, void* block, size_t, size_t size)
{
    // Lua only knows shifted pointers, so the shift is undone before free or realloc sees the
    // block. A new block of 40 bytes asks realloc for 48 and hands out base + 8.
    char* base = block ? static_cast<char*>(block) - kShift : nullptr;
    if (size == 0) {
        std::free(base);
        return nullptr;
    }
    char* grown = static_cast<char*>(std::realloc(base, size + kShift));
    // On failure the old block is still valid and Lua keeps using it, so null must be returned as
    // it is, without the shift.
    return grown ? grown + kShift : nullptr;
}

int Panic(lua_State* state)
{
    // An error outside any protected call has nowhere to go; luabind's calls are all protected.
    const char* text = lua_tostring(state, -1);
    // The exception holds its own copy of the text, so the message outlives the state that the
    // constructor's catch block closes.
    throw std::runtime_error(text ? text : "Lua panic");
}

bool IsNil(const GUID& id) { return id.IsNull(); }
std::string GuidText(const GUID& id) { return id.ToString(); }

geMatrix3 IdentityMatrix() { return geMatrix3::identity(); }
geMatrix3 TranslationMatrix(const gePoint2& offset) { return geMatrix3::translation(offset); }
geMatrix3 RotationMatrix(double degrees, const gePoint2& centre) { return geMatrix3::rotation(degrees, centre); }
geMatrix3 ScalingMatrix(const gePoint2& factors) { return geMatrix3::scaling(factors); }
geMatrix3 MatrixProduct(const geMatrix3& a, const geMatrix3& b) { return a * b; }

// The value types and the base of the program's serialisable objects, which the bindings name.
void RegisterValueTypes(lua_State* state)
{
    using namespace luabind;
    // A module without a name puts its contents in the global table. The inner parentheses chain
    // the entries with luabind's comma operator into the one scope that the brackets take. CObject
    // has no constructor here, so a script cannot make one itself. GUID needs the bound equality
    // because Lua otherwise compares two userdata by identity, not by value.
    module(state)[(class_<SerialObject>("CObject"),
                   class_<gePoint2>("gePoint2")
                       .def(constructor<>())
                       .def(constructor<double, double>())
                       .def_readwrite("x", &gePoint2::x)
                       .def_readwrite("y", &gePoint2::y),
                   class_<gePoint3>("gePoint3")
                       .def(constructor<>())
                       .def(constructor<double, double, double>())
                       .def_readwrite("x", &gePoint3::x)
                       .def_readwrite("y", &gePoint3::y)
                       .def_readwrite("z", &gePoint3::z),
                   class_<geBox2>("geBox2")
                       .def(constructor<>())
                       .def(constructor<const gePoint2&, const gePoint2&>())
                       .def_readonly("min", &geBox2::min)
                       .def_readonly("max", &geBox2::max)
                       .def("IsUnset", &geBox2::isUnset)
                       .def("Width", &geBox2::width)
                       .def("Height", &geBox2::height)
                       .def("Extend", static_cast<void (geBox2::*)(double, double)>(&geBox2::extend)),
                   class_<geMatrix3>("geMatrix3").def(constructor<>()), def("IdentityMatrix", &IdentityMatrix),
                   def("TranslationMatrix", &TranslationMatrix), def("RotationMatrix", &RotationMatrix),
                   def("ScalingMatrix", &ScalingMatrix), def("MatrixProduct", &MatrixProduct),
                   class_<GUID>("GUID")
                       .def(constructor<>())
                       .def("IsNil", &IsNil)
                       .def(const_self == const_self)
                       .def("__tostring", &GuidText),
                   class_<luaUUID_List>("luaUUID_List")
                       .def(constructor<>())
                       .def("Add", &luaUUID_List::Add)
                       .def("Count", &luaUUID_List::Count)
                       .def("Get", &luaUUID_List::Get))];
}

} // namespace

luaGadgetHost::luaGadgetHost()
{
    // The list must be filled before the loop below walks it.
    RegisterScriptingClasses();
    lua_State* state = lua_newstate(&AlignedAllocate, nullptr);
    if (!state)
        return;
    lua_atpanic(state, &Panic);
    // Nothing here runs inside a protected call, so a Lua error reaches Panic and arrives as an
    // exception.
    try {
        luaL_openlibs(state);
        luabind::open(state);
        RegisterValueTypes(state);
        for (const luaClassRegistration* entry = luaClassRegistration::GetFirst(); entry; entry = entry->GetNext())
            if (entry->registerClass)
                entry->registerClass(state);
        // A copy the state owns: the manager carries no state of its own.
        luabind::globals(state)["ComponentManager"] = luaModelManager();
    } catch (...) {
        lua_close(state);
        return;
    }
    // Set last, so that after a failure the destructor does not close the state a second time.
    m_state = state;
}

luaGadgetHost::~luaGadgetHost()
{
    if (m_state)
        lua_close(m_state);
}

bool luaGadgetHost::Finish(int status, std::string& error)
{
    if (status != LUA_OK) {
        // The text belongs to Lua and must be copied before the pop. It is null when the script
        // raised something other than a string or number, such as a table.
        const char* text = lua_tostring(m_state, -1);
        error = text ? text : "script error";
        lua_pop(m_state, 1);
    } else {
        error.clear();
    }
    // Runs after the pop, so that the error value itself can be collected too.
    Collect();
    return status == LUA_OK;
}

bool luaGadgetHost::RunString(const std::string& script, std::string& error)
{
    if (!m_state) {
        error = "no script state";
        return false;
    }
    // The equals sign makes Lua show the name as it stands, so messages begin like "gadget:3:". A
    // syntax error leaves its message on the stack just as a failed call does, so Finish can treat
    // both alike.
    int status = luaL_loadbuffer(m_state, script.data(), script.size(), "=gadget");
    if (status == LUA_OK)
        status = lua_pcall(m_state, 0, 0, 0);
    return Finish(status, error);
}

bool luaGadgetHost::RunFile(const std::filesystem::path& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path.string();
        return false;
    }
    std::stringstream text;
    // An empty file sets the fail bit of text, but str() is still an empty string, which runs as a
    // script that does nothing.
    text << in.rdbuf();
    return RunString(text.str(), error);
}

void luaGadgetHost::Collect()
{
    if (m_state)
        lua_gc(m_state, LUA_GCCOLLECT, 0);
}

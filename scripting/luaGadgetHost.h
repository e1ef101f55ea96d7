#pragma once
// The host that runs gadget scripts: one Lua state with the standard libraries, luabind and the
// value types the program's bindings take and return (gePoint2, gePoint3, geBox2, geMatrix3, the
// GUID, the GUID list luaUUID_List and the group list positions), then every registration of the
// program-wide list of script classes (RegisterScriptingClasses makes it), and a global
// ComponentManager. After each script the state collects all it can, so an object a script let go
// (a ProgressBar left open, a Relief it made) is destroyed before the call returns.
//
// Blocks of the state start 8 bytes past a 16-byte boundary: luabind keeps 16-byte-aligned
// records in userdata, whose payload Lua puts 8 bytes past the start of its block.

#include <filesystem>
#include <string>

struct lua_State;

class luaGadgetHost {
public:
    // A state ready for scripts; IsReady answers false when one could not be made.
    luaGadgetHost();
    ~luaGadgetHost();
    luaGadgetHost(const luaGadgetHost&) = delete;
    luaGadgetHost& operator=(const luaGadgetHost&) = delete;

    bool IsReady() const { return m_state != nullptr; }
    lua_State* GetState() const { return m_state; }

    // Runs a script; false with the script's error text (syntax or run time) in error. What the
    // script did before an error stays done.
    bool RunString(const std::string& script, std::string& error);
    // The same for a script file (its text read as it is); a file that cannot be read is an error.
    bool RunFile(const std::filesystem::path& path, std::string& error);
    // Collects everything the state no longer reaches.
    void Collect();

private:
    bool Finish(int status, std::string& error);

    lua_State* m_state = nullptr;
};

#pragma once
// Private to scripting/: luabind's view of the value types the bindings share with the host.

#include <cstdint>
#include <string>
#include <vector>

#include <luabind/luabind.hpp>

#include "platform/Guid.h"

// An ordered list of GUIDs, filled head to tail. Lists the bindings return belong to the script.
class luaUUID_List {
public:
    void Add(const GUID& id) { m_ids.push_back(id); }
    int Count() const { return static_cast<int>(m_ids.size()); }
    // The GUID at index (from 0); a script error outside the list.
    GUID Get(int index) const;
    const std::vector<GUID>& Ids() const { return m_ids; }

private:
    std::vector<GUID> m_ids;
};

// A place in a component group's list of children: the group's GUID and an index, checked against
// the group on every use. Scripts see an empty position as nil and any other as an opaque text.
struct luaListPosition {
    GUID group = GUID::Null();
    size_t index = 0; // the group's own position: 1 for its head, 0 for the end
    bool IsEmpty() const { return index == 0; }
};

// A script's text as the program's (through the shared conversion buffers) and back.
std::string luaTextIn(const char* text);
std::string luaTextOut(const std::string& text);

// Raises a script error with the text (luabind turns the exception into a Lua error).
[[noreturn]] void luaScriptError(const std::string& text);

namespace luabind {

template <> struct default_converter<luaListPosition> : native_converter_base<luaListPosition> {
    static int compute_score(lua_State* state, int index);
    luaListPosition from(lua_State* state, int index);
    void to(lua_State* state, const luaListPosition& position);
};
template <> struct default_converter<const luaListPosition&> : default_converter<luaListPosition> {
};

} // namespace luabind

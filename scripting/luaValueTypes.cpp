/*
 * Turns values into the forms that scripts see and back again, and throws where an index or a
 * position's text is wrong. A list position leaves through to, as nil or a text, and comes back
 * through compute_score, which judges the argument by its type, and from, which parses it. No
 * group is looked up on the way: from checks only the form of the text, and the user of the
 * position must do the rest.
 */
#include "scripting/luaValueTypes.h"

#include <cstdio>
#include <stdexcept>

#include "foundation/text/utTextBuffers.h"

GUID luaUUID_List::Get(int index) const
{
    // Count() itself is already outside: a list of 3 takes 0 to 2.
    if (index < 0 || index >= Count())
        luaScriptError("luaUUID_List:Get - index " + std::to_string(index) + " outside the list of " +
                       std::to_string(Count()));
    return m_ids[static_cast<size_t>(index)];
}

std::string luaTextIn(const char* text)
{
    const char* narrow = utLPCTSTR_Char(utChar_LPCTSTR(text ? text : ""));
    return narrow ? narrow : "";
}

std::string luaTextOut(const std::string& text) { return luaTextIn(text.c_str()); }

void luaScriptError(const std::string& text) { throw std::runtime_error(text); }

namespace luabind {

// A position travels as "<group GUID>#<index>": the group is looked up again and the index checked
// on each use, so a text from elsewhere can do no harm.
int default_converter<luaListPosition>::compute_score(lua_State* state, int index)
{
    // A score of 0 accepts the argument and -1 refuses it, so a Lua number is not taken for a
    // position.
    const int type = lua_type(state, index);
    return type == LUA_TNIL || type == LUA_TSTRING ? 0 : -1;
}

luaListPosition default_converter<luaListPosition>::from(lua_State* state, int index)
{
    luaListPosition position;
    if (lua_type(state, index) != LUA_TSTRING)
        return position;
    const std::string text = lua_tostring(state, index);
    const size_t hash = text.find('#');
    GUID group;
    unsigned long at = 0;
    // Index 0 is refused because an empty position travels as nil, not as a text.
    if (hash == std::string::npos || !GUID::FromString(std::string_view(text).substr(0, hash), group) ||
        std::sscanf(text.c_str() + hash + 1, "%lu", &at) != 1 || at == 0)
        luaScriptError("not a list position: " + text);
    position.group = group;
    position.index = static_cast<size_t>(at);
    return position;
}

void default_converter<luaListPosition>::to(lua_State* state, const luaListPosition& position)
{
    if (position.IsEmpty()) {
        lua_pushnil(state);
        return;
    }
    const std::string text = position.group.ToString() + "#" + std::to_string(position.index);
    lua_pushlstring(state, text.data(), text.size());
}

} // namespace luabind

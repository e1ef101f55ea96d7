#pragma once
// luaClassRegistration: the catalogue of script classes. Each entry names a class and the function
// that registers it with a script state, and puts itself at the front of one program-wide list
// when it is constructed. The script classes' own library makes the entries (scripting/,
// RegisterScriptingClasses) and the script host walks the list for every state it makes. A
// register function answers false, registering nothing, when it is given no state.

#include <string>

struct lua_State;

class luaClassRegistration {
public:
    using RegisterFunction = bool (*)(lua_State* state);

    luaClassRegistration(const char* className, RegisterFunction registerClass);
    // Leaves the list.
    ~luaClassRegistration();
    luaClassRegistration(const luaClassRegistration&) = delete;
    luaClassRegistration& operator=(const luaClassRegistration&) = delete;

    // The entry made last, or none.
    static const luaClassRegistration* GetFirst();
    const luaClassRegistration* GetNext() const { return m_next; }

    const std::string className;
    const int number = 0; // 0 for every entry
    const RegisterFunction registerClass;

private:
    luaClassRegistration* m_next;
};

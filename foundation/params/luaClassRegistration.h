#pragma once
// luaClassRegistration: the catalogue of script classes. Each entry names a class and the function
// that registers it with a script state, and puts itself at the front of one program-wide list
// when it is constructed (during static start-up, as a rule). The script classes' own library
// makes the entries; nothing in the program walks the list yet.

#include <string>

struct lua_State;

class luaClassRegistration {
public:
    using RegisterFunction = void (*)(lua_State* state);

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

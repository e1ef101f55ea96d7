#include "foundation/params/luaClassRegistration.h"

namespace {

// Entries are made during static start-up, so the head is a constant-initialised pointer.
luaClassRegistration* g_first = nullptr;

} // namespace

luaClassRegistration::luaClassRegistration(const char* className, RegisterFunction registerClass)
    : className(className ? className : ""), registerClass(registerClass), m_next(g_first)
{
    g_first = this;
}

luaClassRegistration::~luaClassRegistration()
{
    for (luaClassRegistration** link = &g_first; *link; link = &(*link)->m_next) {
        if (*link == this) {
            *link = m_next;
            break;
        }
    }
}

const luaClassRegistration* luaClassRegistration::GetFirst() { return g_first; }

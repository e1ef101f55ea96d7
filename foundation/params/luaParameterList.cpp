#include "foundation/params/luaParameterList.h"

#include <new>

luaParameterList::~luaParameterList() = default;

bool luaParameterList::EnsureList(bool create)
{
    if (!m_slot)
        return false;
    if (*m_slot)
        return true;
    if (!create)
        return false;
    m_slot->reset(new (std::nothrow) utParameterList);
    return *m_slot != nullptr;
}

void luaParameterList::SetDouble(std::string_view name, double value)
{
    if (EnsureList(true))
        (*m_slot)->SetDouble(name, value);
}

void luaParameterList::SetInt(std::string_view name, int32_t value)
{
    if (EnsureList(true))
        (*m_slot)->SetInt(name, value);
}

void luaParameterList::SetBool(std::string_view name, bool value)
{
    if (EnsureList(true))
        (*m_slot)->SetBool(name, value);
}

bool luaParameterList::Exists(std::string_view name, int32_t type) const
{
    const utParameterList* list = GetList();
    return !name.empty() && list && list->Exists(name, type);
}

double luaParameterList::GetDouble(std::string_view name, double def, bool add)
{
    return EnsureList(add) ? (*m_slot)->GetDouble(name, def, add) : def;
}

int32_t luaParameterList::GetInt(std::string_view name, int32_t def, bool add)
{
    return EnsureList(add) ? (*m_slot)->GetInt(name, def, add) : def;
}

bool luaParameterList::GetBool(std::string_view name, bool def, bool add)
{
    return EnsureList(add) ? (*m_slot)->GetBool(name, def, add) : def;
}

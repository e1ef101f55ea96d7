#pragma once
// luaParameterList: the named values that scripts and the shape code attach to drawing objects,
// component nodes and text blocks. It works on its owner's slot for a parameter list, which stays
// empty until a first value is stored; the owner owns the list. Without a slot every operation
// does nothing and every getter gives its default.

#include <cstdint>
#include <memory>
#include <string_view>

#include "foundation/params/utParameterList.h"

class luaParameterList {
public:
    explicit luaParameterList(std::unique_ptr<utParameterList>* slot = nullptr) : m_slot(slot) {}
    virtual ~luaParameterList();

    // False without a slot; true when a list is there or, when create is set, one was made.
    bool EnsureList(bool create);

    void SetDouble(std::string_view name, double value);
    void SetInt(std::string_view name, int32_t value);
    void SetBool(std::string_view name, bool value);
    // False for an empty name or without a list.
    bool Exists(std::string_view name, int32_t type) const;
    // The default without touching anything when there is no list and add is clear; otherwise
    // the list's get (a list is made first when add is set).
    double GetDouble(std::string_view name, double def, bool add);
    int32_t GetInt(std::string_view name, int32_t def, bool add);
    bool GetBool(std::string_view name, bool def, bool add);

    utParameterList* GetList() const { return m_slot ? m_slot->get() : nullptr; }

private:
    std::unique_ptr<utParameterList>* m_slot;
};

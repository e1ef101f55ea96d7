#pragma once
// utClassData: default settings per class, a list of parameter lists keyed by class name, as the
// "ClassData" storage of older model files holds them. Stored in an archive (version 1, schema 1):
// the count, then each entry's name as an archive text and its list as an object.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/params/utParameterList.h"

class utClassData : public SerialObject {
    CALVORA_DECLARE_SERIAL(utClassData)
public:
    utClassData() = default;
    utClassData(const utClassData&) = delete;
    utClassData& operator=(const utClassData&) = delete;
    ~utClassData() override;

    // Appends an entry; a missing list is stored as an empty one.
    void Add(std::string_view className, std::unique_ptr<utParameterList> parameters);
    size_t GetCount() const { return m_entries.size(); }
    // The entry at index in order; none (or an empty name) past the end.
    const std::string& GetClassName(size_t index) const;
    utParameterList* GetParameters(size_t index) const;

    // Reading appends; any version but 1 throws "utClassData::Serialize - wrong version".
    void Serialize(Archive& ar) override;

private:
    struct Entry {
        std::string className;
        std::unique_ptr<utParameterList> parameters;
    };
    std::vector<Entry> m_entries;
};

#pragma once
// utParameterList: an ordered list of owned parameters, the settings of job documents,
// toolpaths, their parameter records, machine and tool data and the values scripts attach to
// objects. An entry's key is its name, compared without case, and its type: Depth as a double and
// depth as an integer are two entries, Depth and DEPTH as doubles one. New entries go to the tail
// and every search runs from the head. An empty name is never found, so setting one appends a new
// nameless entry each time.
//
// Stored in an archive (version 1, schema 1: the count, then each parameter as an object) and in
// the tagged form (u16 version 1, u32 count, the parameters); as the object of a component node's
// tagged properties it is made through the tagged format's maker of parameter lists.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/params/utParameter.h"
#include "foundation/tagged/tfObjectRecords.h"

class utParameterList : public SerialObject, public tfStreamObject {
    CALVORA_DECLARE_SERIAL(utParameterList)
public:
    utParameterList() = default;
    // Copy: the other list's set parameters, as Copy takes them.
    utParameterList(const utParameterList& other);
    utParameterList& operator=(const utParameterList& other);
    ~utParameterList() override;

    size_t GetCount() const { return m_entries.size(); }
    bool IsEmpty() const override { return m_entries.empty(); }
    // The entry at index, head first; none past the end.
    utParameter* GetAt(size_t index) const { return index < m_entries.size() ? m_entries[index].get() : nullptr; }

    // The first entry of the name (without case) and type; none for an empty name.
    utParameter* Find(std::string_view name, int32_t type) const;
    bool Exists(std::string_view name, int32_t type) const { return Find(name, type) != nullptr; }
    // True when an entry was found and deleted.
    bool Remove(std::string_view name, int32_t type);
    // Deletes every entry.
    void RemoveAll();
    // Takes the parameter at the tail, whatever entries it shares its key with; none adds nothing.
    void Append(std::unique_ptr<utParameter> parameter);

    // The entry's value is overwritten in place when the key exists; otherwise a new entry is
    // appended. A bool is kept as one byte.
    void SetDouble(std::string_view name, double value);
    void SetInt(std::string_view name, int32_t value);
    void SetBool(std::string_view name, bool value);
    void SetString(std::string_view name, std::string_view value);
    void SetGuid(std::string_view name, const GUID& value);

    // The entry's value when the key exists; otherwise the default, stored first when add is set.
    double GetDouble(std::string_view name, double def, bool add);
    int32_t GetInt(std::string_view name, int32_t def, bool add);
    bool GetBool(std::string_view name, bool def, bool add);
    // The stored text (valid while the entry lives) or def itself.
    std::string_view GetString(std::string_view name, std::string_view def, bool add);
    GUID GetGuid(std::string_view name, const GUID& def, bool add);

    // RemoveAll, then a clone of every set parameter of other in order; none leaves the list
    // empty. A list copied onto itself keeps its entries.
    void Copy(const utParameterList* other);
    // Adds other's parameters head to tail. Names beginning with "_" (the keys of parameter
    // records) are passed over unless withUnderscore is set. An existing key keeps its entry
    // (and its place) unless replace is set; a replaced entry is deleted and the new one goes to
    // the tail. Unset parameters are not copied.
    void Merge(const utParameterList* other, bool replace, bool withUnderscore);

    // Reading appends to what the list holds. A newer version throws
    // "utParameterList::Serialize - wrong version".
    void Serialize(Archive& ar) override;

    uint32_t GetTaggedSize() const;
    // tfErrNoStream, or tfErrWrite when the version, the count or a parameter cannot be written.
    int WriteTagged(tfStreamIO* stream) const;
    // Appends the parameters read. tfErrRead when the version, the count or a parameter cannot be
    // read, tfErrVersion for a newer list; the parameters read before a failure stay.
    int ReadTagged(tfStreamIO* stream);

    // The list as the object of a component node's tagged properties.
    uint32_t GetStreamSize() override { return GetTaggedSize(); }
    int WriteToStream(tfStreamIO* stream) override { return WriteTagged(stream); }
    int ReadFromStream(tfStreamIO* stream) override { return ReadTagged(stream); }

    // Appends the parameters of a machine-directive file: lines of a type letter (B, D, I or S),
    // a bar and name = value, with ";" comment lines. Existing entries are not replaced; the
    // file's entry is added after them. At the first line that is not a directive the reading
    // stops with the message "Invalid machine directive on line %d of file\n%s" and false; what
    // was read before it stays. False without a message for an empty path or a file that cannot
    // be opened.
    bool LoadDirectives(const std::filesystem::path& path);

private:
    std::vector<std::unique_ptr<utParameter>>::iterator FindEntry(std::string_view name, int32_t type);
    template <class T, class Setter> void Set(std::string_view name, int32_t type, const T& value, Setter set);
    template <class T, class Getter, class Setter>
    T Get(std::string_view name, int32_t type, T def, bool add, Getter get, Setter set);

    std::vector<std::unique_ptr<utParameter>> m_entries;
};

// Registers utParameterList as the maker of the parameter lists of component nodes' tagged
// properties; the foundation's start-up registration calls it.
void RegisterParameterListMaker();

#pragma once
// The program's profile: named values in named sections, kept in one text file that stands in for
// the program's registry key. A value is an integer, a text or a byte block, and keeps its kind.
//
// Contract: reads never fail (a missing file, section or value reads as missing; lines the reader
// cannot make sense of are passed over). Every set that changes a value writes the whole file at
// once through a temporary file in the same folder that then replaces it, so a crash leaves either
// the old or the new profile, never half of one; a set answers false when the file could not be
// written (the value is kept in memory for this run all the same). Writing at each set, rather than
// at exit, keeps the registry's promise that a stored value survives a crash; the profile is small
// and sets are rare. A form that saves many settings at once holds a Batch: its sets write the file
// once, when the batch ends, by the same temporary-and-replace (a sync costs tens of milliseconds,
// so thirty of them would be felt). A file that exists but cannot be read is never written over.
// The file is re-read whenever it changed on disk, so a second running program sees the values the
// first one wrote, and a set merges into what is on disk. Section and value names are compared
// without regard to case (platform/Text.h), as the registry does, and keep their first spelling.
// Safe to call from any thread.
//
// File form:  [Section]  then  Name=value  lines; the section "" holds the values above the first
// section header. An integer is written as plain decimal digits, a text in double quotes with
// \\ \" \n \r \t and \xHH escapes (so any byte string comes back as it went in), a byte block as
// hex: followed by two lower-case hex digits a byte. Names that would not read back plainly are
// quoted the same way. Lines starting with ; or # are comments. A hand-written value that is
// neither quoted, hex: nor an integer is taken as text.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ProfileStore {
public:
    explicit ProfileStore(std::filesystem::path file);
    ~ProfileStore();
    ProfileStore(const ProfileStore&) = delete;
    ProfileStore& operator=(const ProfileStore&) = delete;

    // The program's profile, at DefaultPath() as it is at the first call.
    static ProfileStore& Program();
    // CALVORA_PROFILE when set, else $XDG_CONFIG_HOME (default ~/.config)/Korvane/CalvoraV4.ini;
    // empty when neither a profile path nor a home folder is known.
    static std::filesystem::path DefaultPath();

    std::filesystem::path GetPath() const;
    // Points the store at another file (forgetting what was cached); the next read loads it.
    void SetPath(std::filesystem::path file);

    // The integer of that name; none when missing or when the value is not an integer.
    std::optional<int> GetInt(std::string_view section, std::string_view name) const;
    // The text of that name; an integer value reads as its decimal digits; none when missing or
    // when the value is a byte block.
    std::optional<std::string> GetString(std::string_view section, std::string_view name) const;
    // The bytes of a byte-block value; none when missing or of another kind.
    std::optional<std::vector<uint8_t>> GetBinary(std::string_view section, std::string_view name) const;

    bool SetInt(std::string_view section, std::string_view name, int value);
    bool SetString(std::string_view section, std::string_view name, std::string_view value);
    bool SetBinary(std::string_view section, std::string_view name, const uint8_t* bytes, size_t count);
    // Removes the value; true when the file is as asked afterwards (also when there was no value).
    bool Remove(std::string_view section, std::string_view name);

    // Between BeginBatch and the outermost EndBatch, sets and removes change the values at once
    // (reads see them; the file is not re-read meanwhile) and answer true, and the file is written
    // once at the end. EndBatch answers whether that write succeeded (true when nothing changed
    // or an outer batch is still open).
    void BeginBatch();
    bool EndBatch();

    // A batch for a scope.
    class Batch {
    public:
        explicit Batch(ProfileStore& store) : m_store(store) { m_store.BeginBatch(); }
        ~Batch()
        {
            if (!m_ended)
                m_store.EndBatch();
        }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        // Ends the batch early, answering as EndBatch.
        bool End()
        {
            m_ended = true;
            return m_store.EndBatch();
        }

    private:
        ProfileStore& m_store;
        bool m_ended = false;
    };

private:
    struct State;
    std::unique_ptr<State> m_state;
};

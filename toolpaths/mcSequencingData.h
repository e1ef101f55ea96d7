#pragma once
// mcSequencingData: the machining-order options of a toolpath's parts, as the order optimiser
// reads them (values 0 to 10, each at most once, in the order added), with a vector id and a
// contour kept beside them. The options are stored as a text: "V1|", the count and each value
// followed by a bar ({10, 0, 2, 6} is "V1|4|10|0|2|6|"). The contour is never stored.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Guid.h"

class kdContour;
class utParameterObject;

class mcSequencingData {
public:
    static constexpr int32_t kMaxOption = 10;

    mcSequencingData();
    mcSequencingData(const mcSequencingData& other);
    mcSequencingData& operator=(const mcSequencingData& other);
    virtual ~mcSequencingData();

    // True when list is not null and holds the int key "_mcsdVersion".
    static bool IsPresent(const utParameterObject* list);

    // Version 1, the units, the option text and the contour id; false for a null target.
    bool Write(utParameterObject* target) const;
    // False, the record unchanged, for a null source or one without "_mcsdVersion". Otherwise the
    // record is cleared and read; a malformed option text leaves the options it got to (none
    // when a value is out of range) and still answers true.
    bool Read(utParameterObject* source);

    // "sequencingVersion", "sequencingInMM" and the option text; nothing for an empty section.
    void WriteToProfile(std::string_view section) const;
    // Nothing changes when the section holds no "sequencingVersion"; otherwise the record is
    // cleared and the options read.
    void ReadFromProfile(std::string_view section);

    bool HasOption(int32_t option) const;
    // On: appends option when absent. Off: removes it.
    void SetOption(int32_t option, bool on);
    // Clears the record, then index 0 gives {0}, 1 {2}, 2 {6}, 4 {0, 2, 6}; others leave it empty.
    void SetSingleOption(int32_t index);
    // No options, no contour, a nil id.
    void Clear();
    // Clears, then takes the other's id, a copy of its contour and its options in order.
    void CopyFrom(const mcSequencingData& other);

    // The stored form of the options.
    std::string OptionText() const;
    // Adds the options of text to the record's; false for a malformed text (see the class note).
    // A value above 10 or below 0 clears the options.
    bool ParseOptionText(std::string_view text);

    const std::vector<int32_t>& GetOptions() const { return m_options; }
    const kdContour* GetSequenceContour() const { return m_sequenceContour.get(); }
    void SetSequenceContour(std::unique_ptr<kdContour> contour);

    GUID m_sequenceContourId;
    bool m_newerVersion = false; // the stored version was newer than this program's

private:
    std::vector<int32_t> m_options;
    std::unique_ptr<kdContour> m_sequenceContour;
};

#include "toolpaths/mcSequencingData.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "foundation/params/utParameterObject.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/settings/utSettingsWalk.h"
#include "geometry/kdContour.h"

namespace {
constexpr int32_t kVersion = 1;
constexpr int32_t kTextVersion = 1;

bool ParseInt(std::string_view text, int32_t& value)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

// The sequencing's remembered settings under a form's section, in the order they are written. A
// section without a version holds none; the units are written for other programs and not read back.
template <class Version, class Flag, class Text, class Walk>
void WalkSequencingSettings(Walk& walk, Version& version, Flag& inMM, Text& options)
{
    walk.Int("sequencingVersion", version);
    walk.Bool("sequencingInMM", inMM, {.use = utKeyUse::WriteOnly});
    walk.String("sequencingSequenceOptions", options, "");
}
} // namespace

mcSequencingData::mcSequencingData() : m_sequenceContourId(GUID::Null()) {}

mcSequencingData::mcSequencingData(const mcSequencingData& other) : mcSequencingData() { CopyFrom(other); }

mcSequencingData& mcSequencingData::operator=(const mcSequencingData& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

mcSequencingData::~mcSequencingData() = default;

bool mcSequencingData::IsPresent(const utParameterObject* list)
{
    return list && list->HasParameter("_mcsdVersion", utParameter::Int);
}

bool mcSequencingData::HasOption(int32_t option) const
{
    return std::find(m_options.begin(), m_options.end(), option) != m_options.end();
}

void mcSequencingData::SetOption(int32_t option, bool on)
{
    if (on) {
        if (!HasOption(option))
            m_options.push_back(option);
    } else {
        m_options.erase(std::remove(m_options.begin(), m_options.end(), option), m_options.end());
    }
}

void mcSequencingData::SetSingleOption(int32_t index)
{
    Clear();
    switch (index) {
    case 0: SetOption(0, true); break;
    case 1: SetOption(2, true); break;
    case 2: SetOption(6, true); break;
    case 4:
        SetOption(0, true);
        SetOption(2, true);
        SetOption(6, true);
        break;
    default: break;
    }
}

void mcSequencingData::Clear()
{
    m_options.clear();
    m_sequenceContour.reset();
    m_sequenceContourId = GUID::Null();
}

void mcSequencingData::CopyFrom(const mcSequencingData& other)
{
    if (this == &other)
        return;
    Clear();
    m_sequenceContourId = other.m_sequenceContourId;
    if (other.m_sequenceContour)
        m_sequenceContour = other.m_sequenceContour->Clone();
    for (int32_t option : other.m_options)
        SetOption(option, true);
}

void mcSequencingData::SetSequenceContour(std::unique_ptr<kdContour> contour)
{
    m_sequenceContour = std::move(contour);
}

std::string mcSequencingData::OptionText() const
{
    std::string text;
    auto append = [&text](long long number) {
        char digits[24];
        const int length = std::snprintf(digits, sizeof digits, "%lld|", number);
        text.append(digits, static_cast<size_t>(length));
    };
    text.push_back('V');
    append(kTextVersion);
    append(static_cast<long long>(m_options.size()));
    for (int32_t option : m_options)
        append(option);
    return text;
}

bool mcSequencingData::ParseOptionText(std::string_view text)
{
    if (text.empty())
        return false;
    size_t index = 0;
    size_t position = 0;
    while (position <= text.size()) {
        const size_t bar = std::min(text.find('|', position), text.size());
        const std::string_view token = text.substr(position, bar - position);
        position = bar + 1;
        if (index == 0) {
            int32_t version = 0;
            const char* end = token.data() + token.size();
            if (token.size() < 2 || token[0] != 'V' ||
                std::from_chars(token.data() + 1, end, version).ec != std::errc() || version != kTextVersion)
                return false;
        } else if (index == 1) {
            // The count only guards the text; the values themselves say how many there are.
            if (token.empty())
                return false;
        } else {
            if (token.empty())
                return true;
            int32_t option = 0;
            if (!ParseInt(token, option) || option < 0 || option > kMaxOption) {
                m_options.clear();
                return false;
            }
            SetOption(option, true);
        }
        ++index;
    }
    return index >= 2;
}

bool mcSequencingData::Write(utParameterObject* target) const
{
    if (!target)
        return false;
    target->SetInt("_mcsdVersion", kVersion);
    target->SetBool("_mcsdInMM", IsMetric());
    target->SetString("_mcsdSequenceOptions", OptionText());
    target->SetGuid("_mcsdSequenceContourUUID", m_sequenceContourId);
    return true;
}

bool mcSequencingData::Read(utParameterObject* source)
{
    if (!IsPresent(source))
        return false;
    Clear();
    m_newerVersion = source->GetInt("_mcsdVersion", 999, false) > kVersion;
    source->GetBool("_mcsdInMM", IsMetric(), false);
    const std::string text(source->GetString("_mcsdSequenceOptions", "", false));
    ParseOptionText(text);
    m_sequenceContourId = source->GetGuid("_mcsdSequenceContourUUID", GUID::Null(), false);
    return true;
}

void mcSequencingData::WriteToProfile(std::string_view section) const
{
    if (section.empty())
        return;
    const int version = kVersion;
    const bool inMM = IsMetric();
    const std::string options = OptionText();
    utSettingsSave walk(section);
    WalkSequencingSettings(walk, version, inMM, options);
}

void mcSequencingData::ReadFromProfile(std::string_view section)
{
    if (section.empty())
        return;
    constexpr int kNoVersion = 999;
    int version = kNoVersion;
    bool inMM = IsMetric();
    std::string options;
    utSettingsLoad walk(section);
    WalkSequencingSettings(walk, version, inMM, options);
    if (version == kNoVersion)
        return;
    Clear();
    ParseOptionText(options);
}

// The font base: size, description texts, their parsing, version information and kerning pairs.
#include "text/txtFont.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/Number.h"
#include "platform/Text.h"
#include "text/txtChar.h"

CALVORA_IMPLEMENT_SERIAL(txtKerningPairs, SerialObject, 1)

txtKerningPairs::txtKerningPairs(std::vector<Pair> pairs, double scale)
    : m_pairs(std::move(pairs)), m_count(static_cast<int32_t>(m_pairs.size())), m_scale(scale)
{
}

// Needs m_index to be filled already and its size to be a power of two, as the mask is its size
// less one.
size_t txtKerningPairs::SlotOf(uint32_t key) const
{
    // Fibonacci hashing: the key's bits spread over the top bits of the product.
    const size_t mask = m_index.size() - 1;
    return static_cast<size_t>((uint64_t(key) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

void txtKerningPairs::BuildIndex() const
{
    // At least twice as many slots as pairs, so that free ones always remain and a search comes to
    // an end. With 20 pairs the size goes from 16 to 32 to 64.
    size_t slots = 16;
    while (slots < 2 * m_pairs.size())
        slots *= 2;
    m_index.assign(slots, Slot{});
    // In table order, so that the first pair of equal codes holds the slot.
    for (size_t i = 0; i < m_pairs.size(); ++i) {
        // The first code fills the upper 16 bits and the second the lower, so (65, 86) and (86,
        // 65) get different keys.
        const uint32_t key = uint32_t(m_pairs[i].first) << 16 | m_pairs[i].second;
        size_t at = SlotOf(key);
        // Steps past slots held by other keys, wrapping at the end, and stops at a free slot or at
        // the same key.
        while (m_index[at].pair != 0 && m_index[at].key != key)
            at = (at + 1) & (slots - 1);
        // The pair's position is stored plus one, because 0 marks a free slot.
        if (m_index[at].pair == 0)
            m_index[at] = {key, static_cast<uint32_t>(i + 1)};
    }
    m_indexed = true;
}

double txtKerningPairs::GetKerning(uint16_t first, uint16_t second) const
{
    if (m_pairs.empty())
        return 0.0;
    // The index is built at the first lookup, so this const method may write to the object.
    if (!m_indexed)
        BuildIndex();
    const uint32_t key = uint32_t(first) << 16 | second;
    for (size_t at = SlotOf(key);; at = (at + 1) & (m_index.size() - 1)) {
        const Slot& slot = m_index[at];
        // A free slot proves the pair is not in the table, since building would have put it there
        // at the latest.
        if (slot.pair == 0)
            return 0.0;
        if (slot.key == key)
            return m_pairs[slot.pair - 1].amount * m_scale;
    }
}

void txtKerningPairs::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << ArchiveVersion << static_cast<int32_t>(m_pairs.size()) << m_scale;
        for (const Pair& p : m_pairs)
            ar << p.first << p.second << p.amount;
        return;
    }
    int32_t version = 0;
    ar >> version;
    if (version != ArchiveVersion)
        ThrowWrongVersion("txtKerningPairs::Serialize");
    ar >> m_count >> m_scale;
    m_pairs.clear();
    // The old index points into the pairs just cleared, so the next lookup has to build a new one.
    m_indexed = false;
    if (m_count <= 0) {
        m_count = 0;
        return;
    }
    // The pairs must be in the data before room is made for them.
    const auto left = ar.Remaining();
    // A pair takes 8 bytes, so a count of 1000 needs 8000 bytes still to come. Without a known
    // remainder the check is passed over.
    if (left && static_cast<uint64_t>(m_count) * 8 > *left) {
        // Set back before the throw, so that the count agrees with the empty table.
        m_count = 0;
        ThrowOutOfMemory("txtKerningPairs::Serialize");
    }
    m_pairs.resize(static_cast<size_t>(m_count));
    for (Pair& p : m_pairs)
        ar >> p.first >> p.second >> p.amount;
}

// --- Font --------------------------------------------------------------------------------------

txtFont::txtFont(int32_t kind) : m_kind(kind) {}

txtFont::~txtFont() = default;

bool txtFont::SetSize(double size)
{
    // Written as a negated comparison so that a design height that is not a number is refused too.
    // A refusal changes nothing, and a size of 0 is allowed.
    if (size < 0.0 || !(m_designHeight > 0.0))
        return false;
    m_size = size;
    // Size 12 on a design height of 1000 gives 0.012.
    m_scale = size / m_designHeight;
    // Kerning is in font units like the outlines, so it scales with them.
    if (m_kerning)
        m_kerning->SetScale(m_scale);
    return true;
}

// ParseDescription picks the fields out by position, so their order here must match what it reads.
std::string txtFont::CommonDescription() const
{
    std::string text = FormatNumber("%d,%d,", DescriptionVersion, m_kind);
    text += m_name;
    text += FormatNumber(",%4.4f,%4.6f,%4.6f,%4.6f,%4.6f,%4.4f,%d,%d,%d,", m_size, m_scale, m_ascent, m_descent,
                         m_designHeight, m_factor, m_styleFlag ? 1 : 0, m_weight, m_vertical ? 1 : 0);
    return text;
}

namespace {

// The fields of a description one at a time up to the next comma; past the end they are empty.
class FieldReader {
public:
    // Keeps a reference, so the text must outlive the reader and cannot be a temporary.
    explicit FieldReader(const std::string& text) : m_text(text) {}
    std::string Next()
    {
        if (m_pos >= m_text.size())
            return {};
        const size_t comma = m_text.find(',', m_pos);
        const size_t end = comma == std::string::npos ? m_text.size() : comma;
        std::string field = m_text.substr(m_pos, end - m_pos);
        // Moves past the comma, so "a,,b" gives "a", an empty field and "b".
        m_pos = comma == std::string::npos ? m_text.size() : comma + 1;
        return field;
    }
    // As the C conversions read: the leading number, else 0.
    int NextInt()
    {
        const std::string field = Next();
        size_t i = 0;
        while (i < field.size() && std::isspace(static_cast<unsigned char>(field[i])))
            ++i;
        bool negative = false;
        if (i < field.size() && (field[i] == '+' || field[i] == '-'))
            negative = field[i++] == '-';
        long long value = 0;
        // The value is capped at 2^40 on each digit, so a long run of digits cannot overflow
        // before the clamp to int below.
        for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i)
            value = std::min<long long>(value * 10 + (field[i] - '0'), 1LL << 40);
        value = negative ? -value : value;
        return static_cast<int>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
    }
    double NextDouble()
    {
        double value = 0.0;
        return ScanDouble(Next(), value) ? value : 0.0;
    }

private:
    const std::string& m_text;
    size_t m_pos = 0;
};

} // namespace

bool txtFont::ParseDescription(const std::u16string& description, double* size, double* ascent, double* descent)
{
    const std::string text = Utf16ToUtf8(description);
    FieldReader fields(text);
    const int version = fields.NextInt();
    // A newer version is refused before any output is written. An empty text reads as version 0
    // and succeeds with zeros.
    if (version > DescriptionVersion)
        return false;
    // The fields that are not wanted still have to be read, to reach the ones after them.
    fields.NextInt(); // kind
    fields.Next();    // name
    const double readSize = fields.NextDouble();
    fields.NextDouble(); // scale
    const double readAscent = fields.NextDouble();
    const double readDescent = fields.NextDouble();
    if (size)
        *size = readSize;
    if (ascent)
        *ascent = readAscent;
    if (descent)
        *descent = readDescent;
    return true;
}

void txtFont::SerializeVersionInfo(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << DescriptionVersion << m_kind << m_name;
        ar << m_size << m_scale << m_ascent << m_descent << m_designHeight << m_factor;
        ar.WriteObject(m_kerning.get());
        ar << static_cast<int32_t>(m_styleFlag ? 1 : 0) << m_weight << static_cast<uint8_t>(m_vertical ? 1 : 0);
        return;
    }
    int32_t version = 0;
    ar >> version;
    if (version > DescriptionVersion)
        ThrowWrongVersion("txtFont::SerializeVersionInfo");
    ar >> m_kind >> m_name;
    ar >> m_size >> m_scale >> m_ascent >> m_descent >> m_designHeight >> m_factor;
    auto* kerning = ar.ReadObjectAs<txtKerningPairs>();
    // Pairs that were already read elsewhere in the archive are not taken over, because two owners
    // would delete them twice.
    m_kerning.reset(kerning && ar.LastReadWasNew() ? kerning : nullptr);
    // Fields that an older version does not hold keep the values the font already has.
    if (version >= 2)
        ar >> m_styleFlag >> m_weight;
    if (version >= 3)
        ar >> m_vertical;
}

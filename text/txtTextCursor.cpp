// The text cursor of the kerning tool: which gap or character a point lies in, the spacing edits
// there, and the search for variable fields ("!!NAME!!") by character position.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/ge/geMatrix3.h"
#include "platform/Text.h"
#include "text/txtBaseCurve.h"
#include "text/txtBlock.h"
#include "text/txtTextHit.h"
#include "text/txtVariable.h"

namespace {

constexpr char16_t kMark = u'!';

// Even-odd crossing test of p against the closed polygon.
bool IsInCell(const gePoint2* corners, int count, const gePoint2& p)
{
    bool inside = false;
    for (int i = 0, j = count - 1; i < count; j = i++) {
        const gePoint2& a = corners[i];
        const gePoint2& b = corners[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

// Positive when p lies on the left of the line from a through b.
double Side(const gePoint2& a, const gePoint2& b, const gePoint2& p)
{
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

gePoint2 Raised(const txtCurveCursor& cursor, double height) { return cursor.GetPoint() + cursor.GetNormal() * height; }

} // namespace

bool txtBlock::HitTestLineCursor(txtLine& line, const gePoint2& p, txtTextHit& hit) const
{
    if (!m_baseCurve)
        return false;
    const double width = line.GetWidth();
    const int32_t mode = m_justification == Right ? 1 : m_justification == Centre ? 2 : 0;
    const double shift = mode == 1 ? -width : mode == 2 ? -width / 2.0 : 0.0;
    txtCurveCursor cursor;
    cursor.Init(m_baseCurve.get(), -GetLineOffset(&line), mode);
    if (shift != 0.0)
        cursor.Restart(shift, mode);
    const double height = line.GetInkTop();
    // Cells run pitch by pitch from the line's start: a, the middle m, the end b on the baseline
    // and the same raised by the ink top.
    for (const auto& word : line.GetWords())
        for (const auto& character : word->GetChars()) {
            const double pitch = character->GetPitch();
            const double back = pitch - character->GetCentreOffset();
            gePoint2 cell[6];
            cell[0] = cursor.GetPoint();
            cell[5] = Raised(cursor, height);
            cursor.Advance(pitch, true);
            cell[2] = cursor.GetPoint();
            cell[3] = Raised(cursor, height);
            cursor.Advance(-back, true);
            cell[1] = cursor.GetPoint();
            cell[4] = Raised(cursor, height);
            cursor.Advance(back, true);
            if (IsInCell(cell, 6, p)) {
                hit.kind = word->IsSpaceWord() ? txtTextHit::SpaceChar : txtTextHit::Char;
                hit.character = character.get();
                hit.word = word.get();
                hit.line = &line;
                hit.before = Side(cell[1], cell[4], p) > 0.0;
                return true;
            }
        }
    return false;
}

bool txtBlock::HitTestCursor(const gePoint2& point, txtTextHit* hit)
{
    if (point.isUnset() || !hit)
        return false;
    hit->Clear();
    const geBox2& extents = GetExtents();
    if (extents.isUnset() || !extents.isInsideOrOn(point, 0.0))
        return false;
    const gePoint2 p = m_hasTransform ? m_inverse * point : point;
    for (const auto& line : m_lines)
        if (HitTestLineCursor(*line, p, *hit)) {
            hit->block = this;
            return true;
        }
    for (size_t i = 0; i < m_lines.size(); ++i) {
        txtLine& line = *m_lines[i];
        if (Side(line.GetStartPoint(), line.GetEndPoint(), p) > 0.0) {
            if (i == 0)
                return false;
            hit->kind = txtTextHit::LineGap;
            hit->line = &line;
            hit->block = this;
            return true;
        }
    }
    return false;
}

bool txtBlock::AdjustSpacing(const txtTextHit* hit, bool tighten, double charStep, double lineStep)
{
    if (!hit || hit->kind == txtTextHit::Nothing || hit->block != this || !hit->line)
        return false;
    size_t index = 0;
    while (index < m_lines.size() && m_lines[index].get() != hit->line)
        ++index;
    if (index == m_lines.size())
        return false;
    txtLine& line = *m_lines[index];
    if (hit->kind == txtTextHit::LineGap) {
        if (index == 0)
            return false;
        const double h = line.GetHeight();
        const double offset = line.GetLineOffset() + (tighten ? -h * lineStep : h * lineStep);
        line.SetLineOffset(offset < h ? h : offset);
    } else {
        if (!hit->word || !hit->character || !line.AdjustCharSpacing(*hit, tighten, charStep))
            return false;
    }
    IncrementRevision();
    InvalidateExtents();
    return true;
}

bool txtLine::AdjustCharSpacing(const txtTextHit& hit, bool tighten, double step)
{
    txtChar* target = hit.character;
    if (hit.before && hit.word && !hit.word->IsSpaceWord()) {
        // The gap before a character belongs to the one before it.
        const auto& chars = hit.word->GetChars();
        size_t at = 0;
        while (at < chars.size() && chars[at].get() != hit.character)
            ++at;
        if (at == chars.size())
            return false;
        if (at > 0) {
            target = chars[at - 1].get();
        } else {
            size_t w = 0;
            while (w < m_words.size() && m_words[w].get() != hit.word)
                ++w;
            if (w == 0 || w == m_words.size() || m_words[w - 1]->IsEmpty())
                return false;
            target = m_words[w - 1]->GetChars().back().get();
        }
    }
    if (!target)
        return false;
    const double advance = target->GetAdvance();
    const double spacing = target->GetSpacing() + (tighten ? -advance * step : advance * step);
    // A pitch never falls below a tenth of the advance.
    target->SetSpacing(advance + spacing < 0.1 * advance ? -0.1 * advance : spacing);
    if (!tighten)
        CheckBaseCurveLength();
    return true;
}

namespace {

const auto kBlank = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };

// The index of the first mark at or after from in codes[0, n), or n; eight codes at a time where
// the processor compares them together.
size_t NextMark(const char16_t* codes, size_t from, size_t n)
{
#if defined(__SSE2__)
    const __m128i marks = _mm_set1_epi16(static_cast<short>(kMark));
    for (; from + 8 <= n; from += 8) {
        const __m128i lanes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(codes + from));
        // Two mask bits a code.
        const auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(lanes, marks)));
        if (hits != 0)
            return from + static_cast<size_t>(std::countr_zero(hits) / 2);
    }
#endif
    while (from < n && codes[from] != kMark)
        ++from;
    return from;
}

// A field opening at index i of one line's codes (a mark there): the name up to the next mark
// and the closing mark after it, every step staying on the line. The character after the first
// mark is passed over unread. The end is the index of the last mark; the name [from, to) is
// trimmed of blanks and must not be empty. Inline: the block-wide search calls it for every field.
[[gnu::always_inline]] inline bool FieldAt(const char16_t* codes, size_t n, size_t i, size_t& end, size_t& from,
                                           size_t& to)
{
    if (i + 2 >= n)
        return false;
    const size_t close = NextMark(codes, i + 2, n);
    if (close + 1 >= n)
        return false;
    size_t a = i + 2, b = close;
    while (a < b && kBlank(codes[a]))
        ++a;
    while (b > a && kBlank(codes[b - 1]))
        --b;
    if (a == b)
        return false;
    from = a;
    to = b;
    end = close + 1;
    return true;
}

// The word of a line holding index, found from word on (the fields come in reading order, so it
// only moves on): the last word starting at or before the index, empty words starting where the
// next one does. count is the number of starts, the last the line's end, beyond any index.
// Eight starts are compared at a time: a line's words are short, and a walk a word at a time
// would spend more on its branches than on the compares.
[[gnu::always_inline]] inline int32_t WordAt(const int32_t* starts, size_t count, int32_t word, size_t index)
{
    const auto at = static_cast<int32_t>(index);
    // Most often still in the same word (a field's end lies in its start's word).
    if (starts[word + 1] > at)
        return word;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi32(at);
    while (static_cast<size_t>(word) + 9 <= count) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(starts + word + 1));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(starts + word + 5));
        // A bit for each of the next eight words that starts after the index.
        const auto after =
            static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(low, wanted))) |
                                  (_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(high, wanted))) << 4));
        if (after != 0)
            return word + std::countr_zero(after);
        word += 8;
    }
#endif
    while (starts[word + 1] <= at)
        ++word;
    return word;
}

// The index of the position in its line's codes; false when the block does not hold it.
bool IndexOf(const txtBlock& block, const txtPosition& at, size_t& index)
{
    const txtLine* line = at.IsUnset() ? nullptr : block.GetLine(at.GetLine());
    if (!line)
        return false;
    const std::vector<int32_t>& starts = line->GetWordStarts();
    const size_t word = static_cast<size_t>(at.GetWord());
    if (word + 1 >= starts.size() || at.GetCharIndex() >= starts[word + 1] - starts[word])
        return false;
    index = static_cast<size_t>(starts[word] + at.GetCharIndex());
    return true;
}

// The position of an index of the line's codes (one the line holds).
txtPosition PositionOf(const txtLine& line, int32_t lineIndex, size_t index)
{
    const std::vector<int32_t>& starts = line.GetWordStarts();
    // The last word starting at or before the index; empty words start where the next one does.
    const auto after = std::upper_bound(starts.begin(), starts.end(), static_cast<int32_t>(index));
    const auto word = static_cast<int32_t>(after - starts.begin()) - 1;
    return txtPosition(lineIndex, word, static_cast<int32_t>(index) - starts[static_cast<size_t>(word)]);
}

} // namespace

// Both searches read the codes each line keeps beside its characters: the characters themselves,
// each with its outline, lie apart in memory, and the search would wait on every one of them.
bool txtBlock::FindNextVariable(const txtPosition& start, txtPosition& startOut, txtPosition& endOut,
                                std::u16string& name) const
{
    size_t index = 0, end = 0, from = 0, to = 0;
    if (!IndexOf(*this, start, index))
        return false;
    const std::u16string& codes = GetLine(start.GetLine())->GetCodes();
    if (codes[index] != kMark || !FieldAt(codes.data(), codes.size(), index, end, from, to))
        return false;
    startOut = start;
    endOut = PositionOf(*GetLine(start.GetLine()), start.GetLine(), end);
    name.assign(codes, from, to - from);
    return true;
}

bool txtBlock::FindVariables(txtVariableList* list) const
{
    txtPosition first;
    if (!list || !first.SetToStart(*this))
        return false;
    // The variables go into the list at the end, all at once: a list grown one field at a time
    // would move its entries again and again.
    static thread_local std::vector<txtVariable*> found;
    found.clear();
    const auto hand = [list] {
        if (!list->AddAll(found.data(), found.size()))
            for (txtVariable* variable : found)
                delete variable;
        found.clear();
        return true;
    };
    for (int l = first.GetLine(); l < GetLineCount(); ++l) {
        const txtLine& line = *m_lines[static_cast<size_t>(l)];
        // Each line's codes lie apart from the others': while this line is searched, the record
        // of the line after next is fetched, and the codes of the next line, its record fetched
        // during the line before.
        const auto ahead = static_cast<size_t>(l) + 1;
        if (ahead + 1 < m_lines.size())
            m_lines[ahead + 1]->PrefetchCodeRecord();
        if (ahead < m_lines.size())
            m_lines[ahead]->PrefetchCodes();
        const std::u16string& text = line.GetCodes();
        const char16_t* codes = text.data();
        const size_t n = text.size();
        // Held apart from the vector: the names written below could, for all the compiler knows,
        // change it.
        const int32_t* starts = line.GetWordStarts().data();
        const size_t count = line.GetWordStarts().size();
        int32_t word = 0;
        size_t at = NextMark(codes, 0, n);
        while (at < n) {
            size_t end = 0, from = 0, to = 0;
            if (!FieldAt(codes, n, at, end, from, to)) {
                at = NextMark(codes, at + 1, n);
                continue;
            }
            txtVariable* variable = nullptr;
            try {
                // The start first: the word only moves on.
                word = WordAt(starts, count, word, at);
                const txtPosition start(l, word, static_cast<int32_t>(at) - starts[word]);
                word = WordAt(starts, count, word, end);
                const txtPosition last(l, word, static_cast<int32_t>(end) - starts[word]);
                variable = new txtVariable(std::u16string_view(codes + from, to - from), GetId(), start, last);
                found.push_back(variable);
            } catch (const std::bad_alloc&) {
                delete variable;
                return hand();
            }
            // The search goes on after the closing mark: from the mark itself it would read that
            // mark as an opening one, and "!!A!! of !!B!!" would give a field "of".
            at = NextMark(codes, end + 1, n);
        }
    }
    return hand();
}

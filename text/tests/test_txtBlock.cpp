// Text blocks built from DejaVu Sans: lines, words and characters, copying, transforming,
// splitting, and the stored forms of blocks, lines, words, characters and base curves.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadObjectList.h"
#include "foundation/ge/geMatrix3.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "platform/Text.h"
#include "testsupport/RecordBytes.h"
#include "text/tests/TextFixtures.h"
#include "text/txtBaseCurve.h"
#include "text/txtBlock.h"

using testsupport::Bytes;
using testsupport::LoadRecord;
using testsupport::LoadRecordThrows;
using testsupport::StoredRecord;

namespace {

// Lays the text from the origin along +x, not vertical. The size is set on the font first because
// the block takes its size from the font it is given.
std::unique_ptr<txtBlock> Make(const std::string& text, double size = 1.0)
{
    auto font = text_test::DejaVu();
    font->SetSize(size);
    return std::make_unique<txtBlock>(Utf8ToUtf16(text), *font, gePoint2{0, 0}, gePoint2{1, 0}, false);
}

// A blank line gives an empty string, so the result has one entry for each line and shows blank
// ones too. Characters the font couldn't give are missing from it.
std::vector<std::string> LineTexts(const txtBlock& block)
{
    std::vector<std::string> texts;
    for (const auto& line : block.GetLines())
        texts.push_back(Utf16ToUtf8(line->GetText()));
    return texts;
}

TEST(TextBlock, LineBreaksMakeLinesAndAFinalBreakNone)
{
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    // A carriage return with a line feed counts as one break. A break at the very end closes its
    // line without opening another, so two breaks alone give two empty lines, and an empty text
    // still gives one.
    const Case cases[] = {
        {"a\r\nb", {"a", "b"}},
        {"a\rb", {"a", "b"}},
        {"a\n", {"a"}},
        {"a\n\nb", {"a", "", "b"}},
        {"", {""}},
        {"\n\n", {"", ""}},
        {"ab\r\n\r\ncd\n", {"ab", "", "cd"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LineTexts(*Make(c.text)), c.lines) << c.text;

    auto block = Make("a\n\nb", 2.0);
    ASSERT_EQ(block->GetLineCount(), 3);
    EXPECT_EQ(block->GetLine(0)->GetLineOffset(), 0.0);
    // Lines are 1.5 heights apart, 1.5 x 2 = 3, counted from the line before, so the third line
    // lies 6 below the first.
    EXPECT_EQ(block->GetLine(1)->GetLineOffset(), 3.0);
    EXPECT_EQ(block->GetLine(2)->GetLineOffset(), 3.0);
    // A blank line has no words but keeps a height, so the line after it doesn't move up.
    EXPECT_EQ(block->GetLine(1)->GetWordCount(), 0);
    EXPECT_DOUBLE_EQ(block->GetLine(1)->GetHeight(), 2.0); // from the line's description
    // An index past the last line gives null, not an error.
    EXPECT_FALSE(block->GetLine(3));
}

TEST(TextBlock, OuterSpacesGoAndInnerRunsFormSpaceWords)
{
    auto block = Make("  ab   cd  ");
    const txtLine& line = *block->GetLine(0);
    // The words are indexed below without a check, so the count must hold first. A run of spaces
    // is one word however long it is, here three characters.
    ASSERT_EQ(line.GetWordCount(), 3);
    EXPECT_FALSE(line.GetWord(0)->IsSpaceWord());
    EXPECT_EQ(line.GetWord(0)->GetCharCount(), 2);
    EXPECT_TRUE(line.GetWord(1)->IsSpaceWord());
    EXPECT_EQ(line.GetWord(1)->GetCharCount(), 3);
    EXPECT_EQ(line.GetWord(2)->GetCharCount(), 2);
    EXPECT_EQ(Utf16ToUtf8(line.GetText()), "ab   cd");
    // The three inner spaces count and the four outer ones don't. At size 1 a space is 651 / 1493,
    // about 0.436, so the sum is about 1.308.
    EXPECT_DOUBLE_EQ(line.GetSpaceWidth(), 3 * 651.0 / 1493.0);
    EXPECT_TRUE(Make("   ")->GetLine(0)->IsBlank());
}

TEST(TextBlock, CharactersAreCentredOnTheirBox)
{
    auto block = Make("Ag", 5.0);
    for (const auto& c : block->GetLine(0)->GetWord(0)->GetChars()) {
        const geBox2 box = c->GetOutlineBox();
        // The left and right edges are opposite numbers, so the outline runs from minus half to
        // plus half its width. The centre offset then says how far from the character's origin
        // that middle belongs.
        EXPECT_NEAR(box.min.x + box.max.x, 0.0, 1e-9) << c->GetCode();
        EXPECT_NEAR(c->GetGlyphWidth(), box.width(), 1e-9) << c->GetCode();
        EXPECT_GT(c->GetCentreOffset(), 0.0);
        EXPECT_DOUBLE_EQ(c->GetHeight(), 5.0);
    }
    // The ink width runs from the left edge of the first box to the right edge of the last.
    const txtLine& line = *block->GetLine(0);
    const txtChar& a = *line.GetWord(0)->GetChar(0);
    const txtChar& g = *line.GetWord(0)->GetChar(1);
    // The pitch leads from the origin of the first character to that of the second. With pitch 3,
    // centre offsets 1.5 and 1.4 and both widths 2, the ink starts at 1.5 - 1 = 0.5 and ends at 3
    // + 1.4 + 1 = 5.4, so it is 4.9 wide.
    EXPECT_NEAR(line.GetWidth(),
                a.GetPitch() - (a.GetCentreOffset() - a.GetGlyphWidth() / 2) + g.GetCentreOffset() +
                    g.GetGlyphWidth() / 2,
                1e-12);
}

// The literals are cut after each escape that a letter follows because b and c are hexadecimal
// digits and would otherwise be read as part of the escape.
TEST(TextBlock, ACharacterTheFontCannotGiveIsLeftOutAndTheRestBuilt)
{
    // The no-break space draws nothing and is no space: the font gives no character for it.
    auto block = Make("a\xc2\xa0"
                      "b\n\xc2\xa0"
                      "c\xc2\xa0");
    EXPECT_EQ(LineTexts(*block), (std::vector<std::string>{"ab", "c"}));
    // The character is left out at three places but reported once.
    EXPECT_EQ(block->GetSkippedCharacters(), u"\u00a0");
}

TEST(TextBlock, TransformsComposeAndCloneGivesANewId)
{
    auto block = Make("Hi");
    const geMatrix3 m1 = geMatrix3::rotation(30, {1, 2});
    const geMatrix3 m2 = geMatrix3::translation({5, -3}) * geMatrix3::scaling({2, 2});
    // Read before the changes, because each of the two transforms must raise it by one.
    const int32_t revision = block->GetRevision();
    block->Transform(m1);
    block->Transform(m2);
    EXPECT_TRUE(block->HasTransform());
    // A later transform is multiplied on the left, so points go through m1 first and m2 second.
    // The other order would turn the text about a different place.
    EXPECT_EQ(block->GetTransform(), m2 * m1);
    EXPECT_EQ(block->GetInverseTransform(), (m2 * m1).inverse());
    EXPECT_EQ(block->GetRevision(), revision + 2);

    auto copy = block->Clone();
    ASSERT_TRUE(copy);
    auto* text = dynamic_cast<txtBlock*>(copy.get());
    ASSERT_TRUE(text);
    EXPECT_NE(text->GetId(), block->GetId());
    EXPECT_EQ(text->GetTransform(), block->GetTransform());
    EXPECT_EQ(LineTexts(*text), LineTexts(*block));
    // The copied lines must point to the copy. Left pointing to the source, they would dangle once
    // it is gone.
    EXPECT_EQ(text->GetLine(0)->GetBlock(), text);
}

TEST(TextBlock, SplittingGivesOneBlockPerLineWithWordsOnTheCopiedCurve)
{
    auto block = Make("top\n\nbottom", 2.0);
    block->SetJustification(txtBlock::Centre);
    auto parts = block->SplitIntoLines();
    ASSERT_TRUE(parts);
    // Three lines give two parts, as the blank one in the middle yields no block.
    ASSERT_EQ(parts->GetCount(), 2);
    std::vector<std::string> texts;
    for (kcCadObject* object : *parts) {
        auto* part = dynamic_cast<txtBlock*>(object);
        ASSERT_TRUE(part);
        ASSERT_EQ(part->GetLineCount(), 1);
        texts.push_back(Utf16ToUtf8(part->GetLine(0)->GetText()));
        EXPECT_EQ(part->GetJustification(), txtBlock::Centre);
        ASSERT_TRUE(part->GetBaseCurve());
        // Each part has a curve of its own, so moving one leaves the source alone.
        EXPECT_NE(part->GetBaseCurve(), block->GetBaseCurve());
        // Its only line lies on the curve.
        EXPECT_EQ(part->GetLineOffset(part->GetLine(0)), 0.0);
        // In the source the last line lies two offsets of 3 below the first. Without stored
        // settings that offset is dropped, and both parts start where the curve starts.
        const gePoint2 start = part->GetLine(0)->GetStartPoint();
        EXPECT_EQ(start, (gePoint2{0, 0}));
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"top", "bottom"}));
    // With nothing but blank lines the result is null rather than an empty list.
    EXPECT_FALSE(Make("\n\n")->SplitIntoLines());
}

// --- Stored forms ------------------------------------------------------------------------------

// The bytes of a character record, laid out by hand.
Bytes CharRecord(int32_t version, int32_t code, double advance, double centre, double width)
{
    Bytes b;
    b.i32(version).i32(code).text("d").f64(advance).u16(0); // no outline
    b.f64(centre).f64(0.25).f64(1.5).f64(2.0).f64(0.5);
    // A record of an older version simply ends sooner: the width comes with version 2 and one more
    // double with version 3.
    if (version >= 2)
        b.f64(width);
    if (version >= 3)
        b.f64(1.0);
    return b;
}

TEST(TextStoredForms, ACharacterIsWrittenFieldByField)
{
    txtChar c;
    LoadRecord(c, CharRecord(3, 'x', 0.75, 0.3, 0.5).data);
    EXPECT_EQ(StoredRecord(c), CharRecord(3, 'x', 0.75, 0.3, 0.5).data);
    EXPECT_EQ(c.GetSpacing(), 0.25);
    EXPECT_EQ(c.GetYScale(), 2.0);

    txtChar old;
    // In a version 1 record the width passed here isn't written. The reader has to make it up as 2
    // x 0.3 = 0.6.
    LoadRecord(old, CharRecord(1, 'x', 0.75, 0.3, 0).data);
    EXPECT_EQ(old.GetGlyphWidth(), 0.6); // twice the centre offset
    // An old record is stored again in the newest form, with the derived width written out.
    EXPECT_EQ(StoredRecord(old), CharRecord(3, 'x', 0.75, 0.3, 0.6).data);
}

TEST(TextStoredForms, NewerVersionsAreRefusedWithTheClassesTexts)
{
    auto block = Make("a");
    std::vector<uint8_t> bytes = StoredRecord(*block);
    MemoryArchiveStream base;
    {
        Archive ar(base, Archive::Store);
        // The qualified call skips the override, so just the base part is written. Its length is
        // the offset at which the block's own version begins.
        block->kcCadObject::Serialize(ar);
    }
    const size_t at = base.Bytes().size();
    // Changes the version from 4 to 5 and leaves the rest of the record intact, so the version is
    // the sole reason to refuse it.
    bytes[at] = 5;
    txtBlock readBlock;
    EXPECT_EQ(LoadRecordThrows(readBlock, bytes), "txtBlock::Serialize - wrong version");

    txtLine line;
    txtWord word;
    txtChar character;
    txtBaseCurve curve;
    // These records are complete with a count of zero, so the refusal can't come from missing
    // data.
    EXPECT_EQ(LoadRecordThrows(line, Bytes().i32(2).i32(0).data), "txtLine::Serialize - wrong version");
    EXPECT_EQ(LoadRecordThrows(word, Bytes().i32(2).i32(0).data), "txtWord::Serialize - wrong version");
    EXPECT_EQ(LoadRecordThrows(character, CharRecord(4, 'x', 1, 0, 0).data), "txtChar::Serialize - wrong version");
    EXPECT_EQ(LoadRecordThrows(curve, Bytes().i32(2).u16(0).data), "txtBaseCurve::Serialize - wrong version");
}

// Reads a block record by hand, field after field, and checks that it ends where the data ends.
TEST(TextStoredForms, ABlockWritesItsFieldsInOrderAfterTheBaseRecord)
{
    auto block = Make("ab\ncd");
    block->SetJustification(txtBlock::Right);
    block->SetFollowCurve(false);
    block->Transform(geMatrix3::translation({3, 4}));
    MemoryArchiveStream stream;
    {
        Archive ar(stream, Archive::Store);
        block->Serialize(ar);
    }
    stream.Rewind();
    Archive ar(stream, Archive::Load);
    kcCadObject base;
    // The base record has to be taken off the stream first, or the version would be read from the
    // middle of it.
    base.kcCadObject::Serialize(ar);
    EXPECT_EQ(base.GetId(), block->GetId());
    int32_t version = 0, count = 0;
    ar >> version >> count;
    EXPECT_EQ(version, 4);
    ASSERT_EQ(count, 2);
    // ReadObject hands over ownership. The vector keeps the objects alive while the rest is read
    // and frees them even if an assertion leaves the test early.
    std::vector<std::unique_ptr<SerialObject>> owned;
    for (int i = 0; i < count; ++i) {
        owned.emplace_back(ar.ReadObject());
        EXPECT_TRUE(dynamic_cast<txtLine*>(owned.back().get()));
    }
    GUID source;
    int32_t revision = 0, justification = 0, follow = 0;
    ar >> source >> revision;
    // A block with no source is written with a null GUID and revision -1.
    EXPECT_TRUE(source.IsNull());
    EXPECT_EQ(revision, -1);
    owned.emplace_back(ar.ReadObject());
    EXPECT_TRUE(dynamic_cast<txtBaseCurve*>(owned.back().get()));
    bool hasTransform = false;
    // The follow flag takes four bytes like the justification, while the transform flag is a bool.
    // Reading either in the other width would shift every field after it.
    ar >> justification >> follow >> hasTransform;
    EXPECT_EQ(justification, 1);
    EXPECT_EQ(follow, 0);
    EXPECT_TRUE(hasTransform);
    // Two 3 x 3 matrices row by row, the transform and then its inverse. The translation sits at
    // positions 2 and 5, so the inverse has its own at 9 + 2, with the sign turned.
    double m[18];
    ar.Read(m, sizeof m);
    EXPECT_EQ(m[2], 3.0);
    EXPECT_EQ(m[5], 4.0);
    EXPECT_EQ(m[9 + 2], -3.0);
    EXPECT_FALSE(ar.ReadObject()); // no arc layout
    // The variables start with values other than the expected ones, so a field that isn't read
    // shows up.
    bool vertical = true, wrapped = true;
    int32_t alignment = -1;
    ar >> vertical >> wrapped >> alignment;
    EXPECT_FALSE(vertical);
    EXPECT_FALSE(wrapped);
    EXPECT_EQ(alignment, 0);
    // Nothing may be left over, which would mean a field the steps above don't know.
    EXPECT_EQ(ar.Remaining(), 0u);
}

TEST(TextStoredForms, ABlockReadsBackToTheSameBytesAndVersionOneToDefaults)
{
    auto font = text_test::DejaVu();
    // Vertical text, a blank line and a turn take the fields away from their defaults, so a field
    // lost on reading changes the bytes.
    txtBlock block(u"Wave\n\nto AV", *font, {0, 0}, {0, -1}, true);
    block.Transform(geMatrix3::rotation(15, {0, 0}));
    const std::vector<uint8_t> bytes = StoredRecord(block);
    txtBlock back;
    LoadRecord(back, bytes);
    EXPECT_EQ(StoredRecord(back), bytes);
    EXPECT_TRUE(back.IsVertical());
    EXPECT_EQ(LineTexts(back), LineTexts(block));

    // Version 1 ends after the arc layout: vertical, wrapped and alignment take their defaults.
    MemoryArchiveStream base;
    {
        Archive ar(base, Archive::Store);
        block.kcCadObject::Serialize(ar);
    }
    // The six bytes cut off are two one-byte flags and a four-byte alignment code.
    std::vector<uint8_t> v1(bytes.begin(), bytes.end() - 6);
    v1[base.Bytes().size()] = 1;
    txtBlock old;
    LoadRecord(old, v1);
    // The source was vertical, so false can only be the default.
    EXPECT_FALSE(old.IsVertical());
    EXPECT_FALSE(old.IsWrappedOnCurve());
    EXPECT_EQ(old.GetAlignmentCode(), 0);
    EXPECT_EQ(old.GetLineCount(), 3);
    // Reading must also tie the lines to the new block, because the record holds no such link that
    // the bytes could prove.
    EXPECT_EQ(old.GetLine(2)->GetBlock(), &old);
}

TEST(TextStoredForms, OutlinesReadBackAtZeroHeight)
{
    auto block = Make("o");
    // Lifts the outline before storing, so a height carried through the record would come back as
    // 5.
    block->GetLine(0)->GetWord(0)->GetChar(0)->GetOutline()->SetZ(5.0);
    txtBlock back;
    LoadRecord(back, StoredRecord(*block));
    const kdContourGroup* outline = back.GetLine(0)->GetWord(0)->GetChar(0)->GetOutline();
    ASSERT_TRUE(outline);
    // Starts at 1 so that a call that leaves the values alone fails the test.
    double low = 1, high = 1;
    outline->GetZRange(low, high);
    EXPECT_EQ(low, 0.0);
    EXPECT_EQ(high, 0.0);
}

TEST(TextStoredForms, CountsBeyondTheDataFailBeforeAnythingIsMade)
{
    txtWord word;
    // The count claims about two billion entries with two bytes behind it. The next record has a
    // negative count, which must throw as well.
    EXPECT_NE(LoadRecordThrows(word, Bytes().i32(1).i32(0x7FFFFFFF).u16(0).data), "nothing thrown");
    txtLine line;
    EXPECT_NE(LoadRecordThrows(line, Bytes().i32(1).i32(-1).data), "nothing thrown");
    // A damaged block at every length fails cleanly.
    const std::vector<uint8_t> bytes = StoredRecord(*Make("Ab c"));
    // Steps of seven bytes end the data inside different kinds of field, starting with an empty
    // record. The full length isn't reached, so each cut has to throw, and each round destroys a
    // block that was read in part.
    for (size_t cut = 0; cut < bytes.size(); cut += 7) {
        txtBlock damaged;
        EXPECT_NE(LoadRecordThrows(damaged, std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut)), "nothing thrown")
            << cut;
    }
}

} // namespace

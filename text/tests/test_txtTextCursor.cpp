// The text cursor: gaps and character halves under a point, spacing edits there, positions and
// the variable fields found by them, and the variables with their lists.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/Text.h"
#include "testsupport/RecordBytes.h"
#include "text/tests/TextFixtures.h"
#include "text/txtBaseCurve.h"
#include "text/txtBlock.h"
#include "text/txtPosition.h"
#include "text/txtTextHit.h"
#include "text/txtVariable.h"

using testsupport::Bytes;
using testsupport::LoadRecord;
using testsupport::LoadRecordThrows;
using testsupport::StoredRecord;

namespace {

std::unique_ptr<txtBlock> Make(const std::string& text, double size = 10.0) { return text_test::MakeBlock(text, size); }

std::vector<std::string> FoundNames(const std::string& text)
{
    auto block = Make(text, 1.0);
    txtVariableList list(true);
    EXPECT_TRUE(block->FindVariables(&list));
    std::vector<std::string> names;
    for (int i = 0; i < list.GetCount(); ++i)
        names.push_back(list.GetAt(i)->GetName());
    return names;
}

} // namespace

TEST(TextCursor, APointBetweenLinesIsTheGapAboveTheLowerLineAndAboveTheFirstIsNothing)
{
    // Baselines at y = 0 and y = -15, ink up to about 10.4 above each; the second line is the wider.
    auto block = Make("ab\nabcdefgh");
    txtTextHit hit;
    ASSERT_TRUE(block->HitTestCursor({1.0, -2.0}, &hit));
    EXPECT_EQ(hit.kind, txtTextHit::LineGap);
    EXPECT_EQ(hit.line, block->GetLine(1));
    EXPECT_EQ(hit.block, block.get());

    // Above the first baseline, past the first line's characters but inside the block.
    EXPECT_FALSE(block->HitTestCursor({40.0, 3.0}, &hit));
    EXPECT_EQ(hit.kind, txtTextHit::Nothing);
    EXPECT_FALSE(block->HitTestCursor({500.0, 3.0}, &hit)) << "outside the extents";
    EXPECT_FALSE(block->HitTestCursor(gePoint2(), &hit));
    EXPECT_FALSE(block->HitTestCursor({1.0, -2.0}, nullptr));
}

TEST(TextCursor, TheHalvesOfACharacterSayWhichGapASpacingEditChanges)
{
    auto block = Make("AV");
    txtWord& word = *block->GetLine(0)->GetWord(0);
    txtChar& a = *word.GetChar(0);
    txtChar& v = *word.GetChar(1);
    // The second cell starts one pitch in; its middle lies the centre offset further on.
    const double middle = a.GetPitch() + v.GetCentreOffset();
    txtTextHit hit;
    ASSERT_TRUE(block->HitTestCursor({middle + 0.5, 3.0}, &hit));
    EXPECT_EQ(hit.kind, txtTextHit::Char);
    EXPECT_EQ(hit.character, &v);
    EXPECT_EQ(hit.word, &word);
    EXPECT_FALSE(hit.before);

    ASSERT_TRUE(block->HitTestCursor({middle - 0.5, 3.0}, &hit));
    EXPECT_EQ(hit.character, &v);
    ASSERT_TRUE(hit.before);
    const double aSpacing = a.GetSpacing();
    const double vSpacing = v.GetSpacing();
    const int32_t revision = block->GetRevision();
    ASSERT_TRUE(block->AdjustSpacing(&hit, false, 0.1, 0.0));
    EXPECT_DOUBLE_EQ(a.GetSpacing(), aSpacing + 0.1 * a.GetAdvance()) << "the gap before V is A's";
    EXPECT_EQ(v.GetSpacing(), vSpacing);
    EXPECT_EQ(block->GetRevision(), revision + 1);

    // The first half of a line's first character has no gap before it on the line.
    ASSERT_TRUE(block->HitTestCursor({0.5, 3.0}, &hit));
    ASSERT_EQ(hit.character, &a);
    ASSERT_TRUE(hit.before);
    EXPECT_FALSE(block->AdjustSpacing(&hit, false, 0.1, 0.0));
}

TEST(TextCursor, TighteningStopsAtATenthOfTheAdvance)
{
    auto block = Make("HH");
    txtChar& h = *block->GetLine(0)->GetWord(0)->GetChar(0);
    txtTextHit hit;
    ASSERT_TRUE(block->HitTestCursor({h.GetCentreOffset() + 0.5, 3.0}, &hit));
    ASSERT_EQ(hit.character, &h);
    ASSERT_FALSE(hit.before);
    ASSERT_TRUE(block->AdjustSpacing(&hit, true, 0.5, 0.0));
    EXPECT_DOUBLE_EQ(h.GetSpacing(), -0.5 * h.GetAdvance());
    ASSERT_TRUE(block->AdjustSpacing(&hit, true, 0.5, 0.0));
    EXPECT_DOUBLE_EQ(h.GetSpacing(), -0.1 * h.GetAdvance()) << "minus a tenth, not minus nine tenths";
}

TEST(TextCursor, LineGapsWidenByTheStepOfTheHeightAndNeverCloseBelowIt)
{
    auto block = Make("ab\ncd");
    txtTextHit hit;
    ASSERT_TRUE(block->HitTestCursor({1.0, -2.0}, &hit));
    txtLine& second = *block->GetLine(1);
    ASSERT_DOUBLE_EQ(second.GetHeight(), 10.0);
    ASSERT_TRUE(block->AdjustSpacing(&hit, false, 0.0, 0.5));
    EXPECT_DOUBLE_EQ(second.GetLineOffset(), 20.0);
    ASSERT_TRUE(block->AdjustSpacing(&hit, true, 0.0, 0.5));
    ASSERT_TRUE(block->AdjustSpacing(&hit, true, 0.0, 0.5));
    EXPECT_DOUBLE_EQ(second.GetLineOffset(), 10.0);
    ASSERT_TRUE(block->AdjustSpacing(&hit, true, 0.0, 0.5));
    EXPECT_DOUBLE_EQ(second.GetLineOffset(), 10.0);

    txtTextHit first = hit;
    first.line = block->GetLine(0);
    EXPECT_FALSE(block->AdjustSpacing(&first, false, 0.0, 0.5)) << "no gap above the first line";
    auto other = Make("ab\ncd");
    EXPECT_FALSE(other->AdjustSpacing(&hit, false, 0.0, 0.5)) << "a hit on another block";
    EXPECT_FALSE(block->AdjustSpacing(nullptr, false, 0.0, 0.5));
    const txtTextHit nothing;
    EXPECT_FALSE(block->AdjustSpacing(&nothing, false, 0.0, 0.5));
}

TEST(TextPositions, WalkTheCharactersAcrossWordsAndLinesAndStopAtTheLast)
{
    auto block = Make("ab c\n\nd", 1.0);
    txtPosition at;
    ASSERT_TRUE(at.SetToStart(*block));
    std::string walked;
    std::vector<txtPosition> seen;
    do {
        walked.push_back(static_cast<char>(at.GetChar(*block)->GetCode()));
        seen.push_back(at);
    } while (at.Next(*block));
    EXPECT_EQ(walked, "ab cd");
    EXPECT_EQ(seen.back(), txtPosition(2, 0, 0)) << "the empty line is passed over";
    EXPECT_EQ(at, txtPosition(2, 0, 0)) << "Next from the last character stays on it";
    EXPECT_TRUE(seen[0].IsOnSameLine(seen[3]));
    EXPECT_FALSE(seen[0].IsOnSameLine(seen[4]));
    EXPECT_FALSE(seen[0].IsOnSameLine(txtPosition()));

    txtPosition outside(5, 0, 0);
    EXPECT_FALSE(outside.Next(*block));
    EXPECT_EQ(outside.GetChar(*block), nullptr);
    txtPosition none;
    EXPECT_FALSE(none.SetToStart(*Make("")));
    EXPECT_TRUE(none.IsUnset());
    ASSERT_TRUE(none.SetToStart(*Make("\nx")));
    EXPECT_EQ(none, txtPosition(1, 0, 0));
}

TEST(TextPositions, StoredFormIsVersionAndThreeIndices)
{
    const std::vector<uint8_t> bytes = Bytes().i32(1).i32(2).i32(0).i32(5).data;
    txtPosition read;
    LoadRecord(read, bytes);
    EXPECT_EQ(read, txtPosition(2, 0, 5));
    EXPECT_EQ(StoredRecord(read), bytes);
    EXPECT_EQ(LoadRecordThrows(read, Bytes().i32(2).i32(0).i32(0).i32(0).data),
              "txtPosition::Serialize - wrong version");
}

TEST(TextVariableFields, AreNamesBetweenDoubledMarksOnOneLine)
{
    struct Case {
        const char* text;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"!!CITY!!", {"CITY"}},
        // The search goes on after a field's closing mark, not from it: "of" is no field.
        {"Dear !!NAME!! of !!CITY!!", {"NAME", "CITY"}},
        {"!! Two words !!", {"Two words"}},
        {"!!CITY!", {}},
        {"!!CITY!\n!", {}},
        {"!!CITY\n!!", {}},
        {"!!   !!", {}},
        {"plain text", {}},
        {"!", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FoundNames(c.text), c.names) << c.text;

    auto block = Make("x !!CITY!!", 1.0);
    txtVariableList list(true);
    ASSERT_TRUE(block->FindVariables(&list));
    ASSERT_EQ(list.GetCount(), 1);
    const txtVariable& city = *list.GetAt(0);
    EXPECT_EQ(city.GetStart(), txtPosition(0, 2, 0));
    EXPECT_EQ(city.GetEnd(), txtPosition(0, 2, 7)) << "the end is the last mark";
    EXPECT_EQ(city.GetBlockId(), block->GetId());
    EXPECT_EQ(city.GetKind(), txtVariable::Text);
    EXPECT_FALSE(block->FindVariables(nullptr));
    EXPECT_FALSE(Make("")->FindVariables(&list));
}

namespace {

// The field search done the slow way, a position at a time through the block's characters, as
// the block's readers see them: the oracle for the search over each line's codes.
std::vector<txtVariable> WalkFields(const txtBlock& block)
{
    std::vector<txtVariable> found;
    txtPosition at;
    if (!at.SetToStart(block))
        return found;
    const auto code = [&](const txtPosition& p) { return static_cast<char16_t>(p.GetChar(block)->GetCode()); };
    const auto step = [&](txtPosition& p, int line) { return p.Next(block) && p.GetLine() == line; };
    const auto blank = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    for (;;) {
        const int line = at.GetLine();
        txtPosition p = at;
        // A mark, one character passed over, then the name up to the next mark and one more.
        bool ok = code(p) == u'!' && step(p, line) && step(p, line);
        std::u16string name;
        while (ok && code(p) != u'!') {
            name.push_back(code(p));
            ok = step(p, line);
        }
        ok = ok && step(p, line);
        while (!name.empty() && blank(name.back()))
            name.pop_back();
        while (!name.empty() && blank(name.front()))
            name.erase(0, 1);
        if (ok && !name.empty()) {
            found.emplace_back(Utf16ToUtf8(name), block.GetId(), at, p);
            // On after the closing mark.
            at = p;
        }
        if (!at.Next(block))
            return found;
    }
}

} // namespace

TEST(TextVariableFields, AreTheFieldsAWalkThroughTheCharactersFinds)
{
    const std::string letter = "Dear !!NAME!! of !!CITY!!, your order 4711 ships on !!DATE!! by road.\n";
    const char* const texts[] = {
        "Dear !!NAME!! of Oslo, your order ships on the 4th.\nDear !!NAME!! of !!CITY!!, by !!DATE!!.\nxx",
        "!x NAME!!",       // the character after the first mark is not read, whatever it is
        "!!A!x and !!B!!", // nor the one after the closing mark
        "!!A! B !!C !!",   // ends on the first code of the next word
        "!!!!",
        "!!!!!",
        "!!!A!!",
        "!! !!B!!",
        "!!A!!!!B!!",
        "!!A!!B!!C!!",
        "!!A\nB!!",
        "!!A!\n!B!!",
        "\n  !!A!!  \n\n!!  B  C !!\n   \n!!C!!",
        "!!Größe!! !!Ωmega!!",
        "x!!\n!!x",
        "!!a b!! !!c\td!!",
        "!!CUSTOMER_DELIVERY_ADDRESS!! !!A_LONG_NAME_ENDING_IN_É!!", // names past the short-text room
        "!!FIFTEEN_CODES__!! !!SIXTEEN_CODES_AB!! !!FIFTEEN_CODES_É!!",
    };
    std::vector<std::string> cases(std::begin(texts), std::end(texts));
    std::string letters;
    for (int i = 0; i < 20; ++i)
        letters += letter;
    cases.push_back(letters);
    // Fields at every place in and after a run of eight codes, and lines ending in each.
    for (size_t pad = 0; pad < 20; ++pad)
        cases.push_back(std::string(pad, 'x') + "!!AB!!" + std::string(pad % 9, 'y') + "\n" + std::string(pad, 'z') +
                        "!!C!" + std::string(pad % 3, 'w'));
    // Fields at every word of lines of many words, with fewer and more words after them, and
    // names whose end lies words after their start: positions are placed among the words eight
    // word starts at a time, the last few one at a time.
    for (int before = 0; before < 14; ++before) {
        std::string line;
        for (int w = 0; w < before; ++w)
            line += w % 3 == 0 ? "ab " : "c ";
        line += "!!F!! x !!G H  I J K!!";
        for (int w = 0; w < before % 7; ++w)
            line += " y";
        cases.push_back(line + "\n" + line.substr(static_cast<size_t>(before)));
    }
    for (const std::string& text : cases) {
        auto block = Make(text, 1.0);
        std::vector<txtVariable> expected = WalkFields(*block);
        txtVariableList list(true);
        ASSERT_TRUE(block->FindVariables(&list)) << text;
        ASSERT_EQ(list.GetCount(), static_cast<int>(expected.size())) << text;
        for (int i = 0; i < list.GetCount(); ++i)
            EXPECT_EQ(StoredRecord(*list.GetAt(i)), StoredRecord(expected[static_cast<size_t>(i)]))
                << text << ": field " << i << " " << expected[static_cast<size_t>(i)].GetName();
    }
    // The letters hold three fields a line.
    auto block = Make(letters, 1.0);
    EXPECT_EQ(WalkFields(*block).size(), 60u);
}

TEST(TextVariables, NumbersAreWrittenWithDecimalsOrPaddedWholeParts)
{
    struct Case {
        double value;
        int32_t digits;
        int32_t decimals;
        const char* text;
    };
    const Case cases[] = {
        {7.9, 0, 0, "7"},     {7.9, 3, 0, "007"},  {7.9, 0, 2, "7.90"}, {-7.9, 0, 0, "-7"},
        {1234, 3, 0, "1234"}, {123, 3, 0, "123"},  {-7, 3, 0, "-07"},   {-123, 3, 0, "-123"},
        {-7, 4, 0, "-007"},   {0.25, 0, 1, "0.2"}, {-0.5, 0, 0, "0"},   {3e12, 0, 0, "2147483647"},
    };
    for (const Case& c : cases) {
        txtVariable variable;
        variable.SetMinimumDigits(c.digits);
        variable.SetDecimals(c.decimals);
        variable.SetNumber(c.value);
        EXPECT_EQ(variable.GetValueText(), c.text) << c.value << " digits " << c.digits << " decimals " << c.decimals;
        EXPECT_EQ(variable.GetCurrentValue(), 1.0);
    }
}

TEST(TextVariables, TextIsReadByKindAndCountersStepPerPlate)
{
    txtVariable number("N", GUID{}, {}, {}, txtVariable::Number);
    number.SetValueFromText("abc");
    EXPECT_EQ(number.GetValueText(), "0");
    number.SetDecimals(2);
    number.SetValueFromText("abc");
    EXPECT_EQ(number.GetValueText(), "0.00");
    number.SetValueFromText(" 12.5kg");
    EXPECT_EQ(number.GetValueText(), "12.50");
    number.Increment();
    number.Reset();
    EXPECT_EQ(number.GetValueText(), "12.50") << "only counters step";

    txtVariable text("T", GUID{}, {}, {});
    text.SetValueFromText("12.5kg");
    EXPECT_EQ(text.GetValueText(), "12.5kg");

    txtVariable counter("C", GUID{}, {}, {}, txtVariable::Counter);
    counter.SetMinimumDigits(3);
    counter.SetStartAndIncrement(1, 1);
    counter.Reset();
    std::vector<std::string> plates;
    for (int i = 0; i < 3; ++i) {
        plates.push_back(counter.GetValueText());
        counter.Increment();
    }
    EXPECT_EQ(plates, (std::vector<std::string>{"001", "002", "003"}));
    EXPECT_EQ(counter.GetCurrentValue(), 4.0);
}

TEST(TextVariables, ListsFindByExactNameAndOwnWhatTheyRead)
{
    txtVariableList list(true);
    EXPECT_FALSE(list.Add(nullptr));
    ASSERT_TRUE(list.Add(new txtVariable("name", GUID{}, {}, {})));
    ASSERT_TRUE(list.Add(new txtVariable("name", GUID{}, {}, {}, txtVariable::Counter)));
    EXPECT_EQ(list.FindByName("name"), list.GetAt(0)) << "the first of the name";
    EXPECT_EQ(list.FindByName("Name"), nullptr);
    EXPECT_EQ(list.FindByName(""), nullptr);

    GUID id;
    id.Data1 = 0x01020304;
    txtVariable stored("CITY", id, {0, 1, 2}, {0, 1, 9}, txtVariable::Counter);
    stored.SetDataColumn(3);
    Bytes expected;
    expected.i32(1).text("CITY").i32(2).text("").raw(&id, 16);
    expected.i32(1).i32(0).i32(1).i32(2).i32(1).i32(0).i32(1).i32(9);
    expected.i32(0).i32(0).f64(1).f64(1).f64(1).i32(3);
    EXPECT_EQ(StoredRecord(stored), expected.data);
    txtVariable read;
    LoadRecord(read, expected.data);
    EXPECT_EQ(read.GetName(), "CITY");
    EXPECT_EQ(read.GetEnd(), txtPosition(0, 1, 9));
    EXPECT_EQ(read.GetDataColumn(), 3);
    EXPECT_EQ(read.GetBlockId(), id);

    // A list stored as not owning still owns the variables it reads.
    txtVariableList lending(false);
    lending.Add(&stored);
    std::vector<uint8_t> bytes = StoredRecord(lending);
    EXPECT_EQ(bytes[4], 0);
    txtVariableList readList;
    LoadRecord(readList, bytes);
    EXPECT_TRUE(readList.OwnsElements());
    ASSERT_EQ(readList.GetCount(), 1);
    EXPECT_EQ(readList.GetAt(0)->GetName(), "CITY");

    EXPECT_EQ(LoadRecordThrows(read, Bytes().i32(0).data), "txtVariable::Serialize - wrong version");
    EXPECT_EQ(LoadRecordThrows(readList, Bytes().i32(2).data), "txtVariableList::Serialize - wrong version");
    EXPECT_NE(LoadRecordThrows(readList, Bytes().i32(1).u8(1).i32(100000).data), "nothing thrown")
        << "a count beyond the bytes left";
}

// A variable read from a damaged file asked for about a million decimals, and printing them took
// longer than the fuzz run's limit; counts beyond what a number text holds now stop at 99.
TEST(TextVariables, OutliveTheThreadThatMadeThemAndComeBackWholeWhenMadeAgain)
{
    auto block = Make("!!A!! !!B!!\n!!C!!", 1.0);
    txtVariableList lent(false);
    std::thread maker([&] {
        EXPECT_TRUE(block->FindVariables(&lent));
        // Spares kept by this thread go back to the heap when it ends.
        for (int i = 0; i < 100; ++i)
            delete new txtVariable("spare", GUID{}, {}, {});
    });
    maker.join();
    ASSERT_EQ(lent.GetCount(), 3);
    EXPECT_EQ(lent.GetAt(2)->GetName(), "C");
    EXPECT_EQ(lent.GetAt(2)->GetStart(), txtPosition(1, 0, 0));

    // Deleted here and made again: each a new variable of its own, every field at its default.
    std::vector<txtVariable*> made;
    for (int i = 0; i < lent.GetCount(); ++i) {
        lent.GetAt(i)->SetValueFromText("stale");
        lent.GetAt(i)->SetDataColumn(4);
        delete lent.GetAt(i);
    }
    for (int i = 0; i < 5; ++i)
        made.push_back(new txtVariable("N" + std::to_string(i), block->GetId(), {0, 0, i}, {0, 0, i + 4}));
    EXPECT_EQ(std::set<txtVariable*>(made.begin(), made.end()).size(), made.size());
    for (size_t i = 0; i < made.size(); ++i) {
        txtVariable fresh("N" + std::to_string(i), block->GetId(), {0, 0, int(i)}, {0, 0, int(i) + 4});
        EXPECT_EQ(StoredRecord(*made[i]), StoredRecord(fresh)) << i;
        delete made[i];
    }
}

TEST(TextVariables, CountsFromADamagedFileStopAtTheLongestNumberText)
{
    std::ifstream file(std::string(CALVORA_TESTDATA) + "/fuzz/textvariables/variable-decimals-beyond-any-text.bin",
                       std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 1u);
    ASSERT_EQ(bytes[0], 2) << "a variable record follows the kind byte";
    txtVariable read;
    LoadRecord(read, std::vector<uint8_t>(bytes.begin() + 1, bytes.end()));
    ASSERT_GT(read.GetDecimals(), 1000);
    read.SetNumber(7.5);
    EXPECT_LE(read.GetValueText().size(), 99u);
    EXPECT_EQ(read.GetValueText().substr(0, 4), "7.50");

    txtVariable padded;
    padded.SetMinimumDigits(2000000000);
    padded.SetNumber(-7);
    EXPECT_EQ(padded.GetValueText(), "-" + std::string(97, '0') + "7");
}

// A block placed at an anchor has a curve only 1.1 times its width: widening a gap grows the curve
// from its anchored end instead of wrapping the text round it.
TEST(TextCursor, WideningPastTheCurveGrowsItFromItsAnchoredEnd)
{
    for (int32_t justification : {txtBlock::Left, txtBlock::Right}) {
        SCOPED_TRACE(justification);
        auto block = Make("HH");
        ASSERT_TRUE(block->LayoutAtAnchor(10.0, {50, 5}, justification));
        const gePoint2 anchored = justification == txtBlock::Right ? block->GetBaseCurve()->GetEndPoint()
                                                                   : block->GetBaseCurve()->GetPoints().front();
        txtChar& h = *block->GetLine(0)->GetWord(0)->GetChar(0);
        txtTextHit hit;
        hit.kind = txtTextHit::Char;
        hit.block = block.get();
        hit.line = block->GetLine(0);
        hit.word = block->GetLine(0)->GetWord(0);
        hit.character = &h;
        ASSERT_TRUE(block->AdjustSpacing(&hit, false, 1.0, 0.0));
        const txtBaseCurve& curve = *block->GetBaseCurve();
        EXPECT_NEAR(curve.GetTotalLength(), 1.1 * block->GetLine(0)->GetWidth(), 1e-9);
        const gePoint2 now = justification == txtBlock::Right ? curve.GetEndPoint() : curve.GetPoints().front();
        EXPECT_NEAR(now.x, anchored.x, 1e-9);
        EXPECT_NEAR(now.y, anchored.y, 1e-9);
    }
}

/*
 * Checks how numbers are read from an edit field and written back to it. FakeEdit holds the text
 * and the focus in memory and counts caret moves, so a test sets the text, calls a function and
 * looks at what changed. ReadEditValue can refuse a text through its valid flag, while ReadEditInt
 * has no such flag and gives 0 where it finds no number.
 */
#include "foundation/settings/utEditValue.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

class FakeEdit : public utTextWindow {
public:
    explicit FakeEdit(std::string text = {}, bool focus = false) : text(std::move(text)), focus(focus) {}
    std::string GetText() const override { return text; }
    void SetText(const std::string& value) override { text = value; }
    bool HasFocus() const override { return focus; }
    void PlaceCaretAtEnd(bool scrollIntoView) override
    {
        ++caretMoves;
        scrolled = scrollIntoView;
    }
    std::string text;
    bool focus;
    int caretMoves = 0;
    bool scrolled = false;
};

} // namespace

TEST(EditValue, ReadEditValue)
{
    // The trailing flag reports white space after a number: "\t7\r\n" sets it, " 12.5" does not,
    // and neither does a field of blanks alone. A lone comma is read as a decimal point, so "3,5"
    // is 3.5.
    struct Case {
        const char* text;
        double value;
        bool trailing;
        bool valid;
    } cases[] = {
        {"12.5 ", 12.5, true, true},
        {" 12.5", 12.5, false, true},
        {"\t7\r\n", 7, true, true},
        {"1,234.5", 1, false, true}, // the comma stays beside a point, and reading stops there
        {"3,5", 3.5, false, true},
        {",5", 0.5, false, true},
        {"1.2.3", 0, false, false},
        {"12a", 0, false, false},
        {"-", 0, false, false},
        {"+.", 0, false, false},
        {"5-", 5, false, true},
        {"-0", 0, false, true},
        {"+.5", 0.5, false, true},
        {"-2.", -2, false, true},
        {"+-5", 0, false, false},
        {"1,2,3", 0, false, false},
        {"1e3", 0, false, false},
        {"1 2", 0, false, false},
        {"", 0, false, false},
        {"   ", 0, false, false},
        {"\xef\xbc\x91", 0, false, false}, // a full-width digit is not a digit here
    };
    for (const Case& c : cases) {
        FakeEdit edit(c.text);
        // Both flags start as the opposite of what is expected, so a call that fails to set one is
        // caught.
        bool trailing = !c.trailing, valid = !c.valid;
        EXPECT_EQ(ReadEditValue(edit, &trailing, &valid), c.value) << '"' << c.text << '"';
        EXPECT_EQ(trailing, c.trailing) << '"' << c.text << '"';
        EXPECT_EQ(valid, c.valid) << '"' << c.text << '"';
        EXPECT_EQ(edit.text, c.text); // reading leaves the field alone
    }
    FakeEdit edit("4.25");
    EXPECT_EQ(ReadEditValue(edit), 4.25); // the flags are optional
}

TEST(EditValue, ReadEditInt)
{
    // Reading stops at the first character that does not fit, so 3.9 is cut to 3 and not rounded.
    // Numbers beyond the range of int end at its limits.
    const std::pair<const char*, int> cases[] = {
        {"", 0},
        {"  42  ", 42},
        {"-7", -7},
        {"+5", 5},
        {"12abc", 12},
        {"abc", 0},
        {"3.9", 3},
        {"+-1", 0},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
        {"2147483647", INT_MAX},
    };
    for (auto [text, value] : cases) {
        FakeEdit edit(text);
        EXPECT_EQ(ReadEditInt(edit), value) << '"' << text << '"';
    }
}

TEST(EditValue, WriteEditValueWithTheUnitsPrecision)
{
    // Decimals of -1 choose the unit's own precision: 1.23456 becomes 1.235 in millimetres and
    // 1.2346 otherwise. Trailing zeros are then dropped down to one decimal, so 100 with 6
    // decimals is "100.0". A value as large as 1e16 is written as "0.0".
    struct Case {
        double value;
        bool millimetres;
        int decimals;
        const char* text;
    } cases[] = {
        {2.0, true, -1, "2.0"},     {1.23456, false, -1, "1.2346"}, {1.23456, true, -1, "1.235"},
        {-0.5, true, -1, "-0.5"},   {12.5, false, 0, "12"}, // round half to even, as printf rounds 12.5
        {3.14159, true, 2, "3.14"}, {100, false, 6, "100.0"},       {1e16, true, -1, "0.0"},
    };
    for (const Case& c : cases) {
        FakeEdit edit;
        WriteEditValue(edit, c.value, c.millimetres, c.decimals);
        EXPECT_EQ(edit.text, c.text) << c.value << " " << c.decimals;
        EXPECT_EQ(edit.caretMoves, 0);
    }
    // The caret goes to the end only in a field that has the focus, and without scrolling.
    FakeEdit focused("", true);
    WriteEditValue(focused, 2.5, true, -1);
    EXPECT_EQ(focused.caretMoves, 1);
    EXPECT_FALSE(focused.scrolled);

    // The last argument decides whether the unit is added after the number.
    WriteEditValueWithUnits(focused, 2.5, true, -1, true);
    EXPECT_EQ(focused.text, "2.5 mm");
    EXPECT_EQ(focused.caretMoves, 1); // not moved
    WriteEditValueWithUnits(focused, 0.25, false, -1, false);
    EXPECT_EQ(focused.text, "0.25");
}

TEST(EditValue, WriteEditIntAndTrimEditText)
{
    FakeEdit edit("old");
    WriteEditInt(edit, -305);
    EXPECT_EQ(edit.text, "-305");
    EXPECT_EQ(edit.caretMoves, 0);

    edit.text = " \t a b  \n";
    TrimEditText(edit, false);
    EXPECT_EQ(edit.text, "a b");
    EXPECT_EQ(edit.caretMoves, 0);
    // The flag alone moves the caret and scrolls: this field has no focus, and its text was
    // already trimmed.
    TrimEditText(edit, true);
    EXPECT_EQ(edit.caretMoves, 1);
    EXPECT_TRUE(edit.scrolled);
}

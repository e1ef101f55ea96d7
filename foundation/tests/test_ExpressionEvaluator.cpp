/*
 * Drives the formula evaluator from typed text to result text, and its token steps on their own. A
 * success returns the number as text and clears the error string; a fault returns an empty text
 * and fills the error with a caption and a message joined by a bar, which the error box splits
 * again. The size letters read the material block that the fixture installs through job hooks, and
 * message boxes land in a shared recorder that the fixture clears around each test.
 */
#include "foundation/text/ExpressionEvaluator.h"

#include <gtest/gtest.h>

#include <clocale>
#include <optional>

#include "foundation/services/AppJobUnits.h"
#include "foundation/services/mcMaterialBlockInfo.h"
#include "testsupport/AppScopes.h"
#include "testsupport/TestEnvironment.h"

namespace {

// A material block of fixed size in millimetres, whose lowest corner lies at minus its thickness.
class FakeBlock : public mcMaterialBlockInfo {
public:
    FakeBlock(double w, double h, double t) : m_w(w), m_h(h), m_t(t) {}
    bool IsInMM() const override { return true; }
    double GetWidth() const override { return m_w; }
    double GetHeight() const override { return m_h; }
    double Thickness() const override { return m_t; }
    gePoint3 GetMinCorner() const override { return {0, 0, -m_t}; }
    int GetZOrigin() const override { return 0; }

private:
    double m_w, m_h, m_t;
};

// Starts each test with an empty message recorder and without job hooks. TearDown drops the hooks,
// so a block used by one test is not seen by the next.
class ExpressionTest : public ::testing::Test {
protected:
    void SetUp() override { testsupport::Messages().Clear(); }
    void TearDown() override
    {
        m_job.reset();
        testsupport::Messages().Clear();
    }
    // The hook keeps the pointer and not a copy, so the block must stay alive while formulas are
    // evaluated. A second call replaces the earlier block.
    void UseBlock(const FakeBlock* block)
    {
        m_job.reset();
        m_job.emplace(utJobHooks{nullptr, nullptr, [block]() -> const mcMaterialBlockInfo* { return block; }});
    }
    std::optional<testsupport::ScopedJobHooks> m_job;
};

// An input and the text expected for it: the result in EvaluatesFormulas, the error message in
// GivesTheMessageOfEachFault.
struct Case {
    const char* input;
    const char* result;
};

TEST_F(ExpressionTest, EvaluatesFormulas)
{
    FakeBlock block(600, 300, 18);
    UseBlock(&block);
    // Letters are put into the text as decimal numbers before it is read, so one written against a
    // digit joins it: 2P becomes 23.141593, and 2x3 becomes 2600.0000003, which rounds to 2600. A
    // foot mark multiplies by 12 and adds what follows, so 5'6 1/2" is 60 + 6.5 = 66.5. A
    // factorial cuts its operand to a whole number first: 2.9! is 2!.
    const Case cases[] = {
        {"2+3*4=", "14"},
        {"(2+3)*4", "20"},
        {"10/4", "2.5"},
        {"2^10", "1024"},
        {"100/3", "33.333333"},
        // Equal priorities apply from left to right, powers too.
        {"8-2-1", "5"},
        {"2^3^2", "64"},
        {"2*3^2", "18"},
        {"2+3!", "8"},
        // A minus after an operator or at the start is the number's sign.
        {"-2^2", "4"},
        {"5*-3", "-15"},
        {"3--2", "5"},
        {"2^-1", "0.5"},
        {"(1+2)-3", "0"},
        {"0*-1", "-0"},
        {"1-1.0000001", "-0"}, // a negative value that rounds to nothing keeps its sign
        {"3!-1", "5"},
        {"((3+4)*2)", "14"},
        {"((7))", "7"},
        {"()", "0"},
        {".5+5.", "5.5"},
        {"1 1/2", "1.5"},
        {"12 3/4", "12.75"},
        {"  7", "7"},
        {"1,5", "1.5"},
        {"2 * 3", "6"},
        {"5'", "60"},
        {"5'+6", "66"},
        {"2'*2", "48"},
        {"5'6\"", "66"},
        {"5'6 1/2\"", "66.5"},
        {"3\"", "3"},
        {"10*M", "254"},
        {"P", "3.141593"},
        {"2P", "23.141593"},
        {"10*i", "0.3937"},
        {"W", "600"},
        {"h", "300"},
        {"T", "18"},
        {"x/2+Z", "318"},
        {"2x3", "2600"},
        {"3!", "6"},
        {"0!", "1"},
        {"2.9!", "2"},
        {"!4", "24"},
    };
    for (const Case& c : cases) {
        // Starts with old text, so an evaluator that left the error alone on success would fail
        // here.
        std::string error = "stale";
        EXPECT_EQ(EvaluateExpressionText(c.input, error), c.result) << c.input;
        EXPECT_EQ(error, "") << c.input;
    }
    EXPECT_TRUE(testsupport::Messages().Boxes().empty());
}

TEST_F(ExpressionTest, GivesTheMessageOfEachFault)
{
    // In "pi" both letters become numbers with a point, 3.141593 and 0.03937, which run together
    // into one number with two points. "-(2)" fails because a leading minus is the sign of a
    // number and none follows it directly. ")(" has equal counts but the wrong order. 171! is the
    // first factorial beyond the range of a double, and (0-8)^0.5 has no real value.
    const Case cases[] = {
        {"+5", "Error in expression! | Syntax error"},
        {"5+", "Error in expression! | Syntax error"},
        {"2(3)", "Error in expression! | Syntax error"},
        {"abc", "Error in expression! | Syntax error"},
        {"1e5", "Error in expression! | Syntax error"},
        {"5''", "Error in expression! | Syntax error"},
        {"2\t+3", "Error in expression! | Syntax error"},
        {"-", "Error in expression! | Syntax error"},
        {"--3", "Error in expression! | Syntax error"},
        {"-(2)", "Error in expression! | Syntax error"},
        {"*", "Error in expression! | Syntax error"},
        {"(1+2", "Brackets unbalanced! | Syntax error"},
        {")(", "Brackets unbalanced! | Syntax error"},
        {"1.2.3", "Multiple decimal dots! | Syntax error"},
        {"--3+1.2.3", "Multiple decimal dots! | Syntax error"}, // two points outrank a doubled sign
        {"pi", "Multiple decimal dots! | Syntax error"},
        {"1/0", "Divizion by zero! | Calculation error"},
        {"1/(2-2)", "Divizion by zero! | Calculation error"},
        {"171!", "Result out of range! | Calculation error"},
        {"(-3)!", "Result out of range! | Calculation error"},
        {"10^400", "Result out of range! | Calculation error"},
        {"(0-8)^0.5", "Result out of range! | Calculation error"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(EvaluateExpressionText(c.input, error), "") << c.input;
        EXPECT_EQ(error, c.result) << c.input;
    }
}

// A German locale writes a decimal comma. The width 600.5 has to go into the formula and 2.5 has
// to come out with a point all the same; 1.5 + 600.5 = 602.
TEST_F(ExpressionTest, UserLocaleChangesNothing)
{
    // Copied into a string, because the storage setlocale returns may be overwritten by the next
    // call.
    std::string previous = std::setlocale(LC_ALL, nullptr);
    // A setlocale call that fails leaves the locale as it was, so the skip has nothing to restore.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "de_DE.utf8"))
        GTEST_SKIP() << "no German locale installed";
    FakeBlock block(600.5, 300, 18);
    UseBlock(&block);
    std::string error;
    std::string sum = EvaluateExpressionText("1,5+W", error);
    std::string quarter = EvaluateExpressionText("10/4", error);
    // The locale belongs to the whole process, so it is put back before the results are compared.
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(sum, "602");
    EXPECT_EQ(quarter, "2.5");
}

TEST_F(ExpressionTest, EmptyTextsComeBackAsTheyAre)
{
    std::string error = "stale";
    EXPECT_EQ(EvaluateExpressionText("", error), "");
    EXPECT_EQ(error, "");
    // A lone equals sign comes back unchanged, while blanks, or inch marks without a number, come
    // back as an empty text. None of them counts as a fault.
    EXPECT_EQ(EvaluateExpressionText("=", error), "=");
    EXPECT_EQ(EvaluateExpressionText("    ", error), "");
    EXPECT_EQ(error, "");
    EXPECT_EQ(EvaluateExpressionText("\"\"=", error), "");
    EXPECT_EQ(error, "");
}

TEST_F(ExpressionTest, MaterialSizesAreZeroWithoutABlock)
{
    std::string error;
    EXPECT_EQ(EvaluateExpressionText("W+H+T+1", error), "1"); // nothing installed
    FakeBlock unset(0, 0, 0);
    UseBlock(&unset);
    EXPECT_EQ(EvaluateExpressionText("W+H+T+1", error), "1");
    FakeBlock inch(24.5, 12.25, 0.75);
    UseBlock(&inch);
    // Small letters read the same sizes as capitals, and fractions are kept: 24.5 - 0.75 = 23.75.
    EXPECT_EQ(EvaluateExpressionText("w-t", error), "23.75");
}

TEST_F(ExpressionTest, LargeFactorialAsksFirst)
{
    auto& messages = testsupport::Messages();
    messages.QueueAnswer(IDNO);
    std::string error = "stale";
    EXPECT_EQ(EvaluateExpressionText("1000!", error), "");
    // Declining is no fault: result and error are both empty, which sets it apart from an
    // overflow, where the error is filled.
    EXPECT_EQ(error, "");
    ASSERT_EQ(messages.Boxes().size(), 1u);
    EXPECT_EQ(messages.Boxes()[0].caption, "Confirm operation");
    EXPECT_EQ(messages.Boxes()[0].text, "This operation can take long time.\nAre You sure You want to continue?");
    EXPECT_EQ(messages.Boxes()[0].flags, unsigned(MB_YESNO | MB_ICONINFORMATION));

    // Going on gives a product no double holds.
    messages.Clear();
    messages.QueueAnswer(IDYES);
    EXPECT_EQ(EvaluateExpressionText("1000!", error), "");
    EXPECT_EQ(error, "Result out of range! | Calculation error");
    EXPECT_EQ(messages.Boxes().size(), 1u);

    messages.Clear();
    // Just below the size that asks: it overflows as well, but without a box.
    EXPECT_EQ(EvaluateExpressionText("999!", error), "");
    EXPECT_TRUE(messages.Boxes().empty());
    // 170! is about 7.257e306, so it is written with 307 digits. Only the first 15 are compared,
    // as many as a double holds reliably.
    std::string big = EvaluateExpressionText("170!", error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(big.size(), 307u);
    EXPECT_EQ(big.substr(0, 15), "725741561530799");
}

// Nested(2) is 1+(1+(1)), so the value is levels + 1 and the length 4 * levels + 1.
std::string Nested(size_t levels)
{
    std::string text;
    for (size_t i = 0; i < levels; ++i)
        text += "1+(";
    return text + "1" + std::string(levels, ')');
}

// The value equals the number of terms and the length is 2 * terms - 1; for 0 terms the text is
// still "1".
std::string Sum(size_t terms)
{
    std::string text = "1";
    for (size_t i = 1; i < terms; ++i)
        text += "+1";
    return text;
}

TEST_F(ExpressionTest, TextsFarBeyondAFieldAreAnError)
{
    FakeBlock block(600, 300, 18);
    UseBlock(&block);
    std::string widths = "W";
    for (int i = 1; i < 100; ++i)
        widths += "+W"; // 199 characters typed, 1099 with the widths in place
    struct LongCase {
        const char* what;
        std::string text;
        const char* result; // empty for the error
    };
    // Nested(249) has 997 characters and Sum(500) has 999, and both are accepted. 100 widths are
    // only 199 characters as typed, but each becomes 600.000000, so 100 * 10 + 99 = 1099 is too
    // long: the length that counts is the one after the letters are replaced. The first 99
    // characters of widths hold 50 letters, and 50 * 600 = 30000.
    const LongCase cases[] = {
        // Within the limit, deep brackets and long sums still evaluate.
        {"249 levels of brackets", Nested(249), "250"},
        {"a sum of 500 terms", Sum(500), "500"},
        {"50 widths", widths.substr(0, 99), "30000"},
        {"50,000 levels of brackets", Nested(50000), ""},
        {"20,000 levels of brackets", Nested(20000), ""},
        {"a sum of 100,000 terms", Sum(100000), ""},
        {"100 widths", widths, ""},
    };
    for (const LongCase& c : cases) {
        std::string error;
        EXPECT_EQ(EvaluateExpressionText(c.text, error), c.result) << c.what;
        EXPECT_EQ(error, *c.result ? "" : "Error in expression! | Syntax error") << c.what;
    }
    // A text of blanks is still empty, however long.
    std::string error = "stale";
    EXPECT_EQ(EvaluateExpressionText(std::string(5000, ' '), error), "");
    EXPECT_EQ(error, "");
}

TEST_F(ExpressionTest, ErrorTextsAndTheirBox)
{
    EXPECT_EQ(ExpressionErrorText(1), "Error in expression! | Syntax error");
    EXPECT_EQ(ExpressionErrorText(2), "Brackets unbalanced! | Syntax error");
    EXPECT_EQ(ExpressionErrorText(3), "Multiple decimal dots! | Syntax error");
    EXPECT_EQ(ExpressionErrorText(4), "Divizion by zero! | Calculation error");
    EXPECT_EQ(ExpressionErrorText(0), "");

    // The box has no owner even when the program has a main window.
    int window = 0;
    testsupport::ScopedWindowHooks hooks(
        {[&window] { return reinterpret_cast<WindowHandle>(&window); }, nullptr, nullptr});
    auto& messages = testsupport::Messages();
    ShowExpressionError(ExpressionErrorText(4));
    // Without a bar the whole text goes into the body and the caption stays empty. With a bar, the
    // blanks beside it stay with their halves.
    ShowExpressionError("no bar here");
    ASSERT_EQ(messages.Boxes().size(), 2u);
    EXPECT_EQ(messages.Boxes()[0].caption, "Divizion by zero! ");
    EXPECT_EQ(messages.Boxes()[0].text, " Calculation error");
    EXPECT_EQ(messages.Boxes()[0].flags, unsigned(MB_ICONWARNING));
    EXPECT_EQ(messages.Boxes()[0].parent, nullptr);
    EXPECT_EQ(messages.Boxes()[1].caption, "");
    EXPECT_EQ(messages.Boxes()[1].text, "no bar here");
    EXPECT_EQ(messages.Boxes()[1].parent, nullptr);
}

ExpressionToken Op(int kind, int priority)
{
    ExpressionToken t;
    t.kind = kind;
    t.priority = priority;
    return t;
}

// Only the value is set, so a token's default kind and priority have to be those of a number.
ExpressionToken Num(double v)
{
    ExpressionToken t;
    t.value = v;
    return t;
}

TEST_F(ExpressionTest, OrderingPutsTheRightOperandFirst)
{
    // 8-2-1
    ExpressionTokenList tokens = {Num(8), Op(ExpressionToken::Minus, 1), Num(2), Op(ExpressionToken::Minus, 1), Num(1)};
    ExpressionEvalList list;
    OrderExpressionTokens(tokens, list, 0, tokens.size());
    // Each operator comes before its operands, the right one first: minus, 1, minus, 2, 8 reduces
    // as (8 - 2) - 1 = 5. The list points into tokens, which must therefore stay unchanged while
    // it is used; comparing addresses also tells the two equal minus tokens apart.
    const ExpressionToken* expected[] = {&tokens[3], &tokens[4], &tokens[1], &tokens[2], &tokens[0]};
    ASSERT_EQ(list.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(list[i], expected[i]) << i;
    double value = 0;
    EXPECT_EQ(ReduceExpressionTokens(list, value), ExpressionOk);
    EXPECT_EQ(value, 5);

    // An empty list is no fault and sets the value to 0, replacing the 5 from before.
    ExpressionEvalList empty;
    EXPECT_EQ(ReduceExpressionTokens(empty, value), ExpressionOk);
    EXPECT_EQ(value, 0);
}

TEST_F(ExpressionTest, BracketBalanceOfARange)
{
    ExpressionTokenList tokens = {Op(ExpressionToken::Open, 10), Num(1), Op(ExpressionToken::Close, 10), Num(2)};
    // The end of a range is not part of it: 1 to 4 sees only the closing bracket, 0 to 2 only the
    // opening one.
    EXPECT_FALSE(HasUnbalancedBrackets(tokens, 0, 4));
    EXPECT_TRUE(HasUnbalancedBrackets(tokens, 1, 4));
    EXPECT_TRUE(HasUnbalancedBrackets(tokens, 0, 2));
    EXPECT_FALSE(HasUnbalancedBrackets(tokens, 2, 2));  // at end
    EXPECT_FALSE(HasUnbalancedBrackets(tokens, 9, 12)); // outside the list
}

} // namespace

// The number field's formula rules and the folder field's, on a plain text window.
#include <gtest/gtest.h>

#include <cmath>

#include "app/FolderField.h"
#include "app/FormulaField.h"
#include "app/tests/ShellFakes.h"
#include "foundation/settings/utEditValue.h"
#include "testsupport/TestEnvironment.h"
#include "testsupport/shell/ShellServicesFake.h"

namespace {

// A text window held in memory: the rules read and write the plain string, so a test sets the
// typed text directly and sees what was written back. It reports no focus and ignores caret
// placement.
struct Field : utTextWindow {
    std::string text;
    std::string GetText() const override { return text; }
    void SetText(const std::string& t) override { text = t; }
    bool HasFocus() const override { return false; }
    void PlaceCaretAtEnd(bool) override {}
};

TEST(FormulaField, PlainNumbersAndFormulas)
{
    // A single leading sign still makes a plain number, but a second sign, an operator between
    // digits or a letter makes a formula, so "1e3" counts as one. A comma as decimal mark, blanks
    // around the number and an empty text do not.
    const struct {
        const char* text;
        bool formula;
    } cases[] = {{"12.5", false}, {"-3", false}, {"1,5", false}, {" 7\t", false}, {"", false},
                 {"3-1", true},   {"--3", true}, {"2*W", true},  {"1e3", true},   {"=", true}};
    for (const auto& c : cases) {
        EXPECT_EQ(IsFormulaText(c.text), c.formula) << c.text;
        double value = 99;
        // Without a place for the result the call only classifies the text. That is why "=" passes
        // here, although the next test shows it failing once a value is asked for.
        EXPECT_EQ(EvaluateFormula(c.text, nullptr), c.formula) << c.text;
        if (!c.formula) {
            // False means "not a formula" here, not an error; a plain number is read by GetValue
            // instead, as below.
            EXPECT_FALSE(EvaluateFormula(c.text, &value)) << c.text;
        }
    }
    Field field;
    CCalcEditRules rules(field);
    field.text = "12.5";
    EXPECT_DOUBLE_EQ(rules.GetValue(), 12.5);
    field.text = "-3";
    EXPECT_DOUBLE_EQ(rules.GetValue(), -3);
    field.text = "3-1";
    EXPECT_DOUBLE_EQ(rules.GetValue(), 2);
    // This variant has no way to report failure: an unclosed bracket and a formula that is really
    // zero both give 0.
    EXPECT_DOUBLE_EQ(EvaluateFormulaValue("(2+3"), 0);
}

TEST(FormulaField, AFormulaThatGivesNoNumberIsNoValue)
{
    // The evaluator hands "=" back as its own result: no number, so no value (not 0 and true).
    double value = 7;
    EXPECT_FALSE(EvaluateFormula("=", &value));
    // The variable started at 7, so a failed evaluation does overwrite it; a caller has to go by
    // the return value.
    EXPECT_EQ(value, 0);
    Field field;
    field.text = "=";
    CCalcEditRules rules(field);
    EXPECT_EQ(rules.GetToolTipText(true, "mm"), kInvalidFormula);
    // The power exceeds the largest double, about 1.8e308, and an infinite result is refused like
    // a missing one.
    EXPECT_FALSE(EvaluateFormula("10^400", &value)) << "no finite number";
}

TEST(FormulaField, EqualsReplacesTheFormulaByItsResultOrShowsTheError)
{
    testsupport::ShellServicesFake shell;
    Field field;
    CCalcEditRules rules(field);
    field.text = "10+5=";
    // The character is already in the text when OnChar runs, so the trailing '=' has to be left
    // out of what is evaluated: "10+5=" becomes "15".
    rules.OnChar(U'=');
    EXPECT_EQ(field.text, "15");
    EXPECT_TRUE(shell.messages.Boxes().empty());

    field.text = "(2+3=";
    rules.OnChar(U'=');
    EXPECT_EQ(field.text, "(2+3=") << "the text stays";
    // Stops the test if no box was recorded, since the next line reads the first one.
    ASSERT_EQ(shell.messages.Boxes().size(), 1u);
    EXPECT_NE(shell.messages.Boxes()[0].text, "") << shell.messages.Boxes()[0].caption;

    field.text = "10+5";
    rules.OnChar(U'5');
    EXPECT_EQ(field.text, "10+5") << "only '=' evaluates";
}

TEST(FormulaField, AWrittenValueKeepsANearFormulaOnlyInMetric)
{
    Field field;
    CCalcEditRules rules(field);
    field.text = "24.999*1";
    // 24.999 lies 0.001 from the value written, within the tolerance of 0.002, so the user's
    // formula survives. The same pair with the metric flag off is replaced.
    rules.SetValue(25.0, true, 3);
    EXPECT_EQ(field.text, "24.999*1");
    rules.SetValue(25.0, false, 3);
    EXPECT_EQ(field.text, "25.0");
    field.text = "24*1";
    rules.SetValue(25.0, true, 3);
    EXPECT_EQ(field.text, "25.0") << "farther than 0.002";
}

TEST(FormulaField, TooltipShowsTheValueInTheJobsUnits)
{
    Field field;
    CCalcEditRules rules(field);
    field.text = "10+5";
    // Metric values show three decimals and inch values four.
    EXPECT_EQ(rules.GetToolTipText(true, "mm"), " = 15.000 mm");
    EXPECT_EQ(rules.GetToolTipText(false, "inches"), " = 15.0000 inches");
    field.text = "(2+3";
    EXPECT_EQ(rules.GetToolTipText(true, "mm"), "Invalid Formula");
    field.text = "15";
    // A plain number needs no tooltip, because the field already shows its value.
    EXPECT_EQ(rules.GetToolTipText(true, "mm"), "");
}

TEST(FolderField, PathsButtonAndCheck)
{
    EXPECT_EQ(FolderWithoutTrailingSeparator("/data/jobs/"), "/data/jobs");
    EXPECT_EQ(FolderWithoutTrailingSeparator("C:\\jobs\\"), "C:\\jobs");
    // The root keeps its separator, since removing it would leave an empty path.
    EXPECT_EQ(FolderWithoutTrailingSeparator("/"), "/");
    const utPixelRect button = BrowseButtonRect({10, 20, 110, 41});
    // The button starts one pixel right of the field's edge at 110 and is 16 wide, so it ends at
    // 127.
    EXPECT_EQ(button.left, 111);
    EXPECT_EQ(button.right - button.left, 16) << "8/10 of 21, in whole pixels";
    EXPECT_EQ(button.top, 20);
    EXPECT_EQ(button.bottom, 41);

    testsupport::ShellServicesFake shell;
    // The folder "none" is named but not created, so the checks below meet a path that does not
    // exist.
    const std::string missing = (testsupport::FreshFolder("folders") / "none").string();
    EXPECT_TRUE(CheckFolderExists(missing, 0)) << "only with option bit 0";
    EXPECT_TRUE(shell.messages.Boxes().empty());
    EXPECT_FALSE(CheckFolderExists(missing, kFolderOptionNoBrowse));
    EXPECT_EQ(shell.messages.Boxes().size(), 1u);
    EXPECT_TRUE(CheckFolderExists(testsupport::FreshFolder("folders").string(), kFolderOptionNoBrowse));
}

} // namespace

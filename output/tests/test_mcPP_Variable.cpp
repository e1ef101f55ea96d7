#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "output/mcPP_Variable.h"

namespace {

// Sets each value, then writes the variable as a line would; nullptr stands for "nothing".
std::vector<std::string> WriteEach(const char* format, std::vector<double> values)
{
    mcPP_MasterNumericVariable v("X_POSITION", "[X|A||1.3]");
    EXPECT_FALSE(v.SetFormat(format)) << format;
    std::vector<std::string> out;
    for (double value : values) {
        v.SetValue(value);
        std::string text;
        v.Write(text, false, 0);
        out.push_back(text);
    }
    return out;
}

TEST(PPNumber, FormatsRoundAndSignsAsMachineFilesShowThem)
{
    struct Case {
        const char* format;
        std::vector<double> values;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"[X|C|X|1.3]", {1.0, 1.0, 2.5}, {"X1.000", "", "X2.500"}},
        {"[X|A||1.3]", {-0.0004}, {"0.000"}},
        {"[X|A||1.0]", {-0.4}, {"-0"}},
        {"[X|A|X|1,2]", {12.5}, {"X12,50"}},
        {"[X|A||1.3]", {0.0625}, {"0.063"}},
        {"[X|A||1.0]", {2.5}, {"3"}},
        {"[Y|A|A|1.3|-1]", {10}, {"A-10.000"}},
        {"[X|A||1.3|1e10]", {2e20}, {"0.000"}},
        // Further rows: halves away from zero on both sides, carries through nines (9.9995 is
        // 9.99949999... in 17 digits, so it stays), widths.
        {"[X|A||1.3]", {-0.0625, 9.9996, -9.9996, 9.9995}, {"-0.063", "10.000", "-10.000", "9.999"}},
        {"[X|A||8.2]", {3.14159, -2.0}, {"    3.14", "   -2.00"}},
        {"[X|A||1.3]", {1e-300, 123456789.0}, {"0.000", "123456789.000"}},
        {"[X|A||1.0]", {0.5, -0.5, 1234.49}, {"1", "-1", "1234"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WriteEach(c.format, c.values), c.texts) << c.format;
}

TEST(PPNumber, RendererDiffersFromPrintfOnlyWhereHalvesAreRounded)
{
    EXPECT_EQ(mcPPRenderNumber(0.0625, 1, 3, false), "0.063");
    EXPECT_EQ(mcPPRenderNumber(2.5, 1, 0, false), "3");
    // 0.1 + 0.2 is 0.30000000000000004 in 17 digits: nothing to round.
    EXPECT_EQ(mcPPRenderNumber(0.1 + 0.2, 1, 3, false), "0.300");
    EXPECT_EQ(mcPPRenderNumber(-0.0, 1, 0, false), "-0");
    EXPECT_EQ(mcPPRenderNumber(-0.0, 1, 2, true), "0,00");
}

// printf of "%" + format + "f", in the locale the program runs in.
std::string Printf(const std::string& format, double value)
{
    char text[128];
    std::snprintf(text, sizeof text, ("%" + format + "f").c_str(), value);
    return text;
}

// What the variable writes for the value with the number format.
std::string Written(const std::string& format, double value)
{
    mcPP_MasterNumericVariable v("X_POSITION", "[X|A||1.3]");
    EXPECT_FALSE(v.SetFormat("[X|A||" + format + "]")) << format;
    v.SetValue(value);
    std::string text;
    v.Write(text, false, 0);
    return text;
}

TEST(PPNumber, FormatsPrintAsPrintfPrintsThem)
{
    // Words of fixed width, as controls that count columns want them.
    EXPECT_EQ(Written("04.0", 5), "0005");
    EXPECT_EQ(Written("02.0", 3), "03");
    EXPECT_EQ(Written("08.2", 20), "00020.00");

    // Flags, widths and decimals against printf, on values that are no halves (where the
    // rounding differs on purpose) and no rounded minus zeros (which lose their sign).
    const char* const formats[] = {"1.3",   "04.0",  "02.0", "08.2",  "8.2",   "-8.2", "+1.3", " 1.3",    "+08.3",
                                   "-08.3", "0-8.3", "#1.0", "#06.0", "+ 5.1", "5",    "1.",   ".2",      "012.4",
                                   "20.8",  "0",     "-",    "+",     "#",     "1,3",  "04,1", "+-#0 9.2"};
    const double values[] = {0, 5, 3, 20, -20, 3.14159, -3.14159, 0.00123, -0.75, 123456.789, -98765.4321, 1e-7};
    for (const char* format : formats) {
        std::string printfFormat = format;
        const size_t comma = printfFormat.find(',');
        if (comma != std::string::npos)
            printfFormat[comma] = '.';
        for (double value : values) {
            std::string expected = Printf(printfFormat, value);
            if (comma != std::string::npos)
                std::replace(expected.begin(), expected.end(), '.', ',');
            EXPECT_EQ(Written(format, value), expected) << format << " " << value;
        }
    }
}

TEST(PPNumber, RoundedMinusZerosAndTheLocale)
{
    // A minus zero with a point prints as the zero printf prints, flags and padding included.
    for (const char* format : {"1.3", "08.2", "+08.2", " 1.1", "-6.2", "#1.0"})
        EXPECT_EQ(Written(format, -0.0004), Printf(format, 0.0)) << format;
    EXPECT_EQ(Written("03.0", -0.4), "-00");

    // The user's locale writes no decimal comma into a machine file.
    const char* before = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = before ? before : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE.utf8"))
        GTEST_SKIP() << "no German locale here";
    const std::string german = Printf("08.2", -3.5);
    const std::string written = Written("08.2", -3.5);
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(german, "-0003,50");
    EXPECT_EQ(written, "-0003.50");
}

TEST(PPVariable, FormatErrorsAreReportedInOrder)
{
    struct Case {
        const char* field;
        const char* message;
    };
    const Case cases[] = {
        {"X|A||1.3]", "Format Error: No opening ["},
        {"[X|A||1.3", "Format Error: No closing ]"},
        {"[XA]", "Format Error: No | found"},
        {"[|A||1.3]", "Format Error: Invalid name for variable"},
        {"[X|Q||1.3]", "Format Error: Output Always/Changed flag should be A or C"},
        {"[X|AA|1.3]", "Format Error: | does not immediately follow Output Always/Changed flag"},
        {"[X|A|1.3]", "Format Error: no | found to terminate prefix"},
        {"[X|A|X|1.3|0]", "Format Error: invalid scale factor"},
        {"[X|A|X|]", "Format Error: invalid number format"},
        // Number formats printf would not read as a width and decimals, or too wide for a word.
        {"[X|A|X|1.3a]", "Format Error: invalid number format"},
        {"[X|A|X|a]", "Format Error: invalid number format"},
        {"[X|A|X|1.2.3]", "Format Error: invalid number format"},
        {"[X|A|X|1,2,3]", "Format Error: invalid number format"},
        {"[X|A|X|1.-3]", "Format Error: invalid number format"},
        {"[X|A|X|8+.3]", "Format Error: invalid number format"},
        {"[X|A|X|21.3]", "Format Error: invalid number format"},
        {"[X|A|X|99999999999999999999.3]", "Format Error: invalid number format"},
        {"[X|A|X|1.21]", "Format Error: invalid number format"},
        {"[X|A|X|*.3]", "Format Error: invalid number format"},
        {"[X|A|X|1.3l]", "Format Error: invalid number format"},
        {"[X|A|X|%1.3]", "Format Error: invalid number format"},
    };
    for (const Case& c : cases) {
        mcPP_MasterNumericVariable v("X_POSITION", "[X|A||1.3]");
        auto error = v.SetFormat(c.field);
        ASSERT_TRUE(error) << c.field;
        EXPECT_EQ(*error, c.message) << c.field;
        EXPECT_EQ(v.GetAlias(), "X") << "a failed format changes nothing";
    }
}

TEST(PPVariable, ChangedFlagIsReplacedNotAccumulated)
{
    mcPP_MasterNumericVariable v("X_POSITION", "[X|C|X|1.3]");
    v.SetValue(1.0);
    v.SetValue(2.0);
    v.SetValue(2.0);
    std::string out;
    v.Write(out, false, 0);
    EXPECT_EQ(out, "");
    v.ForceOutput();
    v.Write(out, false, 0);
    EXPECT_EQ(out, "X2.000");
}

TEST(PPVariable, NotesRepeatTheirLineAndSubstitutionApplies)
{
    mcPP_VariableRegistry vars;
    auto& notes = vars.Text("TOOLPATH_NOTES");
    notes.SetText("first\r\nsecond\r\n");
    mcPP_Line line;
    line.Add(std::make_unique<mcPP_ConstantVariable>("("));
    line.Add(std::make_unique<mcPP_InstanceVariable>(&notes));
    line.Add(std::make_unique<mcPP_ConstantVariable>(")"));
    ASSERT_EQ(line.GetRepeatCount(), 2);
    std::string out;
    for (int i = 0; i < line.GetRepeatCount(); ++i)
        line.Write(out, false, i);
    EXPECT_EQ(out, "(first)(second)");

    notes.SetText("");
    EXPECT_EQ(line.GetRepeatCount(), 1);

    // Pairs handed over after the text was set apply to it.
    auto& name = vars.Text("TOOLPATH_NAME");
    name.SetText("Part (1)");
    EXPECT_FALSE(name.SetSubstitution("([)"));
    ASSERT_TRUE(name.SetSubstitution("([)]"));
    bool changed;
    EXPECT_EQ(*name.GetText(changed, 0), "Part [1]");
}

TEST(PPVariable, RegistryFindsWithoutCaseAndKeepsNamesUnique)
{
    mcPP_VariableRegistry a, b;
    ASSERT_NE(a.FindByAlias("x"), nullptr);
    EXPECT_EQ(a.FindByAlias("x")->GetName(), "X_POSITION");
    EXPECT_EQ(a.FindByName("tool_name")->GetAlias(), "TOOLNAME");
    EXPECT_FALSE(a.Register(std::make_unique<mcPP_MasterStringVariable>("x_position", "Q", false)));
    // Two registries share nothing.
    a.Number("X_POSITION").SetFormat("[XX|A||1.3]");
    EXPECT_EQ(b.Number("X_POSITION").GetAlias(), "X");
}

} // namespace

namespace {

// What a registry's variables show: each alias, what a numeric one writes for a value and what
// a text one holds.
std::vector<std::string> Shown(mcPP_VariableRegistry& vars)
{
    std::vector<std::string> shown;
    for (mcPP_MasterVariable* v : vars.All()) {
        std::string text = v->GetName() + " " + v->GetAlias() + " " + (v->IsChanged() ? "changed " : "");
        if (v->IsNumeric()) {
            auto& number = static_cast<mcPP_MasterNumericVariable&>(*v);
            number.SetValue(-12.3456);
            number.Write(text, true, 0);
        } else {
            auto& words = static_cast<mcPP_MasterStringVariable&>(*v);
            text += words.GetValue() + " " + std::to_string(words.GetLineCount());
            v->Write(text, true, 0);
        }
        shown.push_back(text);
    }
    return shown;
}

} // namespace

// A registry made after another one was changed and dropped on the same thread starts from the
// defaults, as the first one made on a new thread does.
TEST(PPVariable, EveryRegistryStartsFromTheDefaults)
{
    std::vector<std::string> first;
    std::thread([&first] {
        mcPP_VariableRegistry fresh;
        first = Shown(fresh);
    }).join();
    for (int round = 0; round < 2; ++round) {
        {
            mcPP_VariableRegistry changed;
            ASSERT_FALSE(changed.Number("X_POSITION").SetFormat("[XX|C|x=|2.1]"));
            changed.Number("Y_POSITION").SetScale(-2);
            changed.Text("TOOL_NAME").SetText("End mill");
            changed.Text("FILE_NOTES").SetText("one\r\ntwo\r\n");
            changed.Text("POST_NAME").SetSubstitution("ab");
            changed.Text("LINE_ENDING").SetText("\n");
        }
        mcPP_VariableRegistry next;
        EXPECT_EQ(Shown(next), first) << round;
    }
}

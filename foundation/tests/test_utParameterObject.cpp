/*
 * Checks the object that holds a parameter list and the reader that fills a list from a text file
 * of directives. The object side covers keys joined from a prefix and a name, merging and copying
 * with such keys, and a stored form that puts a version of its own in front of the list's. The
 * reader side writes small files into fresh folders, loads them and compares the whole list. A bad
 * line shows up as a return of false and one message box, which the test support records, so the
 * tests that look at messages clear that record first.
 */
#include "foundation/params/utParameterObject.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "testsupport/RecordBytes.h"
#include "testsupport/TestEnvironment.h"

using testsupport::Bytes;

namespace {

// "name:type=value" for every entry, head first.
std::string Describe(const utParameterList& list)
{
    std::string text;
    for (size_t i = 0; i < list.GetCount(); ++i) {
        const utParameter& p = *list.GetAt(i);
        text += text.empty() ? "" : " ";
        // The brackets keep empty names and stray blanks visible, which matters for names cut out
        // of text lines. std::to_string writes six decimals, so 1.5 reads 1.500000.
        text += "[" + p.GetName() + "]";
        switch (p.GetType()) {
        case utParameter::Double: text += "d=" + std::to_string(p.GetDouble()); break;
        case utParameter::Int: text += "i=" + std::to_string(p.GetInt()); break;
        case utParameter::Bool: text += p.GetBool() ? "b=1" : "b=0"; break;
        case utParameter::String: text += "s=[" + p.GetString() + "]"; break;
        default: text += "?"; break;
        }
    }
    return text;
}

std::filesystem::path WriteFile(const char* folder, const std::string& content)
{
    const auto path = testsupport::FreshFolder(folder) / "machine.cfg";
    // Binary mode keeps the line ends as given on each platform. The unnamed stream closes at the
    // end of the statement, so the file is complete when the path is returned.
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

} // namespace

TEST(utParameterObject, PrefixedKeysPutThePrefixFirst)
{
    utParameterObject object;
    // Prefix and name are joined without a separator: _dpd and CutDepth make _dpdCutDepth.
    utParameterObject::SetDoubleWithPrefix("CutDepth", "_dpd", &object, 1.5);
    utParameterObject::SetIntWithPrefix("Passes", "_dpd", &object, 3);
    utParameterObject::SetBoolWithPrefix("On", "_dpd", &object, true);
    utParameterObject::SetStringWithPrefix("Tool", "_dpd", &object, "End mill");
    EXPECT_EQ(Describe(object.GetParameters()),
              "[_dpdCutDepth]d=1.500000 [_dpdPasses]i=3 [_dpdOn]b=1 [_dpdTool]s=[End mill]");
    // Case is ignored in the prefix as well as in the name, but the type remains part of the key.
    EXPECT_TRUE(utParameterObject::HasParameterWithPrefix("cutdepth", "_DPD", &object, utParameter::Double));
    EXPECT_FALSE(utParameterObject::HasParameterWithPrefix("CutDepth", "_dpd", &object, utParameter::Int));
    EXPECT_EQ(utParameterObject::GetDoubleWithPrefix("CutDepth", "_dpd", &object, 0.0, false), 1.5);
    EXPECT_EQ(utParameterObject::GetIntWithPrefix("Passes", "_dpd", &object, 0, false), 3);
    EXPECT_TRUE(utParameterObject::GetBoolWithPrefix("On", "_dpd", &object, false, false));
    EXPECT_EQ(utParameterObject::GetStringWithPrefix("Tool", "_dpd", &object, "", false), "End mill");
    // A miss with the last argument true stores the default under the joined key. This makes the
    // fifth entry, which the count after the merge includes.
    EXPECT_EQ(utParameterObject::GetIntWithPrefix("New", "_dpd", &object, 8, true), 8);
    EXPECT_TRUE(object.HasParameter("_dpdNew", utParameter::Int));

    // Without an object nothing is stored and the default comes back.
    utParameterObject::SetDoubleWithPrefix("CutDepth", "_dpd", nullptr, 1.0);
    EXPECT_EQ(utParameterObject::GetDoubleWithPrefix("CutDepth", "_dpd", nullptr, 4.0, true), 4.0);
    EXPECT_FALSE(utParameterObject::HasParameterWithPrefix("CutDepth", "_dpd", nullptr, utParameter::Double));

    // Record keys stay behind when a record merges; a toolpath copying a toolpath takes them.
    utParameterObject plain, full;
    plain.SetDouble("CutDepth", 9.0);
    // The leading underscore of the prefix decides here: with the last argument false, all five
    // keys are passed over and plain keeps its one entry.
    plain.MergeParameters(object, true, false);
    EXPECT_EQ(Describe(plain.GetParameters()), "[CutDepth]d=9.000000");
    full.MergeParameters(object, true, true);
    EXPECT_EQ(full.GetParameters().GetCount(), 5u);
    full.RemoveParameter("_dpdNew", utParameter::Int);
    // A second removal of the same key finds nothing and must leave the other four alone.
    full.RemoveParameter("_dpdNew", utParameter::Int);
    EXPECT_EQ(full.GetParameters().GetCount(), 4u);
    // Copying replaces the whole content, so plain loses its own CutDepth of 9.
    plain.CopyParameters(full);
    EXPECT_EQ(Describe(plain.GetParameters()), Describe(full.GetParameters()));
}

TEST(utParameterObject, ParametersSerializeWrapsTheList)
{
    utParameterObject object;
    object.SetInt("N", 4);
    MemoryArchiveStream stream;
    {
        // The storing archive is destroyed at the end of the inner block, before the bytes are
        // compared and a second archive loads from the same stream.
        Archive out(stream, Archive::Store);
        object.ParametersSerialize(out);
    }
    // The three leading ones have separate meanings: the object's version, the list's version and
    // the count. From the class tag on comes the parameter's own record, with its version 2.
    const Bytes expected =
        Bytes().i32(1).i32(1).i32(1).newClass("utParameter").i32(2).text("N").i32(utParameter::Int).i32(4);
    EXPECT_EQ(stream.Bytes(), expected.data);

    utParameterObject back;
    // An entry present beforehand shows that loading adds to the list and does not clear it.
    back.SetDouble("Kept", 1.0);
    Archive in(stream, Archive::Load);
    back.ParametersSerialize(in);
    EXPECT_EQ(Describe(back.GetParameters()), "[Kept]d=1.000000 [N]i=4");

    // What follows the 2 is a good empty list, so the outer version alone can cause the error.
    MemoryArchiveStream newer(Bytes().i32(2).i32(1).i32(0).data);
    Archive bad(newer, Archive::Load);
    try {
        back.ParametersSerialize(bad);
        // Reached when nothing was thrown; without it the test would pass in that case.
        ADD_FAILURE() << "a newer version was read";
    } catch (const SerializeError& e) {
        EXPECT_STREQ(e.what(), "utParameterObject::ParametersSerialize - wrong version");
    }
}

TEST(MachineDirectives, GoodLinesGiveTheirParameters)
{
    // A line is a type letter in either case, a bar, a name, an equals sign and a value. Numbers
    // are read as far as they go: -2.5e1mm gives -25, and -7.9 as an int gives -7. A pair of
    // quotes around a text is taken off, while a single quote stays, and a tab inside a text is
    // dropped. Empty lines and lines that start with a semicolon are skipped.
    const std::string file = "; a machine\n"
                             "\n"
                             "D|Safe Z = 5.5\n"
                             "d|Home=-2.5e1mm\r\n"
                             "I|Tools = 12\n"
                             "i|Neg=-7.9\n"
                             "S|Name=\"Router\"\n"
                             "s|Quote=\"\n"
                             "S|Tab=a\tb\n"
                             "S|Blank=\n"
                             "  B|On = TRUE  \n"
                             "b|Off=0\n"
                             "B|One=1\n"
                             "b|No=False\n"
                             "D|=1\n"
                             "D|Safe Z=6"; // the same key again, and no line feed at the end
    utParameterList list;
    // Loading appends without looking for the key: the value 1 from here stays first, and both
    // lines for Safe Z add entries of their own behind it.
    list.SetDouble("Safe Z", 1.0);
    ASSERT_TRUE(list.LoadDirectives(WriteFile("directives-good", file)));
    EXPECT_EQ(Describe(list), "[Safe Z]d=1.000000 [Safe Z]d=5.500000 [Home]d=-25.000000 [Tools]i=12 [Neg]i=-7 "
                              "[Name]s=[Router] [Quote]s=[\"] [Tab]s=[ab] [Blank]s=[] [On]b=1 [Off]b=0 [One]b=1 "
                              "[No]b=0 []d=1.000000 [Safe Z]d=6.000000");
}

TEST(MachineDirectives, TheFirstBadLineStopsWithItsNumber)
{
    struct Case {
        const char* line;
        const char* why;
    };
    // Some of these lie close to good lines. S|Blank= is accepted while D|Depth= is not, since a
    // number needs digits, and D|=1 passes while I|= is too short. 99999999999 is above
    // 2147483647, the largest 32-bit int.
    const Case cases[] = {
        {"B|On=yes", "a bool that is neither true nor false"},
        {"X|Name=1", "a letter that is no type"},
        {"I|=", "three characters"},
        {"D|Depth=", "no value"},
        {"I|Count=", "no value"},
        {"D Depth=1", "no bar"},
        {"S|Name", "no equals sign"},
        {"D|Safe Z=abc", "a number that does not read"},
        {"I|Tools=many", "an integer that does not read"},
        {"I|Big=99999999999", "an integer out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The comment and the empty line count as lines, which puts the tested line at number 4.
        // Before and After stand on either side of it, to show that loading keeps what it has read
        // and goes no further.
        const std::string file = std::string("D|Before=1\n;comment\n\n") + c.line + "\nD|After=2\n";
        const auto path = WriteFile("directives-bad", file);
        // The recorder outlives a single pass, so it is cleared before each load; otherwise the
        // count of one box would not speak for this load.
        testsupport::Messages().Clear();
        utParameterList list;
        EXPECT_FALSE(list.LoadDirectives(path));
        EXPECT_EQ(Describe(list), "[Before]d=1.000000");
        ASSERT_EQ(testsupport::Messages().Boxes().size(), 1u);
        EXPECT_EQ(testsupport::Messages().Boxes()[0].text,
                  "Invalid machine directive on line 4 of file\n" + path.string());
        EXPECT_EQ(testsupport::Messages().Boxes()[0].flags, 128u);
    }
}

TEST(MachineDirectives, LongLinesAreReadInPieces)
{
    // A line of 1022 bytes and more is read as pieces of 1022, each counted as a line: the
    // second piece here begins with "x", which is no type letter.
    const std::string longValue(1022 - 7, 'a');
    const std::string file = "S|Long=" + longValue + "x=1\n";
    testsupport::Messages().Clear();
    utParameterList list;
    const auto path = WriteFile("directives-long", file);
    EXPECT_FALSE(list.LoadDirectives(path));
    ASSERT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list.GetAt(0)->GetString(), longValue);
    ASSERT_EQ(testsupport::Messages().Boxes().size(), 1u);
    EXPECT_EQ(testsupport::Messages().Boxes()[0].text, "Invalid machine directive on line 2 of file\n" + path.string());
}

TEST(MachineDirectives, NoPathOrNoFileGivesFalseWithoutAMessage)
{
    testsupport::Messages().Clear();
    utParameterList list;
    // An empty path, a missing file and a folder give false in silence. An empty file is
    // different: it opens, has no bad line and gives true.
    EXPECT_FALSE(list.LoadDirectives(""));
    const auto folder = testsupport::FreshFolder("directives-none");
    EXPECT_FALSE(list.LoadDirectives(folder / "missing.cfg"));
    EXPECT_FALSE(list.LoadDirectives(folder));
    EXPECT_TRUE(list.LoadDirectives(WriteFile("directives-empty", "")));
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_TRUE(testsupport::Messages().Boxes().empty());
}

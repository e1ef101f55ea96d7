// Class data, the script parameters attached to objects, script sections and the catalogue of
// script classes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/params/luaClassRegistration.h"
#include "foundation/params/luaParameterList.h"
#include "foundation/params/luaScriptSection.h"
#include "foundation/params/utClassData.h"
#include "testsupport/RecordBytes.h"

using testsupport::Bytes;
using testsupport::LoadRecordThrows;

TEST(utClassData, ArchiveFormAndBadRecords)
{
    utClassData data;
    auto list = std::make_unique<utParameterList>();
    list->SetInt("N", 2);
    data.Add("kcText", std::move(list));
    data.Add("kcArc", nullptr);
    const Bytes expected = Bytes()
                               .i32(1)
                               .i32(2)
                               .text("kcText")
                               .newClass("utParameterList")
                               .i32(1)
                               .i32(1)
                               .newClass("utParameter")
                               .i32(2)
                               .text("N")
                               .i32(utParameter::Int)
                               .i32(2)
                               .text("kcArc")
                               .u16(0x8001) // the list class, index 1
                               .i32(1)
                               .i32(0);
    EXPECT_EQ(testsupport::StoredRecord(data), expected.data);

    utClassData back;
    testsupport::LoadRecord(back, expected.data);
    ASSERT_EQ(back.GetCount(), 2u);
    EXPECT_EQ(back.GetClassName(0), "kcText");
    EXPECT_EQ(back.GetParameters(0)->GetInt("N", 0, false), 2);
    EXPECT_EQ(back.GetClassName(1), "kcArc");
    EXPECT_TRUE(back.GetParameters(1)->IsEmpty());
    EXPECT_EQ(back.GetParameters(2), nullptr);

    struct Case {
        const char* what;
        Bytes bytes;
        const char* thrown;
    };
    const Case cases[] = {
        {"version 2", Bytes().i32(2).i32(0), "utClassData::Serialize - wrong version"},
        {"version 0", Bytes().i32(0).i32(0), "utClassData::Serialize - wrong version"},
        {"no list", Bytes().i32(1).i32(1).text("kcArc").u16(0),
         "utClassData::Serialize - missing or shared parameter list"},
        {"a shared list", Bytes().i32(1).i32(2).text("a").newClass("utParameterList").i32(1).i32(0).text("b").u16(2),
         "utClassData::Serialize - missing or shared parameter list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        utClassData bad;
        EXPECT_EQ(LoadRecordThrows(bad, c.bytes.data), c.thrown);
    }
    utClassData none;
    testsupport::LoadRecord(none, Bytes().i32(1).i32(-1).data);
    EXPECT_EQ(none.GetCount(), 0u);
}

TEST(luaParameterList, TheListIsMadeOnlyWhenAValueIsStored)
{
    std::unique_ptr<utParameterList> slot;
    luaParameterList values(&slot);
    EXPECT_FALSE(values.EnsureList(false));
    EXPECT_EQ(values.GetInt("Count", 7, false), 7);
    EXPECT_FALSE(values.Exists("Count", utParameter::Int));
    EXPECT_EQ(slot, nullptr);

    EXPECT_EQ(values.GetInt("Count", 7, true), 7);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->GetInt("Count", 0, false), 7);
    EXPECT_TRUE(values.Exists("count", utParameter::Int));
    EXPECT_FALSE(values.Exists("", utParameter::Int));

    std::unique_ptr<utParameterList> other;
    luaParameterList setter(&other);
    setter.SetBool("Flag", true);
    setter.SetDouble("Height", 1.5);
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(setter.GetBool("Flag", false, false));
    EXPECT_EQ(setter.GetDouble("Height", 0.0, false), 1.5);
    EXPECT_EQ(other->GetCount(), 2u);

    // Without a slot nothing is kept anywhere.
    luaParameterList orphan;
    orphan.SetInt("N", 1);
    EXPECT_FALSE(orphan.EnsureList(true));
    EXPECT_EQ(orphan.GetDouble("N", 3.0, true), 3.0);
    EXPECT_EQ(orphan.GetList(), nullptr);
}

TEST(luaScriptSection, ArchiveFormAndBadRecords)
{
    luaScriptSection section(5);
    EXPECT_TRUE(section.AddLine("a"));
    EXPECT_TRUE(section.AddLine("bc"));
    EXPECT_FALSE(section.AddLine(nullptr));
    const Bytes expected = Bytes().i32(1).i32(5).i32(3).i32(2).ascii("a").u8(0).i32(3).ascii("bc").u8(0).i32(1).u8(0);
    EXPECT_EQ(testsupport::StoredRecord(section), expected.data);

    luaScriptSection back;
    EXPECT_EQ(back.GetKind(), 1);
    back.AddLine("kept");
    testsupport::LoadRecord(back, expected.data);
    EXPECT_EQ(back.GetKind(), 5);
    EXPECT_EQ(back.GetLines(), (std::vector<std::string>{"kept", "a", "bc", ""}));

    // A line is its text up to the first zero byte, whatever its stored count.
    luaScriptSection odd;
    testsupport::LoadRecord(odd, Bytes().i32(0).i32(2).i32(3).i32(3).ascii("ab").u8(0).i32(3).ascii("cde").i32(0).data);
    EXPECT_EQ(odd.GetLines(), (std::vector<std::string>{"ab", "cde", ""}));

    luaScriptSection bad;
    EXPECT_EQ(LoadRecordThrows(bad, Bytes().i32(2).i32(1).i32(0).data), "luaScriptSection::Serialize - wrong version");
    EXPECT_EQ(LoadRecordThrows(bad, Bytes().i32(1).i32(1).i32(1).i32(-4).data),
              "luaScriptSection::Serialize - memory allocation fail");
    // A damaged count ends at the end of the stream, not in an allocation of its size.
    luaScriptSection cut;
    EXPECT_THROW(testsupport::LoadRecord(cut, Bytes().i32(1).i32(1).i32(1).i32(0x7FFFFFFF).ascii("abc").data),
                 ArchiveError);
    EXPECT_TRUE(cut.GetLines().empty());
}

namespace {
int g_registered = 0;
bool RegisterOne(lua_State* state)
{
    if (!state)
        return false;
    ++g_registered;
    return true;
}
lua_State* const kSomeState = reinterpret_cast<lua_State*>(&g_registered);
} // namespace

TEST(luaClassRegistration, EntriesPutThemselvesInFront)
{
    const luaClassRegistration* before = luaClassRegistration::GetFirst();
    {
        luaClassRegistration first("luaProgressBar", &RegisterOne);
        luaClassRegistration second("luaCombineMode", &RegisterOne);
        ASSERT_EQ(luaClassRegistration::GetFirst(), &second);
        EXPECT_EQ(second.GetNext(), &first);
        EXPECT_EQ(first.GetNext(), before);
        EXPECT_EQ(second.className, "luaCombineMode");
        EXPECT_EQ(second.number, 0);
        for (const luaClassRegistration* entry = luaClassRegistration::GetFirst(); entry != before;
             entry = entry->GetNext())
            EXPECT_TRUE(entry->registerClass(kSomeState));
        EXPECT_EQ(g_registered, 2);
        // Without a state the function says so, and registers nothing.
        EXPECT_FALSE(first.registerClass(nullptr));
        EXPECT_EQ(g_registered, 2);
    }
    EXPECT_EQ(luaClassRegistration::GetFirst(), before);
}

/*
 * Checks loading a resource stored as a file under a module folder, in a subfolder named by its
 * type. ModuleWith builds such a folder, and a loaded object then offers its bytes as a buffer, a
 * separate copy or a stream. The latest load decides what those calls give: after a failed one
 * they give nothing, even if the object held data before.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "foundation/files/utResource.h"
#include "foundation/text/utStringTable.h"
#include "testsupport/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

fs::path ModuleWith(const std::vector<std::pair<fs::path, std::string>>& files)
{
    const fs::path module = testsupport::FreshFolder("module");
    for (const auto& [name, bytes] : files) {
        // A name such as "TEXT/sub/deep" needs its folders made first; for a bare "secret" the
        // parent is the module folder itself.
        fs::create_directories((module / name).parent_path());
        // Binary mode keeps the bytes unchanged, and the temporary stream closes at the end of the
        // statement, so the file is complete before a test loads it.
        std::ofstream(module / name, std::ios::binary) << bytes;
    }
    return module;
}

} // namespace

TEST(utResource, LoadsCopiesAndStreamsAResource)
{
    // The length is given because of the zero byte; without it the string would end after four
    // characters.
    const std::string bytes("\x89PNG\0\x01\x02", 7);
    const fs::path module = ModuleWith({{"PNG/101", bytes}, {"PNG/logo", "L"}});
    utResource resource;
    const std::vector<uint8_t>* data = resource.Load(module, 101, "PNG");
    ASSERT_TRUE(data);
    EXPECT_EQ(std::string(data->begin(), data->end()), bytes);
    EXPECT_EQ(resource.GetSize(), 7u);
    EXPECT_TRUE(resource.IsLoaded());

    auto copy = resource.CopyToGlobal();
    ASSERT_TRUE(copy);
    EXPECT_EQ(*copy, *data);
    // The copy must have its own storage, not share the buffer of the loaded resource.
    EXPECT_NE(copy->data(), data->data());

    auto stream = resource.CreateStream();
    ASSERT_TRUE(stream);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(*stream), {}), bytes);

    ASSERT_TRUE(resource.Load(module, "logo", "PNG"));
    EXPECT_EQ(resource.GetSize(), 1u);
}

TEST(utResource, NothingToLoadGivesNone)
{
    // The file "secret" does exist, within reach of "../secret" or of an empty type, so those
    // cases test the refusal and not just a missing file.
    const fs::path module = ModuleWith({{"TEXT/empty", ""}, {"secret", "s"}, {"TEXT/sub/deep", "d"}});
    struct Case {
        const char* name;
        const char* type;
    } cases[] = {
        {"empty", "TEXT"},                                        // found, but of size 0
        {"missing", "TEXT"},   {"empty", "PNG"}, {"sub", "TEXT"}, // a folder is no resource
        {"../secret", "TEXT"},                                    // nor is a name that leaves its type's folder
        {"", "TEXT"},          {"secret", ""},
    };
    for (const Case& c : cases) {
        utResource resource;
        EXPECT_FALSE(resource.Load(module, c.name, c.type)) << c.name << " " << c.type;
        EXPECT_FALSE(resource.IsLoaded()) << c.name;
        EXPECT_EQ(resource.GetSize(), 0u) << c.name;
        EXPECT_FALSE(resource.CopyToGlobal()) << c.name;
        EXPECT_FALSE(resource.CreateStream()) << c.name;
    }
    // A failed load forgets the resource loaded before.
    utResource resource;
    // The type may itself be a nested path, here two folders deep.
    ASSERT_TRUE(resource.Load(module, "deep", "TEXT/sub"));
    EXPECT_FALSE(resource.Load(module, "missing", "TEXT"));
    EXPECT_FALSE(resource.CreateStream());
}

TEST(utResource, TheProgramsOwnResourcesAreWhereItsTextsAre)
{
    const auto folders = ProgramResourceFolders();
    ASSERT_FALSE(folders.empty());
    const auto tables = StringTableCandidates("ENU");
    // The lists must agree in length before they are compared by index, and they must name the
    // folders in the same order.
    ASSERT_EQ(tables.size(), folders.size());
    for (size_t i = 0; i < folders.size(); ++i)
        EXPECT_EQ(tables[i], folders[i] / "strings" / "ENU.tsv");
    utResource resource;
    EXPECT_FALSE(resource.Load({}, "no-such-resource", "TEXT"));
}

// Files dropped on the 2D view: which are taken, and what a failed import shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/TestEnvironment.h"
#include "view2d/tests/CadViewJob.h"

namespace {

class CadViewDrops : public CadViewJob {
protected:
    void SetUp() override
    {
        CadViewJob::SetUp();
        ASSERT_TRUE(view.OnSize(300, 200));
        testsupport::Messages().Clear();
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& box : testsupport::Messages().Boxes())
            texts.push_back(box.text);
        return texts;
    }
};

TEST_F(CadViewDrops, OneFileOfAnAcceptedKindIsTakenWholeAndOthersQuietlyRefused)
{
    struct Case {
        std::vector<std::string> files;
        bool taken;
    } cases[] = {
        {{"/jobs/a.dxf"}, true},
        {{"/jobs/A.KJB3D"}, true},
        {{"/jobs/photo.JpEg"}, true},
        {{"/jobs/a.txt"}, false},
        {{"/jobs/a"}, false},
        {{}, false},
        {{"/jobs/a.dxf", "/jobs/b.dxf"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files.empty() ? "none" : c.files[0]);
        EXPECT_EQ(kcCadView::CanDrop(c.files), c.taken);
        if (!c.taken) {
            EXPECT_FALSE(view.OnDrop(c.files, {10, 10}, false));
        }
    }
    EXPECT_TRUE(testsupport::Messages().Boxes().empty()) << "a refused drop says nothing";

    // A name longer than the old 260-character buffer comes through whole.
    const std::string longName = "/jobs/" + std::string(300, 'x') + ".dxf";
    std::string name;
    ASSERT_TRUE(kcCadView::GetDroppedFileName({longName}, name));
    EXPECT_EQ(name, longName);
}

TEST_F(CadViewDrops, AFailedImportIsNoHandledDropAndNamesTheFile)
{
    const std::string missing = (testsupport::SandboxFolder() / "missing").string();
    // A job file whose vectors cannot be read: the reader's message, then 974 with the path.
    EXPECT_FALSE(view.OnDrop({missing + ".kjb"}, {10, 10}, false));
    std::vector<std::string> texts = Texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "No vectors could be imported from the job file:\n" + missing + ".kjb");

    // A 3D job with Shift: only its vectors are tried (974); without, the component first and 564
    // after both failed.
    testsupport::Messages().Clear();
    EXPECT_FALSE(view.OnDrop({missing + ".kjb3d"}, {10, 10}, true));
    texts = Texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_NE(texts.back().find("No vectors"), std::string::npos) << texts.back();
    for (const std::string& text : texts)
        EXPECT_EQ(text.find("component"), std::string::npos) << "no component was tried: " << text;
    testsupport::Messages().Clear();
    EXPECT_FALSE(view.OnDrop({missing + ".kjb3d"}, {10, 10}, false));
    texts = Texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_NE(texts.back().find("Failed to import a component from the file:\n" + missing), std::string::npos)
        << texts.back();

    // An older model file the reader refuses is no handled drop either.
    EXPECT_FALSE(view.OnDrop({missing + ".k3m"}, {10, 10}, false));
}

} // namespace

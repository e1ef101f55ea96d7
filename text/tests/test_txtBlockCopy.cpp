// A block restored from another without an archive: afterwards its archive is the source's, byte
// for byte, whatever state the source is in, and the outlines kept over a restore are only those
// the caller vouches for and that match character for character.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadContour.h"
#include "foundation/ge/geMatrix3.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "testsupport/RecordBytes.h"
#include "text/tests/TextFixtures.h"
#include "text/txtBlock.h"
#include "text/txtChar.h"
#include "text/txtLine.h"
#include "text/txtWord.h"

using testsupport::StoredRecord;

namespace {

// Makes a curve from (0, 0) to (100, 0) to wrap text on. The contour is moved in, so the returned
// object owns it.
kcCadContour Arc()
{
    auto contour = std::make_unique<kdContour>(0.001);
    contour->MoveTo2D({0, 0});
    contour->ArcTo2D({100, 0}, 1.0);
    return kcCadContour(std::move(contour));
}

// Used to compare addresses: the same pointer after a restore means the outline was kept. The
// first line must have a word, as nothing here checks for an empty list.
const kdContourGroup* FirstOutline(const txtBlock& block)
{
    return block.GetLines().front()->GetWords().front()->GetChars().front()->GetOutline();
}

// The function alters a freshly built block. It returns void because the fatal assertions used
// inside some of them need that.
struct SourceCase {
    const char* name;
    const char* text;
    std::function<void(txtBlock&)> make;
};

const std::vector<SourceCase>& Sources()
{
    static const std::vector<SourceCase> cases = {
        {"plain", "AB", [](txtBlock&) {}},
        {"three lines", "Top\nMiddle line\nEnd", [](txtBlock&) {}},
        {"moved and turned", "AB C",
         [](txtBlock& b) {
             // The right-hand factor acts first, so the block is turned about the origin and then
             // moved.
             b.Transform(geMatrix3::translation({3, 4}) * geMatrix3::rotation(30.0, {0, 0}));
         }},
        {"arc layout", "Arc text", [](txtBlock& b) { ASSERT_TRUE(b.CreateArcText()); }},
        {"wrapped and stretched with parameters", "Wrapped",
         [](txtBlock& b) {
             kcCadContour arc = Arc();
             b.SetJustification(txtBlock::Centre);
             b.ScaleSpacing(0.5, 0.5, 1.0, 0.85, true);
             ASSERT_TRUE(b.WrapOnCurve(arc, true, 0.6, true, 2, 1.5));
             b.SetDoubleParameter("_txtblkOffsetDistance", 1.5);
             b.SetBoolParameter("_txtblkKeepSize", false);
         }},
    };
    return cases;
}

TEST(TextBlockRestore, TheRestoredBlockStoresAsTheSourceDoes)
{
    for (const SourceCase& c : Sources()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<txtBlock> source = text_test::MakeBlock(c.text, 5.0);
        c.make(*source);
        // Taken before the restore, so the same bytes later show both that the target matches and
        // that the source hasn't changed.
        const std::vector<uint8_t> expected = StoredRecord(*source);
        // A target of other text, other lines and another GUID.
        std::unique_ptr<txtBlock> target = text_test::MakeBlock("Something else\nentirely", 3.0);
        // The source isn't selected, so equal bytes below also show that the selection isn't
        // stored.
        target->SetSelected(true);
        ASSERT_TRUE(target->RestoreFrom(*source));
        EXPECT_EQ(StoredRecord(*target), expected);
        EXPECT_EQ(target->GetId(), source->GetId());
        EXPECT_TRUE(target->IsSelected()) << "the selection is the document's";
        EXPECT_EQ(StoredRecord(*source), expected) << "the source is left as it was";
        EXPECT_NE(FirstOutline(*target), FirstOutline(*source)) << "the outlines are the target's own";
        for (const auto& line : target->GetLines())
            EXPECT_EQ(line->GetBlock(), target.get());
        // Edited, then restored again over matching characters, keeping its outlines.
        kcCadContour arc = Arc();
        // Gives the target a curve and a parameter that the plain source lacks, so the restore
        // must clear state as well as copy it.
        target->WrapOnCurve(arc, false, 1.0, false, 4, 2.0);
        target->SetIntParameter("_txtblkCurveAlign", 4);
        // Read after the edits, so the comparison concerns the restore alone. The characters match
        // by now because the first restore made them the source's.
        const kdContourGroup* kept = FirstOutline(*target);
        ASSERT_TRUE(target->RestoreFrom(*source, true));
        EXPECT_EQ(StoredRecord(*target), expected);
        EXPECT_EQ(FirstOutline(*target), kept);
    }
}

TEST(TextBlockRestore, OutlinesAreKeptOnlyOverTheSameCharacters)
{
    std::unique_ptr<txtBlock> source = text_test::MakeBlock("AB", 5.0);
    const std::vector<uint8_t> expected = StoredRecord(*source);
    // One differs in a character, one has a character more, one splits the same letters into words
    // and one repeats them on a second line. The caller vouches for the outlines each time, and
    // the match must still be checked.
    for (const char* other : {"AC", "ABC", "A B", "AB\nAB"}) {
        SCOPED_TRACE(other);
        std::unique_ptr<txtBlock> target = text_test::MakeBlock(other, 5.0);
        ASSERT_TRUE(target->RestoreFrom(*source, true));
        EXPECT_EQ(StoredRecord(*target), expected) << "no outline of another character is kept";
    }
}

} // namespace

// Engraving fonts: the file's layout, characters from the glyph slots, the catalogue's scan and
// look-ups, refused versions and damaged files, and the converted Hershey set.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "cad/txtAutoLayoutData.h"
#include "foundation/ge/geBox.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "platform/CompoundFile.h"
#include "platform/Text.h"
#include "testsupport/RecordBytes.h"
#include "testsupport/TestEnvironment.h"
#include "text/tests/KorvaneFixtures.h"
#include "text/txtBlock.h"
#include "text/txtChar.h"
#include "text/txtFontCatalogue.h"
#include "text/txtKorvaneFont.h"

using testsupport::Bytes;
using testsupport::LoadRecordThrows;

namespace {

// Checks engraving font files from their raw bytes up to finished text blocks. The font tests
// write files into a fresh folder, then read them back as plain bytes through StreamBytes, as
// characters through txtKorvaneFont, or by name through txtFontCatalogue. Refused files are built
// with InfoBytes and WriteStreams, which take the two streams apart, so that one can be good while
// the other is bad. The Hershey tests use the converted set beside the program instead, and
// compare its outlines with strokes parsed from the ".jhf" text.
std::vector<uint8_t> StreamBytes(const std::string& path, const char* storage, const char* stream)
{
    std::vector<uint8_t> bytes;
    auto file = CompoundFile::Open(path);
    // A file, storage or stream that does not open gives an empty vector, so the failure shows in
    // the caller's comparison.
    if (!file)
        return bytes;
    CompoundStorage inner = file->Root().OpenStorage(storage, STGM_READ | STGM_SHARE_EXCLUSIVE);
    CompoundStreamFile in;
    if (!inner || !inner.OpenStream(stream, in, STGM_READ | STGM_SHARE_EXCLUSIVE))
        return bytes;
    uint8_t buffer[512];
    // Only the bytes actually read are appended, so a short last block brings nothing stale from
    // the buffer; a read of 0 ends the loop.
    for (size_t got; (got = in.Read(buffer, sizeof buffer)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + got);
    return bytes;
}

// A compound file with the two streams as given.
void WriteStreams(const std::string& path, const std::vector<uint8_t>& info, const std::vector<uint8_t>& glyphs)
{
    auto file = CompoundFile::Create(path, true);
    // A failed ASSERT leaves only this helper: the calling test is marked as failed but runs on.
    ASSERT_TRUE(file);
    const unsigned mode = STGM_WRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE;
    // Pointers to the caller's vectors; the index also pairs each storage with its stream in the
    // next array, so the two arrays must keep the same order.
    const std::pair<const char*, const std::vector<uint8_t>*> parts[] = {{"KorvaneFontInfo", &info},
                                                                         {"KorvaneFontData", &glyphs}};
    const char* streams[] = {"Info", "GLYPHS_0_255"};
    for (int i = 0; i < 2; ++i) {
        CompoundStorage storage = file->Root().CreateStorage(parts[i].first, mode);
        CompoundStreamFile out;
        ASSERT_TRUE(storage.CreateStream(streams[i], out, mode));
        out.Write(parts[i].second->data(), parts[i].second->size());
        // Each stream is closed before the root is committed below.
        ASSERT_TRUE(out.Close());
    }
    ASSERT_TRUE(file->Commit());
}

// The version information as the file lays it out: the font part, then the engraving part.
Bytes InfoBytes(int32_t engravingVersion, const std::string& name = "Small", int32_t kind = 1)
{
    Bytes b;
    // These three values also open the description text, "3,1,Small", that the character test
    // looks for.
    b.i32(3).i32(kind).text(name);
    b.f64(1.0).f64(0.1).f64(1.2).f64(0.3).f64(10.0).f64(1.0);
    b.u16(0);                       // no kerning table
    b.i32(0).i32(400).u8(0);        // style, weight, vertical
    // The engraving part carries a version of its own, so InfoBytes(2) raises that one alone and
    // leaves the leading 3 as it is.
    b.i32(engravingVersion).i32(7); // engraving part, font number
    return b;
}

// The set the build converted from the Hershey glyph sets; empty (with a failure) when missing.
std::string HersheyFolder()
{
    const std::string folder = txtFontCatalogue::ProgramFontFolder();
    // An ASSERT cannot be used in a function that returns a value, so the callers check the result
    // for emptiness and stop there.
    EXPECT_FALSE(folder.empty()) << "no resources/Fonts beside the program: build the calvora_fonts target "
                                    "(hershey-fonts-data, scripts/deps.sh)";
    return folder;
}

} // namespace

// The glyph stream is read twice: as archive objects, to see which slots are filled, and as raw
// bytes, to fix the exact encoding.
TEST(KorvaneFontFile, StreamsHoldTheInfoAnd256GlyphObjects)
{
    const auto folder = testsupport::FreshFolder("kfont-layout");
    const std::string path = text_test::WriteFace(*text_test::SmallFace("Small"), folder / "small.kfont");
    // The whole stream is compared, so a field added, moved or changed in width fails here.
    EXPECT_EQ(StreamBytes(path, "KorvaneFontInfo", "Info"), InfoBytes(1).data);

    const std::vector<uint8_t> glyphs = StreamBytes(path, "KorvaneFontData", "GLYPHS_0_255");
    ASSERT_GE(glyphs.size(), 4u);
    MemoryArchiveStream stream(glyphs);
    Archive ar(stream, Archive::Load);
    int32_t version = 0;
    ar >> version;
    EXPECT_EQ(version, 1);
    std::map<int, int32_t> filled;
    for (int slot = 0; slot < 256; ++slot) {
        // An empty slot reads back as a null object; a filled one belongs to the caller, hence the
        // unique_ptr.
        std::unique_ptr<SerialObject> object(ar.ReadObject());
        if (!object)
            continue;
        EXPECT_STREQ(object->GetRuntimeClass()->name, "txtKorvaneChar");
        filled[slot] = static_cast<txtKorvaneChar*>(object.get())->GetCode();
    }
    // The 256 slots are the end of the stream: nothing may follow them.
    EXPECT_EQ(stream.Remaining(), 0u);
    // Equality of the whole map shows both that these three slots hold their own codes and that
    // the other 253 are empty.
    EXPECT_EQ(filled, (std::map<int, int32_t>{{32, 32}, {'A', 'A'}, {'O', 'O'}}));

    // The first glyph record: the class tag, then version, code, advance and the outline.
    const Bytes head = Bytes().i32(1).u16(0).u16(0); // version, then slots 0 and 1 empty
    EXPECT_TRUE(std::equal(head.data.begin(), head.data.end(), glyphs.begin()));
    Bytes space;
    // The space has an advance of 5 and, as its last field, the zero tag of a null object: no
    // outline is stored.
    space.newClass("txtKorvaneChar").i32(1).i32(32).f64(5.0).u16(0);
    // The space's record starts at byte 68: 4 bytes of version, then 32 empty slots of 2 bytes
    // each.
    const size_t at = 4 + 32 * 2;
    ASSERT_GE(glyphs.size(), at + space.data.size());
    EXPECT_TRUE(std::equal(space.data.begin(), space.data.end(), glyphs.begin() + at));
}

TEST(KorvaneFont, CharactersComeFromTheirSlotsOrTheSpace)
{
    const auto folder = testsupport::FreshFolder("kfont-chars");
    const std::string path = text_test::WriteFace(*text_test::SmallFace("Small"), folder / "small.kfont");
    txtKorvaneFont font(path, 25.0, true);
    ASSERT_FALSE(font.HasFailed());
    EXPECT_EQ(font.GetName(), "Small");
    EXPECT_EQ(font.GetKind(), txtFont::Engraving);
    EXPECT_DOUBLE_EQ(font.GetSize(), 1.0); // the requested size is not applied
    // A description made before a new size does not outlive it.
    EXPECT_EQ(Utf16ToUtf8(font.GetDescription()).substr(0, 16), "3,1,Small,1.0000");
    // The description was read just above on purpose, so that a text kept from size 1 would be
    // caught by the check on the character's description further down.
    ASSERT_TRUE(font.SetSize(20.0));
    // Size 20 gives a scale of 2, and the advances and boxes below are the stored ones doubled.
    EXPECT_DOUBLE_EQ(font.GetScale(), 2.0);

    auto a = font.CreateChar('A', nullptr);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->GetCode(), 'A');
    EXPECT_DOUBLE_EQ(a->GetAdvance(), 20.0);
    EXPECT_EQ(a->GetOutline()->GetCount(), 2);
    const geBox2 box = a->GetOutlineBox();
    EXPECT_NEAR(box.max.y - box.min.y, 20.0, 1e-9);
    EXPECT_NEAR(box.max.x - box.min.x, 20.0, 1e-9);
    // Engraving strokes stay open lines; closing them would cut an extra segment.
    EXPECT_FALSE(a->GetOutline()->GetContourList().front()->IsClosed());
    const std::string description = Utf16ToUtf8(a->GetFontDescription());
    // The size field now reads 20 where it read 1.0000 before SetSize.
    EXPECT_EQ(description.substr(0, 12), "3,1,Small,20");
    // The tail repeats the engraving version 1 and the font number 7 from the information stream.
    EXPECT_EQ(description.substr(description.size() - 5), ",1,7,");

    // Missing codes, codes above 255 and negative ones are set as the space, with its code.
    for (int32_t code : {int32_t('B'), int32_t(0), int32_t(256), int32_t(0x263A), int32_t(-5)}) {
        // The codes cover an empty slot inside the table, its lowest slot, the first code past its
        // end, one far past it and one below zero.
        auto c = font.CreateChar(code, nullptr);
        ASSERT_TRUE(c) << code;
        EXPECT_EQ(c->GetCode(), 32) << code;
        // The stored advance of 5 times the scale of 2.
        EXPECT_DOUBLE_EQ(c->GetAdvance(), 10.0) << code;
        // The file holds no outline for the space, yet a created character has one with nothing in
        // it, so a null outline is not what marks a blank.
        ASSERT_TRUE(c->GetOutline());
        EXPECT_TRUE(c->GetOutline()->IsEmpty());
    }

    // Without a space glyph a missing code gives nothing; present ones still come.
    const std::string bare =
        text_test::WriteFace(*text_test::SmallFace("Bare", txtFont::Engraving, false), folder / "bare.kfont");
    txtKorvaneFont noSpace(bare, 1.0, true);
    ASSERT_FALSE(noSpace.HasFailed());
    // An empty slot and a code past 255 both fall back on slot 32, which is empty in this face, so
    // the result is null.
    EXPECT_FALSE(noSpace.CreateChar('B', nullptr));
    EXPECT_FALSE(noSpace.CreateChar(300, nullptr));
    EXPECT_TRUE(noSpace.CreateChar('O', nullptr));

    // A block from the font: the missing "B" stands as a space.
    txtBlock block(u"ABO", font, {0, 0}, {1, 0}, false);
    ASSERT_EQ(block.GetLineCount(), 1);
    // The line's text comes from the codes of the characters created, not from the string passed
    // in.
    EXPECT_EQ(Utf16ToUtf8(block.GetLine(0)->GetText()), "A O");
}

TEST(KorvaneFont, KerningOfAPairIsTheTableTimesTheFontScale)
{
    const auto folder = testsupport::FreshFolder("kfont-kerning");
    auto face = text_test::SmallFace("Kerned");
    // The pair is ordered: it applies to an "A" followed by an "O" and not the other way round.
    face->SetKerning(std::make_unique<txtKerningPairs>(std::vector<txtKerningPairs::Pair>{{'A', 'O', -3}}, 1.0));
    const std::string path = text_test::WriteFace(*face, folder / "kerned.kfont");
    txtKorvaneFont font(path, 1.0, true);
    ASSERT_FALSE(font.HasFailed());
    font.SetSize(20.0);
    auto a = font.CreateChar('A', nullptr);
    // The previous character is passed in because kerning is stored on it, not on the new one: -3
    // times the scale of 2 puts -6 on the "A".
    auto o = font.CreateChar('O', a.get());
    EXPECT_DOUBLE_EQ(a->GetSpacing(), -6.0);
    auto again = font.CreateChar('A', o.get());
    // "O" followed by "A" is not in the table, so the "O" keeps a spacing of 0.
    EXPECT_DOUBLE_EQ(o->GetSpacing(), 0.0);
}

TEST(KorvaneFont, NewerVersionsAreRefusedWithTheirTexts)
{
    txtKorvaneChar glyph;
    EXPECT_EQ(LoadRecordThrows(glyph, Bytes().i32(2).i32(65).f64(1.0).u16(0).data),
              "txtKorvaneChar::Serialize - wrong version");
    // Version 0 is refused as well as 2. The record ends after the version, so the check has to
    // come before any other field is read.
    EXPECT_EQ(LoadRecordThrows(glyph, Bytes().i32(0).data), "txtKorvaneChar::Serialize - wrong version");

    // Gives the text of the exception, or a text that matches no expected message when nothing is
    // thrown. Each call uses a new font, so no state passes from one case to the next.
    const auto throws = [](const std::vector<uint8_t>& bytes, bool info) -> std::string {
        txtKorvaneFont font;
        MemoryArchiveStream stream(bytes);
        Archive ar(stream, Archive::Load);
        try {
            info ? font.SerializeVersionInfo(ar) : font.SerializeGlyphData(ar);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "nothing thrown";
    };
    EXPECT_EQ(throws(InfoBytes(2).data, true), "txtKorvaneFont::SerializeVersionInfo - wrong version");
    EXPECT_EQ(throws(Bytes().i32(2).data, false), "txtKorvaneFont::SerializeGlyphData - wrong version");

    // In a file, any of them fails the font and keeps it out of the catalogue.
    const auto folder = testsupport::FreshFolder("kfont-versions");
    std::vector<uint8_t> glyphs = Bytes().i32(1).data;
    // Four bytes of version and 256 empty slots of 2 bytes: a valid table without a single glyph.
    glyphs.resize(4 + 512, 0);
    WriteStreams((folder / "a.kfont").string(), InfoBytes(1, "Fine").data, glyphs);
    WriteStreams((folder / "b.kfont").string(), InfoBytes(2, "Newer").data, glyphs);
    std::vector<uint8_t> newerGlyphs = glyphs;
    // The version is stored low byte first, so this turns 1 into 2 and leaves the slots alone.
    newerGlyphs[0] = 2;
    WriteStreams((folder / "c.kfont").string(), InfoBytes(1, "NewerGlyphs").data, newerGlyphs);
    // A font with no glyphs at all still counts as loaded.
    EXPECT_FALSE(txtKorvaneFont((folder / "a.kfont").string(), 1.0, true).HasFailed());
    EXPECT_TRUE(txtKorvaneFont((folder / "b.kfont").string(), 1.0, false).HasFailed());
    // The information of this file is good; the failure comes from its glyph data.
    EXPECT_TRUE(txtKorvaneFont((folder / "c.kfont").string(), 1.0, true).HasFailed());
    // The catalogue reads the information only, so the newer glyph data is found at loading.
    txtFontCatalogue catalogue;
    ASSERT_TRUE(catalogue.Scan(folder.string(), false));
    // "Fine" and "NewerGlyphs" are listed; "Newer" is refused while its information is read.
    ASSERT_EQ(catalogue.GetEntries().size(), 2u);
    EXPECT_EQ(catalogue.GetEntries()[0]->name, "Fine");
    auto loaded = catalogue.LoadFont("NewerGlyphs", 10.0);
    // LoadFont returns a font object even when its glyph data was refused, so a caller has to ask
    // HasFailed and not only test for null.
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->HasFailed());
}

TEST(KorvaneFont, DamagedFilesFailWithoutACrash)
{
    const auto folder = testsupport::FreshFolder("kfont-damaged");
    const std::string good = text_test::WriteFace(*text_test::SmallFace("Small"), folder / "good.kfont");
    std::ifstream in(good, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto write = [&folder](const char* name, const std::vector<uint8_t>& data) {
        // The stream is closed when the lambda returns, so the file is complete before the font
        // constructor opens the path.
        std::ofstream out(folder / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        return (folder / name).string();
    };
    EXPECT_TRUE(
        txtKorvaneFont(write("half.kfont", {bytes.begin(), bytes.begin() + bytes.size() / 2}), 1, true).HasFailed());
    EXPECT_TRUE(txtKorvaneFont(write("text.kfont", {'h', 'e', 'l', 'l', 'o'}), 1, true).HasFailed());
    EXPECT_TRUE(txtKorvaneFont((folder / "missing.kfont").string(), 1, true).HasFailed());
    EXPECT_TRUE(txtKorvaneFont("", 1, true).HasFailed());
    // Glyph data cut short, and a glyph count of contours far beyond the bytes.
    WriteStreams((folder / "short.kfont").string(), InfoBytes(1).data, Bytes().i32(1).u16(0).data);
    // The data stops after the version and one empty slot, with 255 slots still to read.
    EXPECT_TRUE(txtKorvaneFont((folder / "short.kfont").string(), 1, true).HasFailed());
    Bytes huge;
    // Slot 0 announces 2147483647 contours and the stream ends right after the count.
    huge.i32(1).newClass("txtKorvaneChar").i32(1).i32(0).f64(1.0).newClass("kdContourGroup").i32(3).i32(0x7FFFFFFF);
    WriteStreams((folder / "huge.kfont").string(), InfoBytes(1).data, huge.data);
    EXPECT_TRUE(txtKorvaneFont((folder / "huge.kfont").string(), 1, true).HasFailed());

    txtFontCatalogue catalogue;
    // The folder also holds "half.kfont" and "text.kfont". They give no entries, and they do not
    // make the scan as a whole fail.
    ASSERT_TRUE(catalogue.Scan(folder.string(), false));
    std::vector<std::string> paths;
    for (const auto& entry : catalogue.GetEntries())
        paths.push_back(std::filesystem::path(entry->path).filename().string());
    // The information of the last two reads; their glyphs are found wanting when loaded.
    EXPECT_EQ(paths, (std::vector<std::string>{"good.kfont", "huge.kfont", "short.kfont"}));
}

TEST(FontCatalogue, ScanFindsLoadsAndOffers)
{
    const auto folder = testsupport::FreshFolder("kfont-catalogue");
    // By byte value "B" comes before "a", so this file would win the look-up of "Twin" if the sort
    // minded case.
    text_test::WriteFace(*text_test::SmallFace("Twin"), folder / "B-second.kfont");
    text_test::WriteFace(*text_test::SmallFace("Twin"), folder / "a-first.kfont");
    // Kind 0 in place of an engraving font: the catalogue lists it and finds it by name but does
    // not offer it.
    text_test::WriteFace(*text_test::SmallFace("Hidden", 0), folder / "c.kfont");
    // The longer extension must not match ".kfont".
    text_test::WriteFace(*text_test::SmallFace("Other"), folder / "d.kfontx");
    std::filesystem::create_directories(folder / "sub");
    // A scan stays in the folder it is given, so this face appears only when "sub" itself is
    // scanned.
    text_test::WriteFace(*text_test::SmallFace("Deeper"), folder / "sub" / "e.kfont");

    txtFontCatalogue catalogue;
    EXPECT_FALSE(catalogue.Scan("", false));
    ASSERT_TRUE(catalogue.Scan(folder.string(), false));
    // The two "Twin" files and "Hidden".
    ASSERT_EQ(catalogue.GetEntries().size(), 3u);
    EXPECT_EQ(catalogue.FindPath("Twin"), (folder / "a-first.kfont").string()); // sorts first, without case
    // Names are matched with case, unlike the order of the files.
    EXPECT_EQ(catalogue.FindPath("twin"), "");
    EXPECT_EQ(catalogue.FindPath(""), "");
    EXPECT_EQ(catalogue.FindPath("Hidden"), (folder / "c.kfont").string());
    EXPECT_EQ(catalogue.GetEntries()[2]->kind, 0);
    // Both files of the same name are offered: duplicates are not merged.
    EXPECT_EQ(catalogue.GetOfferedNames(), (std::vector<std::string>{"Twin", "Twin"}));

    // A size of zero or less gives null, even for a name that exists.
    EXPECT_FALSE(catalogue.LoadFont("Twin", 0.0));
    EXPECT_FALSE(catalogue.LoadFont("Twin", -1.0));
    EXPECT_FALSE(catalogue.LoadFont("twin", 10.0));
    auto font = catalogue.LoadFont("Twin", 10.0);
    ASSERT_TRUE(font);
    EXPECT_FALSE(font->HasFailed());
    EXPECT_EQ(font->GetFilePath(), (folder / "a-first.kfont").string());
    EXPECT_TRUE(font->GetGlyph('A'));

    // Keeping the entries appends; a plain scan replaces them.
    ASSERT_TRUE(catalogue.Scan((folder / "sub").string(), true));
    // The three entries from before and the one in "sub".
    EXPECT_EQ(catalogue.GetEntries().size(), 4u);
    ASSERT_TRUE(catalogue.Scan((folder / "sub").string(), false));
    ASSERT_EQ(catalogue.GetEntries().size(), 1u);
    EXPECT_EQ(catalogue.GetEntries()[0]->name, "Deeper");
    catalogue.Clear();
    EXPECT_TRUE(catalogue.GetEntries().empty());
}

namespace {

// The strokes of a glyph straight from the ".jhf" text: x from the left edge, y up from the
// baseline (row 9), each stroke its points.
std::vector<std::vector<gePoint2>> JhfStrokes(const std::string& record)
{
    // One stroke is there from the start, so that back() is valid for the first point.
    std::vector<std::vector<gePoint2>> strokes(1);
    // Coordinates are letters counted from "R". Column 8 holds the left edge, column 9 the right
    // one, which is not used here, and the points begin at column 10.
    const int left = record[8] - 'R';
    // Points are pairs of characters; the bound also drops a single character left over at the
    // end.
    for (size_t i = 10; i + 1 < record.size(); i += 2) {
        // The pair " R" lifts the pen: it is no point but the start of the next stroke.
        if (record[i] == ' ' && record[i + 1] == 'R') {
            strokes.emplace_back();
            continue;
        }
        // With a left edge of "I" (-9), the pair "RF" gives x = 0 + 9 = 9 and y = 9 + 12 = 21. The
        // file counts y downwards, hence the subtraction.
        strokes.back().push_back({double(record[i] - 'R' - left), double(9 - (record[i + 1] - 'R'))});
    }
    return strokes;
}

} // namespace

TEST(HersheyFonts, EveryConvertedFaceReadsBackThroughTheCatalogue)
{
    const std::string folder = HersheyFolder();
    ASSERT_FALSE(folder.empty());
    txtFontCatalogue catalogue;
    ASSERT_TRUE(catalogue.Scan(folder, false));
    EXPECT_EQ(catalogue.GetOfferedNames(),
              (std::vector<std::string>{"futural", "futuram", "rowmans", "scripts", "timesr"}));
    for (const auto& entry : catalogue.GetEntries()) {
        SCOPED_TRACE(entry->name);
        auto font = catalogue.LoadFont(entry->name, 10.0);
        ASSERT_TRUE(font);
        ASSERT_FALSE(font->HasFailed());
        EXPECT_EQ(font->GetKind(), txtFont::Engraving);
        // The font does not apply the size asked for at loading, so it is set here, before the
        // scale is used.
        ASSERT_TRUE(font->SetSize(10.0));
        int glyphs = 0;
        for (int code = 0; code < 256; ++code)
            glyphs += font->GetGlyph(code) ? 1 : 0;
        EXPECT_EQ(glyphs, 96);

        // The "A" is the set's own strokes, open, at the font's scale.
        std::ifstream jhf("/usr/share/hershey-fonts/" + entry->name + ".jhf");
        std::string record;
        // The records start with the space, code 32, so "A" is at index 33: the loop reads 34
        // lines and keeps the last.
        for (int i = 0; i <= 'A' - 32 && std::getline(jhf, record); ++i) {}
        const auto strokes = JhfStrokes(record);
        const kdContourGroup* outline = font->GetGlyph('A')->GetOutline();
        ASSERT_TRUE(outline);
        // This has to stop the test on a mismatch, because the loop below indexes the strokes by
        // contour.
        ASSERT_EQ(outline->GetCount(), static_cast<int>(strokes.size()));
        auto a = font->CreateChar('A', nullptr);
        ASSERT_TRUE(a);
        const double scale = font->GetScale();
        int i = 0;
        for (const kdContour* contour : a->GetOutline()->GetContourList()) {
            EXPECT_FALSE(contour->IsClosed());
            std::vector<gePoint2> points;
            // The vector is cut to the number of points reported. A negative answer becomes 0,
            // since the cast would otherwise turn it into a huge size.
            points.resize(static_cast<size_t>(std::max(0, contour->GetPolyline(points, 0.001))));
            ASSERT_EQ(points.size(), strokes[size_t(i)].size());
            for (size_t k = 0; k < points.size(); ++k) {
                // The character is centred on x = 0; heights stand as they are.
                EXPECT_NEAR(points[k].y, strokes[size_t(i)][k].y * scale, 1e-9);
                // Taking differences from the stroke's first point cancels the shift that centring
                // adds to every x.
                EXPECT_NEAR(points[k].x - points[0].x, (strokes[size_t(i)][k].x - strokes[size_t(i)][0].x) * scale,
                            1e-9);
            }
            ++i;
        }
    }
    // The acknowledgements the glyph sets' licence asks for travel beside them.
    std::ifstream notice(std::filesystem::path(folder) / "HERSHEY-ACKNOWLEDGEMENT.txt");
    const std::string text((std::istreambuf_iterator<char>(notice)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("The Hershey Fonts were originally created by Dr."), std::string::npos);
    EXPECT_NE(text.find("James Hurt"), std::string::npos);
}

// Text settings that name an engraving font build their block in it, from the program's catalogue.
TEST(HersheyFonts, SettingsNamingAnEngravingFontBuildTheirBlockInIt)
{
    ASSERT_FALSE(HersheyFolder().empty());
    // Fills the catalogue shared by the whole program, which CreateTextBlock uses to find the
    // name.
    ASSERT_TRUE(txtFontCatalogue::ScanProgramFonts());
    txtAutoLayoutData settings;
    settings.fontName = "futural";
    settings.trueType = false;
    settings.height = 10.0;
    settings.anchor = {0, 0};
    std::unique_ptr<kcCadObject> object = settings.CreateTextBlock("AB");
    const auto* block = dynamic_cast<const txtBlock*>(object.get());
    ASSERT_NE(block, nullptr);
    ASSERT_GE(block->GetLineCount(), 1);
    // A character missing from the font would come back as a space, so the unchanged text shows
    // that both glyphs were found.
    EXPECT_EQ(block->GetLine(0)->GetText(), u"AB");
    EXPECT_GT(block->GetLine(0)->GetWidth(), 0.0);
    settings.fontName = "no such face";
    // An unknown name gives no block; no other font takes its place.
    EXPECT_EQ(settings.CreateTextBlock("AB"), nullptr);
    // The catalogue outlives this test, so it is emptied for the tests that run after it.
    txtFontCatalogue::Program().Clear();
}

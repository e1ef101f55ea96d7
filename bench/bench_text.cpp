// Text: making characters from DejaVu Sans against FreeType alone loading and decomposing the same
// glyphs (the floor), and the drawing-object answers of a block of 10,000 glyphs against cloning
// and transforming the same outlines alone; plates built from text settings fitted into a box
// against the same placed at an anchor; and the variable-field search of a block against a plain
// search for the same fields in the same text, and for the marks alone.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/txtAutoLayoutData.h"
#include "foundation/ge/geMatrix3.h"
#include "geometry/kdBezierSpan.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdContourGroupList.h"
#include "platform/CompoundFile.h"
#include "platform/System.h"
#include "testsupport/RecordingGraphicsView.h"
#include "text/TextClasses.h"
#include "text/txtArcText.h"
#include "text/txtBlock.h"
#include "text/txtFontCatalogue.h"
#include "text/txtKorvaneFont.h"
#include "text/txtTtfFont.h"
#include "text/txtVariable.h"

namespace {

const std::u16string kSample =
    u"The quick brown fox jumps over the lazy dog. SPHINX OF BLACK QUARTZ, JUDGE MY VOW 0123456789";

std::unique_ptr<txtTtfFont> DejaVu(benchmark::State& state)
{
    auto font = std::make_unique<txtTtfFont>(txtLogFont::ForFace("DejaVu Sans", false, false));
    if (font->HasFailed())
        state.SkipWithError("DejaVu Sans is missing: install fonts-dejavu-core");
    return font;
}

void BM_TextCreateChars(benchmark::State& state)
{
    auto font = DejaVu(state);
    font->SetSize(10.0);
    for (auto _ : state) {
        std::unique_ptr<txtChar> previous;
        for (char16_t code : kSample) {
            std::unique_ptr<txtChar> c = font->CreateChar(code, previous.get());
            benchmark::DoNotOptimize(c.get());
            previous = std::move(c);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kSample.size()));
}
BENCHMARK(BM_TextCreateChars);

// The floor: FreeType loading each glyph unscaled and walking its outline.
void BM_TextFreeTypeLoadAndDecompose(benchmark::State& state)
{
    auto font = DejaVu(state);
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, font->GetFile().c_str(), 0, &face)) {
        state.SkipWithError("FreeType cannot open the face");
        return;
    }
    FT_Outline_Funcs funcs{};
    funcs.move_to = [](const FT_Vector*, void* n) { return ++*static_cast<int*>(n), 0; };
    funcs.line_to = funcs.move_to;
    funcs.conic_to = [](const FT_Vector*, const FT_Vector*, void* n) { return ++*static_cast<int*>(n), 0; };
    funcs.cubic_to = [](const FT_Vector*, const FT_Vector*, const FT_Vector*, void* n) {
        return ++*static_cast<int*>(n), 0;
    };
    for (auto _ : state) {
        int segments = 0;
        for (char16_t code : kSample) {
            FT_Load_Glyph(face, FT_Get_Char_Index(face, code), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING);
            FT_Outline_Decompose(&face->glyph->outline, &funcs, &segments);
        }
        benchmark::DoNotOptimize(segments);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kSample.size()));
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
BENCHMARK(BM_TextFreeTypeLoadAndDecompose);

// 100 lines of 100 glyphs.
struct Block10k {
    std::unique_ptr<txtBlock> block;
    int glyphs = 0;
    explicit Block10k(txtFont& font)
    {
        std::u16string text;
        for (int line = 0; line < 100; ++line) {
            for (int i = 0; text.size() < size_t(line + 1) * 101 - 1; ++i)
                text.push_back(kSample[(size_t(line) * 7 + size_t(i)) % kSample.size()] == u' '
                                   ? u'x'
                                   : kSample[(size_t(line) * 7 + size_t(i)) % kSample.size()]);
            text.push_back(u'\n');
        }
        block = std::make_unique<txtBlock>(text, font, gePoint2{0, 0}, gePoint2{1, 0}, false);
        block->Transform(geMatrix3::rotation(10, {0, 0}));
        for (const auto& line : block->GetLines())
            glyphs += line->GetCharCount();
    }
};

template <class Run> void RunOnBlock(benchmark::State& state, Run run)
{
    auto font = DejaVu(state);
    font->SetSize(10.0);
    Block10k text(*font);
    for (auto _ : state)
        run(*text.block);
    state.SetItemsProcessed(state.iterations() * text.glyphs);
}

void BM_TextBlockDraw(benchmark::State& state)
{
    testsupport::RecordingGraphicsView view;
    view.keepCalls = false;
    view.unitsPerPixel = 0.05;
    RunOnBlock(state, [&view](txtBlock& block) {
        block.Draw(&view, nullptr, nullptr);
        benchmark::DoNotOptimize(view.pointCount);
    });
}
BENCHMARK(BM_TextBlockDraw);

void BM_TextBlockExtents(benchmark::State& state)
{
    RunOnBlock(state, [](txtBlock& block) {
        block.InvalidateExtents();
        benchmark::DoNotOptimize(block.GetExtents());
    });
}
BENCHMARK(BM_TextBlockExtents);

void BM_TextBlockAppendContours(benchmark::State& state)
{
    RunOnBlock(state, [](txtBlock& block) {
        kdContourGroup group(true);
        block.AppendContours(group, 0.01, nullptr);
        benchmark::DoNotOptimize(group.GetCount());
    });
}
BENCHMARK(BM_TextBlockAppendContours);

void BM_TextBlockAppendOutlineGroups(benchmark::State& state)
{
    RunOnBlock(state, [](txtBlock& block) {
        kdContourGroupList groups(true);
        block.AppendOutlineGroups(groups);
        benchmark::DoNotOptimize(groups.GetCount());
    });
}
BENCHMARK(BM_TextBlockAppendOutlineGroups);

// The peer: each glyph's outline cloned and transformed by one matrix, without any layout, the
// copies kept to the end as a caller of the outlines keeps them.
void BM_TextCloneAndTransformOutlines(benchmark::State& state)
{
    const geMatrix3 m = geMatrix3::rotation(10, {0, 0}) * geMatrix3::translation({3, 4});
    RunOnBlock(state, [&m](txtBlock& block) {
        std::vector<std::unique_ptr<kdContourGroup>> copies;
        for (const auto& line : block.GetLines())
            for (const auto& word : line->GetWords())
                for (const auto& c : word->GetChars())
                    if (c->GetOutline()) {
                        copies.push_back(c->GetOutline()->Clone());
                        copies.back()->Transform2D(m);
                    }
        benchmark::DoNotOptimize(copies.data());
    });
}
BENCHMARK(BM_TextCloneAndTransformOutlines);

// Plate production builds every plate from its text settings. With box fitting each plate is
// scaled, arranged and centred in its box; the floor is the same blocks placed at an anchor.
void BuildPlates(benchmark::State& state, bool fit)
{
    RegisterTextClasses();
    if (DejaVu(state)->HasFailed())
        return;
    txtAutoLayoutData settings;
    settings.fontName = "DejaVu Sans";
    settings.autoLayout = fit;
    settings.textBox = geBox2({0, 0}, {120, 40});
    settings.anchor = {10, 10};
    settings.height = 8;
    constexpr int kPlates = 500;
    std::vector<std::string> texts;
    for (int i = 0; i < kPlates; ++i)
        texts.push_back("PLATE " + std::to_string(1000 + i) + "\nAisle " + std::to_string(i % 40));
    for (auto _ : state)
        for (const std::string& text : texts) {
            std::unique_ptr<kcCadObject> plate = settings.CreateTextBlock(text);
            benchmark::DoNotOptimize(plate.get());
        }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPlates);
}
void BM_TextPlatesFittedToBox(benchmark::State& state) { BuildPlates(state, true); }
void BM_TextPlatesAtAnchor(benchmark::State& state) { BuildPlates(state, false); }
BENCHMARK(BM_TextPlatesFittedToBox)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextPlatesAtAnchor)->Unit(benchmark::kMillisecond);

// A 10,000-character block of letter lines holding one or three variable fields a line (the
// argument), and the same text as one string.
std::u16string VariableText(int64_t fieldsPerLine)
{
    const std::u16string line = fieldsPerLine >= 3
                                    ? u"Dear !!NAME!! of !!CITY!!, your order 4711 ships on !!DATE!! by road."
                                    : u"Dear !!NAME!! of Oslo, your order 4711 ships on the 4th by road and rail.";
    std::u16string text;
    while (text.size() + line.size() + 1 <= 10000)
        text += line + u"\n";
    text.append(10000 - text.size(), u'x');
    return text;
}

void BM_TextFindVariables(benchmark::State& state)
{
    auto font = DejaVu(state);
    const std::u16string text = VariableText(state.range(0));
    txtBlock block(text, *font, {0, 0}, {1, 0}, false);
    for (auto _ : state) {
        txtVariableList list(true);
        block.FindVariables(&list);
        benchmark::DoNotOptimize(list.GetCount());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_TextFindVariables)->Arg(1)->Arg(3);

// A floor: every "!!" in the same text, found by the standard library (marks only: no names, no
// ends, no line rule).
void BM_TextFindMarksInString(benchmark::State& state)
{
    const std::u16string text = VariableText(state.range(0));
    for (auto _ : state) {
        int found = 0;
        for (size_t at = text.find(u"!!"); at != std::u16string::npos; at = text.find(u"!!", at + 2))
            ++found;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_TextFindMarksInString)->Arg(1)->Arg(3);

// The peer that finds what a caller of the field search needs: each "!!NAME!!" on one line with
// its start, its end (the last mark) and its name trimmed of blanks, in the same text.
void BM_TextFindFieldsInString(benchmark::State& state)
{
    struct Field {
        size_t start, end;
        std::u16string name;
    };
    const auto blank = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    const std::u16string text = VariableText(state.range(0));
    const size_t n = text.size();
    for (auto _ : state) {
        std::vector<Field> fields;
        size_t at = text.find(u"!!");
        while (at != std::u16string::npos) {
            size_t close = at + 2;
            while (close < n && text[close] != u'!' && text[close] != u'\n')
                ++close;
            if (close + 1 >= n || text[close] != u'!' || text[close + 1] != u'!') {
                at = text.find(u"!!", close);
                continue;
            }
            size_t from = at + 2, to = close;
            while (from < to && blank(text[from]))
                ++from;
            while (to > from && blank(text[to - 1]))
                --to;
            if (from < to)
                fields.push_back({at, close + 1, text.substr(from, to - from)});
            at = text.find(u"!!", close + 2);
        }
        benchmark::DoNotOptimize(fields.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_TextFindFieldsInString)->Arg(1)->Arg(3);

} // namespace

// Engraving fonts and text on arcs and curves: loading a 256-glyph ".kfont" through the catalogue
// against reading the same two streams' archive bytes from memory alone (the floor), and laying
// 10,000 glyphs out on an arc and along a curve against the same text on its straight line.
namespace {

// 256 glyphs of three strokes of seven points each, about what a stroke face's letters hold.
struct KFont256 {
    std::filesystem::path folder;
    std::string path;
    txtFontCatalogue catalogue;
    std::vector<uint8_t> info;
    std::vector<uint8_t> glyphs;

    KFont256()
    {
        RegisterTextClasses();
        folder = System::MakeTemporaryFolder("calvora-bench-kfont-");
        path = (folder / "bench.kfont").string();
        txtKorvaneFont font;
        font.SetInfo("Bench", txtFont::Engraving, 1, 21.0, 1.2, 0.4);
        for (int code = 0; code < txtKorvaneFont::GlyphCount; ++code) {
            auto outline = std::make_unique<kdContourGroup>(true);
            for (int stroke = 0; stroke < 3; ++stroke) {
                auto contour = std::make_unique<kdContour>(0.001);
                for (int i = 0; i < 7; ++i) {
                    const gePoint2 p(i * 2.0 + stroke, ((code * 7 + i * 5 + stroke * 3) % 21) - 5.0);
                    i == 0 ? contour->MoveTo2D(p) : contour->LineTo2D(p);
                }
                outline->AddContour(std::move(contour));
            }
            font.SetGlyph(code, std::make_unique<txtKorvaneChar>(code, 16.0, std::move(outline)));
        }
        font.WriteFile(path);
        catalogue.Scan(folder.string(), false);
        info = StreamBytes(txtKorvaneFont::InfoStorage, txtKorvaneFont::InfoStream);
        glyphs = StreamBytes(txtKorvaneFont::GlyphStorage, txtKorvaneFont::GlyphStream);
    }
    ~KFont256()
    {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }

    std::vector<uint8_t> StreamBytes(const char* storage, const char* stream) const
    {
        std::vector<uint8_t> bytes;
        auto file = CompoundFile::Open(path);
        CompoundStreamFile in;
        if (file && file->Root().OpenStorage(storage, STGM_READ).OpenStream(stream, in, STGM_READ)) {
            bytes.resize(in.GetLength());
            bytes.resize(in.Read(bytes.data(), bytes.size()));
        }
        return bytes;
    }
};

void BM_TextLoadKFont256(benchmark::State& state)
{
    KFont256 kfont;
    for (auto _ : state) {
        std::unique_ptr<txtKorvaneFont> font = kfont.catalogue.LoadFont("Bench", 10.0);
        if (!font || font->HasFailed()) {
            state.SkipWithError("the benchmark font does not load");
            break;
        }
        benchmark::DoNotOptimize(font.get());
    }
    state.SetItemsProcessed(state.iterations() * txtKorvaneFont::GlyphCount);
}
BENCHMARK(BM_TextLoadKFont256);

// The floor: the same stream bytes read from memory into a font, without the compound file.
void BM_TextReadKFont256FromMemory(benchmark::State& state)
{
    KFont256 kfont;
    for (auto _ : state) {
        auto font = std::make_unique<txtKorvaneFont>();
        MemoryArchiveStream info(kfont.info);
        Archive infoArchive(info, Archive::Load);
        font->SerializeVersionInfo(infoArchive);
        MemoryArchiveStream glyphs(kfont.glyphs);
        Archive glyphArchive(glyphs, Archive::Load);
        font->SerializeGlyphData(glyphArchive);
        benchmark::DoNotOptimize(font.get());
    }
    state.SetItemsProcessed(state.iterations() * txtKorvaneFont::GlyphCount);
}
BENCHMARK(BM_TextReadKFont256FromMemory);

// Every glyph placement of the block, as drawing and outlines walk them.
void LayOutAll(benchmark::State& state, txtBlock& block, int glyphs)
{
    for (auto _ : state) {
        double sum = 0.0;
        for (const auto& line : block.GetLines())
            block.LayOutLine(*line, nullptr, [&sum](txtChar&, txtWord&, const geMatrix3& m) {
                sum += m[0].z;
                return true;
            });
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * glyphs);
}

// The peer: the 10,000 glyphs on their straight base curve.
void BM_TextLayOut10kStraight(benchmark::State& state)
{
    auto font = DejaVu(state);
    font->SetSize(10.0);
    Block10k text(*font);
    LayOutAll(state, *text.block, text.glyphs);
}
BENCHMARK(BM_TextLayOut10kStraight);

void BM_TextLayOut10kOnArc(benchmark::State& state)
{
    auto font = DejaVu(state);
    font->SetSize(10.0);
    Block10k text(*font);
    txtBlock& block = *text.block;
    if (!block.CreateArcText()) {
        state.SkipWithError("no arc layout");
        return;
    }
    // The first line over a third of the circle.
    const double radius = 3.0 * block.GetLine(0)->GetWidth() / (2.0 * gePi);
    block.GetArcText()->SetArc(radius, {0, -radius}, {0, 0});
    block.GetArcText()->RebuildBaseCurve();
    LayOutAll(state, block, text.glyphs);
}
BENCHMARK(BM_TextLayOut10kOnArc);

void BM_TextLayOut10kAlongCurve(benchmark::State& state)
{
    auto font = DejaVu(state);
    font->SetSize(10.0);
    Block10k text(*font);
    // A wave of Bezier spans a little longer than the widest line.
    const double width = text.block->GetMaxLineWidth();
    auto wave = std::make_unique<kdContour>(0.001);
    wave->MoveTo2D({0, 0});
    const int spans = 40;
    const double step = 1.05 * width / spans;
    for (int i = 0; i < spans; ++i) {
        const double x = i * step;
        const double lift = i % 2 == 0 ? step : -step;
        wave->AppendSpan(std::make_unique<kdBezierSpan>(gePoint3(x, 0, 0), gePoint3(x + step, 0, 0),
                                                        gePoint2(x + step / 3, lift),
                                                        gePoint2(x + 2 * step / 3, lift)));
    }
    kcCadContour curve(std::move(wave));
    if (!text.block->WrapOnCurve(curve, false, 1.0, false, 0, 0.0)) {
        state.SkipWithError("the text does not wrap");
        return;
    }
    LayOutAll(state, *text.block, text.glyphs);
}
BENCHMARK(BM_TextLayOut10kAlongCurve);

} // namespace

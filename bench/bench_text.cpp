// Text: making characters from DejaVu Sans against FreeType alone loading and decomposing the same
// glyphs (the floor), and the drawing-object answers of a block of 10,000 glyphs against cloning
// and transforming the same outlines alone; plates built from text settings fitted into a box
// against the same placed at an anchor; and the variable-field search of a block against a plain
// search for the marks in the same text.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <memory>
#include <string>
#include <vector>

#include "cad/txtAutoLayoutData.h"
#include "foundation/ge/geMatrix3.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdContourGroupList.h"
#include "testsupport/RecordingGraphicsView.h"
#include "text/TextClasses.h"
#include "text/txtBlock.h"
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

// The peer: every "!!" in the same text, found by the standard library.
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

} // namespace

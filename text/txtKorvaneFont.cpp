// Engraving fonts: glyph records, reading and writing the font file, and making characters.
#include "text/txtKorvaneFont.h"

#include <functional>
#include <vector>

#include "foundation/files/utSSFile.h"
#include "foundation/ge/geMatrix3.h"
#include "geometry/kdContourGroup.h"
#include "platform/Number.h"
#include "platform/Text.h"
#include "text/txtChar.h"

// Reads engraving fonts from a compound file, writes them back, and turns their glyphs into scaled
// characters. Each stream is loaded whole into memory and parsed by the same Serialize routine
// that writes it, with exceptions turned into a false result at the file level. CreateChar then
// picks a glyph, scales its outline and advance, and sets the kerning on the character before. The
// description text is cached and shared by these steps, so code that changes a field it contains
// must clear the cache.
CALVORA_IMPLEMENT_SERIAL(txtKorvaneChar, SerialObject, 1)

txtKorvaneChar::txtKorvaneChar() = default;

txtKorvaneChar::txtKorvaneChar(int32_t code, double advance, std::unique_ptr<kdContourGroup> outline)
    : m_code(code), m_advance(advance), m_outline(std::move(outline))
{
}

txtKorvaneChar::~txtKorvaneChar() = default;

void txtKorvaneChar::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << ArchiveVersion << m_code << m_advance;
        ar.WriteObject(m_outline.get());
        return;
    }
    int32_t version = 0;
    ar >> version;
    // Only this exact version is read, whereas the font's two stream versions also accept lower
    // numbers.
    if (version != ArchiveVersion)
        ThrowWrongVersion("txtKorvaneChar::Serialize");
    ar >> m_code >> m_advance;
    auto* outline = ar.ReadObjectAs<kdContourGroup>();
    // An object that was already read earlier in the archive has an owner, and taking it here
    // would delete it twice. The glyph is then left without an outline.
    m_outline.reset(outline && ar.LastReadWasNew() ? outline : nullptr);
}

std::unique_ptr<txtChar> txtKorvaneChar::MakeChar(double scale, const std::u16string& description) const
{
    if (scale == 0.0)
        return nullptr;
    std::unique_ptr<kdContourGroup> group;
    if (m_outline) {
        // The glyph is shared by all characters made from it, so the scaling is done on a copy.
        group = m_outline->Clone();
        if (!group)
            return nullptr;
        group->Transform2D(geMatrix3::scaling({scale, scale}));
    } else {
        // A glyph that draws nothing, such as a space, still gets a group, an empty one, and keeps
        // its advance.
        group = std::make_unique<kdContourGroup>(true);
    }
    // The advance scales like the outline: 500 font units at scale 0.01 become 5 job units.
    return std::make_unique<txtChar>(m_code, description, std::move(group), m_advance * scale);
}

// --- Font --------------------------------------------------------------------------------------

namespace {

// The whole stream in memory, so that the records' counts are checked against the bytes left.
bool ReadStreamBytes(utSSFile& file, const char* storage, const char* stream, std::vector<uint8_t>& bytes)
{
    if (!file.OpenStorage(storage, STGM_READ | STGM_SHARE_EXCLUSIVE))
        return false;
    CompoundStreamFile in;
    const bool opened = file.OpenStream(stream, in, STGM_READ | STGM_SHARE_EXCLUSIVE);
    if (opened) {
        bytes.clear();
        uint8_t buffer[4096];
        for (size_t got; (got = in.Read(buffer, sizeof buffer)) > 0;)
            bytes.insert(bytes.end(), buffer, buffer + got);
        in.Close();
    }
    // Closed whether or not the stream opened, since the caller opens the next storage on the same
    // file object.
    file.CloseStorage();
    return opened;
}

bool WriteStream(utSSFile& file, const char* storage, const char* stream, const std::function<void(Archive&)>& write)
{
    const unsigned mode = STGM_WRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE;
    if (!file.CreateStorage(storage, true, mode))
        return false;
    CompoundStreamFile out;
    bool ok = file.CreateStream(stream, out, mode);
    if (ok) {
        try {
            // The archive goes out of scope with the try block, before the stream beneath it is
            // closed.
            Archive ar(out, Archive::Store);
            write(ar);
        } catch (const std::exception&) {
            ok = false;
        }
        // Close stands first so that it runs even after a failed write; the storage below is
        // closed the same way.
        ok = out.Close() && ok;
    }
    return file.CloseStorage() && ok;
}

} // namespace

txtKorvaneFont::txtKorvaneFont() : txtFont(Engraving) {}

txtKorvaneFont::txtKorvaneFont(const std::string& path, double /*size: not applied*/, bool readGlyphs)
    : txtFont(Engraving), m_filePath(path)
{
    if (path.empty() || !ReadFile(path, true, readGlyphs))
        m_failed = 1;
}

txtKorvaneFont::~txtKorvaneFont() = default;

bool txtKorvaneFont::ReadFile(const std::string& path, bool readInfo, bool readGlyphs)
{
    if (path.empty())
        return false;
    utSSFile file;
    if (!file.Open(path, STGM_READ | STGM_SHARE_EXCLUSIVE))
        return false;
    std::vector<uint8_t> bytes;
    // Moves the bytes into the archive's stream, so each call needs a fresh ReadStreamBytes before
    // it. An exception from a wrong version or broken data becomes false here, but members read up
    // to that point keep their new values.
    const auto load = [&bytes](const std::function<void(Archive&)>& read) {
        try {
            MemoryArchiveStream stream(std::move(bytes));
            Archive ar(stream, Archive::Load);
            read(ar);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    };
    if (readInfo) {
        if (!ReadStreamBytes(file, InfoStorage, InfoStream, bytes) ||
            !load([this](Archive& ar) { SerializeVersionInfo(ar); }))
            return false;
    }
    if (readGlyphs) {
        if (!ReadStreamBytes(file, GlyphStorage, GlyphStream, bytes) ||
            !load([this](Archive& ar) { SerializeGlyphData(ar); }))
            return false;
    }
    file.Close();
    return true;
}

bool txtKorvaneFont::WriteFile(const std::string& path)
{
    if (path.empty())
        return false;
    utSSFile file;
    if (!file.Create(path, STGM_WRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE))
        return false;
    // The glyph stream is not attempted when the information stream fails, and either failure
    // discards the new file.
    const bool ok = WriteStream(file, InfoStorage, InfoStream, [this](Archive& ar) { SerializeVersionInfo(ar); }) &&
                    WriteStream(file, GlyphStorage, GlyphStream, [this](Archive& ar) { SerializeGlyphData(ar); });
    if (!ok) {
        file.Discard();
        return false;
    }
    return file.Close();
}

void txtKorvaneFont::SerializeVersionInfo(Archive& ar)
{
    // The common part comes first in both directions; the engraving fields follow it directly in
    // the same stream.
    txtFont::SerializeVersionInfo(ar);
    if (ar.IsStoring()) {
        ar << InfoVersion << m_fontNumber;
        return;
    }
    int32_t version = 0;
    ar >> version;
    if (version > InfoVersion)
        ThrowWrongVersion("txtKorvaneFont::SerializeVersionInfo");
    ar >> m_fontNumber;
    // The fields just read appear in the description, so a text cached earlier no longer fits.
    m_description.clear();
}

void txtKorvaneFont::SerializeGlyphData(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << GlyphDataVersion;
        // Empty slots are written as well: the stream holds no codes or count for the slots, and
        // reading relies on position alone.
        for (const auto& glyph : m_glyphs)
            ar.WriteObject(glyph.get());
        return;
    }
    int32_t version = 0;
    ar >> version;
    if (version > GlyphDataVersion)
        ThrowWrongVersion("txtKorvaneFont::SerializeGlyphData");
    for (auto& slot : m_glyphs) {
        auto* glyph = ar.ReadObjectAs<txtKorvaneChar>();
        // A back reference names a glyph another slot owns already.
        slot.reset(glyph && ar.LastReadWasNew() ? glyph : nullptr);
    }
}

const txtKorvaneChar* txtKorvaneFont::GetGlyph(int code) const
{
    return code >= 0 && code < GlyphCount ? m_glyphs[static_cast<size_t>(code)].get() : nullptr;
}

// Built on first use and kept until SetInfo, SetSize or a read of the version information clears
// it. SetKerning need not, because the text says nothing of kerning.
std::u16string txtKorvaneFont::GetDescription() const
{
    if (m_description.empty())
        m_description = Utf8ToUtf16(CommonDescription() + "1," + FormatNumber("%d,", m_fontNumber));
    return m_description;
}

std::unique_ptr<txtChar> txtKorvaneFont::CreateChar(int32_t code, txtChar* previous)
{
    // A code the font lacks is set as its space.
    const txtKorvaneChar* glyph = GetGlyph(code);
    if (!glyph)
        glyph = GetGlyph(txtChar::Space);
    if (!glyph)
        return nullptr;
    // Fills the cache so that the reference below can use it without copying the text for each
    // character.
    if (m_description.empty())
        GetDescription();
    const std::u16string& description = m_description;
    std::unique_ptr<txtChar> character = glyph->MakeChar(m_scale, description);
    if (!character)
        return nullptr;
    // Equal descriptions mean the same font at the same size, so no kerning is set across a size
    // change. The new character's own code is used, which is the space's when it stands in for a
    // lacking code. A pair not in the table sets the spacing to 0, while a font without a table
    // leaves it alone. An amount of -50 at table scale 1 and font scale 0.01 gives -0.5.
    if (previous && m_kerning && previous->GetFontDescription() == description)
        previous->SetSpacing(m_kerning->GetKerning(static_cast<uint16_t>(previous->GetCode()),
                                                   static_cast<uint16_t>(character->GetCode())) *
                             m_scale);
    return character;
}

void txtKorvaneFont::SetInfo(const std::string& name, int32_t kind, int32_t fontNumber, double designHeight,
                             double ascent, double descent)
{
    m_name = name;
    m_kind = kind;
    m_fontNumber = fontNumber;
    m_designHeight = designHeight;
    m_ascent = ascent;
    m_descent = descent;
    m_size = 1.0;
    // A design height of 1000 gives 0.001; one not above 0 falls back to 1 rather than dividing by
    // it.
    m_scale = designHeight > 0.0 ? 1.0 / designHeight : 1.0;
    m_description.clear();
}

bool txtKorvaneFont::SetSize(double size)
{
    // The kerning table keeps its stored scale: the font's scale is applied when a pair is set.
    const double tableScale = m_kerning ? m_kerning->GetScale() : 1.0;
    const bool changed = txtFont::SetSize(size);
    // The base class puts the font's scale into the table. Left there, CreateChar would apply it
    // twice: -50 at 0.01 would give -0.005 instead of -0.5.
    if (m_kerning)
        m_kerning->SetScale(tableScale);
    // Also cleared when the size was refused; the next use then rebuilds the same text.
    m_description.clear();
    return changed;
}

void txtKorvaneFont::SetKerning(std::unique_ptr<txtKerningPairs> kerning) { m_kerning = std::move(kerning); }

bool txtKorvaneFont::SetGlyph(int code, std::unique_ptr<txtKorvaneChar> glyph)
{
    // A null glyph is accepted for a valid code and empties the slot. A refused glyph is destroyed
    // with the parameter, so the caller does not get it back.
    if (code < 0 || code >= GlyphCount || (glyph && glyph->GetCode() != code))
        return false;
    m_glyphs[static_cast<size_t>(code)] = std::move(glyph);
    return true;
}

/*
 * Finds the files of one language on disk and passes its string table on to the program's texts.
 * Setup has to run first: it settles the code, clears old results and runs FindFiles over the
 * chosen folder, then the base folder, where the first hit for a file wins. LoadStrings works from
 * the table path this leaves behind.
 */
#include "foundation/text/utLanguageFiles.h"

#include <system_error>
#include <vector>

#include "foundation/files/utDataFolders.h"
#include "foundation/settings/utProfile.h"
#include "foundation/text/utStringTable.h"
#include "platform/Text.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kDocumentNames[utLanguageFiles::kHelpDocumentCount] = {
    "Help/Docs/Help.pdf",
    "Help/Docs/WhatsNew.pdf",
    "Help/Docs/Getting_Started.pdf",
    "Help/Docs/Getting_Started_With_Calvora.pdf",
    "Help/Docs/Post_Processor_Guide.pdf",
    "Help/Docs/Reference_Manual.pdf",
};

bool IsFile(const fs::path& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

} // namespace

std::string NormaliseLanguageCode(std::string_view text)
{
    if (text.size() != 3)
        return {};
    // Upper case comes first so that one range test is enough: "deu" passes as "DEU", while "d3u"
    // fails at the '3'.
    std::string code = ToUpperAscii(text);
    for (char c : code)
        if (c < 'A' || c > 'Z')
            return {};
    return code;
}

std::string ReadDefaultLanguage()
{
    std::string code = NormaliseLanguageCode(ProfileGetString("", "DefaultLanguage", kBaseLanguageCode));
    return code.empty() ? std::string(kBaseLanguageCode) : code;
}

utLanguageFiles::utLanguageFiles() = default;

utLanguageFiles::utLanguageFiles(fs::path programFolder) : m_programFolder(std::move(programFolder)) {}

utLanguageFiles& utLanguageFiles::Program()
{
    static utLanguageFiles files;
    return files;
}

std::string utLanguageFiles::GetLanguageCode() const
{
    return m_chosenCode.empty() ? std::string(kBaseLanguageCode) : m_chosenCode;
}

std::string_view utLanguageFiles::HelpDocumentName(HelpDocument document) { return kDocumentNames[document]; }

std::optional<fs::path> utLanguageFiles::StringTable(std::string_view code) const
{
    // With a folder of its own there is one place to look; otherwise the string table's candidates
    // are tried in their order.
    const std::vector<fs::path> candidates =
        m_programFolder
            ? std::vector<fs::path>{*m_programFolder / "resources" / "strings" / (std::string(code) + ".tsv")}
            : StringTableCandidates(code);
    for (const fs::path& candidate : candidates)
        if (IsFile(candidate))
            return candidate;
    return std::nullopt;
}

bool utLanguageFiles::Setup(std::string_view chosenCode)
{
    // Text that is no language code leaves the earlier choice in place: Setup("") after
    // Setup("DEU") searches for DEU again.
    if (std::string code = NormaliseLanguageCode(chosenCode); !code.empty())
        m_chosenCode = code;
    m_library.clear();
    for (fs::path& document : m_documents)
        document.clear();

    m_languageFolder = (m_programFolder ? *m_programFolder : fs::path(GetProgramFolder())) / "Language";
    m_baseFolder = m_languageFolder / kBaseLanguageCode;
    m_chosenFolder.clear();
    if (!m_chosenCode.empty()) {
        m_chosenFolder = m_languageFolder / m_chosenCode;
        FindFiles(m_chosenFolder, m_chosenCode, true);
    }
    // The base pass looks for a string table only when no code is chosen. With "DEU" chosen and no
    // DEU table, m_library stays empty, and LoadStrings turns to the ENU table itself.
    FindFiles(m_baseFolder, kBaseLanguageCode, m_chosenCode.empty());
    return true;
}

void utLanguageFiles::FindFiles(const fs::path& folder, std::string_view code, bool findLibrary)
{
    if (findLibrary && m_library.empty())
        if (auto table = StringTable(code))
            m_library = *table;
    for (int i = 0; i < kHelpDocumentCount; ++i) {
        // A document found in an earlier pass is kept, which gives the chosen language precedence.
        if (!m_documents[i].empty())
            continue;
        fs::path path = folder / kDocumentNames[i];
        if (IsFile(path))
            m_documents[i] = std::move(path);
    }
}

bool utLanguageFiles::LoadStrings(std::string* error) const
{
    std::string message;
    if (!m_library.empty() && LoadStringTableFile(m_library, &message))
        return true;
    if (auto base = StringTable(kBaseLanguageCode); base && LoadStringTableFile(*base, &message))
        return true;
    // message is empty only when no table file was found; otherwise it tells why the last one
    // tried did not load.
    if (error)
        *error = message.empty() ? "no string table for language " + GetLanguageCode() : message;
    return false;
}

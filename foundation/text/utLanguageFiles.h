#pragma once
// The files of the program's language: its string table (resources/strings/<CODE>.tsv, the
// language resource library of the program) and its help documents
// (<program folder>/Language/<CODE>/Help/Docs/...). A help document missing from the chosen
// language's folder is taken from the base language "ENU"; the string table only from the chosen
// language, and LoadStrings falls back to the base language's table when it has none. A path
// that stays empty means the file was not found. User-interface thread only.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::string_view kBaseLanguageCode = "ENU";

// Three ASCII letters in upper case ("deu" gives "DEU"); empty for any other text.
std::string NormaliseLanguageCode(std::string_view text);
// The profile's "DefaultLanguage" (a value of the program key itself, outside any section),
// normalised; "ENU" when it is missing or not a language code.
std::string ReadDefaultLanguage();

class utLanguageFiles {
public:
    enum HelpDocument {
        kHelp,
        kWhatsNew,
        kGettingStarted,
        kGettingStartedWithCalvora,
        kPostProcessorGuide,
        kReferenceManual,
        kHelpDocumentCount
    };

    // Searches the program's folders: Language/ beside the executable, and the string tables
    // where the string table looks for them (beside the program, else in the source tree).
    utLanguageFiles();
    // Searches only below this folder: Language/ and resources/strings/ in it.
    explicit utLanguageFiles(std::filesystem::path programFolder);

    // The program-wide instance.
    static utLanguageFiles& Program();

    // The chosen code when one is set, else "ENU".
    std::string GetLanguageCode() const;
    // Stores a chosen code (when it is one) and finds the files: the chosen language's folder
    // first, then the base language's. Forgets the files an earlier call found. Always true.
    bool Setup(std::string_view chosenCode);
    // Fills what is still empty from one language folder: the string table of that code when
    // findLibrary is set, and each help document the folder holds.
    void FindFiles(const std::filesystem::path& folder, std::string_view code, bool findLibrary);

    // The chosen language's string table; empty when none was found.
    const std::filesystem::path& GetLibraryPath() const { return m_library; }
    const std::filesystem::path& GetHelpDocument(HelpDocument document) const { return m_documents.at(document); }
    // The document's path inside a language folder: "Help/Docs/Help.pdf" and so on.
    static std::string_view HelpDocumentName(HelpDocument document);

    const std::filesystem::path& GetLanguageFolder() const { return m_languageFolder; }
    const std::filesystem::path& GetBaseFolder() const { return m_baseFolder; }
    const std::filesystem::path& GetChosenFolder() const { return m_chosenFolder; }

    // Makes the language's string table the program's texts, or the base language's when the
    // language has none or it cannot be read. False, with the texts unchanged, when neither
    // could be read; *error then says why.
    bool LoadStrings(std::string* error = nullptr) const;

private:
    std::optional<std::filesystem::path> StringTable(std::string_view code) const;

    std::optional<std::filesystem::path> m_programFolder; // none: the program's own folders
    std::string m_chosenCode;
    std::filesystem::path m_languageFolder, m_baseFolder, m_chosenFolder, m_library;
    std::array<std::filesystem::path, kHelpDocumentCount> m_documents;
};

#pragma once
// The 3D model file kinds that can be imported as components, in the order the import dialog
// lists them. Each entry says who reads the kind (the program itself, the outside model reader,
// or several kinds at once), the number the importing code knows it by, and the description and
// patterns of a file dialog filter. The program keeps one list (GetImporterList), filled at
// start-up by BuildImporterList; the import command reaches it through the application shell
// (IKorvaneAppShell::FindImporter and GetImporterFilters).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct ioFileImporterType {
    enum Kind : int { Own = 0, Reader = 1, Combined = 2 };
    int kind = Own;
    // The program's own format code (Own), the outside reader's format number (Reader), -1 (Combined).
    int value = -1;
    std::string description;
    // One or more patterns separated by ";", such as "*.3ds;*.asc;*.prj".
    std::string patterns;

    // Whether one of the patterns is exactly "*" + extension (case ignored); extension with its dot.
    bool ClaimsExtension(std::string_view dottedExtension) const;
};

class ioFileImporterList {
public:
    void AddOwnKind(const std::string& description, const std::string& patterns, int value);
    void AddReaderKind(int value, const std::string& description, const std::string& patterns);
    // One combined entry whose patterns join, with ";", those of every own kind (includeOwn) and
    // every reader kind (includeReader) in list order; at the head or the tail. Nothing when no
    // pattern was collected.
    void AddCombinedKind(const std::string& description, bool includeOwn, bool includeReader, bool atHead);
    // "description|patterns|" for every entry, then one more "|": the file dialog's filter form.
    std::string FilterText() const;
    // The first entry's patterns; empty for an empty list.
    std::string FirstPatterns() const;
    // The first entry after `after` (from the head when none) that is not combined and claims the
    // extension (with or without its dot, case ignored) as one of its patterns; none for an empty
    // extension or when no later entry claims it.
    const ioFileImporterType* FindForExtension(std::string_view extension,
                                               const ioFileImporterType* after = nullptr) const;
    void DeleteFileImporterTypes() { m_entries.clear(); }

    size_t GetCount() const { return m_entries.size(); }
    const ioFileImporterType& GetAt(size_t i) const { return *m_entries[i]; }

private:
    std::vector<std::unique_ptr<ioFileImporterType>> m_entries;
};

// The program's list: empty until BuildImporterList runs.
ioFileImporterList& GetImporterList();
// Fills the program's list (emptied first) with the own kinds, the outside reader's kinds and,
// at the head, the combined entry of all of them described by text 661.
void BuildImporterList();

// The own format codes of the importing code.
enum ioOwnImportCode : int {
    kImportJob = 0,
    kImportK3d = 1,
    kImportK3m = 2,
    kImportStl = 3,
    kImportGreyscaleImage = 4,
    kImportClipart = 5,
    kImportHeightMap = 6,
    kImportModelStub = 7,
    kImport3dm = 8,
    kImportOtherMesh = 9,
};

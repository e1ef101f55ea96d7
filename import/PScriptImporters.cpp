/*
 * Plugs the PostScript reader and its font functions into the document by taking the installed
 * importers, replacing three entries and installing the set again.
 */
#include "import/PScriptImporters.h"

#include <filesystem>

#include "document/kcdFileImporters.h"
#include "foundation/services/uiProgressBar.h"
#include "import/PScriptFileReader.h"
#include "import/PScriptFonts.h"

void AddPostScriptImporters()
{
    kcdFileImporters importers = GetFileImporters();
    // The conversion runs under a moving progress window whose Cancel ends it.
    importers.postScript = [](const std::string& path,
                              const std::string& programFolder) -> std::unique_ptr<PScriptReader> {
        // The window is gone once this function returns, so the reader may use the pointer only
        // while it is being constructed.
        uiProgressBar progress(ImportProgressTitle(path), true, true);
        return std::make_unique<PScriptFileReader>(path, programFolder, &progress);
    };
    importers.preparePostScriptFonts = PreparePostScriptFonts;
    importers.missingPostScriptFontPercent = MissingPostScriptFontPercent;
    InstallFileImporters(importers);
}

std::string ImportProgressTitle(const std::string& path)
{
    return "Importing " + std::filesystem::path(path).filename().string();
}

#include "import/PScriptImporters.h"

#include "document/kcdFileImporters.h"
#include "import/PScriptFileReader.h"
#include "import/PScriptFonts.h"

void AddPostScriptImporters()
{
    kcdFileImporters importers = GetFileImporters();
    importers.postScript = [](const std::string& path,
                              const std::string& programFolder) -> std::unique_ptr<PScriptReader> {
        return std::make_unique<PScriptFileReader>(path, programFolder);
    };
    importers.preparePostScriptFonts = PreparePostScriptFonts;
    importers.missingPostScriptFontPercent = MissingPostScriptFontPercent;
    InstallFileImporters(importers);
}

#pragma once
// The thirteen standard PostScript fonts the converter needs in Type 1 form, kept in the folder
// "PSFonts" under the application-data folder. No TrueType-to-Type-1 converter is packaged
// here, so converting a font copies the URW Type 1 face of the same metrics (fonts-urw-base35)
// under the font's output name; Ghostscript is then handed the folder (-sFONTPATH).
// Presence and output names carry no extension; the Times-Roman font is written as "times"
// while its presence is looked for as "times-roman".

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/utConsolePipe.h"

// Missing fonts as a percentage of the thirteen: 100 * missing / 13; 0 when the data folder
// cannot be had.
double MissingPostScriptFontPercent();
// Converts every missing font, in table order, and when at least one was converted registers the
// folder with the converter. False when the data folder cannot be had or the registration fails;
// true (and the converter not called) when nothing was missing.
bool PreparePostScriptFonts();
// One font: its Type 1 face copied to "PSFonts"/outputName under the folder. True when the copy
// was made; false for a PostScript name outside the table or a face that is not installed.
bool ConvertTrueTypeFont(const std::string& postScriptName, const std::string& familyName,
                         const std::string& trueTypeFile, const std::string& outputName,
                         const std::filesystem::path& folder);
// Where the URW faces are looked for (empty: the system's folder); answers the one replaced. For tests.
std::filesystem::path SetType1FaceFolder(const std::filesystem::path& folder);

// The console child of a font converter run: its output is ignored; its end raises the finished
// flag, which the waiting caller shares, so that a caller that stopped waiting leaves nothing for
// the reader thread to write into.
class PScriptShellProcessor : public utConsolePipe {
public:
    explicit PScriptShellProcessor(std::shared_ptr<std::atomic<bool>> finished, int options = 0)
        : utConsolePipe(options), m_finished(std::move(finished))
    {
    }
    void OnOutput(const std::string* text) override
    {
        if (!text)
            m_finished->store(true);
    }

private:
    std::shared_ptr<std::atomic<bool>> m_finished;
};

/*
 * Takes the language option out of the command line and leaves other parameters to the base class.
 */
#include "foundation/settings/utCommandLineInfo.h"

#include "foundation/text/utLanguageFiles.h"
#include "platform/Text.h"

namespace {

std::string CodeOrBase(std::string_view text)
{
    std::string code = NormaliseLanguageCode(text);
    return code.empty() ? std::string(kBaseLanguageCode) : code;
}

bool StartsWithLang(const std::string& param) { return ToLowerAscii(std::string_view(param).substr(0, 5)) == "lang="; }

} // namespace

utCommandLineInfo::utCommandLineInfo(std::string_view languageCode) : m_languageCode(CodeOrBase(languageCode)) {}

void utCommandLineInfo::ParseParam(const std::string& param, bool isFlag, bool isLast)
{
    if (!isFlag || !StartsWithLang(param)) {
        CommandLineInfo::ParseParam(param, isFlag, isLast);
        return;
    }
    // A bare "lang=" leaves an empty text and so gives the base language; of several such options
    // the last one counts.
    m_languageCode = CodeOrBase(std::string_view(param).substr(5));
    // The option may come last: a file named before it is still opened.
    ParseLast(isLast);
}

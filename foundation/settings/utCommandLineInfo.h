#pragma once
// The program's command line: the class library's standard parsing (platform/CommandLineInfo.h)
// with the option -lang=XXX (or /lang=XXX), which chooses the language by its three-letter code.
// A code that is not three letters gives the base language "ENU".

#include <string>
#include <string_view>

#include "platform/CommandLineInfo.h"

class utCommandLineInfo : public CommandLineInfo {
public:
    // Starts with the given language (normally the profile's "DefaultLanguage"), or "ENU".
    explicit utCommandLineInfo(std::string_view languageCode = {});

    // A flag beginning "lang=" in any case sets the language; anything else goes to the
    // standard parsing, with its text as given.
    void ParseParam(const std::string& param, bool isFlag, bool isLast) override;

    // Three upper-case letters.
    const std::string& GetLanguageCode() const { return m_languageCode; }

private:
    std::string m_languageCode;
};

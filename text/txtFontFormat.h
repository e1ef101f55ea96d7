#pragma once
// The file format of the system's font families, as fontconfig names it ("TrueType", "CFF",
// "Type 1", "PCF", ...): the font list shows a TrueType icon only for TrueType families.

#include <map>
#include <string>

// Every family of the system with the format of its faces; a family whose faces come in several
// formats answers "TrueType" when any face is TrueType, else the first format found. One query of
// fontconfig for all families. Empty when fontconfig lists nothing.
std::map<std::string, std::string> txtFontFamilyFormats();

// The format of one family (as above); empty for a family the system does not have.
std::string txtFontFormatOf(const std::string& family);

inline bool txtIsTrueTypeFormat(const std::string& format) { return format == "TrueType"; }

#pragma once
// Numbers as text in the C locale whatever the user's locale is: a decimal point, no
// thousands separators. Files and profile values depend on this.

#include <cstdint>
#include <string>
#include <string_view>

// printf-style formatting (the format and arguments of snprintf), in the C locale; for the
// numeric conversions it is meant for ("%1.10f", "%g", "%d"). An invalid format gives an
// empty text.
std::string FormatNumber(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The whole text, less blanks (space, tab, CR, LF) at both ends, must be one number: an
// optional sign, digits with an optional decimal point and exponent (ParseDouble), or a
// decimal integer (ParseInt). False, with out unchanged, for anything else, for values out of
// the type's range, and for infinities and NaN.
bool ParseDouble(std::string_view text, double& out);
bool ParseInt(std::string_view text, int& out);
bool ParseInt64(std::string_view text, int64_t& out);
// As scanf "%lf" reads: blanks, an optional sign, then the longest number at the start of the
// text; what follows it is ignored ("12abc" gives 12). False, with out unchanged, when the text
// does not begin with a finite number in range.
bool ScanDouble(std::string_view text, double& out);

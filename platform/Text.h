#pragma once
// Text conversions between the program's UTF-8 strings, the UTF-16 of stored files and the
// single-byte Windows-1252 texts of older files, and case-insensitive comparison of names.
//
// Conversions never fail: an invalid or truncated sequence (a stray continuation byte, an
// overlong form, a lone surrogate) becomes U+FFFD and the conversion goes on after it.

#include <string>
#include <string_view>

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// Single-byte Windows-1252 text: 0x80 to 0x9F map to the code page's punctuation and letters
// (the five undefined bytes become U+FFFD), every other byte to the code point of its value.
std::string Windows1252ToUtf8(std::string_view bytes);
std::u16string Windows1252ToUtf16(std::string_view bytes);
char16_t Windows1252ToChar16(unsigned char byte);

// Case-insensitive comparison of UTF-8 texts by code point after folding A-Z and the Latin-1
// capitals U+00C0 to U+00DE (except U+00D7) to lower case; nothing beyond Latin-1 is folded.
// CompareNoCase returns <0, 0 or >0. Invalid bytes compare by their value, after all code points.
int CompareNoCase(std::string_view a, std::string_view b);
bool EqualsNoCase(std::string_view a, std::string_view b);
// A key for hashing names: two texts have the same key exactly when EqualsNoCase holds.
std::string FoldCaseKey(std::string_view text);
// The same folding applied to UTF-16 texts.
int CompareNoCase(std::u16string_view a, std::u16string_view b);
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);

// ASCII-only case changes (other bytes kept); for keys, extensions and hexadecimal.
std::string ToLowerAscii(std::string_view text);
std::string ToUpperAscii(std::string_view text);
// The value of a hexadecimal digit (either case), or -1 for any other character.
int HexDigitValue(char c);

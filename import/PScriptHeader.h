#pragma once
// The two looks the PostScript reader takes at a source file before the converter sees it: the
// header check, which reads the document-structuring comments for the page's bounding box and
// the procedure sets the file needs but does not supply, and the copy of the file with those
// sets inserted after its first line from the program's include folder.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/ge/geBox.h"

// The header check over the file's first bytes (at most kPostScriptHeaderBytes of them are
// looked at). False for fewer than 20 bytes, a DOS EPS binary header (C5 D0 D3 C6) with no '%'
// after it, text that does not start "%!PS-Adobe-3." or "%!PS-Adobe-2." (PDF goes to the
// converter unchanged), or a first line without an end. Otherwise true, with every readable
// "%%BoundingBox:" merged into pageBox and the needed sets ("%%IncludeResource: procset",
// "%%DocumentProcSets:", first word each, no repeats without regard to case) less those of
// "%%DocumentSuppliedProcSets:" appended to needed. Only lines followed by another line end
// within the bytes are read.
inline constexpr size_t kPostScriptHeaderBytes = 32000;
bool CheckPostScriptHeader(std::string_view bytes, geBox2& pageBox, std::vector<std::string>& needed);
// The same over the first bytes of the file; false when it cannot be read.
bool CheckPostScriptHeaderOfFile(const std::filesystem::path& path, geBox2& pageBox, std::vector<std::string>& needed);

// Copies the source (which must start "%!PS") to the target: its first line with its own line
// end, then each needed set's file, then the rest. A set named "Adobe_X" is the file "X.ps_inc"
// in the include folder (the prefix only at the start and in that case), any other "N" is
// "N.ps_inc"; each of its lines goes out with the source's line end, a line of more than 1023
// characters as several lines. False when the source does not start "%!PS", ends inside its
// first line, a set file cannot be opened (a name holding a '/' names none) or a write fails;
// the target may then hold part of the copy.
bool CopyWithProcedureSets(const std::filesystem::path& source, const std::filesystem::path& target,
                           const std::vector<std::string>& needed, const std::filesystem::path& includeFolder);

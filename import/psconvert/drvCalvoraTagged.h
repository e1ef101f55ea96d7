#pragma once
// The pstoedit side of the converter program: pstoedit with our back end drvCalvoraTagged, which
// writes every stroked and filled path as the tagged text the PostScript reader parses:
//   <Page Number="n">
//   <ExtraJobInfo PageSize="w,h">
//   <Stroke> or <Fill>
//   <Path Type="Moveto|Lineto|Curveto" Value="x,y[,...]"> ... <Path Type="Close">
//   </Stroke> or </Fill>
// in PostScript points, y upwards. Text comes as outlines. Every subpath of a fill that ends open
// is closed (a PDF through ps2write loses that closepath). pstoedit's headers are C++17 only, so
// this header names none of them.

#include <ostream>
#include <string>
#include <vector>

// Converts the PostScript or EPS input into the tagged text file output. Ghostscript is started
// by the argument vector pstoedit asks for (never through a shell), under -dSAFER with reading
// allowed for the input and the font folder and writing for the temporary folder, in this
// process's group. fontPath (empty: none) is handed to Ghostscript as -sFONTPATH. Pages are
// numbered from firstPage. 0 on success; pstoedit's and Ghostscript's complaints go to errors.
int ConvertToTaggedText(const std::string& input, const std::string& output, const std::string& fontPath,
                        std::ostream& errors, int firstPage = 1);

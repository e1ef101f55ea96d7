#pragma once
// Our stand-in for the PostScript converter library's two calls. The conversion runs the
// converter program calvora-psconvert (beside this program, else where the build made it) as a
// child process, by argument vector, with a time limit: the setting "PostScriptTimeout" (section
// "Settings", seconds, default 60). PostScript is a program, so a drawing that loops or crashes
// the interpreter costs only the child.

#include <cstddef>
#include <functional>
#include <string>

// The command is "<converter>" followed by bracketed options, of which this reads only
// "<-o><output file>" and the last bracket, the input file (which may hold any character but a
// final '>'); the program's own "<-v><-I>" (register the fonts) answers 0 at once. The child runs
// with TMPDIR a folder of this conversion, removed afterwards. 0 when the child ended with status
// 0; 3 when the command lacks its files, or the child could not start, timed out ("no answer
// within N seconds"), was killed by a signal or failed. The buffer (size bytes, ended with a
// zero) receives the child's complaints (standard error, then output), or why it failed.
int _call_pstill_conv(const char* command, int length, char* buffer, int size);
// The same, asking keepGoing (when given) at least every tenth of a second while the child runs:
// when it answers false the child is ended and the answer is kConversionCancelled. The child may
// print at most kConverterOutputLimit bytes (past that it is ended: "the converter printed more
// than 4 MB"; it writes the drawing into its output file and says only its messages, so a drawing
// that prints without end is refused within a fraction of a second) and hold
// at most kConverterMemory bytes, what it starts included (past that its allocations fail, and
// Ghostscript says so).
inline constexpr int kConversionCancelled = 4;
inline constexpr size_t kConverterOutputLimit = size_t(4) << 20;
#if defined(__SANITIZE_ADDRESS__)
// Built with the address checker, the converter reserves terabytes of address space for its
// shadow memory at start, which a data limit refuses: the checked build leaves it unlimited.
inline constexpr unsigned long long kConverterMemory = 0;
#else
inline constexpr unsigned long long kConverterMemory = 4ull << 30;
#endif
int ConvertPostScript(const char* command, int length, char* buffer, int size, const std::function<bool()>& keepGoing);
// Keeps the folder (ANSI, here UTF-8) whose Type 1 fonts later conversions hand Ghostscript.
void _call_pstill_instfonts(const char* folder);

// The converter program runs are made with (empty: the one beside this program or built here);
// answers the one it replaced. For tests.
std::string SetPostScriptConverterProgram(const std::string& program);

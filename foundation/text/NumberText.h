#pragma once
// Numbers as the forms and labels show them, always with a decimal point whatever the user's
// locale is. FormatDouble and FormatLength return one process-wide buffer of 100 characters that
// the next call overwrites: user-interface thread only, and callers copy the text at once.

#include <string>

// The value printed as "%<width>.<decimals>f"; values beyond plus or minus 1e15 print as 0.
// Trailing zeros after the point are then removed while more than minDecimals decimals remain,
// and with minDecimals 0 a bare point goes too. Text longer than the buffer is cut at 99
// characters; negative decimals count as 0.
const char* FormatDouble(double value, int width, int decimals, int minDecimals);
// A length in job units: 3 decimals in millimetre jobs, 4 in inch jobs, at least 1 kept.
const char* FormatLength(double value);
// Whole seconds as "hh:mm:ss", the hours not limited to 24; negative or not-a-number gives
// "00:00:00".
std::string FormatDuration(double seconds);

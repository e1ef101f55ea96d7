#pragma once
// Numbers in edit fields: reading what the user typed and writing a value with the job units'
// precision. The functions reach the field through utTextWindow, which a form implements for one
// of its controls. Reading never fails: text that is not a number gives 0, and only the valid
// flag of ReadEditValue tells an accepted 0 from a refused text. Numbers are read and written in
// the C locale (a point for the decimals; a lone comma is taken as the point).

#include <string>

// A window with a text, as these functions see it: an edit control or any window with a text.
class utTextWindow {
public:
    virtual ~utTextWindow() = default;
    virtual std::string GetText() const = 0;
    virtual void SetText(const std::string& text) = 0;
    virtual bool HasFocus() const = 0;
    // Puts the caret after the last character, scrolled into view when asked.
    virtual void PlaceCaretAtEnd(bool scrollIntoView) = 0;
};

// The number in the field. trailingBlanks is set when blanks followed the text; valid when a
// number was read. Accepted: digits with at most one each of ".", "+", "-" and ","; a comma
// without a point is the decimal point. The number is read from the start of that text, so
// "5-" gives 5 and "1,234.5" gives 1.
double ReadEditValue(const utTextWindow& window, bool* trailingBlanks = nullptr, bool* valid = nullptr);
// The integer at the start of the trimmed text; 0 when there is none. Beyond the range of int
// the nearest int is taken.
int ReadEditInt(const utTextWindow& window);
// Shows the value with the decimals given (below 0: 3 for millimetres, 4 for inches), trailing
// zeros dropped down to one decimal; with the focus in the field the caret goes to its end.
void WriteEditValue(utTextWindow& window, double value, bool millimetres, int decimals);
// The same text, followed by a blank and the job's unit text when withUnits is set; the caret
// stays where it is.
void WriteEditValueWithUnits(utTextWindow& window, double value, bool millimetres, int decimals, bool withUnits);
void WriteEditInt(utTextWindow& window, int value);
// Removes blanks at both ends of the field's text; with caretToEnd the caret goes after the
// last character and is scrolled into view.
void TrimEditText(utTextWindow& window, bool caretToEnd);

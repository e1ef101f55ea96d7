#pragma once
// Conversions between narrow texts (the system's code page: UTF-8 here) and wide texts (UTF-16)
// through shared buffers, for the places where scripts and old narrow interfaces meet the
// program's texts. Each function fills its own process-wide buffer and returns it; the result
// stays valid until the next call of the same function. The buffers grow to the text, so no text
// is cut short or refused for its length; invalid sequences become U+FFFD. None for none.
// Not for use from more than one thread at a time.

const char16_t* utChar_LPCTSTR(const char* narrow);
const char* utLPCTSTR_Char(const char16_t* wide);
// Copies of a wide text in the first and the second wide buffer.
const char16_t* utCopyToTextBufferA(const char16_t* wide);
const char16_t* utCopyToTextBufferB(const char16_t* wide);

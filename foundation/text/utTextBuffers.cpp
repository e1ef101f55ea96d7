/*
 * Converts or copies a text into a static buffer and returns a pointer into it, with one buffer
 * for each public function. A caller that needs two wide copies at once therefore uses A for one
 * and B for the other.
 */
#include "foundation/text/utTextBuffers.h"

#include <string>

#include "platform/Text.h"

namespace {

std::u16string s_narrowToWide;
std::string s_wideToNarrow;
std::u16string s_bufferA;
std::u16string s_bufferB;

const char16_t* CopyInto(std::u16string& buffer, const char16_t* wide)
{
    if (!wide)
        return nullptr;
    // Assigning may move the buffer's storage, so pointers from earlier calls must not be used
    // afterwards.
    buffer = wide;
    return buffer.c_str();
}

} // namespace

const char16_t* utChar_LPCTSTR(const char* narrow)
{
    if (!narrow)
        return nullptr;
    s_narrowToWide = Utf8ToUtf16(narrow);
    return s_narrowToWide.c_str();
}

const char* utLPCTSTR_Char(const char16_t* wide)
{
    if (!wide)
        return nullptr;
    s_wideToNarrow = Utf16ToUtf8(wide);
    return s_wideToNarrow.c_str();
}

const char16_t* utCopyToTextBufferA(const char16_t* wide) { return CopyInto(s_bufferA, wide); }

const char16_t* utCopyToTextBufferB(const char16_t* wide) { return CopyInto(s_bufferB, wide); }

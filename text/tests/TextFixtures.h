#pragma once
// What the text tests share: DejaVu Sans, which scripts/deps.sh installs (fonts-dejavu-core), and
// blocks made from it.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/Text.h"
#include "text/txtBlock.h"

#include "text/txtTtfFont.h"

namespace text_test {

inline std::unique_ptr<txtTtfFont> DejaVu()
{
    auto font = std::make_unique<txtTtfFont>(txtLogFont::ForFace("DejaVu Sans", false, false));
    EXPECT_FALSE(font->HasFailed()) << "DejaVu Sans is missing: install fonts-dejavu-core (scripts/deps.sh)";
    return font;
}

// A block of the text in DejaVu Sans at the size, from the origin along x.
inline std::unique_ptr<txtBlock> MakeBlock(const std::string& text, double size)
{
    auto font = DejaVu();
    font->SetSize(size);
    return std::make_unique<txtBlock>(Utf8ToUtf16(text), *font, gePoint2{0, 0}, gePoint2{1, 0}, false);
}

} // namespace text_test

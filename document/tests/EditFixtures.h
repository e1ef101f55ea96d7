#pragma once
// What the tests of the document's vector edits share: text blocks in DejaVu Sans, which
// scripts/deps.sh installs (fonts-dejavu-core).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/Text.h"
#include "text/txtBlock.h"
#include "text/txtTtfFont.h"

namespace documenttest {

// A block of the text at size 10 from the origin along x; lines break at "\n".
inline std::unique_ptr<txtBlock> MakeTextBlock(const std::string& text)
{
    txtTtfFont font(txtLogFont::ForFace("DejaVu Sans", false, false));
    EXPECT_FALSE(font.HasFailed()) << "DejaVu Sans is missing: install fonts-dejavu-core";
    font.SetSize(10);
    return std::make_unique<txtBlock>(Utf8ToUtf16(text), font, gePoint2{0, 0}, gePoint2{1, 0}, false);
}

} // namespace documenttest

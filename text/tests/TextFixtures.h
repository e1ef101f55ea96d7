#pragma once
// What the text tests share: DejaVu Sans, which scripts/deps.sh installs (fonts-dejavu-core).

#include <gtest/gtest.h>

#include <memory>

#include "text/txtTtfFont.h"

namespace text_test {

inline std::unique_ptr<txtTtfFont> DejaVu()
{
    auto font = std::make_unique<txtTtfFont>(txtLogFont::ForFace("DejaVu Sans", false, false));
    EXPECT_FALSE(font->HasFailed()) << "DejaVu Sans is missing: install fonts-dejavu-core (scripts/deps.sh)";
    return font;
}

} // namespace text_test

// The system's font formats through fontconfig: DejaVu Sans is TrueType, the URW families (Type 1
// and CFF faces) are not, and a family the system lacks has no format.
#include <gtest/gtest.h>

#include "text/txtFontFormat.h"

namespace {

TEST(FontFormat, TellsTrueTypeFamiliesFromOthers)
{
    EXPECT_EQ(txtFontFormatOf("DejaVu Sans"), "TrueType");
    const std::string urw = txtFontFormatOf("URW Gothic");
    EXPECT_FALSE(urw.empty());
    EXPECT_FALSE(txtIsTrueTypeFormat(urw));
    EXPECT_EQ(txtFontFormatOf("No Such Family 7f3a"), "");
    const auto all = txtFontFamilyFormats();
    ASSERT_TRUE(all.count("DejaVu Sans"));
    EXPECT_EQ(all.at("DejaVu Sans"), "TrueType");
    EXPECT_EQ(all.at("URW Gothic"), urw);
}

} // namespace

// Control fonts: flags and height on a copy of the dialog font, applied again without change.
#include <gtest/gtest.h>

#include <QLabel>

#include "app/qt/CFontCtrl.h"

namespace {

TEST(CFontCtrl, ABoldCaptionKeepsTheDialogFontsSizeAndAppliesAgainUnchanged)
{
    QWidget dialog;
    QFont base("DejaVu Sans");
    base.setPointSize(11);
    dialog.setFont(base);
    QLabel caption("Caption", &dialog);
    CBoldCtrl bold;
    bold.Attach(&caption);
    ASSERT_TRUE(bold.GetOwnFont());
    EXPECT_TRUE(caption.font().bold());
    EXPECT_EQ(caption.font().pointSize(), 11);
    EXPECT_EQ(caption.font().family(), base.family());
    bold.ApplyFont(true);
    EXPECT_EQ(caption.font(), *bold.GetOwnFont());
    EXPECT_TRUE(caption.font().bold());
    EXPECT_EQ(caption.font().pointSize(), 11);
}

TEST(CFontCtrl, ClearFlagsComeAfterSetFlagsAndAHeightReplacesTheSize)
{
    QFont base("DejaVu Sans");
    base.setPointSize(9);
    base.setItalic(true);
    base.setUnderline(true);
    const QFont derived =
        CFontCtrl::Derive(base, CFontCtrl::Bold | CFontCtrl::StrikeOut, CFontCtrl::Bold | CFontCtrl::Italic, -14);
    EXPECT_EQ(derived.weight(), QFont::Normal);
    EXPECT_FALSE(derived.italic());
    EXPECT_TRUE(derived.underline());
    EXPECT_TRUE(derived.strikeOut());
    EXPECT_EQ(derived.pixelSize(), 14);

    // Nothing given and no own font: the control keeps its font.
    QLabel plain("Plain");
    plain.setFont(base);
    CFontCtrl none;
    none.Attach(&plain);
    EXPECT_FALSE(none.GetOwnFont());
    EXPECT_EQ(plain.font(), base);
}

} // namespace

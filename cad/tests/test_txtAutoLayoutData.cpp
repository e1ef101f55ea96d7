// The text settings as named values on a drawing object: the keys in order, reading them back with
// defaults for what is missing, and lengths moved into the job's units.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cad/kcCadMarker.h"
#include "cad/txtAutoLayoutData.h"
#include "foundation/params/utParameterList.h"
#include "testsupport/AppScopes.h"

using testsupport::ScopedUnits;

namespace {

// An object without a parameter list gives an empty vector, the same as one with an empty list.
// The order is the list's own, which lets a test check the order of writing.
std::vector<std::string> KeysOf(const kcCadObject& object)
{
    std::vector<std::string> keys;
    if (const utParameterList* list = object.GetParameters())
        for (size_t i = 0; i < list->GetCount(); ++i)
            keys.push_back(list->GetAt(i)->GetName());
    return keys;
}

// The three codes differ from one another, as do the corners, the anchor and the sizes, so two
// keys swapped in saving or loading would show up as a wrong value.
txtAutoLayoutData Filled()
{
    txtAutoLayoutData data;
    data.trueType = false;
    data.fontName = "futural";
    data.bold = true;
    data.italic = true;
    data.justification = txtAutoLayoutData::JustifyCentre;
    data.autoLayout = true;
    data.textBox = geBox2({1, 2}, {11, 7});
    data.anchor = {3, 4};
    data.marginCode = 2;
    data.verticalCode = 1;
    data.horizontalCode = 3;
    data.width = 8;
    data.height = 5;
    return data;
}

} // namespace

TEST(TextAutoLayoutKeys, AreWrittenInOrderWithCornersAndAnchorOnlyWhenSet)
{
    // True selects metric units and false the other system; the setting lasts until the end of the
    // enclosing scope.
    ScopedUnits units(true);
    kcCadMarker object;
    ASSERT_TRUE(Filled().SaveToObject(&object, "Hello"));
    const std::vector<std::string> all = {
        "_txtAL_Version",
        "_txtAL_InMM",
        "_txtAL_use_ttf_font",
        "_txtAL_font_name",
        "_txtAL_bold_font",
        "_txtAL_italic_font",
        "_txtAL_text_justify",
        "_txtAL_auto_layout",
        "_txtAL_text_box_invalid",
        "_txtAL_text_box_blc_x",
        "_txtAL_text_box_blc_y",
        "_txtAL_text_box_trc_x",
        "_txtAL_text_box_trc_y",
        "_txtAL_text_anchor_invalid",
        "_txtAL_text_anchor_x",
        "_txtAL_text_anchor_y",
        "_txtAL_margin_spacing",
        "_txtAL_vertical_constraint",
        "_txtAL_horizontal_constraint",
        "_txtAL_width",
        "_txtAL_height",
        "_txtAL_Text",
    };
    // The whole list is compared, so a new key, a dropped one or a change of order fails here.
    EXPECT_EQ(KeysOf(object), all);
    EXPECT_TRUE(txtAutoLayoutData::HasAutoLayout(&object));
    EXPECT_EQ(object.GetIntParameter("_txtAL_Version", 0, false), 1);
    EXPECT_EQ(object.GetStringParameter("_txtAL_Text", "", false), "Hello");
    EXPECT_EQ(object.GetDoubleParameter("_txtAL_text_box_trc_x", 0, false), 11.0);

    kcCadMarker plain;
    ASSERT_TRUE(txtAutoLayoutData{}.SaveToObject(&plain, "x"));
    std::vector<std::string> unset = all;
    // A default record has neither box nor anchor, so the four corner keys and the two anchor keys
    // drop out and 16 of the 22 remain. Both "_invalid" flags are still written, and they tell a
    // reader that the values are absent on purpose.
    std::erase_if(unset, [](const std::string& key) {
        return key.find("_blc_") != std::string::npos || key.find("_trc_") != std::string::npos ||
               key == "_txtAL_text_anchor_x" || key == "_txtAL_text_anchor_y";
    });
    EXPECT_EQ(KeysOf(plain), unset);
    EXPECT_TRUE(plain.GetBoolParameter("_txtAL_text_box_invalid", false, false));
    EXPECT_FALSE(txtAutoLayoutData{}.SaveToObject(nullptr, "x"));
}

TEST(TextAutoLayoutKeys, ReadBackEveryFieldAndTheText)
{
    ScopedUnits units(false);
    kcCadMarker object;
    const txtAutoLayoutData saved = Filled();
    // Saving and loading happen under the same units, so the lengths must come back exactly,
    // without a conversion factor.
    saved.SaveToObject(&object, "Two\nlines");
    txtAutoLayoutData read;
    std::string text;
    ASSERT_TRUE(read.LoadFromObject(&object, text));
    EXPECT_EQ(text, "Two\nlines");
    EXPECT_EQ(read.trueType, saved.trueType);
    EXPECT_EQ(read.fontName, saved.fontName);
    EXPECT_EQ(read.bold, saved.bold);
    EXPECT_EQ(read.italic, saved.italic);
    EXPECT_EQ(read.justification, saved.justification);
    EXPECT_EQ(read.autoLayout, saved.autoLayout);
    EXPECT_EQ(read.textBox.min, saved.textBox.min);
    EXPECT_EQ(read.textBox.max, saved.textBox.max);
    EXPECT_EQ(read.anchor, saved.anchor);
    EXPECT_EQ(read.marginCode, saved.marginCode);
    EXPECT_EQ(read.verticalCode, saved.verticalCode);
    EXPECT_EQ(read.horizontalCode, saved.horizontalCode);
    EXPECT_EQ(read.width, saved.width);
    EXPECT_EQ(read.height, saved.height);

    // Settings stored without a box or anchor unset what the record held.
    kcCadMarker none;
    txtAutoLayoutData{}.SaveToObject(&none, "t");
    // The record still holds the box and anchor from the first load. The stored flags must clear
    // them, or text without a box would inherit the previous one's.
    ASSERT_TRUE(read.LoadFromObject(&none, text));
    EXPECT_TRUE(read.textBox.isUnset());
    EXPECT_TRUE(read.anchor.isUnset());
}

TEST(TextAutoLayoutKeys, MissingKeysAreAddedWithThePresentValues)
{
    ScopedUnits units(true);
    kcCadMarker object;
    txtAutoLayoutData data;
    std::string text = "kept";
    // The version key marks an object as carrying these settings. Without it the load fails before
    // it adds a single key, as the empty key list below confirms.
    EXPECT_FALSE(data.LoadFromObject(&object, text)) << "no version key";
    EXPECT_FALSE(data.LoadFromObject(nullptr, text));
    EXPECT_TRUE(KeysOf(object).empty());

    // From here only the version is present, so each other value comes from the record itself and
    // is written back to the object, 42.5 for the width among them. No scaling is applied although
    // the units key was missing too.
    object.SetIntParameter("_txtAL_Version", 1);
    data.width = 42.5;
    data.textBox = geBox2({0, 0}, {5, 6});
    ASSERT_TRUE(data.LoadFromObject(&object, text));
    EXPECT_EQ(object.GetDoubleParameter("_txtAL_width", 0, false), 42.5);
    EXPECT_TRUE(object.HasParameter("_txtAL_Text", utParameter::String));
    EXPECT_EQ(text, "kept");
    // The box keeps its corners from the record's own box.
    EXPECT_EQ(data.textBox.max, gePoint2(5, 6));
    EXPECT_EQ(object.GetDoubleParameter("_txtAL_text_box_trc_y", 0, false), 6.0);
    // Of the 22 possible keys, the two anchor coordinates are left out because the record's anchor
    // is unset.
    EXPECT_EQ(KeysOf(object).size(), 20u) << "every key but the anchor's, which stays unset";
}

// Lengths saved in one unit system come back in the job's: the sizes, and the box and the anchor
// with them (else a rebuild after a paste into a job of other units places the text 25.4 times off).
TEST(TextAutoLayoutKeys, LengthsMoveIntoTheJobsUnitsBoxAndAnchorIncluded)
{
    struct Case {
        bool savedMetric;
        bool loadedMetric;
        double factor;
    };
    // The inverse factor is the rounded constant and not 1 / 25.4. The two differ by about 4 parts
    // in 10^12, far more than the 4 ULPs EXPECT_DOUBLE_EQ allows, so replacing the constant by a
    // division in the conversion would fail here.
    for (const Case& c : {Case{false, true, 25.4}, Case{true, false, 0.03937007874}, Case{true, true, 1.0}}) {
        SCOPED_TRACE(c.factor);
        kcCadMarker object;
        {
            // The inner scope ends the saving units before the loading units are installed, so the
            // object is all that carries the old system across.
            ScopedUnits units(c.savedMetric);
            Filled().SaveToObject(&object, "x");
        }
        ScopedUnits units(c.loadedMetric);
        txtAutoLayoutData read;
        std::string text;
        ASSERT_TRUE(read.LoadFromObject(&object, text));
        // Saved in inches and loaded in millimetres, the width of 8 becomes 8 x 25.4 = 203.2.
        EXPECT_DOUBLE_EQ(read.width, 8 * c.factor);
        EXPECT_DOUBLE_EQ(read.height, 5 * c.factor);
        EXPECT_DOUBLE_EQ(read.textBox.min.x, 1 * c.factor);
        EXPECT_DOUBLE_EQ(read.textBox.min.y, 2 * c.factor);
        EXPECT_DOUBLE_EQ(read.textBox.max.x, 11 * c.factor);
        EXPECT_DOUBLE_EQ(read.textBox.max.y, 7 * c.factor);
        EXPECT_DOUBLE_EQ(read.anchor.x, 3 * c.factor);
        EXPECT_DOUBLE_EQ(read.anchor.y, 4 * c.factor);
    }
    // Unset box and anchor stay unset through a conversion.
    kcCadMarker object;
    {
        ScopedUnits units(false);
        txtAutoLayoutData{}.SaveToObject(&object, "x");
    }
    ScopedUnits units(true);
    txtAutoLayoutData read;
    std::string text;
    ASSERT_TRUE(read.LoadFromObject(&object, text));
    // Scaling must skip unset points, since multiplying their coordinates could turn them into
    // ones that look set.
    EXPECT_TRUE(read.textBox.isUnset());
    EXPECT_TRUE(read.anchor.isUnset());
}

// Dialog templates: the mapping of dialog units, the registry's lookups and faults, and the strict
// test window built from a template, which fails a test that touches an id the template lacks.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/services/utDialogTemplate.h"
#include "foundation/services/utTaskPanelDlg.h"
#include "foundation/text/utStringTable.h"
#include "testsupport/FakeDialogWindow.h"

namespace {

using testsupport::FakeDialogWindow;
using Kind = utControlKind;
using Style = utControlStyle;

constexpr int kSample = 60010;

// A small form: a framed bitmap, a number edit, a hidden check box, two radios, a unit combo, a
// disabled button and an unnamed label.
utDialogTemplate Sample()
{
    utDialogTemplate t(kSample, 130, 80);
    t.Add(Kind::GroupBox, 1986, {2, 2, 126, 40});
    t.AddImage(300, {6, 8, 10, 10});
    t.Add(Kind::Static, -1, {20, 10, 30, 8}, 125);
    t.Add(Kind::Edit, 1050, {52, 8, 40, 12}, 0, Style::Number);
    t.Add(Kind::CheckBox, 1021, {6, 24, 60, 10}, 126, Style::Hidden);
    t.Add(Kind::RadioButton, 1861, {6, 46, 40, 10}, 0, Style::Group);
    t.Add(Kind::RadioButton, 1862, {50, 46, 40, 10});
    t.Add(Kind::ComboBox, 1039, {6, 58, 60, 60}, 0, Style::DropDownList).items = {125, 126};
    t.Add(Kind::Button, 2, {68, 62, 60, 14}, 0, Style::TaskPanelButton | Style::Disabled);
    return t;
}

TEST(DialogTemplate, DialogUnitsMapByTheFontsBaseUnitsRoundedToTheNearestPixel)
{
    struct Case {
        utDialogUnitRect units;
        int baseX, baseY;
        utRect pixels;
    } cases[] = {
        {{5, 10, 50, 14}, 8, 16, {10, 20, 110, 48}},
        // 7.5 and 22.75 round up, 16.25 down; the size is mapped apart from the corner.
        {{5, 10, 50, 14}, 6, 13, {8, 16, 83, 39}},
        // A half pixel left of 0 rounds away from 0 too.
        {{-3, 0, 4, 8}, 6, 13, {-5, 0, 1, 13}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DialogUnitsToPixels(c.units, c.baseX, c.baseY), c.pixels) << c.baseX << "x" << c.baseY;
}

TEST(DialogTemplate, RegistryFindsByIdAndReportsEveryFault)
{
    RegisterDialogTemplate(&Sample);
    const utDialogTemplate* found = FindDialogTemplate(kSample);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->controls.size(), 9u);
    ASSERT_NE(found->Find(1039), nullptr);
    EXPECT_EQ(found->Find(1039)->kind, Kind::ComboBox);
    EXPECT_EQ(found->Find(-1), nullptr);
    EXPECT_EQ(found->Find(1099), nullptr);
    EXPECT_EQ(FindDialogTemplate(kSample + 1), nullptr);
    const std::vector<int> ids = RegisteredDialogTemplates();
    EXPECT_NE(std::find(ids.begin(), ids.end(), kSample), ids.end());

    // The same builder again is no fault: a registration function may run twice.
    EXPECT_NO_THROW(RegisterDialogTemplate(&Sample));
    auto expectFault = [](utDialogTemplateBuilder build, const std::string& words) {
        try {
            RegisterDialogTemplate(build);
            ADD_FAILURE() << "no fault: " << words;
        } catch (const std::logic_error& fault) {
            EXPECT_NE(std::string(fault.what()).find(words), std::string::npos) << fault.what();
        }
    };
    // Another builder under a taken id: the first template stays.
    expectFault(
        +[] {
            utDialogTemplate t;
            t.id = kSample;
            return t;
        },
        "dialog template 60010 is registered twice");
    EXPECT_EQ(FindDialogTemplate(kSample)->controls.size(), 9u);
    expectFault(
        +[] { return utDialogTemplate(); }, "dialog template 0 has no id above 0");
    expectFault(
        +[] {
            utDialogTemplate t;
            t.id = kSample + 2;
            t.Add(Kind::Static, -1, {0, 0, 10, 8});
            t.Add(Kind::Static, -1, {0, 10, 10, 8}); // unnamed controls may repeat
            t.Add(Kind::Edit, 1050, {0, 20, 10, 8});
            t.Add(Kind::CheckBox, 1050, {0, 30, 10, 8});
            return t;
        },
        "dialog template 60012 holds control 1050 twice");
    EXPECT_EQ(FindDialogTemplate(kSample + 2), nullptr);
}

TEST(StrictFakeWindow, HoldsTheTemplatesControlsFromTheStartAndListsItAsChildren)
{
    FakeDialogWindow window(Sample());
    ASSERT_TRUE(window.IsStrict());
    EXPECT_TRUE(window.HasControl(1050));
    EXPECT_FALSE(window.HasControl(1099)); // asking is no fault
    EXPECT_EQ(window.At(1050).kind, Kind::Edit);
    EXPECT_FALSE(window.IsControlVisible(1021));
    EXPECT_EQ(window.GetControlText(1021), LoadStringId(126));
    EXPECT_FALSE(window.IsControlEnabled(2));
    EXPECT_EQ(window.Items(1039), (std::vector<std::string>{LoadStringId(125), LoadStringId(126)}));

    const std::vector<utDialogChild> children = window.Children();
    ASSERT_EQ(children.size(), 9u);
    EXPECT_EQ(children[2].id, -1);
    EXPECT_EQ(children[1].rect, (utRect{12, 16, 32, 36})); // 2 pixels a dialog unit
    EXPECT_TRUE(children[1].showsBitmap);
    EXPECT_FALSE(children[4].visible);

    // The form base makes its painted images and group boxes from them.
    utTaskPanelDlg form;
    form.Attach(&window);
    ASSERT_TRUE(form.OnInitDialog());
    ASSERT_NE(form.FindImage(300), nullptr);
    EXPECT_TRUE(form.FindImage(300)->inBox);
    EXPECT_FALSE(window.IsControlVisible(300));
}

TEST(StrictFakeWindow, AWrongIdOrAnOperationTheKindHasNotFailsTheTest)
{
    // Lenient, the wrong id passes: the control comes into being.
    FakeDialogWindow lenient;
    lenient.SetCheck(1022, 1);
    EXPECT_EQ(lenient.GetCheck(1022), 1);

    FakeDialogWindow window(Sample());
    EXPECT_NONFATAL_FAILURE(window.SetCheck(1022, 1), "control 1022 is not in dialog template 60010 (SetCheck)");
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(window.GetControlText(1099), ""),
                            "control 1099 is not in dialog template 60010 (GetControlText)");
    EXPECT_NONFATAL_FAILURE(window.At(7), "control 7 is not in dialog template 60010 (At)");
    EXPECT_FALSE(window.HasControl(1022));
    struct Case {
        const char* what;
        std::function<void()> touch;
    } cases[] = {
        {"control 1050 of dialog template 60010 is of kind Edit: SetCheck does not apply",
         [&] { window.SetCheck(1050, 1); }},
        {"control 2 of dialog template 60010 is of kind Button: AddString does not apply",
         [&] { window.AddString(2, "row"); }},
        {"control 1039 of dialog template 60010 is of kind ComboBox: SetPos does not apply",
         [&] { window.SetPos(1039, 3); }},
        {"control 1021 of dialog template 60010 is of kind CheckBox: SetReadOnly does not apply",
         [&] { window.SetReadOnly(1021, true); }},
        {"control 1861 of dialog template 60010 is of kind RadioButton: GetColour does not apply",
         [&] { window.GetColour(1861); }},
    };
    for (const Case& c : cases)
        EXPECT_NONFATAL_FAILURE(c.touch(), c.what);
    // A refused call changes nothing.
    EXPECT_EQ(window.GetControlText(1050), "");
    EXPECT_EQ(window.GetCount(1039), 2);

    // A form binding a wrong id in its data exchange fails on its first exchange.
    struct Typo : utTaskPanelDlg {
        void DoDataExchange(utDataExchange& dx) override
        {
            dx.Radio({1861, 1862}, mode);
            dx.Text(1051, thickness); // the template's edit is 1050
        }
        int mode = 0;
        double thickness = 18;
    } form;
    form.Attach(&window);
    EXPECT_NONFATAL_FAILURE(form.UpdateData(false), "control 1051 is not in dialog template 60010");
    EXPECT_EQ(window.GetCheck(1861), 1);
}

TEST(StrictFakeWindow, TabsHoldRowsAndProgressBarsARangeAndNeitherHasAText)
{
    utDialogTemplate t(60013, 100, 40);
    t.Add(Kind::Tab, 1200, {0, 0, 100, 14});
    t.Add(Kind::Progress, 1201, {0, 20, 100, 10});
    FakeDialogWindow window(t);
    window.AddString(1200, "Layers");
    window.AddString(1200, "Clipart");
    window.SetCurSel(1200, 1);
    window.SetRange(1201, 0, 200);
    window.SetPos(1201, 150);
    EXPECT_EQ(window.Items(1200), (std::vector<std::string>{"Layers", "Clipart"}));
    EXPECT_EQ(window.GetCurSel(1200), 1);
    EXPECT_EQ(window.GetPos(1201), 150);
    EXPECT_NONFATAL_FAILURE(window.SetPos(1200, 1), "is of kind Tab: SetPos does not apply");
    EXPECT_NONFATAL_FAILURE(window.SetControlText(1200, "x"), "is of kind Tab: SetControlText does not apply");
    EXPECT_NONFATAL_FAILURE(window.AddString(1201, "x"), "is of kind Progress: AddString does not apply");
    EXPECT_NONFATAL_FAILURE(window.GetControlText(1201), "is of kind Progress: GetControlText does not apply");
}

// Slider edits take a range in their own numbers beside the whole-number SetRange of sliders; list
// rows take a picture.
TEST(StrictFakeWindow, SliderEditsTakeARangeInDoublesAndListRowsAPicture)
{
    utDialogTemplate t(60014, 100, 60);
    t.Add(Kind::Edit, 1684, {0, 0, 40, 12}, 0, Style::Number).className = "utSliderEdit";
    t.Add(Kind::Edit, 1685, {0, 14, 40, 12}, 0, Style::Number);
    t.Add(Kind::Slider, 1686, {0, 28, 40, 12});
    t.Add(Kind::ListBox, 1687, {50, 0, 40, 40});
    FakeDialogWindow window(t);
    window.SetValueRange(1684, 0.0, 0.2, 80.0);
    EXPECT_EQ(window.At(1684).minimum, 0.0);
    EXPECT_EQ(window.At(1684).step, 0.2);
    EXPECT_EQ(window.At(1684).maximum, 80.0);
    window.SetRange(1686, 0, 100);
    EXPECT_EQ(window.At(1686).high, 100);
    EXPECT_NONFATAL_FAILURE(window.SetValueRange(1685, 0, 1, 10), "1685 of dialog template 60014 is no slider edit");
    EXPECT_NONFATAL_FAILURE(window.SetValueRange(1686, 0, 1, 10), "is of kind Slider: SetValueRange does not apply");
    EXPECT_EQ(window.At(1685).maximum, 0.0) << "refused: unchanged";

    window.AddString(1687, "ball");
    window.SetItemImage(1687, 0, 140);
    window.SetItemImage(1687, 5, 141); // no such row
    EXPECT_EQ(window.At(1687).rows[0].image, 140);
    EXPECT_NONFATAL_FAILURE(window.SetItemImage(1684, 0, 140), "is of kind Edit: SetItemImage does not apply");
}

TEST(StrictFakeWindow, AnUnregisteredTemplateOrADeclaredChildFails)
{
    EXPECT_NONFATAL_FAILURE(FakeDialogWindow window(60999), "no dialog template 60999 is registered");
    FakeDialogWindow window(Sample());
    EXPECT_NONFATAL_FAILURE(window.AddChild({1050, Kind::Edit, {}, true, false}),
                            "dialog template 60010: the children come from the template");
}

} // namespace

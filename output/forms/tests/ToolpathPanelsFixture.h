#pragma once
// What the tests of the toolpath list pane and the summary form share: the job's units, fresh
// settings, a small manager and the strict windows of both panels' templates (registered by
// RegisterOutputForms before the fixture is made).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "output/forms/CToolpathListDialog.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeDialogWindow.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"
#include "toolpaths/mcToolpathPosData.h"

namespace panelstest {

struct ToolpathPanels : ::testing::Test {
    // count toolpaths "T0", "T1", ..., the first visible ones shown.
    void Fill(int count, int visible)
    {
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(manager.Add(
                std::make_unique<mcToolpath>("T" + std::to_string(i), nullptr, mcToolpathPosData(), nullptr)));
        for (int i = 0; i < count; ++i)
            manager.SetVisibleAt(i, i < visible, false);
    }
    testsupport::ScopedUnits units{true};
    testsupport::ScopedSettings settings;
    mcToolpathManager manager;
    testsupport::FakeDialogWindow window{CToolpathListDialog::kTemplateId};
    testsupport::FakeDialogWindow summaryWindow{ToolpathSummaryForm::kTemplateId};
};

} // namespace panelstest

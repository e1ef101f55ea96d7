#pragma once
// What a test of an older-file reader or of previews sets up around a job: the program settings,
// a millimetre material block of 200 x 100 x 10, recorded message boxes and posted commands, the
// shell's fakes and a toolpath manager.

#include <vector>

#include "document/tests/DocumentFakes.h"
#include "foundation/services/AppMainWindow.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"

namespace documenttest {

struct OlderFileJob {
    OlderFileJob() { block.SetBlock(true, 200, 100, 10, 0, {0, 0}, 0); }

    testsupport::ScopedSettings settings;
    mcMaterialBlock block;
    testsupport::ScopedUnits units{true};
    testsupport::ScopedJobHooks jobHooks{{{}, [this] { return &block; }, [this] { return &block; }}};
    RecordingMessageHandler boxes;
    testsupport::ScopedMessageHandler handler{&boxes};
    std::vector<int> posted;
    int mainWindow = 0;
    testsupport::ScopedWindowHooks windowHooks{{[this] { return reinterpret_cast<WindowHandle>(&mainWindow); },
                                                {},
                                                [this](int command) { posted.push_back(command); }}};
    documenttest::RecordingAppShell shell;
    mcToolpathManager manager;
};

} // namespace documenttest

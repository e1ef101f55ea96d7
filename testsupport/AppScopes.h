#pragma once
// Scopes that set a piece of program-wide state for one test and put what was there back at their
// end: the application hooks, the job units and the settings. A test that changes such state
// holds one of these instead of restoring it by hand.
//
// The hook form. A seam that a higher library fills (hooks, a factory, a lookup, the active
// document) is one function
//
//     Hooks InstallSomething(Hooks hooks);
//
// that installs the hooks and answers the ones it replaced; an empty or null value brings back
// the library's own behaviour. Each seam has one ScopedHooks alias below; a new seam adds its
// alias here, its member to ShellServices (foundation/services/ShellServices.h), its row to the
// table of seams (app/ShellSeamTable.cpp) and to the one in the README.

#include <filesystem>
#include <functional>
#include <utility>

#include "cad/IKorvaneCadDocument.h"
#include "cad/kcContourHandleList.h"
#include "cad/kcLayerUndoStates.h"
#include "cad/txtAutoLayoutData.h"
#include "components/ComponentPreviews.h"
#include "components/cmJobDocument.h"
#include "components/cmOutlineTracer.h"
#include "components/kcMonitoredCadObjectGroup.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppMainWindow.h"
#include "foundation/services/AppMessageHooks.h"
#include "foundation/services/AppOutputHooks.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/k3dDisplayList.h"
#include "foundation/services/k3dScreenLayout.h"
#include "foundation/services/mcIToolpath.h"
#include "foundation/services/utModalDialog.h"
#include "foundation/settings/AppDefaults.h"
#include "foundation/settings/AppDefaultsServices.h"
#include "geometry/kdOrderOptimiser.h"
#include "platform/MessageBox.h"
#include "testsupport/FreshProfile.h"

namespace testsupport {

// Installs hooks of one service for the scope; the hooks that were installed come back after it.
template <class Hooks, Hooks (*Install)(Hooks)> class ScopedHooks {
public:
    explicit ScopedHooks(Hooks hooks = {}) : m_saved(Install(std::move(hooks))) {}
    ~ScopedHooks() { Install(std::move(m_saved)); }
    ScopedHooks(const ScopedHooks&) = delete;
    ScopedHooks& operator=(const ScopedHooks&) = delete;

private:
    Hooks m_saved;
};

// platform
using ScopedMessageHandler = ScopedHooks<MessageHandler*, &InstallMessageHandler>;
// foundation
using ScopedMessageHooks = ScopedHooks<utMessageHooks, &InstallMessageHooks>;
using ScopedWindowHooks = ScopedHooks<utWindowHooks, &InstallWindowHooks>;
using ScopedToolboxHooks = ScopedHooks<utToolboxHooks, &InstallToolboxHooks>;
using ScopedJobHooks = ScopedHooks<utJobHooks, &InstallJobHooks>;
using ScopedProgressWindowHooks = ScopedHooks<utProgressWindowHooks, &InstallProgressWindowHooks>;
using ScopedFileProgressHooks = ScopedHooks<utFileProgressHooks, &InstallFileProgressHooks>;
using ScopedCursorReadout3d = ScopedHooks<k3dCursorReadout, &InstallCursorReadout3d>;
using ScopedMonitorList = ScopedHooks<MonitorListHook, &InstallMonitorList>;
using ScopedAppHooks = ScopedHooks<utAppHooks, &InstallAppHooks>;
using ScopedShellHooks = ScopedHooks<utShellHooks, &InstallShellHooks>;
using ScopedToolpathHooks = ScopedHooks<mcToolpathHooks, &InstallToolpathHooks>;
using ScopedAppDefaultsServices = ScopedHooks<AppDefaultsServices::Hooks, &AppDefaultsServices::Install>;
using ScopedOutputHooks = ScopedHooks<utOutputHooks, &InstallOutputHooks>;
using ScopedModalDialogRunner = ScopedHooks<utModalDialogRunner, &InstallModalDialogRunner>;
// geometry
using ScopedOrderOptimiserFactory = ScopedHooks<kdOrderOptimiserFactory, &InstallOrderOptimiserFactory>;
// cad
using ScopedActiveCadDocument = ScopedHooks<IKorvaneCadDocument*, &InstallActiveCadDocument>;
using ScopedUndoLayerManagerLookup = ScopedHooks<umLayerManagerLookup, &InstallUndoLayerManagerLookup>;
using ScopedTextBlockMaker = ScopedHooks<txtBlockMaker, &InstallTextBlockMaker>;
using ScopedNodePropertiesOpener = ScopedHooks<kcNodePropertiesOpener, &InstallNodePropertiesOpener>;
// components
using ScopedActiveDocument = ScopedHooks<cmJobDocument*, &InstallActiveDocument>;
using ScopedComponentDistorterQueries = ScopedHooks<kcComponentDistorterQueries, &InstallComponentDistorterQueries>;
using ScopedDocumentTreeLookup = ScopedHooks<cmDocumentTreeLookup, &InstallDocumentTreeLookup>;
using ScopedOutlineTracer = ScopedHooks<cmOutlineTracer*, &InstallOutlineTracer>;
using ScopedSimulationMaterialHooks = ScopedHooks<cmSimulationMaterialHooks, &InstallSimulationMaterialHooks>;

// A modal-dialog runner that hands the dialogs of one class to run and answers cancel for any
// other, as no runner would.
template <class Dialog> utModalDialogRunner RunDialogsOf(std::function<int(Dialog&)> run)
{
    return [run = std::move(run)](utModalDialog& dialog) {
        auto* own = dynamic_cast<Dialog*>(&dialog);
        return own ? run(*own) : int(IDCANCEL);
    };
}

// The dialogs of one class run through the function for the scope (RunDialogsOf).
template <class Dialog> class ScopedModalDialog : public ScopedModalDialogRunner {
public:
    explicit ScopedModalDialog(std::function<int(Dialog&)> run) : ScopedModalDialogRunner(RunDialogsOf(std::move(run)))
    {
    }
};

// The job's units for the scope.
class ScopedUnits {
public:
    explicit ScopedUnits(bool metric) : m_saved(IsMetric()) { SetMetric(metric); }
    ~ScopedUnits() { SetMetric(m_saved); }
    ScopedUnits(const ScopedUnits&) = delete;
    ScopedUnits& operator=(const ScopedUnits&) = delete;

private:
    bool m_saved;
};

// Settings as a fresh program has them: a new empty profile, the preferences' cache cleared and
// no services of higher subsystems installed; the cache and services are cleared again at the end,
// so that no test's settings reach the next.
class ScopedSettings {
public:
    ScopedSettings() : m_file(UseFreshProfile())
    {
        ClearAppDefaultsCache();
        AppDefaultsServices::Install({});
    }
    ~ScopedSettings()
    {
        AppDefaultsServices::Install({});
        ClearAppDefaultsCache();
    }
    ScopedSettings(const ScopedSettings&) = delete;
    ScopedSettings& operator=(const ScopedSettings&) = delete;
    // The profile file of the scope.
    const std::filesystem::path& File() const { return m_file; }

private:
    std::filesystem::path m_file;
};

} // namespace testsupport

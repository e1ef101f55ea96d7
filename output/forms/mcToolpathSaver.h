#pragma once
// mcToolpathSaver: the base of the task-panel forms that save toolpaths through a post processor
// (the save form, ToolpathSaveForm.h). It shows the post processors the scanner found, the output
// device and the tiled-output switch, and on the save command writes the current or every
// visible toolpath into a file the user chooses, through a converter program (RUN_EXE_AFTER), to
// a printer as a raw job (PRINT_DIRECT) or to the machine's program (DIRECT_OUTPUT); the runs and
// routes themselves are mcToolpathSaveRoutes'.
//
// The post-processor list, its selection, the device choice and the output-to-device flag are
// shared by every saver of the run and kept in the profile section "Toolpaths".
//
// A saver is a toolpath edit form, so that editing can hand out a form that saves (the quick
// engrave form): the plain saver edits no toolpath and has no caption of its own.

#include <memory>
#include <string>
#include <vector>

#include "output/mcPostProcessorScanner.h"
#include "output/mcToolpathSaveRoutes.h"
#include "toolpaths/mcDicedPanelManager.h"
#include "toolpaths/mcEditingDialogs.h"

class mcToolpath;
class mcToolpathInfo;
class mcToolpathManager;
class utParameterList;
struct utDialogTemplate;

// One save command's choices.
struct mcToolpathSaveRequest {
    std::string path;
    std::string defaultFileName;
    mcPostPInfo post;
    std::vector<mcToolpath*> toolpaths;
    bool askForFile = true;
};

class mcToolpathSaver : public mcToolpathEditForm, public mcDicedPanelMonitor, public mcToolpathSaveRoutes {
public:
    enum ControlId {
        IdPostList = 1505,
        IdHeading = 1506,
        IdOutputToDevice = 1507,
        IdDeviceCaption = 1508,
        IdDeviceName = 1509,
        IdChoosePrinter = 1510,
        IdSave = 1063,
        IdTiledOutput = 1000,
    };
    static constexpr const char* kSection = "Toolpaths";
    // Whether a save takes every visible toolpath: written by the saver when it saves, read by the
    // forms that offer the choice.
    static constexpr const char* kVisibleToolpathsKey = "OutputVisibleToolpaths";
    // Adds the saver's controls to the template of a form built on it, in a column 118 dialog units
    // wide from (x, y); answers the y below them (mcToolpathSaverTemplate.cpp).
    static int AddTemplateControls(utDialogTemplate& dialog, int x, int y);

    // The settings every saver of the run shares.
    struct SharedSettings {
        std::vector<mcPostPInfo> posts; // loaded once per run
        int selected = 0;
        bool outputToDevice = false;
        std::string deviceName;
        std::string driverName;
    };
    static SharedSettings& Shared();
    // Forgets the loaded list (a fresh run, for tests).
    static void ResetShared();
    // The scanner the list is copied from (the program's unless set); answers the one replaced.
    static mcPostProcessorScanner* UseScanner(mcPostProcessorScanner* scanner);

    // Device names and filter texts may be none. With deviceOnly, output to device is forced on.
    mcToolpathSaver(int templateId, bool deviceOnly, const std::string* deviceName, const std::string* driverName,
                    const std::vector<std::string>* filterTexts, utParameterList* extraParameters, bool tiling,
                    mcToolpathManager* manager = nullptr);
    ~mcToolpathSaver() override;

    bool IsPrinterOutputActive() const;
    bool IsDeviceOnly() const { return m_deviceOnly; }
    const std::string& GetDeviceName() const { return Shared().deviceName; }
    bool IsOutputToDevice() const { return Shared().outputToDevice; }

    // -- The saver's own virtual operations.

    virtual bool OutputVisibleToolpaths() { return false; }
    virtual bool CanSave() = 0;
    // PrepareRotaryOutput comes from mcToolpathSaveRoutes.
    virtual const mcPostPInfo* GetSelectedPostInfo();
    virtual bool HasFixedPostProcessor() { return false; }
    virtual void SetSaveButtonText(bool toDevice);
    // GetFirstToolpath, GetNextToolpath and GetToolpathCount come from mcToolpathSaveRoutes.
    // The name of the first toolpath, or "INVALID_NAME"; true.
    virtual bool SetDefaultFileName(mcToolpathSaveRequest& request);

    // -- mcToolpathEditForm.

    bool LoadFromToolpath(mcToolpath*) override { return false; }
    int GetTemplateId() const override { return utTaskPanelDlg::GetTemplateId(); }
    int GetCaptionId() const override { return 0; }

    // -- utTaskPanelDlg.

    bool OnInitDialog() override;
    void DoDataExchange(utDataExchange& dx) override;

    // -- Commands.

    void OnPostChanged();
    void OnOutputToDevice();
    void OnChoosePrinter();
    void OnTiledOutput();
    void OnSave();

    // Loads the list once per run; false (string 790 shown) when it is empty.
    bool LoadPostList();
    void FillPostList();
    void UpdateDeviceControls();

    // -- mcDicedPanelMonitor.

    void OnManagerCreated(mcDicedPanelManager* tiling) override;
    void OnManagerDestroyed(mcDicedPanelManager* tiling) override;
    void OnPanelsChanged(mcDicedPanelManager* tiling) override;
    void OnEnabledChanged(mcDicedPanelManager* tiling) override;

    // -- mcToolpathSaveRoutes.

    void SwitchOutputToDeviceOff() override;

protected:
    // The post-processor filter texts (in lower case).
    bool PassesFilter(const mcPostPInfo& post) const;
    void RefreshTiledCheck(mcDicedPanelManager* tiling);
    using mcToolpathSaveRoutes::OutputToPrinter;
    bool OutputToPrinter(bool allVisible);

private:
    bool m_deviceOnly;
    bool m_tiling;
    std::vector<std::string> m_filters;
};

/*
 * Lets a test run a command and then read what it did. CommandShell and RecordingFormFactories
 * install themselves when made and put back what they replaced when destroyed, so a test keeps
 * them alive around the commands. A command asks a factory for a form, which is noted in the
 * factories' records, and hands it to a toolbox or dialog of the shell, which writes a line of
 * text to the shell's log. Form resets go to the factories' own log, so their order against the
 * shell's lines is not recorded.
 */
#pragma once
// Recording stand-ins for the job document's commands: a shell whose toolboxes, panes and
// dialogs record what they were asked, forms made by recording factories under every class name
// the commands open, and a command-state object.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "document/KorvaneAppShell.h"
#include "document/kcdCommandTable.h"
#include "foundation/services/utTaskPanelDlg.h"
#include "platform/MessageBox.h"

namespace documenttest {

// A made form: its class, what it was made with, and what it was asked since.
class RecordingForm : public utTaskPanelDlg, public kcIModellingFormUndo {
public:
    // The log may be null, in which case resets are counted but not written down. It is not owned
    // and must outlive any form that can still be reset.
    RecordingForm(std::string cls, const kcFormArguments& args, bool clear, bool editingRelief,
                  std::vector<std::string>* log)
        : className(std::move(cls)), arguments(args), editing(editingRelief), m_log(log)
    {
        SetClearToolbox(clear);
    }
    bool UpdateControls() override
    {
        ++controlUpdates;
        return true;
    }
    void Refresh() override { ++refreshes; }
    void OnCancel() override { ++cancels; }
    bool IsEditing() const override { return editing; }
    void ResetForUndo() override
    {
        ++resets;
        if (m_log)
            m_log->push_back("reset " + className);
    }

    std::string className;
    // The classes it derives from that the toolbox answers for.
    std::set<std::string> bases;
    // Kept in the form as well as in the factories' made list, so a test can check them on the
    // form a toolbox is showing.
    kcFormArguments arguments;
    bool editing;
    int controlUpdates = 0, refreshes = 0, resets = 0, cancels = 0;

private:
    std::vector<std::string>* m_log;
};

// The factories of every form the commands open, recording each form made; the factories that
// were installed come back at the end.
class RecordingFormFactories {
public:
    // Builds one factory for each class name in the list and installs them as a set. A command
    // that opens a form of a new class needs its name added here to be recorded.
    RecordingFormFactories()
    {
        static const char* const classes[] = {"ui3dModelOrientateDialog",
                                              "BlockCopyForm",
                                              "COffsetForm",
                                              "CCircleForm",
                                              "JoinForm",
                                              "MirrorForm",
                                              "MoveForm",
                                              "PolygonForm",
                                              "RectangleEllipseForm",
                                              "RotateForm",
                                              "SizeForm",
                                              "StarForm",
                                              "ui2RailSweepForm",
                                              "uiAddDraftDialog",
                                              "uiAlignmentForm",
                                              "uiArcForm",
                                              "uiCircularCopyForm",
                                              "uiComponentParamsDialog",
                                              "uiCurveFitForm",
                                              "uiDimensioningForm",
                                              "uiDistortComponentDialog",
                                              "uiExtendForm",
                                              "uiExtrudeForm",
                                              "uiFilletForm",
                                              "uiFitVectorsForm",
                                              "uiGeometrySelectorDialog",
                                              "uiKinectWizardDialog",
                                              "uiMeasureForm",
                                              "uiNestingForm",
                                              "uiPasteAlongVectors",
                                              "uiPlateProductionDialog",
                                              "uiPolylineForm",
                                              "uiScaleModelDialog",
                                              "uiShapeForm",
                                              "uiSlicingDialog",
                                              "uiSnappingDialog",
                                              "uiTextAutoLayoutForm",
                                              "uiToolpathDicerDialog",
                                              "uiTriangulateModelDialog",
                                              "uiTrimForm",
                                              "uiTwoRailSweepForm",
                                              "uiVectorBoundaryForm",
                                              "uiWrapTextDialog"};
        kcFormFactories factories;
        // The factory holds this object by pointer and its class name by copy. Because clearing
        // and editing are read when a form is made, a test can change them between two commands
        // and the next form follows.
        for (const char* cls : classes)
            factories[cls] = [this, name = std::string(cls)](const kcFormArguments& args) {
                auto form = std::make_unique<RecordingForm>(name, args, clearing.count(name) != 0, editing, &log);
                // The three sweep forms also answer to their common base name, so a toolbox asked
                // for uiSweepFormBase says yes whichever of them it shows.
                if (name == "uiTwoRailSweepForm" || name == "ui2RailSweepForm" || name == "uiExtrudeForm")
                    form->bases = {"uiSweepFormBase"};
                made.push_back({name, args});
                last = form.get();
                return form;
            };
        m_saved = InstallFormFactories(std::move(factories));
    }
    // Guards of this kind must end in the reverse order of their making, or an older set would be
    // put back over a newer one.
    ~RecordingFormFactories() { InstallFormFactories(std::move(m_saved)); }
    RecordingFormFactories(const RecordingFormFactories&) = delete;
    RecordingFormFactories& operator=(const RecordingFormFactories&) = delete;

    // Names come in the order the forms were made, with a class repeated if it was opened twice.
    std::vector<std::string> Classes() const
    {
        std::vector<std::string> names;
        for (const auto& [name, args] : made)
            names.push_back(name);
        return names;
    }

    // Forms of these classes come with the clear-toolbox flag set.
    std::set<std::string> clearing;
    // Whether the forms made edit a relief.
    bool editing = false;
    // Outlives the forms themselves, so it can be read after a toolbox has dropped them.
    std::vector<std::pair<std::string, kcFormArguments>> made;
    // The newest form made, not owned. It dangles once the holder lets the form go, for instance
    // after RemoveForm or when the toolbox shows another form.
    RecordingForm* last = nullptr;
    std::vector<std::string> log;

private:
    kcFormFactories m_saved;
};

// A toolbox showing a recording form (or, for tests that need no form, a set class list).
class CommandToolbox : public KorvaneAppToolbox {
public:
    struct Shown {
        std::string className;
        int groupId, captionId, iconId;
        bool operator==(const Shown&) const = default;
    };
    // The log is written to without a null check, so one must be given.
    explicit CommandToolbox(std::string toolboxName, std::vector<std::string>* log)
        : name(std::move(toolboxName)), m_log(log)
    {
    }

    // Takes ownership and destroys the form shown before. The class name is read before the move,
    // and a form of another type is logged as "?". Showing MoveForm in the drawing toolbox logs
    // "show MoveForm in drawing".
    void ShowForm(std::unique_ptr<utToolboxForm> form, int groupId, int captionId, int iconId) override
    {
        auto* recording = dynamic_cast<RecordingForm*>(form.get());
        const std::string cls = recording ? recording->className : std::string("?");
        m_form = std::move(form);
        formClasses.clear();
        shown.push_back({cls, groupId, captionId, iconId});
        m_log->push_back("show " + cls + " in " + name);
    }
    // Leaves the log and the shown list alone, so past forms can still be checked; RemoveAll adds
    // a "clear" line.
    void RemoveForm() override
    {
        m_form.reset();
        formClasses.clear();
    }
    void RemoveAll() override
    {
        RemoveForm();
        m_log->push_back("clear " + name);
    }
    bool HasForm() const override { return m_form != nullptr || !formClasses.empty(); }
    // The set class list is tried first, then the form's own name and its bases. With a
    // uiExtrudeForm shown, "uiExtrudeForm" and "uiSweepFormBase" give true and
    // "uiTwoRailSweepForm" false; an empty toolbox gives false.
    bool ShowsFormOf(std::string_view className) const override
    {
        if (formClasses.count(std::string(className)))
            return true;
        const auto* recording = dynamic_cast<const RecordingForm*>(m_form.get());
        return recording && (recording->className == className || recording->bases.count(std::string(className)));
    }
    utToolboxForm* GetForm() const override { return m_form.get(); }
    RecordingForm* Form() const { return dynamic_cast<RecordingForm*>(m_form.get()); }

    // Classes a form stands for without a form object (its own and its bases).
    std::set<std::string> formClasses;
    std::string name;
    std::vector<Shown> shown;

private:
    std::unique_ptr<utToolboxForm> m_form;
    std::vector<std::string>* m_log;
};

// The shell: toolboxes, panes and dialogs recorded in one log, in order.
class CommandShell : public IKorvaneAppShell {
public:
    // m_saved is declared last, so the log and the toolboxes are already built when the shell
    // becomes the installed one.
    CommandShell() : m_saved(InstallAppShell(this)) {}
    ~CommandShell() override { InstallAppShell(m_saved); }
    CommandShell(const CommandShell&) = delete;
    CommandShell& operator=(const CommandShell&) = delete;

    bool HasMainFrame() const override { return true; }
    // Never null: Editing follows editingIsModelling, and a value without its own case gets the
    // drawing toolbox.
    KorvaneAppToolbox* GetToolbox(Toolbox which) override
    {
        switch (which) {
        case Toolbox::StartPage: return &startPage;
        case Toolbox::Modelling: return &modelling;
        case Toolbox::Toolpaths: return &toolpaths;
        case Toolbox::Editing: return editingIsModelling ? &modelling : &drawing;
        default: return &drawing;
        }
    }
    void RefreshSelectionStatus() override { log.push_back("selection status"); }
    // The two digits are hide and then keep, so hiding without keeping logs "drawing pane 10".
    void ShowDrawingToolbox(bool hide, bool keep) override
    {
        log.push_back(std::string("drawing pane ") + (hide ? "1" : "0") + (keep ? "1" : "0"));
    }
    // Does not touch modellingVisible, which a test sets by hand.
    void ShowModellingToolbox(bool hide) override
    {
        log.push_back(std::string("modelling pane ") + (hide ? "1" : "0"));
    }
    void ShowEditingToolbox() override { log.push_back("editing pane"); }
    bool IsModellingToolboxVisible() const override { return modellingVisible; }
    void FitModellingToolbox() override { log.push_back("fit modelling"); }
    void ShowDesignPanes() override { log.push_back("design panes"); }
    void ShowDrawingPanes() override { log.push_back("drawing panes"); }
    // True means the command may go on at once, and nothing is logged. With a form in the drawing
    // toolbox it is removed, the repost is logged with the command's number and false comes back;
    // the command is not run again here.
    bool CloseDrawingFormAndRepost(int command) override
    {
        if (!drawing.HasForm())
            return true;
        drawing.RemoveForm();
        log.push_back("repost " + std::to_string(command));
        return false;
    }
    void Show3dView() override { log.push_back("3d view"); }
    // Returns at once as if the user had pressed OK, so the code after an accepted dialog runs.
    int RunModalDialog(utTaskPanelDlg& dialog) override
    {
        auto* form = dynamic_cast<RecordingForm*>(&dialog);
        log.push_back("modal " + (form ? form->className : std::string("?")));
        return IDOK;
    }
    void ShowModelessWindow(utTaskPanelDlg& window) override
    {
        auto* form = dynamic_cast<RecordingForm*>(&window);
        log.push_back("modeless " + (form ? form->className : std::string("?")));
        // Addresses are kept for comparison and not followed; nothing here takes one out again, so
        // a window goes on counting as shown.
        shownWindows.insert(&window);
    }
    bool IsModelessWindowShown(const utTaskPanelDlg& window) const override { return shownWindows.count(&window) != 0; }

    std::vector<std::string> log;
    // One log shared by the four toolboxes and the shell keeps the order of events across them.
    CommandToolbox startPage{"start page", &log}, drawing{"drawing", &log}, modelling{"modelling", &log},
        toolpaths{"toolpaths", &log};
    bool editingIsModelling = false;
    bool modellingVisible = false;
    std::set<const utTaskPanelDlg*> shownWindows;

private:
    IKorvaneAppShell* m_saved;
};

// The platform's command-state object: what the state handlers told it.
struct RecordingCommandState : kcICommandState {
    void Enable(bool on) override { enabled = on; }
    void SetCheck(int check) override { checked = check; }
    void SetText(const std::string& value) override { text = value; }
    // Empty until the handler makes the call, which tells a command that was disabled from one
    // whose state was never set.
    std::optional<bool> enabled;
    std::optional<int> checked;
    std::optional<std::string> text;
};

} // namespace documenttest

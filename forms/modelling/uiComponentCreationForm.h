#pragma once
// uiComponentCreationForm: the base of the task-panel forms that build a component's heights from
// vectors (create shape, the sweeps). It owns the life of the component the form works on: opening
// the form edits the component selected in the tree or makes a new, empty one, and in both cases
// makes it the model manager's active component; while the form is open the subclass writes
// heights into the edit base; Apply ends the edit, renaming the component to the name typed, and
// folds every record of the edit into one undo step named by the form's undo name id.
//
// It also holds the block of controls these forms share (AddComponentBlock puts it into a form's
// template): the name, the four combine-mode radios with their images, Reset, New component, and
// the subclass's calculate (1139) and close (2163) buttons, which the base leaves alone.
//
// The ten operations below are virtual so that the subclasses' hooks run; construction calls the
// base's own BeginEdit and CreateComponent directly, as no override is in force before the
// subclass exists.

#include <memory>
#include <string>

#include "foundation/services/utTaskPanelDlg.h"

class KorvaneCadDoc;
class KorvaneModelManager;
class umUndoRedoState;
struct utDialogTemplate;

// Moves one child of a dialog by (dx, dy) in the dialog's client coordinates, keeping its size;
// nothing for a child the dialog lacks.
void MoveChildWindow(utIDialogWindow& dialog, int child, int dx, int dy);

class uiComponentCreationForm : public utTaskPanelDlg {
public:
    enum Control : int {
        ComponentBox = 1925,
        Heading = 2213,
        ModeAdd = 1920,
        ModeSubtract = 1921,
        ModeMergeHighest = 1922,
        ModeMergeLowest = 1923,
        NameLabel = 1913,
        Name = 1912,
        ButtonBox = 1929,
        Reset = 1025,
        Calculate = 1139,
        NewComponentButton = 1735,
        Close = 2163,
    };
    // The painted images of the four modes (Add, Subtract, MergeHeighest, MergeLowest), each
    // posting its radio's command.
    enum Image : int { ImageAdd = 640, ImageSubtract = 639, ImageMergeHighest = 641, ImageMergeLowest = 642 };
    // The mode radios and their images, in the order of the combine modes.
    static constexpr int kModeRadios[4] = {ModeAdd, ModeSubtract, ModeMergeHighest, ModeMergeLowest};
    static constexpr int kModeImages[4] = {ImageAdd, ImageSubtract, ImageMergeHighest, ImageMergeLowest};
    // The tooltip texts of the radios and their images, in the radios' order.
    static constexpr unsigned kModeToolTips[4] = {830, 831, 832, 833};
    // The height of the block AddComponentBlock adds, in dialog units.
    static constexpr int kBlockHeight = 96;

    // Appends the block at y (dialog units) to a form's template, 120 units wide.
    static void AddComponentBlock(utDialogTemplate& t, int y);

    // The document may be none (no job open). undoNameId names the undo steps and the active
    // component's editing tool.
    uiComponentCreationForm(KorvaneCadDoc* document, int undoNameId);
    ~uiComponentCreationForm() override;

    bool OnInitDialog() override;
    void DoDataExchange(utDataExchange& dx) override;
    // The radios' texts for their images too.
    std::string GetImageToolTip(int id) override;

    virtual void Apply();
    virtual void OnBeforeApply() {}
    virtual void OnAfterApply() {}
    virtual void OnBeforeCreate() {}
    virtual void OnAfterReset() {}
    virtual void CreateComponent() { CreateComponentImpl(); }
    virtual void SetCombineMode(int mode);
    virtual void BeginEdit() { BeginEditImpl(); }
    virtual void ResetComponent();
    virtual void NewComponent();

    // The first free numbered name of the job's tree (empty when 1 to 100 are taken); the
    // unformatted numbered name without a job or model manager.
    std::string GetDefaultComponentName() const;
    // Heading, radios, name and the buttons 1025, 1139 and 1735 together; the group boxes and
    // 2163 stay as they are.
    void EnableControls(bool enable);
    // Every control of the block and the four images by (dx, dy), keeping sizes, without redraw.
    void MoveControls(int dx, int dy);

    const std::string& GetComponentName() const { return m_componentName; }
    int GetCombineModeIndex() const { return m_combineMode; }
    bool StartFailed() const { return m_startFailed; }
    bool HoldsUndoRecord() const { return m_heldRecord != nullptr; }
    int GetUndoNameId() const { return m_undoNameId; }

protected:
    KorvaneCadDoc* GetDocument() const { return m_document; }
    // The job's model manager; none without a job.
    KorvaneModelManager* GetModelManager() const;

    std::string m_componentName;
    int m_combineMode = 0;

private:
    // The model manager to start with; none, with start failed set, for a job without one.
    KorvaneModelManager* StartingManager();
    void BeginEditImpl();
    void CreateComponentImpl();
    // Pushes a batch marker of the undo name id; true when the history took it.
    bool PushBatch(bool begin);

    KorvaneCadDoc* m_document;
    std::unique_ptr<umUndoRedoState> m_heldRecord;
    int m_undoNameId;
    bool m_startFailed = false;
};

#pragma once
// uiTrimForm: the drawing-toolbox form of the trim tool (the document's command 33252). While it
// shows, the trim tool is active; its one option says whether the trimmed vectors are joined again
// when the tool is put away (the program-wide TrimAutoJoinVectors, shared with the tool).
//
// Settings, section "uiTrimForm": "AutoJoinVectors", read in the constructor (the flag's current
// value the default) and written by the close button.

#include "forms/common/uiDrawingPanelDialog.h"

class KorvaneCadDoc;
struct utDialogTemplate;

class uiTrimForm : public uiDrawingPanelDialog {
public:
    enum Control : int {
        CloseButton = 2,
        AutoJoin = 1000,
        Explanation1 = 1898,
        Explanation2 = 1899,
        AutoJoinLabel = 1900, // clicking the text toggles the option
    };
    static constexpr int kTemplateId = 607;
    static constexpr const char* kToolName = "kcTrimTool";
    static constexpr const char* kSection = "uiTrimForm";
    static utDialogTemplate Template();

    explicit uiTrimForm(KorvaneCadDoc* document);
    ~uiTrimForm() override;

    bool OnInitDialog() override;

private:
    void ShowOption();
    void OnClose();

    KorvaneCadDoc* m_document;
};

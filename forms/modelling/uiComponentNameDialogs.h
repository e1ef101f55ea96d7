#pragma once
// The two small modal dialogs that ask for a component's name.
//
// uiComponentNameDialog (template 556) asks for a name only: it opens with the proposed name (the
// working model's name when none is proposed), focused so that typing replaces it; OK is enabled
// only while the name holds more than white space, and stores it trimmed. Cancel keeps the
// proposal.
//
// uiComponentNewDialog (template 614) makes a new, empty component: a name, proposed as the first
// free numbered name, and a combine mode. OK with a blank name shows message 453 and the dialog
// stays open; otherwise the component is made at the tail of the tree, selected, and the dialog
// ends with OK. It records no undo step: the command that opened it records its own.

#include <string>

#include "foundation/services/utTaskPanelDlg.h"

class KorvaneCadDoc;
struct utDialogTemplate;

class uiComponentNameDialog : public utTaskPanelDlg {
public:
    enum Control : int { Ok = 1, Cancel = 2, Name = 1047, Label = 1767, Hint = 1768 };
    static constexpr int kTemplateId = 556;
    static utDialogTemplate Template();

    explicit uiComponentNameDialog(std::string proposedName);

    bool OnInitDialog() override;
    void OnOK() override;

    const std::string& GetName() const { return m_name; }
    // IDOK once OK ended the dialog; 0 while it stays open.
    int GetEndAnswer() const { return m_endAnswer; }

private:
    void OnNameChanged();

    std::string m_name;
    int m_endAnswer = 0;
};

class uiComponentNewDialog : public utTaskPanelDlg {
public:
    enum Control : int {
        Ok = 1,
        Cancel = 2,
        Name = 1912,
        ModeAdd = 1916,
        ModeSubtract = 1917,
        ModeMergeHighest = 1918,
        ModeMergeLowest = 1919,
    };
    static constexpr int kTemplateId = 614;
    static constexpr unsigned kTextNameEmpty = 453;
    static utDialogTemplate Template();

    explicit uiComponentNewDialog(KorvaneCadDoc* document);

    bool OnInitDialog() override;
    void DoDataExchange(utDataExchange& dx) override;
    void OnOK() override;

    // The first free numbered name of the job's tree; empty when 1 to 100 are taken or without a
    // job.
    std::string GetDefaultName() const;
    int GetCombineModeIndex() const { return m_combineMode; }
    int GetEndAnswer() const { return m_endAnswer; }

private:
    KorvaneCadDoc* m_document;
    int m_combineMode = 0;
    int m_endAnswer = 0;
};

#pragma once
// uiFilletForm: the drawing-toolbox form of the fillet tool (the document's command 33161). It
// holds the fillet radius (program-wide, kept between openings) and the type the tool builds, which
// the tool reads at every click through kcIFilletFormLink; the form itself changes no geometry.
//
// Settings, section "uiFilletForm": "FilletRadius" (the number in the job's units, not converted)
// and "FilletType", read in the constructor and written by the close button. A stored radius not
// above 0 gives way to 5 in a millimetre job and 0.2 in an inch job.

#include "forms/common/uiDrawingPanelDialog.h"
#include "view2d/kcDrawingFormLinks.h"

class KorvaneCadDoc;
struct utDialogTemplate;

class uiFilletForm : public uiDrawingPanelDialog, public kcIFilletFormLink {
public:
    enum Control : int {
        CloseButton = 2,
        Radius = 1008,
        RadiusCaption = 1011,
        Units = 1061,
        TypeCaption = 1882,
        RoundRadio = 1883,
        DogBoneRadio = 1884,
        TBoneRadio = 1885,
        Picture = 1886,
        LoopRadio = 1887,
    };
    static constexpr int kTemplateId = 480;
    static constexpr const char* kToolName = "kcFilletTool";
    static constexpr const char* kSection = "uiFilletForm";
    static utDialogTemplate Template();

    explicit uiFilletForm(KorvaneCadDoc* document);
    ~uiFilletForm() override;

    bool OnInitDialog() override;
    void DoDataExchange(utDataExchange& dx) override;

    // -- What the fillet tool reads (kcIFilletFormLink).
    double GetToolRadius() const override;
    int GetFilletType() const override { return m_type; }

    // The program-wide radius (0 until a form reads the settings) and its reset for tests.
    static double& FilletRadius();
    static void ResetFilletRadius() { FilletRadius() = 0.0; }

private:
    void OnRadiusChanged();
    void OnRadiusLeft();
    void OnTypeClicked();
    void OnClose();

    KorvaneCadDoc* m_document;
    int m_type = 0;
};

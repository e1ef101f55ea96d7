#pragma once
// uiTriangulateModelDialog: the form that turns the composite into a triangle model (template
// 560). Greedy insertion simplifies the height grid until a number of triangles or an error
// limit is reached; the triangles become the mesh "FrontFace" of a triModel, and a back face can
// be added: "InvertedBackFace" (the front mirrored below Z = 0) or "FlatBackFace" (a flat cap at
// Z = 0 over the model's outline). The model is shown in the 3D view through the form's own
// display list in place of the job's, and lives as long as the form keeps it; the form writes no
// file.
//
// The arithmetic (settings, seeds, targets, the triangulator) is in uiModelTriangulator.h.

#include <memory>

#include "forms/common/uiDrawingPanelDialog.h"
#include "forms/modelling/uiModelTriangulator.h"
#include "foundation/services/k3dDisplayList.h"

class KorvaneCadDoc;
class triModel;
struct utDialogTemplate;

class uiTriangulateModelDialog : public uiDrawingPanelDialog {
public:
    enum Control : int {
        Close = 2,
        Shaded = 1000,
        ErrorCaption = 1732,
        Heading1 = 1777,
        ByError = 1781,
        ByNumber = 1782,
        Number = 1783,
        MaxError = 1784,
        NumberCaption = 1785,
        ErrorUnits = 1786,
        Calculate = 1787,
        CountCaption = 1788,
        CountResult = 1789,
        ReachedCaption = 1790,
        ErrorReached = 1791,
        Export = 1792,
        Heading2 = 1793,
        NoBack = 1794,
        InvertedBack = 1795,
        FlatBack = 1796,
    };
    static constexpr unsigned kTextByNumber = 658, kTextByError = 659, kTextExport = 675, kTextNoMemory = 101;
    static constexpr unsigned kInformationStyle = 128;
    static constexpr const char* kFront = "FrontFace";
    static constexpr const char* kInverted = "InvertedBackFace";
    static constexpr const char* kFlat = "FlatBackFace";
    static constexpr int kTemplateId = 560;
    static utDialogTemplate Template();

    explicit uiTriangulateModelDialog(KorvaneCadDoc* document);
    ~uiTriangulateModelDialog() override;

    bool OnInitDialog() override;
    void DoDataExchange(utDataExchange& dx) override;
    bool UpdateControls() override;

    void OnCalculate();
    void DiscardModel();
    bool AddInvertedBackFace();
    bool AddFlatBackFace();
    void OnBackFace(int backFace);

    triModel* GetModel() const { return m_model.get(); }
    const uiTriangulateSettings& GetSettings() const { return m_settings; }
    double GetErrorReached() const { return m_errorReached; }
    k3dDisplayList& GetDisplayList() { return m_list; }

private:
    void ShowModel();
    void Redraw();

    KorvaneCadDoc* m_document;
    uiTriangulateSettings m_settings;
    bool m_shaded = true;
    double m_errorReached = 0;
    std::unique_ptr<triModel> m_model;
    k3dDisplayList m_list;
};

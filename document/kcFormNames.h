/*
 * Pairs each form class name with a dialog template id as compile-time constants, so that a
 * command refers to a checked identifier instead of repeating a string and a number. A caller
 * picks a constant, makes the form from its class name and shows it with its template id. The
 * constants are inline, so all the sources that include them share one object for each. The
 * language cannot list the members of a namespace, so a constant added here does not enter the
 * table behind GetFormNames by itself.
 */
#pragma once
// Every form class the document and the shell make by name (MakeForm), each with the dialog
// template it is shown with: the toolbox group of its opener, or the template its arguments name.
// 0: the form picks its own template (by its mode, or as a modal dialog of its own). The commands
// take their names from here, so that one list says what the start-up must have registered.

#include <span>

// A plain pair without ownership: the entries below point at string literals, which live as long
// as the program, so an entry can be copied freely.
struct kcFormName {
    // The key by which the form is made, so its spelling has to match the registered name exactly.
    // It can differ from the constant's own name: PlainTextForm holds "uiTextAutoLayoutForm".
    const char* className;
    int templateId;
};

namespace kcForms {
inline constexpr kcFormName CCircleForm{"CCircleForm", 236};
// This entry and the next share one class and differ only in the template, 234 against 425. A
// class name alone therefore does not identify an entry; code that searches by name has to compare
// the template id as well.
inline constexpr kcFormName RectangleForm{"RectangleEllipseForm", 234};
inline constexpr kcFormName EllipseForm{"RectangleEllipseForm", 425};
inline constexpr kcFormName PolygonForm{"PolygonForm", 478};
inline constexpr kcFormName uiArcForm{"uiArcForm", 894};
inline constexpr kcFormName uiPolylineForm{"uiPolylineForm", 457};
inline constexpr kcFormName COffsetForm{"COffsetForm", 166};
inline constexpr kcFormName MoveForm{"MoveForm", 230};
inline constexpr kcFormName SizeForm{"SizeForm", 229};
inline constexpr kcFormName RotateForm{"RotateForm", 232};
inline constexpr kcFormName MirrorForm{"MirrorForm", 233};
inline constexpr kcFormName uiAlignmentForm{"uiAlignmentForm", 946};
inline constexpr kcFormName JoinForm{"JoinForm", 249};
inline constexpr kcFormName uiFitVectorsForm{"uiFitVectorsForm", 347};
inline constexpr kcFormName uiMeasureForm{"uiMeasureForm", 348};
inline constexpr kcFormName BlockCopyForm{"BlockCopyForm", 424};
inline constexpr kcFormName uiWrapTextDialog{"uiWrapTextDialog", 426};
inline constexpr kcFormName uiPasteAlongVectors{"uiPasteAlongVectors", 458};
inline constexpr kcFormName StarForm{"StarForm", 479};
inline constexpr kcFormName uiFilletForm{"uiFilletForm", 480};
inline constexpr kcFormName uiNestingForm{"uiNestingForm", 561};
inline constexpr kcFormName uiCurveFitForm{"uiCurveFitForm", 543};
inline constexpr kcFormName uiTrimForm{"uiTrimForm", 607};
inline constexpr kcFormName uiDistortComponentDialog{"uiDistortComponentDialog", 623};
inline constexpr kcFormName uiDimensioningForm{"uiDimensioningForm", 963};
inline constexpr kcFormName uiExtendForm{"uiExtendForm", 962};
inline constexpr kcFormName uiCircularCopyForm{"uiCircularCopyForm", 973};
inline constexpr kcFormName uiVectorBoundaryForm{"uiVectorBoundaryForm", 2380};
// Again one class under two constants: template 344 here and 279 in the next entry. Swapping the
// constants would still make a form, but with the other template.
inline constexpr kcFormName PlainTextForm{"uiTextAutoLayoutForm", 344};
inline constexpr kcFormName AutoTextForm{"uiTextAutoLayoutForm", 279};
inline constexpr kcFormName uiShapeForm{"uiShapeForm", 509};
inline constexpr kcFormName uiTwoRailSweepForm{"uiTwoRailSweepForm", 969};
// A different class from uiTwoRailSweepForm above, with template 510 instead of 969; the two names
// are not interchangeable.
inline constexpr kcFormName ui2RailSweepForm{"ui2RailSweepForm", 510};
inline constexpr kcFormName uiScaleModelDialog{"uiScaleModelDialog", 558};
inline constexpr kcFormName uiTriangulateModelDialog{"uiTriangulateModelDialog", 560};
inline constexpr kcFormName uiSlicingDialog{"uiSlicingDialog", 589};
inline constexpr kcFormName uiComponentParamsDialog{"uiComponentParamsDialog", 613};
inline constexpr kcFormName uiExtrudeForm{"uiExtrudeForm", 964};
inline constexpr kcFormName uiAddDraftDialog{"uiAddDraftDialog", 967};
// The 0 is a marker and not a resource id, so it must not be passed on as a template to load.
inline constexpr kcFormName uiPlateProductionDialog{"uiPlateProductionDialog", 0};
inline constexpr kcFormName uiSnappingDialog{"uiSnappingDialog", 0};
inline constexpr kcFormName uiToolpathDicerDialog{"uiToolpathDicerDialog", 622};
inline constexpr kcFormName uiKinectWizardDialog{"uiKinectWizardDialog", 674};
inline constexpr kcFormName uiSculptingForm{"uiSculptingForm", 508};
inline constexpr kcFormName uiSmoothModelDialog{"uiSmoothModelDialog", 557};
inline constexpr kcFormName uiEmbossComponentForm{"uiEmbossComponentForm", 895};
inline constexpr kcFormName uiComponentNewDialog{"uiComponentNewDialog", 0};
inline constexpr kcFormName ui3dModelOrientateDialog{"ui3dModelOrientateDialog", 0};
inline constexpr kcFormName uiGeometrySelectorDialog{"uiGeometrySelectorDialog", 0};
inline constexpr kcFormName uiNotesDialog{"uiNotesDialog", 0};
inline constexpr kcFormName uiChamfrelForm{"uiChamfrelForm", 250};
inline constexpr kcFormName uiProfileMachineForm{"uiProfileMachineForm", 0};
inline constexpr kcFormName uiPocketMachineForm{"uiPocketMachineForm", 0};
inline constexpr kcFormName uiTextureForm{"uiTextureForm", 274};
inline constexpr kcFormName uiDrillForm{"uiDrillForm", 278};
inline constexpr kcFormName uiQuickEngraveDialog{"uiQuickEngraveDialog", 427};
inline constexpr kcFormName uiFinishMachineForm{"uiFinishMachineForm", 530};
inline constexpr kcFormName uiRoughMachineForm{"uiRoughMachineForm", 531};
inline constexpr kcFormName uiInlayForm{"uiInlayForm", 562};
inline constexpr kcFormName uiBevelCarveForm{"uiBevelCarveForm", 564};
inline constexpr kcFormName uiFlutingForm{"uiFlutingForm", 565};
inline constexpr kcFormName ToolpathPosForm{"ToolpathPosForm", 594};
inline constexpr kcFormName ToolpathSummaryForm{"ToolpathSummaryForm", 231};
inline constexpr kcFormName ToolpathSaveForm{"ToolpathSaveForm", 207};
inline constexpr kcFormName uiTabForm{"uiTabForm", 275};
inline constexpr kcFormName CSimulationForm{"CSimulationForm", 185};
// The third class with two entries: 970 here and 971 in the next one select the template of the
// same "uiMaterialSummary".
inline constexpr kcFormName CompactSummary{"uiMaterialSummary", 970};
inline constexpr kcFormName DetailedSummary{"uiMaterialSummary", 971};
inline constexpr kcFormName mcToolDatabaseDialog{"mcToolDatabaseDialog", 0};
} // namespace kcForms

// All of the above, in one table.
std::span<const kcFormName> GetFormNames();

/*
 * Makes the drawing forms reachable in two ways: their dialog templates are registered with the
 * dialog services, and a factory for each form that is opened by name goes into the shared factory
 * map. The map is read into a local copy, extended and handed back whole at the end. A factory
 * receives the opener's arguments and returns a new form owned by the caller as a task panel. Most
 * forms take the document alone and share one factory template; the others have a lambda of their
 * own that passes a further argument on.
 */
#include "forms/drawing/DrawingForms.h"

#include <memory>

#include "document/KorvaneAppShell.h"
#include "forms/drawing/BlockCopyForm.h"
#include "forms/drawing/CCircleForm.h"
#include "forms/drawing/COffsetForm.h"
#include "forms/drawing/JoinForm.h"
#include "forms/drawing/MirrorForm.h"
#include "forms/drawing/MoveForm.h"
#include "forms/drawing/PolygonStarForms.h"
#include "forms/drawing/RectangleEllipseForm.h"
#include "forms/drawing/RotateForm.h"
#include "forms/drawing/SizeForm.h"
#include "forms/drawing/uiAlignmentForm.h"
#include "forms/drawing/uiArcForm.h"
#include "forms/drawing/uiBitmapPropertiesDialog.h"
#include "forms/drawing/uiCircularCopyForm.h"
#include "forms/drawing/uiCurveFitForm.h"
#include "forms/drawing/uiDimensioningForm.h"
#include "forms/drawing/uiExtendForm.h"
#include "forms/drawing/uiFilletForm.h"
#include "forms/drawing/uiFitVectorsForm.h"
#include "forms/drawing/uiGuidePropertiesDialog.h"
#include "forms/drawing/uiMeasureForm.h"
#include "forms/drawing/uiNestingErrorsDialog.h"
#include "forms/drawing/uiNestingForm.h"
#include "forms/drawing/uiNodePropertiesDialog.h"
#include "forms/drawing/uiPasteAlongVectors.h"
#include "forms/drawing/uiPolylineForm.h"
#include "forms/drawing/uiSnappingDialog.h"
#include "forms/drawing/uiTextAutoLayoutForm.h"
#include "forms/drawing/uiTrimForm.h"
#include "forms/drawing/uiVectorBoundaryForm.h"
#include "forms/drawing/uiWrapTextDialog.h"
#include "foundation/services/utDialogTemplate.h"
#include "view2d/View2dClasses.h"

namespace {

// The factory of a form made on the document alone.
template <class Form> kcFormFactory OnDocument()
{
    // Only the document is read from the arguments, so a form that depends on the mode or the
    // toolbox needs a lambda of its own. The return type is spelled out because make_unique gives
    // a pointer to Form, which must be converted to a pointer to the base.
    return [](const kcFormArguments& arguments) -> std::unique_ptr<utTaskPanelDlg> {
        return std::make_unique<Form>(arguments.document);
    };
}

} // namespace

// Entries are assigned by name, so a second call puts equivalent factories in place of the first
// ones and does not pile up duplicates.
void RegisterDrawingForms()
{
    RegisterView2dClasses();
    // What is registered belongs to the class, so no form has to exist yet.
    RegisterDialogTemplate(&BlockCopyForm::Template);
    RegisterDialogTemplate(&COffsetForm::Template);
    RegisterDialogTemplate(&uiNodePropertiesDialog::Template);
    RegisterDialogTemplate(&uiSnappingDialog::Template);
    RegisterDialogTemplate(&CCircleForm::Template);
    RegisterDialogTemplate(&JoinForm::Template);
    RegisterDialogTemplate(&MirrorForm::Template);
    RegisterDialogTemplate(&MoveForm::Template);
    RegisterMirrorFormKeys();
    RegisterDialogTemplate(&PolygonForm::Template);
    RegisterDialogTemplate(&StarForm::Template);
    // One class with two templates: a single factory below serves both, and the mode it receives
    // picks the shape.
    RegisterDialogTemplate(&RectangleEllipseForm::RectangleTemplate);
    RegisterDialogTemplate(&RectangleEllipseForm::EllipseTemplate);
    RegisterDialogTemplate(&uiAlignmentForm::Template);
    RegisterAlignmentIcons();
    RegisterDialogTemplate(&uiArcForm::Template);
    RegisterDialogTemplate(&uiBitmapPropertiesDialog::Template);
    RegisterBitmapPropertiesOpener();
    RegisterDialogTemplate(&uiCircularCopyForm::Template);
    RegisterDialogTemplate(&uiCurveFitForm::Template);
    RegisterDialogTemplate(&uiDimensioningForm::Template);
    RegisterDialogTemplate(&uiExtendForm::Template);
    RegisterDialogTemplate(&uiMeasureForm::Template);
    // This dialog gets a template but no factory below, like the node, bitmap and guide properties
    // dialogs, whose openers are registered here instead.
    RegisterDialogTemplate(&uiNestingErrorsDialog::Template);
    RegisterDialogTemplate(&uiNestingForm::Template);
    RegisterDialogTemplate(&uiPasteAlongVectors::Template);
    RegisterDialogTemplate(&uiPolylineForm::Template);
    RegisterNodePropertiesOpener();
    RegisterDialogTemplate(&uiGuidePropertiesDialog::Template);
    RegisterGuidePropertiesOpener();
    RegisterDialogTemplate(&uiFilletForm::Template);
    RegisterDialogTemplate(&uiFitVectorsForm::Template);
    // Again two templates for one class, told apart by the mode passed to its factory.
    RegisterDialogTemplate(&uiTextAutoLayoutForm::AutoTemplate);
    RegisterDialogTemplate(&uiTextAutoLayoutForm::PlainTemplate);
    RegisterDialogTemplate(&uiTrimForm::Template);
    RegisterDialogTemplate(&uiVectorBoundaryForm::Template);
    RegisterDialogTemplate(&uiWrapTextDialog::Template);
    RegisterDialogTemplate(&RotateForm::Template);
    RegisterDialogTemplate(&SizeForm::Template);
    // Starting from the installed map keeps the factories that others have put there; starting
    // from an empty one would hand back a map without them.
    kcFormFactories factories = GetFormFactories();
    // The key is the class name as text, the same text that JoinForm, for one, gives to
    // DeclareFormClass. The compiler cannot check it, so a renamed form needs its key changed by
    // hand.
    factories["BlockCopyForm"] = OnDocument<BlockCopyForm>();
    factories["CCircleForm"] = OnDocument<CCircleForm>();
    factories["COffsetForm"] = OnDocument<COffsetForm>();
    factories["JoinForm"] = OnDocument<JoinForm>();
    factories["MirrorForm"] = OnDocument<MirrorForm>();
    factories["MoveForm"] = OnDocument<MoveForm>();
    factories["PolygonForm"] = OnDocument<PolygonForm>();
    // The opener's mode: 1 the rectangle, 0 the ellipse.
    factories["RectangleEllipseForm"] = [](const kcFormArguments& arguments) -> std::unique_ptr<utTaskPanelDlg> {
        // The comparison turns the mode into a bool, so any value but 0 gives the rectangle, 2 as
        // well as 1.
        return std::make_unique<RectangleEllipseForm>(arguments.document, arguments.mode != 0);
    };
    factories["RotateForm"] = OnDocument<RotateForm>();
    factories["SizeForm"] = OnDocument<SizeForm>();
    factories["StarForm"] = OnDocument<StarForm>();
    factories["uiAlignmentForm"] = OnDocument<uiAlignmentForm>();
    factories["uiArcForm"] = OnDocument<uiArcForm>();
    factories["uiCircularCopyForm"] = OnDocument<uiCircularCopyForm>();
    factories["uiCurveFitForm"] = OnDocument<uiCurveFitForm>();
    factories["uiDimensioningForm"] = OnDocument<uiDimensioningForm>();
    factories["uiFilletForm"] = OnDocument<uiFilletForm>();
    factories["uiFitVectorsForm"] = OnDocument<uiFitVectorsForm>();
    factories["uiExtendForm"] = OnDocument<uiExtendForm>();
    factories["uiMeasureForm"] = OnDocument<uiMeasureForm>();
    factories["uiNestingForm"] = OnDocument<uiNestingForm>();
    factories["uiPasteAlongVectors"] = OnDocument<uiPasteAlongVectors>();
    factories["uiPolylineForm"] = OnDocument<uiPolylineForm>();
    factories["uiSnappingDialog"] = OnDocument<uiSnappingDialog>();
    // The opener's mode: 0 plain text, 1 auto layout.
    factories["uiTextAutoLayoutForm"] = [](const kcFormArguments& arguments) -> std::unique_ptr<utTaskPanelDlg> {
        // Here the mode goes through as the number it is, without being reduced to a bool.
        return std::make_unique<uiTextAutoLayoutForm>(arguments.document, arguments.mode);
    };
    factories["uiTrimForm"] = OnDocument<uiTrimForm>();
    factories["uiVectorBoundaryForm"] = [](const kcFormArguments& arguments) -> std::unique_ptr<utTaskPanelDlg> {
        // The form also needs to know about the other toolbox, which the shared factory would
        // drop.
        return std::make_unique<uiVectorBoundaryForm>(arguments.document, arguments.otherToolbox);
    };
    factories["uiWrapTextDialog"] = OnDocument<uiWrapTextDialog>();
    // Until this call the new entries exist only in the local map. The map is moved from here, so
    // further factories must be added above this line.
    InstallFormFactories(std::move(factories));
}

#include "forms/drawing/uiFilletForm.h"

#include <cmath>

#include "forms/common/DrawingFormPattern.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/settings/utSettingsWalk.h"

namespace {

// The field's number when it is one: a text that fails as a formula, NaN or an infinity is not.
bool ReadRadius(utIDialogWindow& window, double& radius)
{
    const utControlText text(window, uiFilletForm::Radius);
    bool valid = false;
    const double value = ReadEditValue(text, nullptr, &valid);
    if (!valid || !std::isfinite(value))
        return false;
    radius = value;
    return true;
}

// The form's remembered settings: read when it opens, written when it closes. A type out of range
// reads as the plain fillet.
bool IsFilletType(int type) { return type >= 0 && type <= 3; }

template <class Walk> void WalkFilletSettings(Walk& walk, double& radius, int& type)
{
    walk.Double("FilletRadius", radius);
    walk.Int("FilletType", type, {.def = 0, .valid = IsFilletType});
}

} // namespace

double& uiFilletForm::FilletRadius()
{
    static double radius = 0.0;
    return radius;
}

uiFilletForm::uiFilletForm(KorvaneCadDoc* document) : m_document(document)
{
    DeclareFormClass("uiFilletForm");
    double radius = FilletRadius();
    utSettingsLoad walk(kSection);
    WalkFilletSettings(walk, radius, m_type);
    if (!(radius > 0) || !std::isfinite(radius))
        radius = IsMetric() ? 5.0 : 0.2;
    FilletRadius() = radius;
    StartDrawingForm(*this, document, 0, nullptr);
    MapCommand(Radius, utNotify::EditChange, [this] { OnRadiusChanged(); });
    MapCommand(Radius, utNotify::KillFocus, [this] { OnRadiusLeft(); });
    for (int id : {RoundRadio, DogBoneRadio, TBoneRadio, LoopRadio})
        MapCommand(id, [this] { OnTypeClicked(); });
    MapCommand(CloseButton, [this] { OnClose(); });
}

uiFilletForm::~uiFilletForm() { EndToolForm(m_document, {kToolName}); }

bool uiFilletForm::OnInitDialog()
{
    if (!uiDrawingPanelDialog::OnInitDialog())
        return false;
    InitToolForm(*this, m_document, {{Units}, {}, [this] { UpdateData(false); }, kToolName, {}, {}});
    return true;
}

void uiFilletForm::DoDataExchange(utDataExchange& dx)
{
    int type = m_type;
    dx.Radio({RoundRadio, DogBoneRadio, TBoneRadio, LoopRadio}, type);
    if (dx.IsSaving()) {
        if (type >= 0 && type <= 3)
            m_type = type;
        double radius = 0;
        if (ReadRadius(Window(), radius))
            FilletRadius() = radius;
    } else
        WriteField(Window(), Radius, FilletRadius());
}

double uiFilletForm::GetToolRadius() const
{
    const double radius = FilletRadius();
    // Taking the root of the squared radius would turn a negative radius into a fillet.
    if (m_type == 1 && radius > 0)
        return 2 * std::sqrt(radius * radius / 2);
    return radius;
}

void uiFilletForm::OnRadiusChanged()
{
    // Each value applies while it is typed; one that is no number leaves the last good one.
    double radius = 0;
    if (ReadRadius(Window(), radius))
        FilletRadius() = radius;
}

void uiFilletForm::OnRadiusLeft()
{
    double radius = 0;
    if (!ReadRadius(Window(), radius))
        WriteField(Window(), Radius, FilletRadius());
}

void uiFilletForm::OnTypeClicked()
{
    UpdateData(true);
    UpdateControls();
}

void uiFilletForm::OnClose()
{
    utSettingsSave walk(kSection);
    WalkFilletSettings(walk, FilletRadius(), m_type);
    CloseDrawingForm(*this, m_document);
}

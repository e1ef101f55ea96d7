#include "output/forms/ToolpathSaveForm.h"

#include <cmath>

#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppOutputHooks.h"
#include "foundation/services/AppProgress.h"
#include "foundation/settings/utProfile.h"
#include "output/forms/uiToolpathFormHooks.h"
#include "platform/MessageBox.h"
#include "toolpaths/RotaryWrapState.h"
#include "toolpaths/mcIToolpathDocument.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathOutput.h"
#include "toolpaths/mcToolpathTexts.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcTool.h"

namespace {

constexpr unsigned kStyle = 128;
// Whether a wrapped job's Z zero is on the cylinder's surface: read before the rotary question,
// written with its answer.
constexpr const char* kZOnSurfaceKey = "WrappedZOriginOnSurface";

utParameterList* JobParameters()
{
    mcIToolpathDocument* doc = GetActiveToolpathDocument();
    return doc ? doc->GetJobParameters() : nullptr;
}

} // namespace

bool& ToolpathSaveForm::VisibleToolpathsSetting()
{
    static bool visible = false;
    return visible;
}

ToolpathSaveForm::ToolpathSaveForm(mcToolpathManager* manager, WindowHandle parent, bool groupBox)
    : mcToolpathSaver(0, false, nullptr, nullptr, nullptr, JobParameters(), true, manager),
      mcToolpathMonitor(manager ? manager : &mcToolpathManager::Get()), m_groupBox(groupBox)
{
    (void)parent;
    SetFramed(groupBox);
}

ToolpathSaveForm::~ToolpathSaveForm() = default;

bool ToolpathSaveForm::OutputVisibleToolpaths() { return VisibleToolpathsSetting(); }

bool ToolpathSaveForm::CanSave()
{
    std::string reason;
    return CheckToolpaths(reason);
}

bool ToolpathSaveForm::CheckToolpaths(std::string& reason)
{
    if (GetToolpathCount() == 0) {
        reason = mcToolpathText(mcMsgNoToolpaths);
        return false;
    }
    if (!OutputVisibleToolpaths())
        return true;
    if (Shared().selected < 0) {
        reason = "Internal Error - no post selected";
        return false;
    }
    const std::vector<mcToolpath*> chosen = CollectToolpaths(true);
    if (chosen.empty()) {
        reason = mcToolpathText(mcMsgNoVisibleToolpaths);
        return false;
    }
    const mcPostPInfo* post = GetSelectedPostInfo();
    auto same = [](const mcToolpath* a, const mcToolpath* b) {
        const mcTool* ta = a->GetTool();
        const mcTool* tb = b->GetTool();
        return ta && tb ? ta->IsSameTool(tb) : ta == tb;
    };
    if (post && post->hasToolChange) {
        for (size_t i = 0; i < chosen.size(); ++i)
            for (size_t j = i + 1; j < chosen.size(); ++j) {
                const mcTool* a = chosen[i]->GetTool();
                const mcTool* b = chosen[j]->GetTool();
                if (!a || !b || a->GetData().m_toolNumber != b->GetData().m_toolNumber || same(chosen[i], chosen[j]))
                    continue;
                reason = mcFormatToolpathText(mcMsgToolNumberTwice, {chosen[i]->GetName(), chosen[j]->GetName(),
                                                                     std::to_string(a->GetData().m_toolNumber)});
                return false;
            }
        return true;
    }
    for (size_t i = 1; i < chosen.size(); ++i)
        if (!same(chosen[0], chosen[i])) {
            reason = mcToolpathText(mcMsgToolsDiffer);
            return false;
        }
    return true;
}

std::string ToolpathSaveForm::SummaryText()
{
    std::string text;
    const bool allVisible = OutputVisibleToolpaths();
    for (mcToolpath* t = GetFirstToolpath(allVisible); t; t = GetNextToolpath(t, allVisible)) {
        const mcTool* tool = t->GetTool();
        const std::optional<std::string> toolName = tool ? tool->GetName() : std::nullopt;
        text += t->GetName() + "\r\n       [" + std::to_string(tool ? tool->GetData().m_toolNumber : 0) + "] " +
                toolName.value_or("") + "\r\n";
    }
    return text;
}

bool ToolpathSaveForm::UpdateControls()
{
    if (!HasWindow())
        return false;
    utIDialogWindow& w = Window();
    std::string reason;
    if (!CheckToolpaths(reason)) {
        w.ShowControl(IdSummary, false);
        w.SetControlText(IdHelpText, reason);
        w.ShowControl(IdHelpText, true);
        w.EnableControl(IdSave, false);
        w.EnableControl(IdOutputToDevice, false);
        w.InvalidateRect({}, true);
        return true;
    }
    w.EnableControl(IdSave, true);
    if (w.IsControlEnabled(IdChoosePrinter) && !GetDeviceName().empty() && w.IsControlEnabled(IdSave))
        w.EnableControl(IdOutputToDevice, true);
    if (GetFirstToolpath(OutputVisibleToolpaths())) {
        w.SetControlText(IdSummary, SummaryText());
        w.ShowControl(IdSummary, true);
        w.ShowControl(IdHelpText, false);
    }
    return true;
}

bool ToolpathSaveForm::OnInitDialog()
{
    VisibleToolpathsSetting() = ProfileGetBool(kSection, kVisibleToolpathsKey, VisibleToolpathsSetting());
    MapCommand(IdVisibleToolpaths, [this] { OnVisibleToolpaths(); });
    MapCommand(IdClose, [] { CloseToolpathForm(); });
    mcToolpathSaver::OnInitDialog();
    Window().SetCheck(IdVisibleToolpaths, VisibleToolpathsSetting() ? 1 : 0);
    if (!m_groupBox)
        Window().ShowControl(IdGroupBox, false);
    UpdateDeviceControls();
    OnToolpathsChanged();
    return true;
}

void ToolpathSaveForm::OnVisibleToolpaths()
{
    VisibleToolpathsSetting() = !VisibleToolpathsSetting();
    Window().SetCheck(IdVisibleToolpaths, VisibleToolpathsSetting() ? 1 : 0);
    UpdateControls();
}

bool ToolpathSaveForm::PrepareRotaryOutput(bool wrapX, mcToolpathInfo* info)
{
    mcIToolpathDocument* doc = GetActiveToolpathDocument();
    if (!info || !doc)
        return false;
    bool zOnSurface = ProfileGetBool(kFormSection, kZOnSurfaceKey, false);
    const RotaryWrapState& wrap = GetRotaryWrapState();
    if (wrap.IsActive()) {
        if (wrap.axis == 1 && !wrapX) {
            mcShowToolpathMessage(mcMsgJobWrapsXPostY, {}, kStyle);
            return false;
        }
        if (wrap.axis == 2 && wrapX) {
            mcShowToolpathMessage(mcMsgJobWrapsYPostX, {}, kStyle);
            return false;
        }
    }
    const mcMaterialBlock* block = GetJobMaterialBlock();
    // Z zero in the middle of the material has no place on a cylinder: say so before asking.
    if (block && block->GetZOrigin() == mcMaterialBlock::ZMiddle) {
        mcShowToolpathMessage(mcMsgRotaryMiddleZOrigin, {}, kStyle);
        return false;
    }
    const double thickness = block ? block->Thickness() : 0.0;
    const double circumference = !block ? 0.0 : wrapX ? block->GetWidth() : block->GetHeight();
    double diameter = 2.0 * thickness;
    bool showDialog = true;
    if (doc->IsWrapped()) {
        double jobDiameter = 0.0;
        bool jobZOnSurface = false, axisIsX = true, userMayChange = true;
        if (doc->GetRotarySetup(jobDiameter, jobZOnSurface, axisIsX, userMayChange)) {
            showDialog = userMayChange;
            if (axisIsX == wrapX)
                diameter = jobDiameter > 0.0 ? jobDiameter : circumference / M_PI;
            zOnSurface = jobZOnSurface;
        }
    }
    if (showDialog) {
        // The toolpath forms ask; without them the question answers Cancel.
        const uiToolpathFormHooks& forms = GetToolpathFormHooks();
        if (!forms.runRotaryDialog || !forms.runRotaryDialog(wrapX, diameter, circumference, zOnSurface, IsMetric()))
            return false;
    }
    info->m_wrapDiameter = diameter;
    info->m_wrapZOffset = zOnSurface ? 0.0 : diameter / 2.0;
    if (block && block->GetZOrigin() == mcMaterialBlock::ZBottom)
        info->m_wrapZOffset -= thickness;
    ProfileSetBool(kFormSection, kZOnSurfaceKey, zOnSurface);
    return true;
}

bool ToolpathSaveForm::SetDefaultFileName(mcToolpathSaveRequest& request)
{
    if (request.toolpaths.empty())
        return false;
    request.defaultFileName = request.toolpaths.front()->GetName();
    if (request.toolpaths.size() > 1 && request.post.hasToolChange) {
        mcIToolpathDocument* doc = GetActiveToolpathDocument();
        const std::string path = doc ? doc->GetJobPath() : std::string();
        if (!path.empty())
            request.defaultFileName = std::filesystem::path(path).stem().string();
    }
    return true;
}

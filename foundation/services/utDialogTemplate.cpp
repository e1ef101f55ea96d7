// Dialog templates: the control list, the dialog-unit mapping and the registry by template id.
#include "foundation/services/utDialogTemplate.h"

#include <map>
#include <set>
#include <stdexcept>
#include <utility>

namespace {

struct Registered {
    utDialogTemplateBuilder build;
    utDialogTemplate dialog;
};

std::map<int, Registered>& Registry()
{
    static std::map<int, Registered> registry;
    return registry;
}

// Multiplies and divides rounding half away from zero, as the toolkits map dialog units.
int MulDivRounded(int value, int factor, int divisor)
{
    const long long product = static_cast<long long>(value) * factor;
    const long long half = divisor / 2;
    return static_cast<int>(product >= 0 ? (product + half) / divisor : -((-product + half) / divisor));
}

} // namespace

utRect DialogUnitsToPixels(const utDialogUnitRect& rect, int baseX, int baseY)
{
    const int left = MulDivRounded(rect.x, baseX, 4);
    const int top = MulDivRounded(rect.y, baseY, 8);
    return {left, top, left + MulDivRounded(rect.cx, baseX, 4), top + MulDivRounded(rect.cy, baseY, 8)};
}

utDialogControl& utDialogTemplate::Add(utControlKind kind, int controlId, const utDialogUnitRect& rect, unsigned textId,
                                       std::uint32_t style)
{
    utDialogControl control;
    control.id = controlId;
    control.kind = kind;
    control.rect = rect;
    control.textId = textId;
    control.style = style;
    controls.push_back(std::move(control));
    return controls.back();
}

void utDialogTemplate::AddImage(int imageId, const utDialogUnitRect& rect)
{
    Add(utControlKind::Static, imageId, rect, 0, utControlStyle::Bitmap).imageId = static_cast<unsigned>(imageId);
}

const utDialogControl* utDialogTemplate::Find(int controlId) const
{
    if (controlId == -1)
        return nullptr;
    for (const utDialogControl& control : controls)
        if (control.id == controlId)
            return &control;
    return nullptr;
}

const char* ControlKindName(utControlKind kind)
{
    switch (kind) {
    case utControlKind::Other: return "Other";
    case utControlKind::Button: return "Button";
    case utControlKind::CheckBox: return "CheckBox";
    case utControlKind::RadioButton: return "RadioButton";
    case utControlKind::GroupBox: return "GroupBox";
    case utControlKind::Static: return "Static";
    case utControlKind::Edit: return "Edit";
    case utControlKind::ComboBox: return "ComboBox";
    case utControlKind::ListBox: return "ListBox";
    case utControlKind::ListControl: return "ListControl";
    case utControlKind::Slider: return "Slider";
    case utControlKind::ColourPicker: return "ColourPicker";
    case utControlKind::Spin: return "Spin";
    case utControlKind::Custom: return "Custom";
    case utControlKind::Tab: return "Tab";
    case utControlKind::Progress: return "Progress";
    case utControlKind::Swatch: return "Swatch";
    }
    return "unknown";
}

void RegisterDialogTemplate(utDialogTemplateBuilder build)
{
    if (!build)
        throw std::logic_error("a dialog template is registered without a builder");
    utDialogTemplate dialog = build();
    const std::string name = "dialog template " + std::to_string(dialog.id);
    if (dialog.id <= 0)
        throw std::logic_error(name + " has no id above 0");
    auto found = Registry().find(dialog.id);
    if (found != Registry().end()) {
        if (found->second.build == build)
            return;
        throw std::logic_error(name + " is registered twice");
    }
    std::set<int> ids;
    for (const utDialogControl& control : dialog.controls)
        if (control.id != -1 && !ids.insert(control.id).second)
            throw std::logic_error(name + " holds control " + std::to_string(control.id) + " twice");
    const int id = dialog.id;
    Registry().emplace(id, Registered{build, std::move(dialog)});
}

const utDialogTemplate* FindDialogTemplate(int templateId)
{
    auto found = Registry().find(templateId);
    return found == Registry().end() ? nullptr : &found->second.dialog;
}

std::vector<int> RegisteredDialogTemplates()
{
    std::vector<int> ids;
    for (const auto& entry : Registry())
        ids.push_back(entry.first);
    return ids;
}

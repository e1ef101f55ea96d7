#include "toolpaths/uiTemplateMissingLayersDialog.h"

#include <utility>

#include "foundation/settings/utProfile.h"
#include "platform/MessageBox.h"

namespace {
constexpr const char* kSection = "uiTemplateMissingLayersDialog";
constexpr const char* kKey = "DefaultOption";
} // namespace

uiTemplateMissingLayersDialog::uiTemplateMissingLayersDialog(std::vector<std::string> missingLayers)
    : m_missing(std::move(missingLayers)), m_choice(ProfileGetInt(kSection, kKey, KeepAll))
{
}

int uiTemplateMissingLayersDialog::DoModal()
{
    if (!HasModalDialogRunner())
        return IDCANCEL;
    const int answer = RunModalDialog(*this);
    ProfileSetInt(kSection, kKey, m_choice);
    return answer;
}

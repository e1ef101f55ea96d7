#include "toolpaths/uiTemplateMissingLayersDialog.h"

#include <utility>

#include "foundation/settings/utProfile.h"
#include "platform/MessageBox.h"

namespace {
constexpr const char* kSection = "uiTemplateMissingLayersDialog";
constexpr const char* kKey = "DefaultOption";

uiTemplateMissingLayersDialog::ModalLoop& Loop()
{
    static uiTemplateMissingLayersDialog::ModalLoop loop;
    return loop;
}
} // namespace

uiTemplateMissingLayersDialog::ModalLoop uiTemplateMissingLayersDialog::InstallModalLoop(ModalLoop loop)
{
    return std::exchange(Loop(), std::move(loop));
}

uiTemplateMissingLayersDialog::uiTemplateMissingLayersDialog(std::vector<std::string> missingLayers)
    : m_missing(std::move(missingLayers)), m_choice(ProfileGetInt(kSection, kKey, KeepAll))
{
}

int uiTemplateMissingLayersDialog::DoModal()
{
    if (!Loop())
        return IDCANCEL;
    const int answer = Loop()(*this);
    ProfileSetInt(kSection, kKey, m_choice);
    return answer;
}

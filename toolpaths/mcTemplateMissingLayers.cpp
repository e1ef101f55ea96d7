#include "toolpaths/mcTemplateMissingLayers.h"

#include <utility>

#include "foundation/settings/utProfile.h"

namespace {
mcMissingLayersQuestion& Installed()
{
    static mcMissingLayersQuestion question;
    return question;
}
} // namespace

mcMissingLayersQuestion InstallMissingLayersQuestion(mcMissingLayersQuestion question)
{
    return std::exchange(Installed(), std::move(question));
}

int AskMissingLayers(const std::vector<std::string>& missingLayers)
{
    if (const mcMissingLayersQuestion& question = Installed())
        return question(missingLayers);
    return StoredMissingLayersChoice();
}

int StoredMissingLayersChoice()
{
    return ProfileGetInt(kMissingLayersSection, kMissingLayersDefaultKey, mcMissingLayers::KeepAll);
}

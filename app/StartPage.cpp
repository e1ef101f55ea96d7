/*
 * Fills the toolbox in two stages: the groups of a stored table, with the recent jobs supplied by
 * a callback, and then the groups found by scanning the tutorial folder. The scan writes its files
 * into m_files under the same command ids the items carry, which is how Open later finds the file
 * of a chosen item. Each Build therefore clears the toolbox and m_files together.
 */
#include "app/StartPage.h"

#include "app/KorvaneToolbox.h"
#include "app/KorvaneToolboxGroups.h"
#include "foundation/text/utStringTable.h"

void StartPage::FillRecentFiles(KorvaneTaskPanelGroup& group, const std::vector<std::string>& recentFiles)
{
    group.items.clear();
    if (recentFiles.empty()) {
        KorvaneTaskPanelItem note;
        note.enabled = false;
        note.caption = LoadStringId(kTextNoRecentJobs);
        group.items.push_back(std::move(note));
        return;
    }
    // The id follows the position in the list, so a skipped empty path leaves a gap: for "a", ""
    // and "c" the ids are 57616 and 57618.
    for (std::size_t i = 0; i < recentFiles.size(); ++i) {
        const std::string& path = recentFiles[i];
        if (path.empty())
            continue;
        KorvaneTaskPanelItem item;
        item.id = kFirstRecentCommand + static_cast<unsigned>(i);
        item.imageId = kRecentImage;
        const std::size_t slash = path.find_last_of("/\\");
        item.caption = slash == std::string::npos ? path : path.substr(slash + 1);
        item.tooltip = path;
        group.items.push_back(std::move(item));
    }
}

bool StartPage::Build(KorvaneAppToolbox& toolbox, const std::vector<std::string>& recentFiles,
                      const std::string& tutorialFolder)
{
    toolbox.RemoveAll();
    m_files.RemoveAll();
    // The toolbox is already empty here, so a false return leaves no old page behind.
    const auto rows = KorvaneToolboxGroups::Load(kTable);
    if (!rows)
        return false;
    const auto recent = [&](int, KorvaneToolbox&, KorvaneTaskPanelGroup& group) {
        FillRecentFiles(group, recentFiles);
    };
    if (!KorvaneToolboxGroups::Apply(*rows, toolbox, {}, recent))
        return false;
    // Painter, margins, link captions and tutorial groups need the concrete KorvaneToolbox; any
    // other toolbox keeps just the table's groups and still counts as built.
    auto* model = dynamic_cast<KorvaneToolbox*>(&toolbox);
    if (!model)
        return true;
    model->SetPaintManager(&m_painter);
    // Room above the groups for the logo, below them for the bottom picture.
    model->SetPanelMargins(kPanelMargins);
    // The page shows its commands as links, named by their texts.
    for (const auto& group : model->GetPanel().Groups())
        if (group->id != kRecentGroup)
            for (KorvaneTaskPanelItem& item : group->items)
                if (item.enabled && item.caption.empty())
                    item.caption = LoadStringId(item.id);
    for (StartPageGroup& found : StartPageScan::Scan(tutorialFolder, LoadStringId(kTextVideoPrefix), m_files)) {
        KorvaneTaskPanelGroup& group = model->GetPanel().AddGroup(found.groupId);
        group.caption = found.caption;
        group.iconSize = 20;
        group.expandable = false;
        for (StartPageItem& entry : found.items) {
            KorvaneTaskPanelItem item;
            item.id = entry.commandId;
            item.imageId = entry.imageId;
            item.caption = std::move(entry.caption);
            item.tooltip = std::move(entry.tooltip);
            group.items.push_back(std::move(item));
        }
    }
    return true;
}

/*
 * Fills the toolboxes from text tables held as resources. A builder loads its table when the
 * toolbox is still empty, Parse turns each line into a row, and Apply walks the rows in order,
 * adding command groups, single command icons and groups with a lasting control. Before any group
 * is added, the toolbars named by the rows are registered, because AddGroup is handed only a
 * toolbar id. Controls are made through a hook that the caller passes in, with MakeControl as the
 * initial one.
 */
#include "app/KorvaneToolboxGroups.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <sstream>

#include "app/KorvaneToolbox.h"
#include "app/uiLayerSelection.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcFormNames.h"
#include "foundation/files/utResource.h"
#include "foundation/services/utBitmapResource.h"
#include "foundation/settings/AppDefaults.h"
#include "foundation/settings/utProfile.h"
#include "foundation/text/utStringTable.h"
#include "toolpaths/mcToolpathSettings.h"

namespace {

// Accepts a word only when all of it is a decimal number: "12a" stops at the "a", so the end
// pointer differs and nothing is returned. A leading plus sign or a negative value is refused too,
// while 0 passes, so callers that cannot use 0 must test for it.
std::optional<long> Number(const std::string& word)
{
    long value = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size() || value < 0 || value > 0xFFFFFFFFL)
        return std::nullopt;
    return value;
}

} // namespace

// All or nothing: the first bad line drops the rows read so far and, when error is given, stores
// its 1-based line number and the reason. Blank lines and lines starting with "#" count towards
// that number.
std::optional<std::vector<KorvaneToolboxRow>> KorvaneToolboxGroups::Parse(std::string_view text, std::string* error)
{
    std::vector<KorvaneToolboxRow> rows;
    std::istringstream lines{std::string(text)};
    std::string line;
    int lineNumber = 0;
    // Holds for each row until an "icons" line replaces it, so the order of lines matters: after
    // "icons 32" the following groups get 32, the ones above keep 20.
    int iconSize = 20;
    auto fail = [&](const char* why) -> std::optional<std::vector<KorvaneToolboxRow>> {
        if (error)
            *error = "line " + std::to_string(lineNumber) + ": " + why;
        return std::nullopt;
    };
    while (std::getline(lines, line)) {
        ++lineNumber;
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        // The empty test must come first, as it guards the access to w[0].
        if (w.empty() || w[0][0] == '#')
            continue;
        if (w[0] == "icons") {
            const auto size = w.size() == 2 ? Number(w[1]) : std::nullopt;
            if (!size || *size == 0)
                return fail("icons takes one size");
            iconSize = static_cast<int>(*size);
            continue;
        }
        KorvaneToolboxRow row;
        row.iconSize = iconSize;
        if (w[0] == "control") {
            const auto id = w.size() == 2 ? Number(w[1]) : std::nullopt;
            if (!id)
                return fail("control takes one group id");
            row.kind = KorvaneToolboxRow::Control;
            row.groupId = static_cast<int>(*id);
        } else if (w[0] == "image") {
            const auto bitmap = w.size() == 3 ? Number(w[1]) : std::nullopt;
            const auto command = w.size() == 3 ? Number(w[2]) : std::nullopt;
            if (!bitmap || !command)
                return fail("image takes a bitmap and a command");
            row.kind = KorvaneToolboxRow::Image;
            // An image row has no group: groupId carries the bitmap id instead, and commands holds
            // exactly the one command that gets the icon. Apply relies on both.
            row.groupId = static_cast<int>(*bitmap);
            row.commands = {static_cast<unsigned>(*command)};
        } else if (w[0] == "group") {
            const auto colon = std::find(w.begin(), w.end(), ":");
            // The colon must stand as a word of its own, after the three ids. In "group 10 20 30
            // grid : 40 0 41" it is word 5, leaving word 4 as a flag; in "group 10 20 : 40" it is
            // word 3, so the line is refused.
            if (colon == w.end() || colon - w.begin() < 4)
                return fail("group takes an id, a toolbar, a bitmap, flags, \":\" and commands");
            const auto id = Number(w[1]), toolbar = Number(w[2]), bitmap = Number(w[3]);
            if (!id || !toolbar || !bitmap)
                return fail("group ids are numbers");
            row.groupId = static_cast<int>(*id);
            row.toolbarId = static_cast<int>(*toolbar);
            row.bitmapId = static_cast<int>(*bitmap);
            for (auto flag = w.begin() + 4; flag != colon; ++flag) {
                if (*flag == "grid")
                    row.grid = true;
                else if (*flag == "special")
                    row.special = true;
                else if (*flag == "if-alignment")
                    row.ifAlignment = true;
                else if (*flag == "if-kinect")
                    row.ifKinect = true;
                else if (*flag == "full")
                    row.full = true;
                else
                    return fail("unknown group flag");
            }
            for (auto command = colon + 1; command != w.end(); ++command) {
                // A 0 is valid here and stands for a gap between icons.
                const auto value = Number(*command);
                if (!value)
                    return fail("commands are numbers");
                row.commands.push_back(static_cast<unsigned>(*value));
            }
            if (row.commands.empty())
                return fail("a group line adds at least one command");
        } else {
            return fail("unknown line");
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::optional<std::vector<KorvaneToolboxRow>> KorvaneToolboxGroups::Load(int tableId)
{
    utResource resource;
    const std::vector<uint8_t>* bytes = resource.Load({}, static_cast<unsigned>(tableId), "toolboxes");
    if (!bytes)
        return std::nullopt;
    // No error string is passed, so a malformed table and an absent one look the same to the
    // caller. Parse copies the text, so the rows do not depend on the resource's bytes.
    return Parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

// Gathers the commands of all group rows sharing a toolbar into one resource per toolbar id.
// Conditions are not looked at, so the registered list and its order stay the same whichever
// groups are later shown.
void KorvaneToolboxGroups::RegisterToolbars(const std::vector<KorvaneToolboxRow>& rows)
{
    std::map<int, utToolbarResource> made;
    for (const KorvaneToolboxRow& row : rows) {
        if (row.kind != KorvaneToolboxRow::Group)
            continue;
        auto found = made.find(row.toolbarId);
        if (found == made.end()) {
            utToolbarResource toolbar;
            // A toolbar already known keeps its bitmap, size and commands, and is only extended.
            // For a new one, the first row naming it decides the bitmap and icon size.
            if (const utToolbarResource* known = FindToolbarResource(row.toolbarId))
                toolbar = *known;
            else
                toolbar = {row.toolbarId, row.bitmapId, row.iconSize, {}};
            found = made.emplace(row.toolbarId, std::move(toolbar)).first;
        }
        std::vector<unsigned>& commands = found->second.commandIds;
        for (unsigned command : row.commands)
            if (command != 0 && std::find(commands.begin(), commands.end(), command) == commands.end())
                commands.push_back(command);
    }
    for (auto& [id, toolbar] : made)
        RegisterToolbarResource(std::move(toolbar));
}

void KorvaneToolboxGroups::MakeControl(int groupId, KorvaneToolbox& toolbox, KorvaneTaskPanelGroup& group)
{
    if (groupId == kMaterialSummaryGroup) {
        // The toolpaths toolbox's head: the material summary, in the detailed layout while the
        // position form's switch asks for it.
        kcFormArguments arguments;
        arguments.templateId =
            ProfileGetBool(mcToolpathSettings::kDetailedSummarySection, mcToolpathSettings::kDetailedSummaryKey, false)
                ? kcForms::DetailedSummary.templateId
                : kcForms::CompactSummary.templateId;
        arguments.backgroundColour = toolbox.GetPaintManager().FormBackgroundColour();
        // Both layouts use the same form class; only the template id differs, and the same id must
        // reach AddControlForm, which makes the window from it. If no form is made, the group
        // simply stays without a control.
        if (std::unique_ptr<utTaskPanelDlg> summary = MakeForm(kcForms::CompactSummary.className, arguments))
            toolbox.AddControlForm(group, std::move(summary), arguments.templateId);
        return;
    }
    if (groupId != kLayerSelectionGroup)
        return;
    // Without an active document the panel is still made, with no layers to show.
    KorvaneCadDoc* job = KorvaneCadDoc::GetActive();
    toolbox.AddControlForm(group, CreateLayerSelectionPanel(job ? &job->GetLayers() : nullptr),
                           uiLayerSelection::kTemplateId);
}

KorvaneToolboxGroups::ControlHook& KorvaneToolboxGroups::ControlMaker()
{
    // Returned by reference, so assigning to the result replaces the maker for later callers that
    // read it.
    static ControlHook maker = &MakeControl;
    return maker;
}

// Returns false as soon as a group cannot be added, leaving the earlier ones in place. A toolbox
// that is not a KorvaneToolbox still gets its command groups, but image and control rows are
// passed over.
bool KorvaneToolboxGroups::Apply(const std::vector<KorvaneToolboxRow>& rows, KorvaneAppToolbox& toolbox,
                                 const Conditions& conditions, const ControlHook& control)
{
    RegisterToolbars(rows);
    auto* model = dynamic_cast<KorvaneToolbox*>(&toolbox);
    for (const KorvaneToolboxRow& row : rows) {
        switch (row.kind) {
        case KorvaneToolboxRow::Image:
            if (model)
                model->SetCommandImage(row.groupId, row.commands.front()); // a missing bitmap: no icon
            break;
        case KorvaneToolboxRow::Control:
            if (model) {
                // This group goes straight into the panel, so IsEmpty, which looks at the command
                // groups, does not count it. Its id doubles as the string id of its caption.
                KorvaneTaskPanelGroup& group = model->GetPanel().AddGroup(row.groupId);
                group.caption = LoadStringId(static_cast<unsigned>(row.groupId));
                group.iconSize = row.iconSize;
                group.expandable = false;
                if (control)
                    control(row.groupId, *model, group);
            }
            break;
        case KorvaneToolboxRow::Group: {
            // The break leaves only the switch, so a group ruled out by its flags is skipped and
            // the next row follows.
            if ((row.ifAlignment && !conditions.showAlignmentTools) || (row.ifKinect && !conditions.showKinect) ||
                (row.full && conditions.reduced))
                break;
            const int bitmap = FindBitmapResource(row.bitmapId) ? row.bitmapId : 0;
            if (!toolbox.AddGroup(row.toolbarId, row.groupId, row.commands, row.iconSize, row.special, bitmap))
                return false;
            // Has to follow AddGroup, since the panel's group is looked up by its id.
            if (model && row.grid)
                if (KorvaneTaskPanelGroup* group = model->GetPanel().FindGroup(row.groupId))
                    group->iconGrid = true;
            break;
        }
        }
    }
    return true;
}

// True also when nothing was done because a form is shown or groups are already there; false when
// the table cannot be loaded or parsed, or a group is refused.
bool KorvaneToolboxGroups::BuildDrawing(KorvaneAppToolbox& toolbox, const ControlHook& control)
{
    if (toolbox.HasForm() || !toolbox.IsEmpty())
        return true;
    const auto rows = Load(kDrawingTable);
    return rows && Apply(*rows, toolbox, {GetShowAlignmentTools(), GetShowKinectUI(), false}, control);
}

bool KorvaneToolboxGroups::BuildModelling(KorvaneAppToolbox& toolbox)
{
    if (!toolbox.IsEmpty())
        return true;
    const auto rows = Load(kModellingTable);
    // The empty hook means that a control row would give a captioned group with no control in it.
    return rows && Apply(*rows, toolbox, {GetShowAlignmentTools(), GetShowKinectUI(), false}, {});
}

// The reduced choice leaves out the groups flagged "full" and is read only while filling an empty
// toolbox, so switching it later needs the groups removed first. Groups flagged "if-alignment" or
// "if-kinect" are never added here, whatever the settings say.
bool KorvaneToolboxGroups::BuildToolpaths(KorvaneAppToolbox& toolbox, bool reduced, const ControlHook& control)
{
    if (!toolbox.IsEmpty())
        return true;
    const auto rows = Load(kToolpathsTable);
    return rows && Apply(*rows, toolbox, {false, false, reduced}, control);
}

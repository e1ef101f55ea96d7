#pragma once
// The command groups of the drawing, modelling and toolpath toolboxes, as data: the tables
// resources/toolboxes/4000 (drawing), 4005 (modelling) and 4003 (toolpaths), named by their
// panes, read into the toolbox model. Each line of a table is one call that adds to a group; the
// grammar is described at the top of each table. Groups that hold a control of their own (the
// layer selection 867, the material summary 964) are made empty and handed to the control hook.
// Icons live in the resource library: a group whose bitmap is not there gets no icons, but its
// commands all the same.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/KorvaneAppShell.h"

class KorvaneToolbox;
struct KorvaneTaskPanelGroup;

struct KorvaneToolboxRow {
    enum Kind { Group, Control, Image };
    Kind kind = Group;
    int groupId = 0; // Image: the bitmap
    int toolbarId = 0;
    int bitmapId = 0;
    int iconSize = 20;
    bool grid = false;
    bool special = false;
    bool ifAlignment = false;
    bool ifKinect = false;
    bool full = false;              // left out of the reduced set
    std::vector<unsigned> commands; // Image: the one command
};

class KorvaneToolboxGroups {
public:
    static constexpr int kDrawingTable = 4000;
    static constexpr int kToolpathsTable = 4003;
    static constexpr int kModellingTable = 4005;
    static constexpr int kLayerSelectionGroup = 867;
    static constexpr int kMaterialSummaryGroup = 964;
    // The material summary's two layouts are kcForms::CompactSummary and DetailedSummary.

    // The rows of a table text; none (with *error naming the line) when a line breaks the grammar.
    static std::optional<std::vector<KorvaneToolboxRow>> Parse(std::string_view text, std::string* error = nullptr);
    // The table resource of that id; none when missing or broken.
    static std::optional<std::vector<KorvaneToolboxRow>> Load(int tableId);
    // Registers the toolbars the rows name, each with the commands the rows give it added after
    // those it holds already (the tables share toolbars), in order of first use.
    static void RegisterToolbars(const std::vector<KorvaneToolboxRow>& rows);

    struct Conditions {
        bool showAlignmentTools = false;
        bool showKinect = false;
        bool reduced = false;
    };
    // What puts a control into its (empty) group; none leaves the group empty.
    using ControlHook = std::function<void(int groupId, KorvaneToolbox& toolbox, KorvaneTaskPanelGroup& group)>;

    // The program's control makers by group id, filled by the parts that own the controls (the
    // layer selection, the material summary); none leaves a control group empty. It starts as
    // MakeControl.
    static ControlHook& ControlMaker();
    // Puts the current-layer panel, for the open job's layers (none without a job), into the
    // layer selection group as its lasting control form.
    static void MakeControl(int groupId, KorvaneToolbox& toolbox, KorvaneTaskPanelGroup& group);

    // Adds the rows to the toolbox; false as soon as a group cannot be added.
    static bool Apply(const std::vector<KorvaneToolboxRow>& rows, KorvaneAppToolbox& toolbox,
                      const Conditions& conditions, const ControlHook& control);

    // The builders: the drawing toolbox only when it shows no form and holds no group, the others
    // only when they hold no group. The conditions come from the program's settings.
    static bool BuildDrawing(KorvaneAppToolbox& toolbox, const ControlHook& control);
    static bool BuildModelling(KorvaneAppToolbox& toolbox);
    static bool BuildToolpaths(KorvaneAppToolbox& toolbox, bool reduced, const ControlHook& control);
};

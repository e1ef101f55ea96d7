#pragma once
// Where the tool database lives, and the optional machine definitions: one folder per machine
// under the base folder's "Machines", each with a tool database named after the machine, a
// directive file "<machine>.cfg" of machine parameters, and in the material mode one folder per
// material under "Materials" with its own database.
//
// Modes: 0 one tool database for the program (what start-up uses), 1 one database per machine,
// 2 one per machine and material. Machines and materials without their database are reported
// one message each and dropped; with no machine left the list falls back to mode 0. The
// selected machine survives a restart in the profile ("Machines", "SelectedMachine").

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/params/utParameterObject.h"

// One machine definition: its folder and the parameters of its directive file (none when the
// file is absent; those read before a bad line when it is damaged).
class mcMachineData : public utParameterObject {
public:
    mcMachineData(std::string name, const std::filesystem::path& machinesFolder);
    ~mcMachineData() override = default;

    std::string Name;
    std::filesystem::path Folder; // the machines folder, then Name
};

class mcMachineList {
public:
    enum { ModeSingle = 0, ModeMachines = 1, ModeMaterials = 2 };

    // The list of the whole program (lives until exit).
    static mcMachineList& Program();

    // Sets the mode and scans the machines (modes 1 and 2). An empty file name means
    // "tools.tool_db"; a machine name shorter than two characters gives way to the stored
    // selection. False for an empty base folder, and when no machine with a database is found
    // (then "No valid machine tool databases found!" and mode 0). Scanning appends: call once.
    bool Initialise(std::string_view fileName, int mode, const std::filesystem::path& baseFolder,
                    std::string_view machineName = {}, std::string_view materialName = {});

    // The database the editor loads and saves: the selected machine's or material's in modes 1
    // and 2, otherwise the single database.
    std::filesystem::path GetToolDatabasePath() const;
    bool HasMachines() const { return !MachineNames.empty(); }
    int GetMode() const { return Mode; }
    // Null when no machine is selected.
    mcMachineData* GetCurrentMachine() const;
    // Null in mode 0 or without a selection.
    const std::string* GetSelectedMachineName() const;
    // Only in mode 2 with a selected material; null otherwise.
    const std::string* GetSelectedMaterialName() const;
    // The machine of a menu command: index command - first command; null outside the list.
    mcMachineData* GetMachineByCommand(int firstCommand, int command) const;
    // Selects a machine of the list and stores its name; a machine not in the list changes nothing.
    void SelectMachine(const mcMachineData* machine);
    // False only when the selected machine's "CanEditToolDatabase" parameter says so.
    bool CanEditToolDatabase() const;

    int Mode = ModeSingle;
    int SelectedMachine = -1;
    int SelectedMaterial = -1;
    std::vector<std::string> MachineNames;                // sorted by UTF-16 code units, case-sensitive
    std::vector<std::string> MaterialNames;               // of the selected machine, sorted the same way
    std::vector<std::unique_ptr<mcMachineData>> Machines; // one per entry of MachineNames
    std::filesystem::path ToolDatabasePath;               // the single database

    // Process-wide: the base folder ("Machines" added in modes 1 and 2) and the number of machines
    // after Initialise, which sizes the application's range of machine commands.
    static inline std::filesystem::path MachinesFolder;
    static inline int MachineCount = 0;

private:
    bool ScanMaterials();
};

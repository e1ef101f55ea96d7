#include "tools/mcMachineList.h"

#include <algorithm>
#include <system_error>

#include "foundation/files/utDataFolders.h"
#include "foundation/files/utDirRead.h"
#include "foundation/params/utParameter.h"
#include "foundation/settings/utProfile.h"
#include "foundation/text/TextTrim.h"
#include "foundation/text/utMessages.h"
#include "platform/Text.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSection = "Machines";
constexpr std::string_view kSelectedKey = "SelectedMachine";
constexpr const char* kDefaultDatabase = "tools.tool_db";

bool FileExists(const fs::path& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// The names of the folders in folder, ascending by UTF-16 code units (case-sensitive, so "Zeta"
// comes before "alpha").
std::vector<std::string> ListSubfolders(const fs::path& folder)
{
    utDirRead reader;
    reader.ReadFolder(folder.string(), "*", false, true);
    std::vector<std::string> names;
    for (const utDirRead::Entry& entry : reader.GetFiles())
        names.push_back(fs::path(entry.path).filename().string());
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return Utf8ToUtf16(a) < Utf8ToUtf16(b); });
    return names;
}

// The first entry equal to name without case and surrounding white space; -1 for none or an
// empty name.
int FindName(const std::vector<std::string>& names, std::string_view name)
{
    const std::string_view wanted = TrimWhiteSpace(name);
    if (wanted.empty())
        return -1;
    for (size_t i = 0; i < names.size(); ++i)
        if (EqualsNoCase(TrimWhiteSpace(names[i]), wanted))
            return int(i);
    return -1;
}

fs::path MachineDatabase(const std::string& machine)
{
    return mcMachineList::MachinesFolder / machine / (machine + ".tool_db");
}

fs::path MaterialDatabase(const std::string& machine, const std::string& material)
{
    return mcMachineList::MachinesFolder / machine / "Materials" / material / (material + ".tool_db");
}

} // namespace

mcMachineData::mcMachineData(std::string name, const fs::path& machinesFolder)
    : Name(std::move(name)), Folder(machinesFolder / Name)
{
    const fs::path directives = Folder / (Name + ".cfg");
    if (FileExists(directives))
        GetParameters().LoadDirectives(directives);
}

mcMachineList& mcMachineList::Program()
{
    static mcMachineList list;
    return list;
}

bool mcMachineList::Initialise(std::string_view fileName, int mode, const fs::path& baseFolder,
                               std::string_view machineName, std::string_view materialName)
{
    Mode = mode;
    if (baseFolder.empty())
        return false;
    MachinesFolder = baseFolder;
    ToolDatabasePath = GetToolDatabaseFolder() / std::string(fileName.empty() ? kDefaultDatabase : fileName);
    if (mode == ModeSingle)
        return true;

    MachinesFolder /= "Machines";
    for (std::string& name : ListSubfolders(MachinesFolder))
        MachineNames.push_back(std::move(name));
    if (mode == ModeMachines) {
        std::erase_if(MachineNames, [](const std::string& m) {
            const fs::path database = MachineDatabase(m);
            if (FileExists(database))
                return false;
            ShowMessage("Machine:" + m + " does not contain a tool database file\n" + database.string());
            return true;
        });
    }
    if (MachineNames.empty()) {
        ShowMessage("No valid machine tool databases found!");
        Mode = ModeSingle;
        return false;
    }

    const std::string wanted =
        Utf8ToUtf16(machineName).size() >= 2 ? std::string(machineName) : ProfileGetString(kSection, kSelectedKey, "");
    if (!wanted.empty())
        SelectedMachine = FindName(MachineNames, wanted);
    if (SelectedMachine == -1)
        SelectedMachine = 0;

    for (const std::string& name : MachineNames)
        Machines.push_back(std::make_unique<mcMachineData>(name, MachinesFolder));
    if (const mcMachineData* machine = GetCurrentMachine())
        ProfileSetString(kSection, kSelectedKey, machine->Name);
    MachineCount = int(Machines.size());

    if (Mode == ModeMaterials) {
        ScanMaterials();
        if (!materialName.empty())
            SelectedMaterial = FindName(MaterialNames, materialName);
        if (SelectedMaterial < 0 && !MaterialNames.empty())
            SelectedMaterial = 0;
    }
    return true;
}

bool mcMachineList::ScanMaterials()
{
    const std::string* machine = GetSelectedMachineName();
    if (!machine || machine->empty())
        return false;
    for (std::string& name : ListSubfolders(MachinesFolder / *machine / "Materials"))
        MaterialNames.push_back(std::move(name));
    std::erase_if(MaterialNames, [machine](const std::string& mat) {
        const fs::path database = MaterialDatabase(*machine, mat);
        if (FileExists(database))
            return false;
        ShowMessage("Machine:" + *machine + " does not contain a tool database file for material " + mat + "\n" +
                    database.string());
        return true;
    });
    return !MaterialNames.empty();
}

fs::path mcMachineList::GetToolDatabasePath() const
{
    const std::string* machine = GetSelectedMachineName();
    if (Mode == ModeMachines && machine)
        return MachineDatabase(*machine);
    if (Mode == ModeMaterials && machine)
        if (const std::string* material = GetSelectedMaterialName())
            return MaterialDatabase(*machine, *material);
    return ToolDatabasePath;
}

mcMachineData* mcMachineList::GetCurrentMachine() const
{
    if (SelectedMachine < 0 || size_t(SelectedMachine) >= Machines.size())
        return nullptr;
    return Machines[size_t(SelectedMachine)].get();
}

const std::string* mcMachineList::GetSelectedMachineName() const
{
    if (Mode == ModeSingle || SelectedMachine < 0 || size_t(SelectedMachine) >= MachineNames.size())
        return nullptr;
    return &MachineNames[size_t(SelectedMachine)];
}

const std::string* mcMachineList::GetSelectedMaterialName() const
{
    if (Mode != ModeMaterials || SelectedMaterial < 0 || size_t(SelectedMaterial) >= MaterialNames.size())
        return nullptr;
    return &MaterialNames[size_t(SelectedMaterial)];
}

mcMachineData* mcMachineList::GetMachineByCommand(int firstCommand, int command) const
{
    const long index = long(command) - long(firstCommand);
    if (index < 0 || size_t(index) >= Machines.size())
        return nullptr;
    return Machines[size_t(index)].get();
}

void mcMachineList::SelectMachine(const mcMachineData* machine)
{
    for (size_t i = 0; i < Machines.size(); ++i) {
        if (Machines[i].get() == machine) {
            SelectedMachine = int(i);
            ProfileSetString(kSection, kSelectedKey, machine->Name);
            return;
        }
    }
}

bool mcMachineList::CanEditToolDatabase() const
{
    mcMachineData* machine = GetCurrentMachine();
    if (!machine || !machine->HasParameter("CanEditToolDatabase", utParameter::Bool))
        return true;
    return machine->GetBool("CanEditToolDatabase", true, false);
}

// The program's start-up registrations, as the program makes them (program/registrations), against
// the tables of testdata/: the stored classes with schema and base, both ways; the tagged records'
// readers by tag; the script classes in order; the program-wide objects' first state.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "cad/kcContourHandleList.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcClipboard.h"
#include "document/kcFormNames.h"
#include "foundation/params/luaClassRegistration.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/tagged/tfTaggedRecord.h"
#include "platform/Archive.h"
#include "program/ProgramClasses.h"
#include "toolpaths/mcEditingDialogs.h"
#include "toolpaths/mcTemplateMissingLayers.h"

namespace {

std::vector<std::vector<std::string>> ReadTable(const char* name)
{
    std::ifstream in(std::filesystem::path(CALVORA_TESTDATA) / name);
    EXPECT_TRUE(in) << name;
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::stringstream columns(line);
        for (std::string field; std::getline(columns, field, '\t');)
            fields.push_back(field);
        rows.push_back(fields);
    }
    return rows;
}

// The stored classes' root is "CObject" in the table.
std::string BaseName(const RuntimeClass& cls)
{
    if (!cls.base || cls.base == &SerialObject::classSerialObject)
        return "CObject";
    return cls.base->name;
}

// Every difference between the class table and the live registry, as "class<TAB>difference".
std::set<std::string> ClassDifferences()
{
    std::set<std::string> differences, listed;
    for (const std::vector<std::string>& row : ReadTable("registrations.tsv")) {
        if (row.size() != 3) {
            ADD_FAILURE() << "a row of registrations.tsv without its three columns";
            continue;
        }
        const std::string& name = row[0];
        listed.insert(name);
        const RuntimeClass* cls = RuntimeClass::FromName(name);
        if (!cls) {
            differences.insert(name + "\tmissing");
            continue;
        }
        // A class made only dynamically has no schema of its own.
        if (cls->create && std::to_string(cls->schema) != row[1])
            differences.insert(name + "\tschema " + std::to_string(cls->schema));
        if (BaseName(*cls) != row[2])
            differences.insert(name + "\tbase " + BaseName(*cls));
        if (!cls->create)
            differences.insert(name + "\tdynamic");
    }
    for (const RuntimeClass* cls : RuntimeClass::Registered())
        if (cls->create && !listed.count(cls->name))
            differences.insert(std::string(cls->name) + "\tunlisted");
    return differences;
}

// What the commands name but the start-up did not register: a class without its factory, or a
// template id (other than 0, the form's own) without its dialog template.
std::vector<std::string> MissingForms(std::span<const kcFormName> names, const kcFormFactories& factories)
{
    std::vector<std::string> missing;
    for (const kcFormName& name : names) {
        const auto it = factories.find(std::string_view(name.className));
        if (it == factories.end() || !it->second)
            missing.push_back(name.className);
        if (name.templateId != 0 && !FindDialogTemplate(name.templateId))
            missing.push_back(std::string(name.className) + " template " + std::to_string(name.templateId));
    }
    return missing;
}

// The toolpath forms editing opens that have no form to make.
std::vector<std::string> EditFormsWithoutMaker()
{
    std::vector<std::string> missing;
    for (std::string_view name : GetEditFormNames()) {
        const mcEditingDialogEntry* entry = FindEditingDialog(name);
        if (!entry || !entry->makeForm)
            missing.emplace_back(name);
    }
    return missing;
}

// The program's registrations also install the form libraries' factories and openers, which the
// other tests of this program expect empty: what was installed comes back after the suite.
class Registrations : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_forms = InstallFormFactories({});
        InstallFormFactories(s_forms);
        s_sheetForm = InstallSheetFormFactory({});
        InstallSheetFormFactory(s_sheetForm);
        s_nodeOpener = InstallNodePropertiesOpener({});
        InstallNodePropertiesOpener(s_nodeOpener);
        s_missingLayers = InstallMissingLayersQuestion({});
        InstallMissingLayersQuestion(s_missingLayers);
        RegisterProgramClasses();
    }
    static void TearDownTestSuite()
    {
        InstallFormFactories(std::move(s_forms));
        InstallSheetFormFactory(std::move(s_sheetForm));
        InstallNodePropertiesOpener(std::move(s_nodeOpener));
        InstallMissingLayersQuestion(std::move(s_missingLayers));
    }
    static inline kcFormFactories s_forms;
    static inline SheetFormFactory s_sheetForm;
    static inline kcNodePropertiesOpener s_nodeOpener;
    static inline mcMissingLayersQuestion s_missingLayers;
};

TEST_F(Registrations, TheStoredClassesAreTheTablesBothWaysButForTheKnownDifferences)
{
    std::set<std::string> known;
    for (const std::vector<std::string>& row : ReadTable("registrations-known.tsv")) {
        ASSERT_EQ(row.size(), 3u) << "each known difference has its reason";
        EXPECT_FALSE(row[2].empty());
        known.insert(row[0] + "\t" + row[1]);
    }
    const std::set<std::string> found = ClassDifferences();
    for (const std::string& difference : found)
        EXPECT_TRUE(known.count(difference)) << "not known: " << difference;
    for (const std::string& difference : known)
        EXPECT_TRUE(found.count(difference)) << "known but gone (drop its row): " << difference;

    // The bases the table names, as registered.
    for (auto [name, base] :
         {std::pair{"KorvaneModelManager", "cmModelTree"}, std::pair{"kcToolpathTab", "kdContourCarriage"},
          std::pair{"mcDicedPanel", "mcToolpathOutput"}}) {
        const RuntimeClass* cls = RuntimeClass::FromName(name);
        ASSERT_NE(cls, nullptr) << name;
        EXPECT_EQ(BaseName(*cls), base) << name;
    }
    // Registering again changes nothing.
    const std::vector<const RuntimeClass*> before = RuntimeClass::Registered();
    RegisterProgramClasses();
    EXPECT_EQ(RuntimeClass::Registered(), before);
    EXPECT_EQ(ClassDifferences(), found);
}

TEST_F(Registrations, AGradientStoredWithAnotherSchemaIsRefused)
{
    const RuntimeClass* gradient = RuntimeClass::FromName("utGradient");
    ASSERT_NE(gradient, nullptr);
    ASSERT_EQ(gradient->schema, 0);
    std::unique_ptr<SerialObject> made(gradient->CreateObject());
    MemoryArchiveStream stream;
    {
        Archive out(stream, Archive::Store);
        out.WriteObject(made.get());
    }
    {
        Archive in(stream, Archive::Load);
        std::unique_ptr<SerialObject> read(in.ReadObject());
        EXPECT_EQ(read->GetRuntimeClass(), gradient);
    }
    // The same record with schema 1 (the word before the name's length) is refused.
    std::vector<uint8_t> bytes = stream.Bytes();
    const std::string name = "utGradient";
    const auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
    ASSERT_GE(at - bytes.begin(), 4);
    uint8_t* schema = &*(at - 4);
    ASSERT_EQ(schema[0] | schema[1] << 8, 0);
    schema[0] = 1;
    MemoryArchiveStream changed(bytes);
    Archive in(changed, Archive::Load);
    EXPECT_THROW(std::unique_ptr<SerialObject>(in.ReadObject()), ArchiveError);
}

TEST_F(Registrations, TaggedRecordsHaveReadersForTagsTwoToSixteenAndScriptClassesStandInOrder)
{
    std::vector<std::string> scripts;
    for (const std::vector<std::string>& row : ReadTable("registrations-tags.tsv")) {
        if (row.at(0) == "tag")
            EXPECT_NE(tfRecordFactory::Find(uint16_t(std::stoi(row.at(1)))), nullptr) << row.at(2);
        else
            scripts.push_back(row.at(1));
    }
    for (uint16_t none : {0, 1, 17, 18})
        EXPECT_EQ(tfRecordFactory::Find(none), nullptr) << none;

    // The list's head is the last made.
    std::vector<std::string> live;
    for (const luaClassRegistration* entry = luaClassRegistration::GetFirst(); entry; entry = entry->GetNext()) {
        live.insert(live.begin(), entry->className);
        EXPECT_EQ(entry->number, 0);
        EXPECT_NE(entry->registerClass, nullptr);
        EXPECT_FALSE(entry->registerClass(nullptr)) << "no state: nothing registered";
    }
    EXPECT_EQ(live, scripts);
    ASSERT_NE(luaClassRegistration::GetFirst(), nullptr);
    EXPECT_EQ(luaClassRegistration::GetFirst()->className, "luaObjectNode");
}

TEST_F(Registrations, EveryFormTheCommandsNameHasItsFactoryAndTemplate)
{
    // What the toolkit-free start-up leaves to others, each for its reason; a row goes when its
    // form comes.
    const std::vector<std::string> known{
        "uiNotesDialog", // a window of the shell's own, registered when the shell starts
    };
    EXPECT_EQ(MissingForms(GetFormNames(), GetFormFactories()), known);

    // A factory taken away, and a template nobody registered, are found: a command's form, and a
    // form one of the forms makes for itself (the profile form's tabs).
    for (const char* form : {kcForms::uiTrimForm.className, kcForms::uiTabForm.className}) {
        kcFormFactories planted = GetFormFactories();
        ASSERT_EQ(planted.erase(form), 1u) << form;
        std::vector<std::string> missing = MissingForms(GetFormNames(), planted);
        EXPECT_EQ(std::count(missing.begin(), missing.end(), form), 1) << form;
        EXPECT_EQ(missing.size(), known.size() + 1) << form;
    }
    const kcFormName unknownTemplate[] = {{"uiTrimForm", 999999}};
    EXPECT_EQ(MissingForms(unknownTemplate, GetFormFactories()),
              std::vector<std::string>{"uiTrimForm template 999999"});
}

TEST_F(Registrations, EveryToolpathFormEditingOpensCanBeMade)
{
    ASSERT_FALSE(GetEditFormNames().empty());
    EXPECT_EQ(EditFormsWithoutMaker(), std::vector<std::string>{});

    // One form's entry taken out is found, and put back.
    const std::string_view planted = GetEditFormNames().front();
    const mcEditingDialogEntry* entry = FindEditingDialog(planted);
    ASSERT_NE(entry, nullptr);
    const mcEditingDialogEntry saved = *entry;
    ASSERT_TRUE(UnregisterEditingDialog(planted));
    EXPECT_EQ(EditFormsWithoutMaker(), std::vector<std::string>{std::string(planted)});
    RegisterEditingDialog(planted, saved);
    EXPECT_EQ(EditFormsWithoutMaker(), std::vector<std::string>{});
}

TEST_F(Registrations, TheClipboardFormatIsRegisteredBeforeAnyWindowExists)
{
    // No shell and no window: the process's own clipboard serves, and the job's format is one of
    // the registered ones, under its name, the same on every call.
    ASSERT_EQ(&GetClipboard(), &GetMemoryClipboard());
    const uint16_t format = KorvaneCadDoc::GetClipboardFormat();
    EXPECT_GE(format, 0xC000);
    EXPECT_EQ(KorvaneCadDoc::GetClipboardFormat(), format);
    EXPECT_EQ(GetClipboard().RegisterFormat(KorvaneCadDoc::ClipboardFormatName), format);

    // The toolkit's clipboard carries it under a MIME type of ours: type and subtype tokens
    // (no spaces or separators), so that other programs and the system can hold it.
    kcClipboardFormatNames names;
    const uint16_t id = names.Register(KorvaneCadDoc::ClipboardFormatName);
    const std::string type = names.MimeType(id);
    const std::string prefix = "application/x-calvora-";
    ASSERT_EQ(type.compare(0, prefix.size(), prefix), 0) << type;
    EXPECT_GT(type.size(), prefix.size());
    EXPECT_EQ(type.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-", prefix.size()), std::string::npos)
        << type;
    EXPECT_EQ(names.MimeType(kClipboardFormatText), "text/plain");
    EXPECT_EQ(names.MimeType(kClipboardFormatDib), "application/x-calvora-format-8");
}

} // namespace

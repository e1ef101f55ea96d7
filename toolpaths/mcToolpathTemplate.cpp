// Toolpath templates: the template object, its selection script, and the manager's template
// files (saving chosen toolpaths, loading them into another job bound to its layers).
#include "toolpaths/mcToolpathTemplate.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadObject.h"
#include "cad/kcGeometryFilter.h"
#include "cad/keEntityGroup.h"
#include "foundation/params/luaScriptSection.h"
#include "foundation/text/mcKeyedTexts.h"
#include "foundation/text/utMessages.h"
#include "platform/AtomicFile.h"
#include "platform/FileArchiveStream.h"
#include "toolpaths/mcIToolpathDocument.h"
#include "toolpaths/mcTemplateMissingLayers.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcTool.h"

CALVORA_IMPLEMENT_SERIAL(mcToolpathTemplate, mcToolpath, 1)

namespace {

constexpr unsigned kNothingLoaded = 814;

// Gives the template a tool of its own, cloned in the tool's present unit, so it does not share
// the source's. A null source or a toolpath without a tool gives null, which lets the constructor
// call this before it has checked its source.
std::unique_ptr<mcTool> CopyOfTool(const mcToolpath* source)
{
    const mcTool* tool = source ? source->GetTool() : nullptr;
    return tool ? tool->Clone(tool->IsMetric()) : nullptr;
}

// Keeps the order in which names were first seen, which is also the order in which missing layers
// are later listed and created. The search is linear.
void AddOnce(std::vector<std::string>& names, const std::string& name)
{
    if (std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(name);
}

std::string WithPath(const char* text, const std::string& path) { return mcFormatText(text, {path}); }

} // namespace

mcToolpathTemplate::mcToolpathTemplate() = default;

// The base is built before the body can test source, so each argument has its own fallback for
// null: an empty name, no tool and a default position. A null source then leaves the body before
// m_empty is cleared.
mcToolpathTemplate::mcToolpathTemplate(mcToolpath* source, const std::string& layerName, bool closedOnly)
    : mcToolpath(source ? source->GetName() : std::string(), CopyOfTool(source),
                 source ? source->GetPosData() : mcToolpathPosData(), nullptr)
{
    if (!source)
        return;
    m_empty = false;
    // A layer name wins over a filter stored in the source's parameters. SaveToolpathTemplate
    // passes a name only when there is no such filter, so the two do not compete there.
    if (!layerName.empty()) {
        m_layerName = layerName;
        m_script = BuildLayerSelectionScript(layerName, closedOnly);
        m_mode = LayerSelection;
    } else if (kcGeometryFilter::IsStoredIn(&source->GetParameters())) {
        m_mode = FilterSelection;
    }
    // Toolpaths saved together keep their common group id in the file; LoadToolpathTemplate swaps
    // it for a new one.
    SetGroupId(source->GetGroupId());
    // This also brings along a stored geometry filter, which GetSelectionLayers later reads from
    // the template's own parameters in FilterSelection mode.
    CopyParameters(*source);
    RemoveActiveSheet();
    SetUseSimulationColour(source->GetUseSimulationColour());
    SetSimulationColour(source->GetSimulationColour());
}

mcToolpathTemplate::~mcToolpathTemplate() = default;

void mcToolpathTemplate::Serialize(Archive& ar)
{
    // The base part comes first in both directions, followed by this class's own version number,
    // so the order here must match between storing and loading.
    mcToolpath::Serialize(ar);
    if (ar.IsStoring()) {
        ar << ArchiveVersion << m_empty << m_mode << m_layerName;
        ar.WriteObject(m_script.get());
        return;
    }
    int32_t version = 0;
    ar >> version;
    if (version > ArchiveVersion)
        ThrowWrongVersion("mcToolpathTemplate::Serialize");
    // The template's own values are read into locals and assigned only at the end, so a failure
    // leaves these four members as they were. The base part has already been read by then.
    bool empty = false;
    int32_t mode = NoSelection;
    std::string layerName;
    ar >> empty >> mode >> layerName;
    std::unique_ptr<luaScriptSection> script(ar.ReadObjectAs<luaScriptSection>());
    // A script written once and referred to again belongs to the template that read it first.
    if (script && !ar.LastReadWasNew())
        throw SerializeError("mcToolpathTemplate::Serialize - bad script");
    m_empty = empty;
    m_mode = mode;
    m_layerName = std::move(layerName);
    m_script = std::move(script);
}

// Sorts the layer names behind the template's selection into found and missing, adding to what the
// lists already hold. In LayerSelection mode the name goes into found without a look at the job,
// so callers still have to look the layer up. False means that no layer name could be given.
bool mcToolpathTemplate::GetSelectionLayers(std::vector<std::string>& found, std::vector<std::string>& missing)
{
    if (m_mode == LayerSelection) {
        if (m_layerName.empty())
            return false;
        AddOnce(found, m_layerName);
        return true;
    }
    if (m_mode != FilterSelection || !kcGeometryFilter::IsStoredIn(&GetParameters()))
        return false;
    kcGeometryFilter filter;
    std::vector<std::string> absent;
    // Reading splits the filter's layers into those of the active job and the missing ones.
    filter.ReadParameters(&GetParameters(), &absent);
    if (!filter.onlyOnLayers)
        return false;
    // One present layer is enough: for a filter on A and B in a job that has only A, found
    // receives A and B is not reported. Absent names are listed only when none of the filter's
    // layers is present.
    if (!filter.layerNames.empty()) {
        for (const std::string& name : filter.layerNames)
            AddOnce(found, name);
        return true;
    }
    for (const std::string& name : absent)
        AddOnce(missing, name);
    return !absent.empty();
}

// Replaces the template's sources with the ids of the objects now on the layer; objects added to
// the layer later are not included. A null or empty layer answers false and leaves the existing
// sources untouched.
bool mcToolpathTemplate::SetSourcesFromLayer(const kcCadLayer* layer)
{
    if (!layer || layer->GetObjects().IsEmpty())
        return false;
    auto sources = std::make_unique<keEntityGroup>();
    for (const kcCadObject* object : layer->GetObjects())
        sources->AddGuid(object->GetId());
    SetEntityGroup(std::move(sources));
    return true;
}

// Builds the script line by line; closedOnly changes a comment, the argument that admits open
// vectors and the message shown when nothing is found. An empty layer name gives no script at all.
std::unique_ptr<luaScriptSection> BuildLayerSelectionScript(const std::string& layerName, bool closedOnly)
{
    if (layerName.empty())
        return nullptr;
    auto script = std::make_unique<luaScriptSection>(1);
    // Kept in a named string because the array below holds its c_str() pointer, which has to stay
    // valid until the loop has handed over the last line.
    const std::string layerLine = "   local layer_name = \"" + layerName + "\"";
    const char* const lines[] = {
        "-- KORVANE LUA SCRIPT ",
        "  ",
        "function main()",
        "   ",
        "    -- Check we have a document loaded",
        "    doc = CadDocument()",
        "    if not doc.Exists then",
        "          DisplayMessageBox(\"No document loaded\")",
        "          return false",
        "     end",
        " ",
        "   -- clear current selection",
        "   local selection = doc.Selection",
        "   selection:Clear()",
        "   ",
        layerLine.c_str(),
        "   -- get layer",
        "   local layer = doc.LayerManager:FindLayerWithName(layer_name)",
        " ",
        "   if layer == nill then",
        "      DisplayMessageBox(\"No layer found with name = \" .. layer_name)",
        "      return false",
        "   end",
        "  ",
        "  ",
        closedOnly ? "   -- select all closed vectors on the layer"
                   : "   -- select all closed and open vectors on the layer",
        closedOnly ? "   if not SelectVectorsOnLayer(layer, selection, true, false, true) then"
                   : "   if not SelectVectorsOnLayer(layer, selection, true, true, true) then",
        closedOnly ? "      DisplayMessageBox(\"No closed vectors found on layer \" .. layer_name)"
                   : "      DisplayMessageBox(\"No vectors found on layer \" .. layer_name)",
        "      return false",
        "   end",
        "  ",
        "    return true",
        "end",
    };
    for (const char* line : lines)
        script->AddLine(line);
    return script;
}

// ---- the manager's template files ------------------------------------------------------------

bool mcToolpathManager::SaveToolpathTemplate(const std::string& fileName, bool current, mcToolpath* toolpath)
{
    // The document is needed further down to find the layer that a toolpath's sources lie on.
    mcIToolpathDocument* document = GetActiveToolpathDocument();
    if (fileName.empty() || m_toolpaths.empty() || !document)
        return false;
    std::vector<mcToolpath*> chosen;
    // A toolpath in a group goes through CollectGroup, which receives the list built so far; one
    // outside a group is checked here against being listed twice.
    auto addWithGroup = [&](mcToolpath* t) {
        if (t->HasGroupId())
            CollectGroup(t->GetGroupId(), chosen);
        else if (std::find(chosen.begin(), chosen.end(), t) == chosen.end())
            chosen.push_back(t);
    };
    // An explicit toolpath takes precedence over current, and with neither the visible toolpaths
    // are saved. Asking for the current one when there is none fails; it does not fall back to the
    // visible ones.
    if (toolpath) {
        addWithGroup(toolpath);
    } else if (current) {
        mcToolpath* currentToolpath = GetCurrentToolpath();
        if (!currentToolpath)
            return false;
        addWithGroup(currentToolpath);
    } else {
        for (const auto& t : m_toolpaths)
            if (t->IsVisible())
                addWithGroup(t.get());
    }
    if (chosen.empty())
        return false;

    std::vector<std::unique_ptr<mcToolpathTemplate>> templates;
    for (mcToolpath* t : chosen) {
        std::string layerName;
        // A stored filter already says what to select, so the layer is looked up only without one.
        // If no layer is found the name stays empty and the template gets no selection script.
        if (!kcGeometryFilter::IsStoredIn(&t->GetParameters()))
            if (const kcCadLayer* layer =
                    t->GetEntityGroup() ? document->FindGroupLayer(t->GetEntityGroup(), false) : nullptr)
                layerName = layer->GetName();
        templates.push_back(std::make_unique<mcToolpathTemplate>(t, layerName, false));
    }
    // Two failures are told apart: an exception is reported as a failed write, a plain false as a
    // file that could not be opened.
    bool written = false;
    try {
        written = WriteFileAtomically(fileName, [&](ArchiveStream& stream) {
            Archive ar(stream, Archive::Store);
            // File version, number of templates, then the templates themselves:
            // LoadToolpathTemplate reads in this same order.
            ar << mcToolpathTemplate::FileVersion << static_cast<int32_t>(templates.size());
            for (const auto& t : templates)
                ar.WriteObject(t.get());
        });
    } catch (const std::exception&) {
        ShowMessage(WithPath("Failed to write toolpath template to file\n%s", fileName));
        return false;
    }
    if (!written)
        ShowMessage(WithPath("Failed to open toolpath template file\n%s", fileName));
    return written;
}

// Tells whether a template has to go when the user chooses to leave out those without layers. A
// null template or one with another selection mode answers false and so is kept.
bool mcToolpathManager::TemplateLayersMissing(IKorvaneCadDocument* document, mcToolpathTemplate* t)
{
    if (!t || (t->GetSelectionMode() != mcToolpathTemplate::LayerSelection &&
               t->GetSelectionMode() != mcToolpathTemplate::FilterSelection))
        return false;
    std::vector<std::string> found, missing;
    if (!t->GetSelectionLayers(found, missing))
        return true;
    kcCadLayerManager* layers = document ? document->GetLayerManager() : nullptr;
    // none_of is true for an empty list, so a filter whose layers are all absent counts as
    // missing. With A and B in found and only B in the job the answer is false, and the template
    // stays.
    return !layers || std::none_of(found.begin(), found.end(),
                                   [&](const std::string& name) { return layers->FindLayerByName(name); });
}

// Reads and prepares the complete set before the first Add, so a file that fails halfway adds no
// toolpath to the job. In between, saved groups get new ids and the user is asked about missing
// layers.
bool mcToolpathManager::LoadToolpathTemplate(const std::string& fileName)
{
    mcIToolpathDocument* document = GetActiveToolpathDocument();
    kcCadLayerManager* layers = document ? document->GetLayerManager() : nullptr;
    if (fileName.empty() || !layers)
        return false;
    FileArchiveStream file;
    if (!file.Open(fileName, FileArchiveStream::ReadOnly)) {
        ShowMessage(WithPath("Failed to open toolpath template file\n%s", fileName));
        return false;
    }
    std::vector<std::unique_ptr<mcToolpathTemplate>> templates;
    std::vector<std::string> missingLayers;
    try {
        Archive ar(file, Archive::Load);
        int32_t version = 0, count = 0;
        ar >> version;
        // Tested before anything else is read, since a newer file may be laid out differently
        // after this number.
        if (version > mcToolpathTemplate::FileVersion)
            ThrowWrongVersion("mcToolpathManager::LoadToolpathTemplate");
        ar >> count;
        for (int32_t i = 0; i < count; ++i) {
            SerialObject* object = ar.ReadObject(mcToolpathTemplate::ThisClass());
            // An object that the archive merely refers to again already belongs to an earlier
            // unique_ptr in the list. The test therefore comes before ownership is taken, or the
            // same template would be deleted twice.
            if (!object || !ar.LastReadWasNew())
                throw SerializeError("mcToolpathManager::LoadToolpathTemplate - failed to read template");
            std::unique_ptr<mcToolpathTemplate> t(static_cast<mcToolpathTemplate*>(object));
            // A new id keeps the loaded toolpath distinct from one made by loading the same file
            // before.
            t->SetId(GUID::Create());
            const int32_t mode = t->GetSelectionMode();
            // A template without a layer or filter selection is dropped here. A file holding
            // nothing else ends in the message that nothing was loaded, not in a read error.
            if (mode != mcToolpathTemplate::LayerSelection && mode != mcToolpathTemplate::FilterSelection)
                continue;
            std::vector<std::string> found, missing;
            // Only LayerSelection templates get their sources bound here. For a filter the loop
            // over found binds nothing, and the filter stays in the template's parameters. A false
            // answer does not drop the template.
            if (t->GetSelectionLayers(found, missing)) {
                for (const std::string& name : found)
                    if (const kcCadLayer* layer = layers->FindLayerByName(name);
                        layer && mode == mcToolpathTemplate::LayerSelection)
                        t->SetSourcesFromLayer(layer);
                for (const std::string& name : missing)
                    AddOnce(missingLayers, name);
            }
            templates.push_back(std::move(t));
        }
    } catch (const std::exception&) {
        ShowMessage(WithPath("Failed to read toolpath template from file\n%s", fileName));
        return false;
    }
    (void)file.Close();

    // Each saved group becomes a group of its own, apart from the job's and from a second copy.
    std::vector<std::pair<GUID, GUID>> renamed; // old group, new group
    // Renaming goes through a list of pairs so that members of one group stay together: templates
    // in groups G, G and H receive new ids P, P and Q.
    for (const auto& t : templates) {
        if (!t->HasGroupId())
            continue;
        auto at =
            std::find_if(renamed.begin(), renamed.end(), [&](const auto& r) { return r.first == t->GetGroupId(); });
        // Inserting may move the vector's storage, so the iterator has to be taken from the call's
        // result.
        if (at == renamed.end())
            at = renamed.insert(renamed.end(), {t->GetGroupId(), GUID::Create()});
        t->SetGroupId(at->second);
    }

    if (!missingLayers.empty()) {
        // Any answer other than the two handled below keeps the templates and leaves the layers
        // missing.
        const int choice = AskMissingLayers(missingLayers);
        if (choice == mcMissingLayers::CreateLayers) {
            // The active layer is remembered and set again afterwards, so that adding layers does
            // not change where the user is working. The new layers start without objects, so no
            // sources are bound to them.
            kcCadLayer* active = layers->GetActiveLayer();
            for (const std::string& name : missingLayers)
                layers->AddLayer(std::make_unique<kcCadLayer>(name), -1);
            if (active)
                layers->SetActiveLayer(active);
        } else if (choice == mcMissingLayers::LeaveOutTemplates) {
            std::erase_if(templates, [&](const auto& t) { return TemplateLayersMissing(document, t.get()); });
        }
    }
    const bool any = !templates.empty();
    for (auto& t : templates)
        Add(std::move(t));
    // The file was read properly but left nothing to add, either from the start or after templates
    // were left out, so this has its own message.
    if (!any) {
        ShowMessageId(kNothingLoaded);
        return false;
    }
    return true;
}

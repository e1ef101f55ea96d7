// The SVG import: the bytes as a drawing's file, imported into a job that has a layer of its own.
// An import that fails must change nothing; one that succeeds adds only new layers, each named as
// a label of the drawing, and its one undo step (none when no layer came) takes exactly those away
// again.
#include <cstdint>
#include <set>
#include <string>

#include "document/DocumentClasses.h"
#include "document/kcdSvgLayers.h"
#include "document/tests/ClipboardJob.h"
#include "foundation/text/TextTrim.h"
#include "fuzz/FuzzSupport.h"
#include "platform/MessageBox.h"

namespace {

// The import's messages are expected; they are answered and forgotten.
struct SilentMessages : MessageHandler {
    int Show(WindowHandle, const std::string&, const std::string&, unsigned flags) override
    {
        return DefaultAnswer(flags);
    }
};

std::set<std::string> LayerNames(KorvaneCadDoc& document)
{
    std::set<std::string> names;
    for (const kcCadLayer* layer : document.GetLayers().GetLayers())
        names.insert(layer->GetName());
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (fuzz::RegisterOnce(), RegisterDocumentClasses(), true);
    (void)registered;
    static SilentMessages silent;
    static MessageHandler* const previous = InstallMessageHandler(&silent);
    (void)previous;
    static clipboardtest::ClipboardJob* job = [] {
        auto* made = new clipboardtest::ClipboardJob;
        made->document->GetLayers().CreateLayer("Cut", -1, 0, false, true, false, nullptr);
        made->document->GetUndoManager().Clear();
        return made;
    }();
    KorvaneCadDoc& document = *job->document;
    const std::set<std::string> before = LayerNames(document);
    const size_t count = document.GetLayers().GetLayerCount();

    kcdSvgLayers drawing;
    const bool readable = ReadSvgLayers(reinterpret_cast<const char*>(data), size, drawing);
    const std::string path = fuzz::ScratchFile("drawing.svg", data, size).string();
    geBox2 extents;
    const bool imported = document.ImportSvgFile(path, &extents, true);
    umUndoRedoManager& history = document.GetUndoManager();
    if (imported != readable || !extents.isUnset())
        __builtin_trap();
    if (!imported) {
        if (LayerNames(document) != before || history.GetUndoCount() != 0)
            __builtin_trap();
        return 0;
    }
    const std::set<std::string> after = LayerNames(document);
    if (document.GetLayers().GetLayerCount() < count || after.size() != document.GetLayers().GetLayerCount())
        __builtin_trap(); // two layers of one name
    for (const std::string& name : before)
        if (!after.count(name))
            __builtin_trap();
    std::set<std::string> labels;
    for (const std::string& label : drawing.labels)
        labels.insert(std::string(TrimWhiteSpace(label)));
    for (const std::string& name : after)
        if (!before.count(name) && !labels.count(name))
            __builtin_trap();
    // A step only when a layer came.
    if (after == before) {
        if (history.GetUndoCount() != 0)
            __builtin_trap();
        return 0;
    }
    if (history.GetUndoCount() != 1 || !history.Undo(&document) || LayerNames(document) != before)
        __builtin_trap();
    history.Clear();
    return 0;
}

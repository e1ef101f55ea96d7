#include "output/mcMachineControllerLink.h"

#include <cctype>

#include "foundation/text/mcKeyedTexts.h"
#include "foundation/text/utMessages.h"
#include "output/mcToolpathSaveRoutes.h"
#include "platform/ChildProcess.h"
#include "toolpaths/mcToolpathTexts.h"

namespace {

constexpr unsigned kStyle = 128;

bool Fail(const std::string& message)
{
    ShowMessage(message, kStyle);
    return false;
}

bool IsWordCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

} // namespace

mcMachineControllerLink::mcMachineControllerLink(const std::string& name) : m_name(name.empty() ? kProgId : name)
{
    Attach();
}

mcMachineControllerLink::~mcMachineControllerLink() = default;

bool mcMachineControllerLink::Attach()
{
    m_attached = false;
    ShowMessage("failed to find data on installed version of Mach", kStyle);
    return false;
}

void mcMachineControllerLink::PrepareForFile() {}

void mcMachineControllerLink::LoadFile(const std::string&) {}

bool NamesMachineController(const std::string& text)
{
    static const std::string word = "Mach";
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        if (at > 0 && IsWordCharacter(text[at - 1]))
            continue;
        size_t end = at + word.size();
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
            ++end;
        if (end == text.size() || !IsWordCharacter(text[end]))
            return true;
    }
    return false;
}

bool SendToolpathToMachine(mcToolpathSaveRoutes& routes, const std::string& path, const mcPostPInfo* post,
                           bool allVisible, mcToolpathInfo* info)
{
    if (path.empty() || !post || post->directOutput.empty())
        return Fail("Invalid arguments for SendToolpathToMachine()");
    const std::string& text = post->directOutput;
    if (NamesMachineController(text)) {
        mcMachineControllerLink link(text);
        if (link.IsAttached()) {
            link.PrepareForFile();
            if (!routes.SaveToolpaths(path, post, allVisible, info))
                return false;
            link.LoadFile(path);
            return true;
        }
        mcShowToolpathMessage(mcMsgNoController, {}, kStyle);
        const bool saved = routes.SaveToolpaths(path, post, allVisible, info);
        routes.SwitchOutputToDeviceOff();
        return saved;
    }
    const size_t bar = text.find('|');
    if (bar == std::string::npos) {
        ShowMessage(mcFormatText("Cant output to unknown machine\n%s", {text}), kStyle);
        routes.SwitchOutputToDeviceOff();
        return false;
    }
    std::string program;
    std::vector<std::string> words;
    if (!ReadProgramCommand(*post, text.substr(bar + 1), "%s", program, words))
        return false;
    if (!routes.SaveToolpaths(path, post, allVisible, info))
        return false;
    // No shell: the words of line 2, with the written file in place of %s inside them.
    ReplaceInWords(words, "%s", path);
    if (!StartDetachedProcess(program, words, {}))
        return Fail(mcFormatText("Failed to execute program\n\n%s\n", {program}));
    return true;
}

/*
 * Turns a folder tree into start page groups and later opens the file behind a chosen item. Scan
 * sorts each folder's files by extension, gives every file it accepts the next command id and
 * records it in the caller's utFFL under that id. OpenEntry goes the other way, from the id
 * through the same utFFL to the path, and picks the handler by extension. The list passed to
 * OpenEntry must therefore be the one Scan filled.
 */
#include "app/StartPageScan.h"

#include <cctype>
#include <fstream>

#include "app/KorvaneIdentity.h"
#include "foundation/files/utDirRead.h"
#include "foundation/files/utFFL.h"
#include "foundation/text/utMessages.h"
#include "platform/MessageBox.h"

namespace {

bool SameWithoutCase(const std::string& a, const char* b)
{
    // The casts matter, as tolower is undefined for negative char values.
    std::size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    // Both must end together, which keeps ".kjb" from matching ".kjb3d".
    return i == a.size() && b[i] == '\0';
}

std::string LastPart(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExtensionOf(const std::string& path)
{
    // Looks in the last part only, so a dot in a folder name does not count: "a.b/readme" has no
    // extension. The dot stays in the result, as in the literals it is compared with.
    const std::string name = LastPart(path);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

} // namespace

std::size_t StartPageScan::CompleteUtf8Length(const std::string& text)
{
    // Step back over continuation bytes to the lead byte of the last character.
    std::size_t lead = text.size();
    // The bytes 41 E2 82 step back once over 82 and stop at E2, which needs three bytes and has
    // two, so the answer is 1 and only 41 is kept. With AC added the character is complete and the
    // answer is 4.
    int continuation = 0;
    while (lead > 0 && continuation < 4 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) {
        --lead;
        ++continuation;
    }
    if (lead == 0)
        return continuation == 0 ? 0 : text.size(); // no lead byte: nothing to cut by
    const unsigned char byte = static_cast<unsigned char>(text[lead - 1]);
    std::size_t need = 1;
    if ((byte & 0xE0) == 0xC0)
        need = 2;
    else if ((byte & 0xF0) == 0xE0)
        need = 3;
    else if ((byte & 0xF8) == 0xF0)
        need = 4;
    const std::size_t have = static_cast<std::size_t>(continuation) + 1;
    if (byte < 0x80)
        return text.size();
    return have < need ? lead - 1 : text.size();
}

std::string StartPageScan::ReadInfoText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::string text(kInfoTextBytes, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer ends the read early; gcount tells how many bytes really came,
    // and the zero padding goes.
    text.resize(static_cast<std::size_t>(in.gcount()));
    text.resize(CompleteUtf8Length(text));
    return text;
}

bool StartPageScan::OpensWithShell(const std::string& extension)
{
    return SameWithoutCase(extension, ".wmv") || IsProgram(extension);
}

bool StartPageScan::IsProgram(const std::string& extension) { return SameWithoutCase(extension, ".exe"); }

std::vector<StartPageGroup> StartPageScan::Scan(const std::string& folder, const std::string& videoPrefix, utFFL& files)
{
    std::vector<StartPageGroup> groups;
    if (folder.empty())
        return groups;
    utDirRead lister;
    lister.SetFolder(folder, true);
    lister.SortFolders();

    int nextGroup = kFirstGroupId;
    unsigned nextCommand = kFirstFileCommand;
    // Adds a file unless the hundred commands are used up.
    auto add = [&](StartPageGroup& group, const utDirRead::Entry& found, int image, std::string caption,
                   std::string tooltip) {
        // The id is used up only when the file list takes the file, so ids stay without gaps
        // across groups: 33400 to 33499.
        if (nextCommand > kLastFileCommand)
            return false;
        utFFL_FileData* data = files.AddFile(found, static_cast<int>(nextCommand));
        if (!data)
            return false;
        group.items.push_back({nextCommand++, image, std::move(caption), std::move(tooltip)});
        return true;
    };

    for (const std::string& path : lister.GetFolders()) {
        if (nextCommand > kLastFileCommand)
            break;
        std::string name = LastPart(path);
        // "_Samples" is shown as "Samples", and only such a folder has its .kjb and .kjb3d files
        // listed.
        const bool jobFolder = !name.empty() && name[0] == '_';
        if (jobFolder)
            name.erase(0, 1);

        // One listing of the folder (in name order without case), sorted out by extension.
        utDirRead listing;
        listing.ReadFolder(path, "*", true, false);
        // Pointers to listing's entries, so listing must live until the three loops below are
        // done.
        std::vector<const utDirRead::Entry*> videos, jobs, programs;
        for (const utDirRead::Entry& found : listing.GetFiles()) {
            const std::string extension = ExtensionOf(found.path);
            if (SameWithoutCase(extension, ".wmv"))
                videos.push_back(&found);
            else if (jobFolder && (SameWithoutCase(extension, ".kjb") || SameWithoutCase(extension, ".kjb3d")))
                jobs.push_back(&found);
            else if (IsProgram(extension))
                programs.push_back(&found);
        }
        if (!videos.empty() || !jobs.empty())
            programs.clear();
        // Skipped before a group is made, so an empty folder uses up no group id.
        if (videos.empty() && jobs.empty() && programs.empty())
            continue;

        StartPageGroup& group = groups.emplace_back();
        group.groupId = nextGroup++;
        group.caption = name;
        // The name up to its first space, or all of it without one: "3 Pockets" reads info/3.txt
        // inside the folder.
        const std::string key = name.substr(0, name.find(' '));
        const std::string info = ReadInfoText(path + "/info/" + key + ".txt");

        for (const utDirRead::Entry* video : videos) {
            std::string fullName = LastPart(video->path);
            // Cuts four characters whatever their case; the extension match guarantees they are
            // there.
            fullName.resize(fullName.size() - 4); // ".wmv"
            add(group, *video, kVideoImage, videoPrefix + fullName, info.empty() ? video->path : info);
        }
        for (const utDirRead::Entry* job : jobs)
            add(group, *job, kJobImage, LastPart(job->path), job->path);
        for (const utDirRead::Entry* program : programs) {
            std::string caption = LastPart(program->path);
            caption.resize(caption.size() - 4); // ".exe"
            add(group, *program, kProgramImage, caption, info.empty() ? program->path : info);
        }
    }
    return groups;
}

bool StartPageScan::OpenEntry(const utFFL& files, int commandId, bool busy, const Actions& actions)
{
    // Refused before the lookup, so nothing is asked or opened while busy.
    if (busy)
        return false;
    const utFFL_FileData* entry = files.FindByCommandId(commandId);
    if (!entry || entry->path.empty())
        return false;
    if (!OpensWithShell(entry->extension)) {
        // Calling an empty std::function would throw, so a missing handler counts as nothing
        // opened.
        if (!actions.openJob)
            return false;
        actions.openJob(entry->path);
        return true;
    }
    // A program anywhere below the tutorial folder runs only when the user says so.
    if (IsProgram(entry->extension)) {
        const std::string question = FormatMessageId(kTextRunProgram, {entry->path});
        // Any answer but Yes, closing the box included, leaves the program alone.
        if (ShowMessage(question, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
            return false;
    }
    if (!actions.openWithShell)
        return false;
    actions.openWithShell(entry->path);
    return true;
}

#pragma once
// The hand-over of a written toolpath file to the program that drives the machine, for a post
// processor with DIRECT_OUTPUT. Two forms of the text: one naming the machine controller (the
// word Mach, or Mach followed by digits: Mach3, Mach4), reached through the controller's
// automation document; or "description|file", where the command-arguments file beside the .pp
// file gives the program (line 1) and its arguments with %s for the written file (line 2).
//
// The controller's automation interface does not exist on this platform, so the link never
// attaches: the file is still written to the target, so that the user can load it by hand.

#include <string>

#include "output/mcPostProcessorScanner.h"

class mcToolpathInfo;
class mcToolpathSaveRoutes;

class mcMachineControllerLink {
public:
    static constexpr const char* kProgId = "Mach4.Document";

    // Stores the name ("Mach4.Document" when empty) and attaches.
    explicit mcMachineControllerLink(const std::string& name);
    ~mcMachineControllerLink();
    mcMachineControllerLink(const mcMachineControllerLink&) = delete;
    mcMachineControllerLink& operator=(const mcMachineControllerLink&) = delete;

    // Finds the installed controller; here there is none: "failed to find data on installed
    // version of Mach", false.
    bool Attach();
    bool IsAttached() const { return m_attached; }
    // Tell the attached controller that a file comes, and which; nothing when not attached.
    void PrepareForFile();
    void LoadFile(const std::string& path);
    const std::string& GetName() const { return m_name; }

private:
    std::string m_name;
    bool m_attached = false;
};

// True when the DIRECT_OUTPUT text names the controller: "Mach" as a word of its own or followed
// only by digits, letter case as written.
bool NamesMachineController(const std::string& text);

// Writes the chosen toolpaths to the target and hands the file to the machine's program; true
// when the file was written and handed over (without a controller: when it was written).
bool SendToolpathToMachine(mcToolpathSaveRoutes& routes, const std::string& path, const mcPostPInfo* post,
                           bool allVisible, mcToolpathInfo* info);

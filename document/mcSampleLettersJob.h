#pragma once
// The built-in job of the examples and the end-to-end tests: the letters "O", "D" and "P" (outer
// boundaries with their counters, lines and arcs) and an open wavy underline, drawn on the first
// layer of a job document over a block of 300 x 200 x 18 mm with Z zero at the surface.
// MakeToolpaths cuts them with a built-in 6 mm end mill in passes of 3 mm down to 9 mm: an outside
// profile of the letters and the underline (beside it on its right, the tool's centre 3 mm below
// the line), and a pocket of the counters, both registered in the job's own toolpath manager. WriteMachineFile writes every registered toolpath into one file
// through a post processor.
//
// While it lives its document is the open job (so no other may be open), its block is the job's
// material block and its messages are recorded rather than shown; the destructor puts back what it
// replaced.

#include <memory>
#include <string>
#include <vector>

#include "toolpaths/mcToolpathOutput.h"

class kdContour;
class KorvaneCadDoc;
class mcTool;
class mcToolpath;
class mcToolpathManager;
class MessageHandler;
class RecordingMessageHandler;

struct mcSampleLetters {
    std::vector<std::unique_ptr<kdContour>> outlines; // the letters' outer boundaries, anticlockwise
    std::vector<std::unique_ptr<kdContour>> counters; // the holes inside them, clockwise
    std::unique_ptr<kdContour> underline;             // open
};

// The drawing, in millimetres, inside the block's 300 x 200 from its lower left corner.
mcSampleLetters mcMakeSampleLetters();

class mcSampleLettersJob {
public:
    mcSampleLettersJob();
    ~mcSampleLettersJob();
    mcSampleLettersJob(const mcSampleLettersJob&) = delete;
    mcSampleLettersJob& operator=(const mcSampleLettersJob&) = delete;

    // Draws the letters, selects them and makes both toolpaths; false (error says why, with the
    // messages the calculation showed) when either is not made.
    bool MakeToolpaths(std::string& error);
    // Every toolpath of the manager in its order into one machine file through the post processor
    // at postPath; false (error says why) when the post does not read or the file is not written.
    bool WriteMachineFile(const std::string& postPath, const std::string& path, std::string& error);

    mcToolpathManager& GetManager();
    KorvaneCadDoc& GetDocument() { return *m_document; }
    mcToolpath* GetProfile() const { return m_profile; }
    mcToolpath* GetPocket() const { return m_pocket; }
    const mcTool& GetTool() const { return *m_tool; }
    const mcSampleLetters& GetLetters() const { return m_letters; }

private:
    struct Hooks;
    std::unique_ptr<Hooks> m_hooks;
    std::unique_ptr<mcToolpathManager> m_manager;
    std::unique_ptr<KorvaneCadDoc> m_document;
    std::unique_ptr<mcTool> m_tool;
    mcSampleLetters m_letters;
    mcToolpath* m_profile = nullptr;
    mcToolpath* m_pocket = nullptr;
};

// Every toolpath of the manager in its order into one machine file through the post processor at
// postPath; false (error says why) when the post does not read, there is nothing to write or the
// file is not written.
bool mcWriteMachineFile(mcToolpathManager& manager, const std::string& postPath, const std::string& path,
                        std::string& error);

// An output that keeps every move the walk hands it, arcs whole.
class mcRecordingOutput : public mcToolpathOutput {
public:
    bool Supports(int32_t feature) override { return feature == ofArcs || feature == ofToolChange; }
    bool Begin(mcToolpathInfo*, mcToolpath*, utParameterList*) override { return true; }
    int StartToolpath(mcToolpathInfo*) override { return 0; }
    bool Move(const mcOutputMove& move, bool, const mcTool*) override
    {
        moves.push_back(move);
        return true;
    }
    bool End() override { return true; }

    std::vector<mcOutputMove> moves;
};

// The toolpath's moves as its walk hands them to an output that takes arcs; empty when the walk
// fails.
std::vector<mcOutputMove> mcWalkedMoves(mcToolpath& toolpath);

/*
 * Sets up a gtest fixture that runs document commands against a real KorvaneCadDoc while its
 * surroundings are replaced by recorders. The scoped members install their hooks when the fixture
 * is constructed, so they are in place before SetUp loads the texts and builds the job. A test
 * then adds vectors, selects them, calls Run or State, and reads the outcome from the message
 * boxes, the view's calls, the shell log or the tool log. TearDown drops the document first and
 * then resets the program-wide state that would otherwise reach the next test.
 */
#pragma once
// A job with two layers under a recording shell, recording form factories and keys the test
// holds, for the tests of the command table and the document's commands.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "components/KorvaneModelManager.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcCadTool.h"
#include "document/tests/CommandFakes.h"
#include "document/tests/DocumentFakes.h"
#include "foundation/services/AppProgress.h"
#include "foundation/text/utStringTable.h"
#include "geometry/kdContour.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"

namespace documenttest {

// A tool that logs being activated, deactivated and told of undo and redo.
template <class Base> class LoggingTool : public Base {
public:
    // The log is borrowed and must outlive the tool; the remaining arguments go unchanged to the
    // constructor of Base.
    template <class... Args> explicit LoggingTool(std::vector<std::string>* log, Args&&... args)
        : Base(std::forward<Args>(args)...), m_log(log)
    {
    }
    // Base::Activate is not called, so only the log entry results. A tool named "Node" given a
    // null view logs "activate Node without view".
    bool Activate(kcICadView* view) override
    {
        m_log->push_back("activate " + this->GetName() + (view ? "" : " without view"));
        return true;
    }
    void Deactivate(kcICadView* view) override
    {
        m_log->push_back("deactivate " + this->GetName() + (view ? "" : " without view"));
    }
    void OnUndoRedo(bool undo) override { m_log->push_back((undo ? "undo told " : "redo told ") + this->GetName()); }

private:
    std::vector<std::string>* m_log;
};

class DocumentCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        block.SetBlock(true, 200, 100, 10, 0, {0, 0}, 0);
        SetStringTable({{314, "Undo"},
                        {315, "Redo"},
                        {316, "Undo %s"},
                        {317, "Redo %s"},
                        {480, "nothing selected"},
                        {650, "nothing to scale"},
                        {654, "nothing to triangulate"},
                        {672, "nothing to slice"},
                        {839, "origin not lower left"},
                        {864, "leave rotary?"},
                        {930, "no draft"},
                        {1001, "drill banks"},
                        {9001, "move"}});
        NewJob();
        // Building the job may already have logged to the shell; clearing last leaves a test only
        // what it causes itself.
        shell.log.clear();
    }
    // A job of two layers with the view, in place of the one there was.
    void NewJob()
    {
        // The old document goes before its successor is built, because both use the same manager
        // and view. The layer pointers are borrowed from it, so they are dropped as well.
        document.reset();
        layers.clear();
        document = std::make_unique<KorvaneCadDoc>(&manager);
        document->AddView(&view);
        for (const char* name : {"Layer 1", "Layer 2"}) {
            auto layer = std::make_unique<kcCadLayer>(name);
            // The raw pointer is taken before the move below empties the unique_ptr.
            layers.push_back(layer.get());
            document->GetLayers().AddLayer(std::move(layer), -1);
        }
    }
    void TearDown() override
    {
        document.reset();
        SetJobSetupOpen(false);
        // These panels are reached through a global accessor and outlive the fixture, so they are
        // emptied by hand.
        GetProgramPanels().toolpathTiling.reset();
        GetProgramPanels().depthCameraWizard.reset();
        if (!LoadEnglishTexts())
            SetStringTable({});
    }
    // The program's English table in place of the fixture's few texts; false when none is found.
    static bool LoadEnglishTexts()
    {
        // The first candidate that loads wins; later ones are not tried.
        for (const auto& file : StringTableCandidates("ENU"))
            if (LoadStringTableFile(file))
                return true;
        return false;
    }

    // An open vector of line spans through the points on a layer (the first unless told).
    kcCadContour* AddOpenVector(std::vector<gePoint2> points, int layer = 0)
    {
        // At least one point is required, since front() is read unchecked; three points give two
        // spans.
        auto contour = std::make_unique<kdContour>();
        contour->MoveTo2D(points.front());
        for (size_t i = 1; i < points.size(); ++i)
            contour->LineTo2D(points[i]);
        return AddObject(std::make_unique<kcCadContour>(std::move(contour)), layer);
    }
    // The square has sides of 10 and its lower left corner at (x, 0): x = 20 reaches to (30, 10).
    // The last line returns to the start before JoinEnds is called.
    kcCadContour* AddSquare(double x, int layer = 0)
    {
        auto contour = std::make_unique<kdContour>();
        contour->MoveTo2D({x, 0});
        for (gePoint2 p : {gePoint2{x + 10, 0}, gePoint2{x + 10, 10}, gePoint2{x, 10}, gePoint2{x, 0}})
            contour->LineTo2D(p);
        contour->JoinEnds();
        return AddObject(std::make_unique<kcCadContour>(std::move(contour)), layer);
    }
    // Ownership passes to the layer and the returned pointer is only borrowed. The index is
    // unchecked and must be 0 or 1 after NewJob.
    template <class T> T* AddObject(std::unique_ptr<T> object, int layer = 0)
    {
        T* raw = object.get();
        layers[layer]->AddObject(std::move(object), true);
        return raw;
    }
    // Adds to whatever is already selected; nothing is deselected first.
    void Select(std::initializer_list<kcCadObject*> objects)
    {
        for (kcCadObject* object : objects)
            document->AddToSelection(object);
    }
    bool Run(int id) { return kcdCommandTable::Execute(*document, id); }
    RecordingCommandState State(int id)
    {
        RecordingCommandState state;
        kcdCommandTable::Update(*document, id, state);
        return state;
    }
    std::vector<std::string> Boxes() const
    {
        std::vector<std::string> texts;
        for (const auto& box : boxes.Boxes())
            texts.push_back(box.text);
        return texts;
    }
    // Counts from the fixture's construction, as neither SetUp nor NewJob clears the view's calls;
    // compare before and after to measure one command.
    int Invalidations() const
    {
        return int(std::count_if(view.calls.begin(), view.calls.end(),
                                 [](const auto& call) { return call.what == "invalidate"; }));
    }
    // The composite and working reliefs of a small job, without heights.
    KorvaneModelManager& MakeModel()
    {
        KorvaneModelManager& model = *document->GetModelManager();
        model.CreateWorkingModel(50000, false, false);
        model.CreateCompositeModel(false);
        return model;
    }

    testsupport::ScopedSettings settings;
    mcMaterialBlock block;
    // Both hooks hand out the address of block, which is declared earlier and so outlives them.
    testsupport::ScopedJobHooks jobHooks{{{}, [this] { return &block; }, [this] { return &block; }}};
    RecordingMessageHandler boxes;
    testsupport::ScopedMessageHandler handler{&boxes};
    std::set<int> keys;
    testsupport::ScopedAppHooks appHooks{[this] {
        utAppHooks hooks;
        // The set is consulted at each query, so a test can press or release keys between
        // commands.
        hooks.isKeyDown = [this](int key) { return keys.count(key) != 0; };
        return hooks;
    }()};
    CommandShell shell;
    RecordingFormFactories forms;
    std::vector<std::string> toolLog;
    testsupport::ScopedHooks<kcCadToolFactory, &InstallCadToolFactory> toolFactory{
        [this](const kcCadToolEntry& entry, KorvaneCadDoc* owner) -> std::unique_ptr<kcCadTool> {
            // Only this class keeps its real behaviour beneath the logging, with the entry's mode
            // and flag; other entries become a plain kcCadTool that carries their class name.
            if (std::string_view(entry.className) == "kcSelectTool")
                return std::make_unique<LoggingTool<kcSelectTool>>(&toolLog, entry.name, owner, entry.mode, entry.flag);
            return std::make_unique<LoggingTool<kcCadTool>>(&toolLog, entry.name, entry.className, owner);
        }};
    mcToolpathManager manager;
    RecordingCadView view;
    // Declared after the manager, view and hooks, so it is destroyed before them even if TearDown
    // has not reset it.
    std::unique_ptr<KorvaneCadDoc> document;
    std::vector<kcCadLayer*> layers;
};

} // namespace documenttest

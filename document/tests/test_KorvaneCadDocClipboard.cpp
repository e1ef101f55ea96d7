// Copy, cut, paste and delete of the job document through the in-memory clipboard, and the
// bitmap objects that pictures become. The fixture: a 200 x 100 mm job with two layers, three
// markers on the first, and two components with previews when a test asks for them.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cad/kcCadBitmap.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadMarker.h"
#include "cad/kcCadToolpathPreview.h"
#include "components/ComponentPreviews.h"
#include "components/KorvaneModelManager.h"
#include "components/cmInstanceNode.h"
#include "components/cmMeshModel.h"
#include "components/k3dTextureImage.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcClipboard.h"
#include "document/tests/DocumentFakes.h"
#include "foundation/imaging/KorvaneImage.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppProgress.h"
#include "foundation/text/utStringTable.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "tools/mcMaterialBlock.h"

using documenttest::RecordingAppShell;
using documenttest::RecordingCadView;

namespace {

// Height that AddComponent fills a relief with before it writes the cells that belong to the
// component. It lies below 2^24, so the cast to float there keeps it exact.
constexpr double N = 9999999.0;

// The clipboard of the test, installed for its life.
struct ScopedClipboard {
    // InstallClipboard hands back the clipboard that was in place before, which the destructor
    // puts back. The clipboard member is declared ahead of saved and so is already built when its
    // address is installed here.
    ScopedClipboard() : saved(InstallClipboard(&clipboard)) {}
    ~ScopedClipboard() { InstallClipboard(saved); }
    kcMemoryClipboard clipboard;
    kcIClipboard* saved;
};

// Each test gets a fresh document wired to fakes: the clipboard, the message boxes, the view and
// the material block all live in the fixture, so a test can set up a failure and then read what
// the document did about it. Objects are reached through raw pointers, since the layers own them.
class Clipboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        block.SetBlock(true, 200, 100, 10, 0, {0, 0}, 0);
        // Messages are told apart by these texts: a test that expects message 321 looks for
        // "refused" in the recorded box.
        SetStringTable({{318, "Layer 1"}, {321, "refused"}, {323, "busy"}, {415, "no image"}});
        document.emplace(&manager);
        document->AddView(&view);
        document->OnNewDocument();
        // A new job takes the saved block of new jobs; the tests' block comes after it.
        block.SetBlock(true, 200, 100, 10, 0, {0, 0}, 0);
        first = document->GetLayers().GetActiveLayer();
        auto second = std::make_unique<kcCadLayer>("B");
        // The raw pointer is taken before the move hands the layer to the document.
        other = second.get();
        document->GetLayers().AddLayer(std::move(second), -1);
        // Pastes that do not ask for the objects' own layers land on the active layer, so the
        // tests need it to be the first one whatever adding the second did.
        document->GetLayers().SetActiveLayer(first);
        for (int i = 0; i < 3; ++i) {
            // The markers stand at (10, 20), (20, 20) and (30, 20), and the tests compare pasted
            // positions with these numbers.
            auto marker = std::make_unique<kcCadMarker>(gePoint2{10.0 * (i + 1), 20.0}, "", 0, 5, 0, false, 200);
            markers.push_back(marker.get());
            first->AddObject(std::move(marker), false);
        }
    }
    void TearDown() override
    {
        // The document goes first, while the string table and the fakes it was built on still
        // exist.
        document.reset();
        // The test strings must not leak into later tests: the first table file that loads
        // replaces them, and if none does the table is left empty.
        for (const auto& file : StringTableCandidates("ENU"))
            if (LoadStringTableFile(file))
                return;
        SetStringTable({});
    }

    KorvaneModelManager& Models() { return *document->GetModelManager(); }
    // A component over cells 2..5 of a 10 x 10 mm grid at the origin, with its preview.
    cmInstanceNode* AddComponent(const std::string& name)
    {
        // The relief is only lent to the model manager through get() and is destroyed when this
        // method returns; the node that comes back is what the tests keep.
        auto relief = std::make_unique<cmMeshModel>(10, 10, 10.0, 10.0);
        relief->Reset(float(N));
        for (int r = 2; r <= 5; ++r)
            for (int c = 2; c <= 5; ++c)
                relief->SetHeight(c, r, 1.0f);
        return Models().AddComponentFromRelief(relief.get(), cmCombineMode::Add, true, name, false, nullptr, true,
                                               false);
    }
    kcCadObject* PreviewOf(const cmObjectNode* node)
    {
        // Looked up by id at each call, so no pointer to a preview has to outlive a cut or an
        // undo.
        return document->GetLayers().FindObjectById(node->GetPreviewId());
    }
    void Select(std::initializer_list<kcCadObject*> objects)
    {
        document->ClearSelection();
        // Adds in the order given. Several tests rely on the pasted selection coming back in that
        // same order.
        for (kcCadObject* object : objects)
            document->AddToSelection(object);
    }
    std::vector<kcCadObject*> Selected() { return {document->GetSelection().begin(), document->GetSelection().end()}; }
    std::vector<gePoint2> MarkerPoints(const std::vector<kcCadObject*>& objects)
    {
        std::vector<gePoint2> points;
        // Objects that are not markers are skipped, so a mixed selection yields only the points of
        // its markers.
        for (kcCadObject* object : objects)
            if (auto* marker = dynamic_cast<kcCadMarker*>(object))
                points.push_back(marker->GetPoint());
        return points;
    }
    size_t ObjectCount() { return document->GetLayers().GetObjectCount(); }
    const std::vector<uint8_t>* Block()
    {
        // The data can be asked for only between Open and Close, but the pointer stays in use
        // after Close because the vector belongs to the fake clipboard. A test that goes on to
        // offer another block copies the vector first.
        clip.clipboard.Open();
        const std::vector<uint8_t>* block = clip.clipboard.GetData(KorvaneCadDoc::GetClipboardFormat());
        clip.clipboard.Close();
        return block;
    }

    // The order of these members matters: they are destroyed in reverse, so the settings, hooks,
    // clipboard, manager and view outlive the document that uses them.
    testsupport::ScopedSettings settings;
    testsupport::ScopedUnits units{true};
    mcMaterialBlock block;
    // The job hooks read this pointer at every call, so a test can swap the material under a
    // living document by pointing it at another block.
    mcMaterialBlock* current = &block;
    testsupport::ScopedJobHooks jobHooks{{{}, [this] { return current; }, [this] { return current; }}};
    RecordingMessageHandler boxes;
    testsupport::ScopedMessageHandler handler{&boxes};
    RecordingAppShell shell;
    ScopedClipboard clip;
    mcToolpathManager manager;
    RecordingCadView view;
    // Optional because it must be built in SetUp, after the string table and the block are set,
    // and destroyed at a chosen moment in TearDown.
    std::optional<KorvaneCadDoc> document;
    kcCadLayer* first = nullptr;
    kcCadLayer* other = nullptr;
    std::vector<kcCadMarker*> markers;
};

// A picture as the clipboard holds it, with its resolution in pixels per metre.
std::vector<uint8_t> Dib(int width, int height, int32_t pelsPerMetre)
{
    // GetDib starts with the bitmap info header, which holds the horizontal and vertical
    // resolution as 32-bit little-endian numbers at offsets 24 and 28. The loop overwrites both:
    // 11811 is 0x2E23, so the bytes become 23 2E 00 00.
    std::vector<uint8_t> dib = KorvaneImage(width, height, 24).GetDib();
    for (int i = 0; i < 4; ++i) {
        dib[24 + i] = uint8_t(uint32_t(pelsPerMetre) >> (8 * i));
        dib[28 + i] = uint8_t(uint32_t(pelsPerMetre) >> (8 * i));
    }
    return dib;
}

} // namespace

TEST_F(Clipboard, CopyWritesTheVersionTheFlagsAndTheListAndPasteLaysCopiesOverTheOriginals)
{
    Select({markers[0], markers[2]});
    ASSERT_TRUE(document->CopySelection());
    const std::vector<uint8_t>* bytes = Block();
    ASSERT_TRUE(bytes);
    ASSERT_GT(bytes->size(), 10u);
    // The first four bytes are the version, 2, lowest byte first. Byte 4 is the has-components
    // flag, 0 here because only markers were copied, and byte 5 is the second flag. The object
    // list starts at byte 6.
    EXPECT_EQ(std::vector<uint8_t>(bytes->begin(), bytes->begin() + 6), (std::vector<uint8_t>{2, 0, 0, 0, 0, 1}));
    // The list as one new-class record.
    EXPECT_EQ((*bytes)[6], 0xFF);
    // Two bytes of 0xFF open the record. The class name begins at offset 12: 6 bytes of header, 2
    // of this tag and 4 more that are not checked.
    EXPECT_EQ((*bytes)[7], 0xFF);
    const std::string name = "kcCadObjectList";
    EXPECT_EQ(std::string(bytes->begin() + 12, bytes->begin() + 12 + long(name.size())), name);

    const size_t before = ObjectCount();
    // Cleared so that the check further down can only be satisfied by the paste.
    document->SetModifiedFlag(false);
    ASSERT_TRUE(document->DoEditPaste(false, true));
    EXPECT_EQ(ObjectCount(), before + 2);
    const std::vector<kcCadObject*> pasted = Selected();
    ASSERT_EQ(pasted.size(), 2u);
    // The copies keep the exact coordinates of the originals, with no offset, and keep the order
    // of the selection.
    EXPECT_EQ(MarkerPoints(pasted), (std::vector<gePoint2>{{10, 20}, {30, 20}}));
    for (kcCadObject* object : pasted) {
        // A copy needs an id of its own, because objects are found by id and two with the same one
        // could not be told apart.
        EXPECT_NE(object->GetId(), markers[0]->GetId());
        EXPECT_NE(object->GetId(), markers[2]->GetId());
        EXPECT_EQ(object->GetLayerId(), first->GetId());
    }
    EXPECT_TRUE(document->IsModified());
    // Neither the fixture's markers nor the copy left an undo step, so the single step is the
    // paste with both of its objects.
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 1u);
    ASSERT_TRUE(document->GetUndoManager().Undo(&*document));
    EXPECT_EQ(ObjectCount(), before);
}

TEST_F(Clipboard, PastingIntoOtherUnitsScalesAboutTheOrigin)
{
    struct Case {
        bool copiedMetric, pastedMetric;
        double factor;
    };
    // The marker at (20, 20) copied in millimetres and pasted in inches lands at 20 / 25.4 =
    // 0.787; copied in inches and pasted in millimetres it lands at 508. With equal units it stays
    // where it was.
    for (const Case& c : {Case{true, false, 0.03937007874015748}, Case{false, true, 25.4}, Case{true, true, 1.0}}) {
        // The units in force at the time of copying count, so they are set before the copy and
        // changed only afterwards.
        SetMetric(c.copiedMetric);
        ASSERT_TRUE(document->CopyObject(markers[1]));
        SetMetric(c.pastedMetric);
        ASSERT_TRUE(document->DoEditPaste(false, false));
        // A paste selects just what it pasted, so the selection holds the one new marker and not
        // those of earlier rounds.
        const std::vector<gePoint2> points = MarkerPoints(Selected());
        ASSERT_EQ(points.size(), 1u);
        EXPECT_DOUBLE_EQ(points[0].x, 20.0 * c.factor);
        EXPECT_DOUBLE_EQ(points[0].y, 20.0 * c.factor);
    }
}

TEST_F(Clipboard, WhatCannotBeCopiedLeavesTheClipboardAlone)
{
    // This text stands for the user's earlier clipboard content. Every refusal up to the PeekText
    // check must come before the clipboard is emptied.
    clip.clipboard.OfferText("kept");
    EXPECT_FALSE(document->CopySelection()) << "empty selection";
    EXPECT_FALSE(document->CopyObject(nullptr));
    EXPECT_FALSE(document->CopyToClipboard(nullptr));
    kcCadObjectList empty(false);
    EXPECT_FALSE(document->CopyToClipboard(&empty));
    // An outline is left out of a copy, so a selection made of nothing else counts as empty and
    // must not clear the clipboard either.
    auto outline = std::make_unique<kcCadToolpathOutline>();
    kcCadToolpathOutline* raw = outline.get();
    first->AddObject(std::move(outline), false);
    Select({raw});
    EXPECT_FALSE(document->CopySelection()) << "toolpath outlines only";
    EXPECT_EQ(clip.clipboard.PeekText(), "kept");
    EXPECT_FALSE(clip.clipboard.IsFormatAvailable(KorvaneCadDoc::GetClipboardFormat()));

    // The system refuses the block: message 321, and the clipboard is left empty.
    clip.clipboard.refuseData = true;
    EXPECT_FALSE(document->CopyObject(markers[0]));
    // One box in all: the refusals above were silent, and only the failure of the clipboard itself
    // is reported.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "refused");
    // The old text is gone because the clipboard is emptied before the new block is offered, and
    // the refusal comes after that.
    EXPECT_EQ(clip.clipboard.PeekText(), "");

    document->RemoveView(&view);
    // Accepting data again leaves the missing view as the only reason for the copy to fail.
    clip.clipboard.refuseData = false;
    EXPECT_FALSE(document->CopyObject(markers[0])) << "no view";
}

TEST_F(Clipboard, OpeningIsTriedTwiceHalfASecondApart)
{
    ASSERT_TRUE(document->CopyObject(markers[0]));
    struct Case {
        int64_t busyUntil;
        bool pasted;
    };
    // Free at once: one try at 0. Busy until 300: the try at 0 fails and the one at 500 succeeds.
    // Busy until 1000: both fail, the paste gives up and message 323 is shown.
    for (const Case& c : {Case{0, true}, Case{300, true}, Case{1000, false}}) {
        // The fake clock is set back for each case, so the recorded times count from the start of
        // that paste.
        clip.clipboard.clock = 0;
        clip.clipboard.busyUntil = c.busyUntil;
        clip.clipboard.openTimes.clear();
        boxes.Clear();
        EXPECT_EQ(document->DoEditPaste(false, false), c.pasted);
        const std::vector<int64_t> tries = c.busyUntil == 0 ? std::vector<int64_t>{0} : std::vector<int64_t>{0, 500};
        EXPECT_EQ(clip.clipboard.openTimes, tries);
        EXPECT_EQ(boxes.Boxes().size(), c.pasted ? 0u : 1u);
        if (!c.pasted) {
            EXPECT_EQ(boxes.Boxes()[0].text, "busy");
        }
        // Must hold after success and failure alike, since a clipboard left open would block its
        // next user.
        EXPECT_FALSE(clip.clipboard.IsOpen());
    }
}

TEST_F(Clipboard, DamagedOrForeignBlocksPasteNothing)
{
    Select({markers[0], markers[1]});
    ASSERT_TRUE(document->CopySelection());
    // A copy, because the offers below replace the data that the pointer from Block refers to.
    const std::vector<uint8_t> good = *Block();
    const uint16_t format = KorvaneCadDoc::GetClipboardFormat();
    std::vector<std::vector<uint8_t>> blocks;
    // Only version 2 is accepted. The neighbours on both sides are tried, and a value that would
    // be -2 if the field were read as signed.
    for (uint32_t version : {1u, 3u, 0xFFFFFFFEu}) {
        std::vector<uint8_t> other = good;
        for (int i = 0; i < 4; ++i)
            other[size_t(i)] = uint8_t(version >> (8 * i));
        blocks.push_back(other);
    }
    // The cuts leave an empty block, a broken version, a whole header without a list, half of the
    // data, and everything but the last byte.
    for (size_t cut : {size_t(0), size_t(3), size_t(6), good.size() / 2, good.size() - 1})
        blocks.emplace_back(good.begin(), good.begin() + long(cut));
    // With the active layer hidden, the loop can see whether a paste touches the layer before it
    // knows that the block is readable.
    first->SetVisible(false);
    const size_t before = ObjectCount();
    for (const std::vector<uint8_t>& bytes : blocks) {
        clip.clipboard.Offer(format, bytes);
        document->ClearSelection();
        // A failed paste must leave the user's selection as it was, so a marker that is not in the
        // block is selected beforehand.
        document->AddToSelection(markers[2]);
        EXPECT_FALSE(document->DoEditPaste(true, true)) << bytes.size();
        EXPECT_EQ(ObjectCount(), before);
        EXPECT_EQ(Selected(), std::vector<kcCadObject*>{markers[2]});
        EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 0u);
        EXPECT_FALSE(first->IsVisible()) << "a failed paste shows no layer";
    }
    // Unreadable data is passed over in silence; no message box appears for any of the blocks.
    EXPECT_TRUE(boxes.Boxes().empty());
    // The whole block shows the hidden active layer once it has been read.
    clip.clipboard.Offer(format, good);
    ASSERT_TRUE(document->DoEditPaste(true, true));
    EXPECT_TRUE(first->IsVisible());
}

TEST_F(Clipboard, OwnLayersPutObjectsBackWhereTheyCameFrom)
{
    auto onOther = std::make_unique<kcCadMarker>(gePoint2{5, 5}, "", 0, 5, 0, false, 200);
    kcCadMarker* fromOther = onOther.get();
    other->AddObject(std::move(onOther), false);
    Select({markers[0], fromOther});
    ASSERT_TRUE(document->CopySelection());
    // The active layer is fixed here so that the two pastes differ only in their first argument:
    // true returns each object to its own layer, false puts all of them on the active one.
    document->GetLayers().SetActiveLayer(first);
    ASSERT_TRUE(document->DoEditPaste(true, false));
    std::vector<GUID> layers;
    for (kcCadObject* object : Selected())
        layers.push_back(object->GetLayerId());
    EXPECT_EQ(layers, (std::vector<GUID>{first->GetId(), other->GetId()}));
    // The block is still on the clipboard after the first paste and can be pasted again.
    ASSERT_TRUE(document->DoEditPaste(false, false));
    for (kcCadObject* object : Selected())
        EXPECT_EQ(object->GetLayerId(), first->GetId());
}

TEST_F(Clipboard, ScriptTextKeepsPasteOfferedButPastesNothing)
{
    EXPECT_FALSE(KorvaneCadDoc::IsClipboardPasteAvailable());
    clip.clipboard.OfferText("-- KORVANE LUA SCRIPT\nprint(1)");
    EXPECT_TRUE(KorvaneCadDoc::IsClipboardPasteAvailable());
    EXPECT_FALSE(document->DoEditPaste(false, true));
    // The paste gives up before it even tries to open the clipboard, so script text cannot cause
    // the busy wait or its message.
    EXPECT_EQ(clip.clipboard.openTries, 0);
    // One character short of the marker, at 20, so the text counts as ordinary text and offers no
    // paste.
    clip.clipboard.OfferText("-- KORVANE LUA SCRIP");
    EXPECT_FALSE(KorvaneCadDoc::IsClipboardPasteAvailable()) << "the marker is 21 characters";
    clip.clipboard.Clear();
    // The clipboard is cleared first, so the picture alone has to make the paste available.
    clip.clipboard.Offer(kClipboardFormatDib, Dib(2, 2, 0));
    EXPECT_TRUE(KorvaneCadDoc::IsClipboardPasteAvailable());
}

TEST_F(Clipboard, APictureWinsOverTheProgramsData)
{
    ASSERT_TRUE(document->CopyObject(markers[0]));
    // 11811 pixels per metre times 0.0254 is 299.9994 dots per inch. The rounding to a whole
    // number is why the width, about 2.54 mm for 30 pixels, is compared with a tolerance.
    clip.clipboard.Offer(kClipboardFormatDib, Dib(30, 15, 11811)); // 300 dots per inch
    const size_t before = ObjectCount();
    ASSERT_TRUE(document->DoEditPaste(false, false));
    EXPECT_EQ(ObjectCount(), before + 1);
    const std::vector<kcCadObject*> selected = Selected();
    ASSERT_EQ(selected.size(), 1u);
    auto* bitmap = dynamic_cast<kcCadBitmap*>(selected[0]);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->GetName(), "FromClipboard");
    // The picture goes to the layer for bitmaps, not to the active layer as pasted objects do.
    EXPECT_EQ(bitmap->GetLayerId(), document->GetLayers().GetBitmapLayer()->GetId());
    EXPECT_NEAR(bitmap->GetExtents().width(), 30 * 25.4 / 300, 1e-3);
}

TEST_F(Clipboard, BitmapsAreSizedByTheirResolutionAndFittedToTheMaterial)
{
    mcMaterialBlock none;
    struct Case {
        int width, height;
        double dpi;
        bool material;
        geBox2 expected;
    };
    // The material is 200 x 100 mm: a picture of 1000 x 250 pixels at 25.4 dots per inch is
    // 1000 x 250 mm, scaled by 0.2 to 200 x 50; one of 0 dots per inch is taken at 300.
    for (const Case& c : {Case{254, 127, 254, true, geBox2({87.3, 43.65}, {112.7, 56.35})},
                          Case{1000, 250, 25.4, true, geBox2({0, 25}, {200, 75})},
                          Case{300, 600, 0, true, geBox2({87.3, 24.6}, {112.7, 75.4})},
                          Case{300, 600, 0, false, geBox2({0, 0}, {25.4, 50.8})}}) {
        SCOPED_TRACE(c.width);
        current = c.material ? &block : &none;
        auto image = std::make_unique<KorvaneImage>(c.width, c.height, 24);
        image->SetResolution(c.dpi, c.dpi);
        document->SetModifiedFlag(false);
        kcCadBitmap* bitmap = document->AddBitmapObject(std::move(image), "picture");
        ASSERT_TRUE(bitmap);
        const geBox2& box = bitmap->GetExtents();
        EXPECT_NEAR(box.min.x, c.expected.min.x, 1e-6);
        EXPECT_NEAR(box.min.y, c.expected.min.y, 1e-6);
        EXPECT_NEAR(box.max.x, c.expected.max.x, 1e-6);
        EXPECT_NEAR(box.max.y, c.expected.max.y, 1e-6);
        // A picture added is a change of the job, and one step of its history.
        EXPECT_TRUE(document->IsModified());
        EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 1u);
        // Emptied for the next case, which again expects exactly one step.
        document->GetUndoManager().Clear();
    }
    EXPECT_FALSE(document->AddBitmapObject(nullptr, "none"));
    EXPECT_FALSE(document->AddBitmapFromFile("/nowhere/picture.png", true, gePoint2()));
    // The null image and the missing file together raise one message.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "no image");
    EXPECT_FALSE(document->AddBitmapFromFile("", true, gePoint2()));
}

TEST_F(Clipboard, DeleteTakesTheSelectionWithOneStep)
{
    Select({markers[0], markers[2]});
    geBox2 box;
    document->DeleteSelection(&box);
    EXPECT_EQ(ObjectCount(), 1u);
    EXPECT_TRUE(document->GetSelection().IsEmpty());
    ASSERT_FALSE(box.isUnset());
    EXPECT_LE(box.min.x, 10.0);
    EXPECT_GE(box.max.x, 30.0);
    // The box covers the deleted markers at 10 and 30 with their drawn size, but must stay below
    // 40, so it cannot simply be the whole job.
    EXPECT_LT(box.max.x, markers[1]->GetPoint().x + 20.0);
    ASSERT_TRUE(document->GetUndoManager().Undo(&*document));
    EXPECT_EQ(ObjectCount(), 3u);
    // Undo brought the objects back but not their selection, so this call has nothing to delete.
    // It must reset the box left over from the first call.
    document->DeleteSelection(&box);
    EXPECT_TRUE(box.isUnset()) << "nothing selected";
    // The undone deletion no longer counts as a step to undo, and an empty deletion adds none.
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 0u);
}

TEST_F(Clipboard, CutIsOneStepThatBringsObjectsComponentsAndPreviewsBack)
{
    cmInstanceNode* a = AddComponent("A");
    cmInstanceNode* b = AddComponent("B");
    ASSERT_TRUE(a && b);
    // Ids are kept by value because the cut removes the node of A, after which the pointer to it
    // must not be used.
    const GUID aId = a->GetId(), aPreview = a->GetPreviewId(), bId = b->GetId();
    Select({PreviewOf(a), markers[1]});
    const size_t before = ObjectCount();
    // Adding the components may have left steps of its own; clearing them makes the count below
    // that of the cut alone.
    document->GetUndoManager().Clear();
    document->OnEditCut();
    EXPECT_FALSE(Models().FindNodeById(aId));
    ASSERT_TRUE(Models().FindNodeById(bId));
    // Two objects are gone, the preview of A and the marker. Cutting a preview takes its component
    // along, while B stays.
    EXPECT_EQ(ObjectCount(), before - 2);
    ASSERT_EQ(document->GetUndoManager().GetUndoCount(), 1u);
    EXPECT_EQ(document->GetUndoManager().GetUndoState(0)->GetNameId(), KorvaneCadDoc::UndoCut);

    ASSERT_TRUE(document->GetUndoManager().Undo(&*document));
    EXPECT_EQ(ObjectCount(), before);
    ASSERT_TRUE(Models().FindNodeById(aId));
    auto* preview = kcGetComponentPreview(document->GetLayers().FindObjectById(aPreview));
    ASSERT_TRUE(preview);
    // The restored preview must be tied to the node that now stands in the tree, not merely carry
    // its id.
    EXPECT_EQ(preview->GetComponent(), Models().FindNodeById(aId));

    // What was cut pastes back as a new component with its own preview.
    ASSERT_TRUE(document->DoEditPaste(false, false));
    // A, B and the pasted copy.
    EXPECT_EQ(Models().GetRoot().GetCount(), 3u);
    std::vector<kcCadObject*> pasted = Selected();
    ASSERT_EQ(pasted.size(), 2u);
    kcComponentPreview* copy = kcGetComponentPreview(pasted[0]);
    ASSERT_TRUE(copy);
    ASSERT_TRUE(copy->GetComponent());
    EXPECT_NE(copy->GetComponentId(), aId);
    // The link has to hold in both directions: the preview knows its component, and the component
    // carries the new preview's id rather than that of the original.
    EXPECT_EQ(copy->GetComponent()->GetPreviewId(), pasted[0]->GetId());
    EXPECT_EQ(document->GetUndoManager().GetUndoState(0)->GetNameId(), KorvaneCadDoc::UndoPasteComponents);
    ASSERT_TRUE(document->GetUndoManager().Undo(&*document));
    EXPECT_EQ(Models().GetRoot().GetCount(), 2u);
    EXPECT_EQ(ObjectCount(), before);
    ASSERT_TRUE(document->GetUndoManager().Redo(&*document));
    EXPECT_EQ(Models().GetRoot().GetCount(), 3u);
    EXPECT_EQ(ObjectCount(), before + 2);
}

TEST_F(Clipboard, PastedComponentsShowSelectedInTheOneRebuiltComposite)
{
    // The paste tints the composite once for its whole selection: the picture is the one a full
    // rebuild gives, the pasted components' cells tinted and the originals' not.
    cmInstanceNode* a = AddComponent("A");
    cmInstanceNode* b = AddComponent("B");
    ASSERT_TRUE(a && b);
    Select({PreviewOf(a), PreviewOf(b), markers[0]});
    ASSERT_TRUE(document->CopySelection());
    document->ClearSelection();
    // Rebuilds the composite with nothing selected, to give an untinted picture for comparison.
    Models().UpdateCompositeModel(false, false);
    auto picture = [&] {
        const k3dTextureImage* display = Models().GetDisplayTexture();
        // Copies the pixels out of the texture, since later rebuilds change what it shows.
        return std::vector<uint8_t>(display->GetBits(),
                                    display->GetBits() + display->GetRowStride() * display->GetHeight());
    };
    const std::vector<uint8_t> unselected = picture();

    ASSERT_TRUE(document->DoEditPaste(false, false));
    ASSERT_EQ(Models().GetRoot().GetCount(), 4u);
    int selectedNodes = 0;
    for (kcCadObject* object : Selected())
        if (kcComponentPreview* preview = kcIsComponentPreview(object) ? kcGetComponentPreview(object) : nullptr)
            selectedNodes += preview->GetComponent() && preview->GetComponent()->IsSelected();
    EXPECT_EQ(selectedNodes, 2);
    EXPECT_FALSE(a->IsSelected() || b->IsSelected());
    const std::vector<uint8_t> pasted = picture();
    EXPECT_NE(pasted, unselected);
    Models().UpdateCompositeModel(false, false);
    EXPECT_EQ(picture(), pasted);
}

TEST_F(Clipboard, CommandsRefuseWhileBusyOrSculpting)
{
    Select({markers[0]});
    {
        // The program counts as busy for the life of this object; leaving the block ends it.
        utWorkingFlag busy;
        document->OnEditDelete();
        document->OnEditCut();
        document->OnEditCopy();
    }
    EXPECT_EQ(ObjectCount(), 3u);
    EXPECT_FALSE(clip.clipboard.IsFormatAvailable(KorvaneCadDoc::GetClipboardFormat()));
    // While this form is open the job must not lose objects, so delete and cut are refused. Copy
    // changes nothing in the job and stays allowed.
    shell.modelling.formClasses.insert(std::string(kSculptingFormClass));
    document->OnEditDelete();
    document->OnEditCut();
    EXPECT_EQ(ObjectCount(), 3u);
    document->OnEditCopy();
    EXPECT_TRUE(clip.clipboard.IsFormatAvailable(KorvaneCadDoc::GetClipboardFormat()));
    shell.modelling.formClasses.clear();
    // The marker is still selected because the refused commands left the selection alone, so this
    // deletes exactly one object.
    document->OnEditDelete();
    EXPECT_EQ(ObjectCount(), 2u);
    document->OnEditPaste();
    // The marker comes back from the copy made while the form was open.
    EXPECT_EQ(ObjectCount(), 3u);
}

// A block whose previews come without their components (another program's, or one damaged on
// the way) would leave two previews standing for one component of this job, and deleting either
// would take the component from the other.
TEST_F(Clipboard, APreviewWithoutItsComponentIsLeftOut)
{
    cmInstanceNode* a = AddComponent("A");
    ASSERT_TRUE(a);
    Select({PreviewOf(a), markers[0]});
    ASSERT_TRUE(document->CopySelection());
    std::vector<uint8_t> block = *Block();
    ASSERT_EQ(block[4], 1) << "the has-components flag";
    // The flag now denies any components while the object list still holds the preview of A, whose
    // component is in the job.
    block[4] = 0;
    clip.clipboard.Offer(KorvaneCadDoc::GetClipboardFormat(), block);
    const size_t before = ObjectCount();
    ASSERT_TRUE(document->DoEditPaste(false, false));
    // Only the marker arrives; the preview is dropped instead of being tied to the existing A.
    EXPECT_EQ(ObjectCount(), before + 1);
    EXPECT_EQ(MarkerPoints(Selected()), (std::vector<gePoint2>{{10, 20}}));
    EXPECT_EQ(Models().GetRoot().GetCount(), 1u);
    // Counts over every layer, because a stray second preview need not be on the active one.
    int showingA = 0;
    for (kcCadLayer* layer : document->GetLayers().GetLayers())
        for (kcCadObject* object : layer->GetObjects())
            if (kcComponentPreview* preview = kcIsComponentPreview(object) ? kcGetComponentPreview(object) : nullptr)
                showingA += preview->GetComponentId() == a->GetId() ? 1 : 0;
    EXPECT_EQ(showingA, 1);
    // Only previews came: nothing is pasted.
    Select({PreviewOf(a)});
    ASSERT_TRUE(document->CopySelection());
    block = *Block();
    block[4] = 0;
    clip.clipboard.Offer(KorvaneCadDoc::GetClipboardFormat(), block);
    // With its only object dropped the paste has nothing left and reports failure, and the count
    // stays where the first paste put it.
    EXPECT_FALSE(document->DoEditPaste(false, false));
    EXPECT_EQ(ObjectCount(), before + 1);
}

/*
 * Exercises kcCadObjectList in its two forms, one that owns its objects and one that merely refers
 * to them. Objects that count their own deletion show when ownership moves into a list, stays with
 * the caller or comes back out. Other tests cover positions, appending, transforming and questions
 * put to all objects at once. The last ones write a list to a memory stream and read it back,
 * which turns a referring list into an owning one.
 */
#include "cad/kcCadObjectList.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "cad/kcCadMarker.h"
#include "cad/kcCadObject.h"
#include "foundation/ge/geMatrix3.h"
#include "testsupport/RecordBytes.h"

namespace {

// Objects that note their deletion, so that ownership shows.
class NotingObject : public kcCadObject {
public:
    // The counter belongs to the test and must outlive the object, since the destructor writes to
    // it.
    explicit NotingObject(int* deleted, bool movable = true) : m_deleted(deleted), m_movable(movable) {}
    ~NotingObject() override { ++*m_deleted; }
    bool CanTransform(uint32_t) const override { return m_movable; }
    // Counts the call even on an object that declares itself unmovable, so a test can see whether
    // the list asked first.
    void Transform(const geMatrix3&) override { ++transforms; }
    int transforms = 0;

private:
    int* m_deleted;
    bool m_movable;
};

std::vector<kcCadObject*> Items(const kcCadObjectList& list) { return {list.begin(), list.end()}; }

// Sends the list through a memory stream as an object, so the reader creates the list itself. The
// result belongs to the caller.
std::unique_ptr<kcCadObjectList> ReadBack(const kcCadObjectList& list)
{
    // The storing archive sits in its own scope so that it is finished before a second archive
    // reads the same stream.
    MemoryArchiveStream stream;
    {
        Archive ar(stream, Archive::Store);
        ar.WriteObject(&list);
    }
    Archive ar(stream, Archive::Load);
    return std::unique_ptr<kcCadObjectList>(ar.ReadObjectAs<kcCadObjectList>());
}

} // namespace

TEST(kcCadObjectList, OwningListDeletesItsObjectsNonOwningNever)
{
    int deleted = 0;
    auto ownedA = std::make_unique<NotingObject>(&deleted);
    auto ownedB = std::make_unique<NotingObject>(&deleted);
    // Kept because the unique_ptr is null after the move into the list.
    NotingObject* a = ownedA.get();
    {
        kcCadObjectList owning(true);
        EXPECT_TRUE(owning.AddTail(std::move(ownedA)));
        EXPECT_TRUE(owning.AddHead(std::move(ownedB)));
        EXPECT_EQ(ownedA, nullptr) << "a taken object moves";
        {
            kcCadObjectList refers(false);
            refers.AddTail(a);
            // Were the copy to own as well, both lists would delete the same two objects.
            kcCadObjectList copy(owning); // a copy only refers
            EXPECT_FALSE(copy.OwnsObjects());
            EXPECT_EQ(Items(copy), Items(owning));
        }
        // The referring list and the copy have ended by now, and neither deleted anything. The 2
        // deletions come when the owning list goes out of scope.
        EXPECT_EQ(deleted, 0);
    }
    EXPECT_EQ(deleted, 2);
}

TEST(kcCadObjectList, OwnershipFormsMoveOnlyWhatTheListTook)
{
    int deleted = 0;
    kcCadObjectList refers(false);
    auto kept = std::make_unique<NotingObject>(&deleted);
    // The rvalue forms move from their argument only on success, so the same pointer can be
    // offered again on the next line.
    EXPECT_FALSE(refers.AddTail(std::move(kept)));
    EXPECT_FALSE(refers.InsertBefore(refers.End(), std::move(kept)));
    ASSERT_NE(kept, nullptr) << "a list that does not own refuses, and the object stays with its caller";
    EXPECT_TRUE(refers.IsEmpty());
    EXPECT_FALSE(refers.AddHead(std::unique_ptr<kcCadObject>()));
    // A list that does not own has no ownership to give away, so taking from it is an error rather
    // than a null answer.
    EXPECT_THROW(refers.TakeHead(), std::logic_error);

    kcCadObjectList owning(true);
    EXPECT_FALSE(owning.AddTail(std::unique_ptr<kcCadObject>())) << "none is refused";
    EXPECT_TRUE(owning.IsEmpty());
    NotingObject* first = kept.get();
    ASSERT_TRUE(owning.InsertAfter(owning.End(), std::move(kept)));
    ASSERT_TRUE(owning.AddTail(std::make_unique<NotingObject>(&deleted)));
    std::unique_ptr<kcCadObject> head = owning.TakeHead();
    EXPECT_EQ(head.get(), first);
    EXPECT_EQ(owning.GetCount(), 1u);
    // TakeHead passed ownership to the caller, so the object dies here and not with the list.
    head.reset();
    EXPECT_EQ(deleted, 1);
    // The returned unique_ptr is not kept, so the object is deleted at the end of this statement.
    owning.TakeAt(owning.Begin());
    EXPECT_EQ(deleted, 2);
    EXPECT_TRUE(owning.IsEmpty());
}

TEST(kcCadObjectList, InsertsAtPositionsAndRemoves)
{
    // These objects live on the stack, so the list must not own them.
    kcCadObject a, b, c, d, e;
    kcCadObjectList list(false);
    EXPECT_TRUE(list.AddTail(&b));
    EXPECT_TRUE(list.AddHead(&a));
    EXPECT_TRUE(list.InsertAfter(list.End(), &d));    // none: append
    EXPECT_TRUE(list.InsertBefore(list.End(), &e));   // none: at the head
    EXPECT_TRUE(list.InsertAfter(list.Find(&b), &c)); // e a b c d
    EXPECT_EQ(Items(list), (std::vector<kcCadObject*>{&e, &a, &b, &c, &d}));
    // A referring list may hold the same object twice; d now stands second and last.
    EXPECT_TRUE(list.InsertBefore(list.Find(&a), &d));
    EXPECT_EQ(Items(list), (std::vector<kcCadObject*>{&e, &d, &a, &b, &c, &d}));
    // Removal goes by position and takes out just that entry. The other d stays at the tail until
    // RemoveTail.
    EXPECT_EQ(list.RemoveAt(std::next(list.Begin())), &d);
    EXPECT_EQ(list.RemoveHead(), &e);
    EXPECT_EQ(list.RemoveTail(), &d);
    EXPECT_EQ(Items(list), (std::vector<kcCadObject*>{&a, &b, &c}));
    EXPECT_EQ(list.FindById(c.GetId()), std::prev(list.End()));
    list.SetAt(list.Begin(), &e);
    EXPECT_EQ(list.GetHead(), &e);

    kcCadObjectList empty(false);
    EXPECT_THROW(empty.RemoveHead(), std::invalid_argument);
    EXPECT_THROW(empty.RemoveTail(), std::invalid_argument);
}

TEST(kcCadObjectList, AppendListCopiesOrTakesInOrder)
{
    kcCadObject a, b, c;
    kcCadObjectList from(false), to(false);
    from.AddTail(&a);
    from.AddTail(&b);
    to.AddTail(&c);
    // False leaves the source as it is; true, further down, empties it.
    EXPECT_TRUE(to.AppendList(from, false));
    EXPECT_EQ(from.GetCount(), 2u);
    EXPECT_EQ(Items(to), (std::vector<kcCadObject*>{&c, &a, &b}));
    kcCadObjectList taker(false);
    EXPECT_TRUE(taker.AppendList(from, true));
    EXPECT_TRUE(from.IsEmpty());
    EXPECT_EQ(Items(taker), (std::vector<kcCadObject*>{&a, &b}));
    EXPECT_TRUE(taker.AppendList(taker, false)); // ends after one pass
    EXPECT_EQ(Items(taker), (std::vector<kcCadObject*>{&a, &b, &a, &b}));
}

TEST(kcCadObjectList, TransformsOnlyWhatEveryObjectAccepts)
{
    int deleted = 0;
    NotingObject movable(&deleted), fixed(&deleted, false);
    kcCadObjectList list(false);
    // An empty list has nothing that objects, so the answer is true.
    EXPECT_TRUE(list.CanTransformAll(0x01));
    list.AddTail(&movable);
    EXPECT_TRUE(list.CanTransformAll(0x01));
    list.AddTail(&fixed);
    EXPECT_FALSE(list.CanTransformAll(0x01));
    // TransformAll does not ask CanTransform: the fixed object is transformed as well, which makes
    // 2 calls. Callers have to ask CanTransformAll first.
    list.TransformAll(geMatrix3::identity());
    EXPECT_EQ(movable.transforms + fixed.transforms, 2);
}

TEST(kcCadObjectList, KindsAndCommonLayer)
{
    kcCadMarker m1, m2;
    kcCadObject plain;
    kcCadObjectList list(false);
    GUID layer = GUID::Create();
    EXPECT_FALSE(list.IsAllKindOf(CALVORA_CLASS(kcCadMarker), false));
    EXPECT_FALSE(list.IsAllKindOf(CALVORA_CLASS(kcCadMarker), true));
    // With no objects the id is set to null, even though the variable held a fresh one.
    EXPECT_FALSE(list.GetCommonLayerId(layer));
    EXPECT_TRUE(layer.IsNull());

    const GUID first = GUID::Create(), second = GUID::Create();
    m1.SetLayer(first);
    m2.SetLayer(first);
    plain.SetLayer(second);
    list.AddTail(&m1);
    list.AddTail(&m2);
    EXPECT_TRUE(list.IsAllKindOf(CALVORA_CLASS(kcCadMarker), true));
    EXPECT_TRUE(list.GetCommonLayerId(layer));
    EXPECT_EQ(layer, first);
    list.AddTail(&plain);
    // The plain object among the markers does no harm when the flag is false, but spoils the
    // answer when it is true.
    EXPECT_TRUE(list.IsAllKindOf(CALVORA_CLASS(kcCadMarker), false));
    EXPECT_FALSE(list.IsAllKindOf(CALVORA_CLASS(kcCadMarker), true));
    EXPECT_TRUE(list.IsAllKindOf(CALVORA_CLASS(kcCadObject), true)); // a marker is an object
    EXPECT_FALSE(list.GetCommonLayerId(layer));
    // After a failed answer the variable still reads as the first layer, so callers must go by the
    // return value and not by the id.
    EXPECT_EQ(layer, first);

    const GUID before = m1.GetId();
    list.CreateNewIds();
    EXPECT_NE(m1.GetId(), before);
}

TEST(kcCadObjectList, ReadBackListOwnsItsObjectsInOrder)
{
    kcCadMarker marker({1, 2}, "Left", kcCadMarker::Cross, 5, 150, false, 0xFFFFFF);
    kcCadObject plain;
    kcCadObjectList list(false);
    list.AddTail(&marker);
    list.AddTail(&plain);

    const std::vector<uint8_t> record = testsupport::StoredRecord(list);
    // The list's own part is a 4 byte version, 1 byte for ownership and a 4 byte count, 9 in all.
    // Index 5 is therefore the lowest byte of the count.
    ASSERT_GE(record.size(), 9u);
    EXPECT_EQ(record[4], 0); // stored as written: not owning
    EXPECT_EQ(record[5], 2); // the count

    std::unique_ptr<kcCadObjectList> read = ReadBack(list);
    ASSERT_NE(read, nullptr);
    // The stored flag said not owning, but the objects were created by reading and nobody else
    // holds them, so the list that was read has to own them.
    EXPECT_TRUE(read->OwnsObjects());
    ASSERT_EQ(read->GetCount(), 2u);
    auto* readMarker = dynamic_cast<kcCadMarker*>(read->GetHead());
    ASSERT_NE(readMarker, nullptr);
    EXPECT_EQ(readMarker->GetText(), "Left");
    EXPECT_EQ(read->GetTail()->GetId(), plain.GetId());
    EXPECT_EQ(read->GetTail()->GetRuntimeClass(), CALVORA_CLASS(kcCadObject));

    kcCadObjectList other;
    testsupport::Bytes wrong;
    wrong.i32(2).u8(1).i32(0);
    EXPECT_EQ(testsupport::LoadRecordThrows(other, wrong.data), "kcCadObjectList::Serialize - wrong version");
}

TEST(kcCadObjectList, RepeatedReferencesAreOwnedOnce)
{
    // The same object listed twice comes back once the second time as a back reference; an owning
    // list must not take it twice.
    kcCadObject object;
    kcCadObjectList list(false);
    list.AddTail(&object);
    list.AddTail(&object);
    std::unique_ptr<kcCadObjectList> read = ReadBack(list);
    ASSERT_NE(read, nullptr);
    // Holding the entry twice would delete the object twice when the list ends.
    EXPECT_EQ(read->GetCount(), 1u);
}

// The contour's span list against std::list: the same random edits on both must leave the same
// order, forwards and backwards, and the same counts.

#include <gtest/gtest.h>

#include <iterator>
#include <list>
#include <random>
#include <vector>

#include "geometry/kdSpanList.h"

namespace {

// Stand-ins for spans: the list only stores and compares the pointers.
kdSpan* Tag(std::size_t i) { return reinterpret_cast<kdSpan*>((i + 1) * 64); }

void ExpectSame(const kdSpanList& ours, const std::list<kdSpan*>& reference, const char* what)
{
    ASSERT_EQ(ours.size(), reference.size()) << what;
    EXPECT_EQ(ours.empty(), reference.empty()) << what;
    EXPECT_EQ(std::vector<kdSpan*>(ours.begin(), ours.end()), std::vector<kdSpan*>(reference.begin(), reference.end()))
        << what;
    EXPECT_EQ(std::vector<kdSpan*>(ours.rbegin(), ours.rend()),
              std::vector<kdSpan*>(reference.rbegin(), reference.rend()))
        << what;
}

template <class List> auto At(List& list, std::size_t index) { return std::next(list.begin(), index); }

TEST(kdSpanList, RandomEditsMatchStdList)
{
    std::mt19937 random(11);
    kdSpanList a, b;
    std::list<kdSpan*> ra, rb;
    std::size_t next = 0;
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n)(random); };
    for (int step = 0; step < 4000; ++step) {
        const int op = static_cast<int>(pick(8));
        if (op <= 2) { // insert anywhere, end included
            const std::size_t at = pick(a.size());
            a.insert(At(a, at), Tag(next));
            ra.insert(At(ra, at), Tag(next));
            ++next;
        } else if (op == 3 && !a.empty()) {
            const std::size_t at = pick(a.size() - 1);
            const auto after = a.erase(At(a, at));
            EXPECT_EQ(std::distance(a.begin(), after), static_cast<std::ptrdiff_t>(at)) << "erase gives the next";
            ra.erase(At(ra, at));
        } else if (op == 4 && !a.empty()) { // rotate: a range of this list to its end
            const std::size_t at = pick(a.size());
            a.splice(a.end(), a, a.begin(), At(a, at));
            ra.splice(ra.end(), ra, ra.begin(), At(ra, at));
        } else if (op == 5) {
            a.reverse();
            ra.reverse();
        } else if (op == 6 && !a.empty()) { // one node over to the other list, and a range back
            const std::size_t at = pick(a.size() - 1), to = pick(b.size());
            b.splice(At(b, to), a, At(a, at));
            rb.splice(At(rb, to), ra, At(ra, at));
            const std::size_t first = pick(b.size()), last = first + pick(b.size() - first);
            const std::size_t where = pick(a.size());
            a.splice(At(a, where), b, At(b, first), At(b, last));
            ra.splice(At(ra, where), rb, At(rb, first), At(rb, last));
        } else if (op == 7) { // all of one list into the other
            const std::size_t where = pick(b.size());
            b.splice(At(b, where), a);
            rb.splice(At(rb, where), ra);
            a.splice(a.begin(), b);
            ra.splice(ra.begin(), rb);
        } else if (op == 8 && a.size() > 50) {
            a.pop_front();
            ra.pop_front();
        }
        ExpectSame(a, ra, "a");
        ExpectSame(b, rb, "b");
        if (HasFailure())
            return;
    }
    std::vector<kdSpan*> handed;
    const std::size_t count = a.size();
    a.ClearWith([&](kdSpan* span) { handed.push_back(span); });
    EXPECT_EQ(handed, std::vector<kdSpan*>(ra.begin(), ra.end()));
    EXPECT_EQ(handed.size(), count);
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.begin(), a.end());
}

} // namespace

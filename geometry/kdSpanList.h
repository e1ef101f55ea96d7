#pragma once
// The contour's list of span pointers: a doubly-linked list of nodes from the span pool, with the
// positions of std::list (a node stays put while others come and go, and names its slot, not the
// span, so a span replaced in place keeps the position). Written out here rather than taken from
// std::list so that linking, unlinking and the final free are inline: building a contour of line
// spans is dominated by them. Holds pointers only; the contour deletes the spans.

#include <cstddef>
#include <iterator>
#include <utility>

#include "geometry/kdSpanPool.h"

class kdSpan;

class kdSpanList {
    struct Link {
        Link* prev;
        Link* next;
    };
    struct Node : Link {
        kdSpan* span;
    };

    template <bool Const> class Iter {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = kdSpan*;
        using difference_type = std::ptrdiff_t;
        using pointer = std::conditional_t<Const, kdSpan* const*, kdSpan**>;
        using reference = std::conditional_t<Const, kdSpan* const&, kdSpan*&>;

        Iter() = default;
        template <bool C = Const, class = std::enable_if_t<C>> Iter(const Iter<false>& other) : m_link(other.m_link) {}

        reference operator*() const { return static_cast<Node*>(m_link)->span; }
        pointer operator->() const { return &static_cast<Node*>(m_link)->span; }
        Iter& operator++()
        {
            m_link = m_link->next;
            return *this;
        }
        Iter operator++(int)
        {
            Iter old = *this;
            m_link = m_link->next;
            return old;
        }
        Iter& operator--()
        {
            m_link = m_link->prev;
            return *this;
        }
        Iter operator--(int)
        {
            Iter old = *this;
            m_link = m_link->prev;
            return old;
        }
        friend bool operator==(const Iter& a, const Iter& b) { return a.m_link == b.m_link; }

    private:
        friend class kdSpanList;
        template <bool> friend class Iter;
        explicit Iter(Link* link) : m_link(link) {}
        Link* m_link = nullptr;
    };

public:
    using value_type = kdSpan*;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = kdSpan*&;
    using const_reference = kdSpan* const&;
    using iterator = Iter<false>;
    using const_iterator = Iter<true>;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    kdSpanList() noexcept { m_end.prev = m_end.next = &m_end; }
    kdSpanList(const kdSpanList&) = delete;
    kdSpanList& operator=(const kdSpanList&) = delete;
    ~kdSpanList() { clear(); }

    bool empty() const noexcept { return m_size == 0; }
    size_type size() const noexcept { return m_size; }

    iterator begin() noexcept { return iterator(m_end.next); }
    iterator end() noexcept { return iterator(&m_end); }
    const_iterator begin() const noexcept { return const_iterator(m_end.next); }
    const_iterator end() const noexcept { return const_iterator(const_cast<Link*>(&m_end)); }
    const_iterator cbegin() const noexcept { return begin(); }
    const_iterator cend() const noexcept { return end(); }
    reverse_iterator rbegin() noexcept { return reverse_iterator(end()); }
    reverse_iterator rend() noexcept { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }

    kdSpan*& front() { return static_cast<Node*>(m_end.next)->span; }
    kdSpan*& back() { return static_cast<Node*>(m_end.prev)->span; }
    kdSpan* front() const { return static_cast<const Node*>(m_end.next)->span; }
    kdSpan* back() const { return static_cast<const Node*>(m_end.prev)->span; }

    // The writable form of a position of this list.
    iterator Mutable(const_iterator position) noexcept { return iterator(position.m_link); }

    // Throws std::bad_alloc, the list unchanged, when no node can be had.
    iterator insert(const_iterator position, kdSpan* span)
    {
        Node* node = static_cast<Node*>(span_pool::Allocate(sizeof(Node)));
        node->span = span;
        Hook(node, position.m_link);
        ++m_size;
        return iterator(node);
    }
    void push_back(kdSpan* span) { insert(end(), span); }
    // The span of each element of the range, through get(element), in order at the end. The new
    // nodes are chained as they are made, their predecessor held here rather than read back from
    // the list each time. Throws std::bad_alloc, the list unchanged, when a node cannot be had.
    template <class Range, class Get> void Append(const Range& range, Get get)
    {
        Link* const last = m_end.prev;
        Link* prev = last;
        size_type added = 0;
        try {
            for (const auto& element : range) {
                Node* node = static_cast<Node*>(span_pool::Allocate(sizeof(Node)));
                node->span = get(element);
                node->prev = prev;
                node->next = &m_end;
                prev->next = node;
                prev = node;
                ++added;
            }
        } catch (...) {
            for (Link* link = last->next; added > 0; --added) {
                Link* next = link->next;
                span_pool::Free(link, sizeof(Node));
                link = next;
            }
            last->next = &m_end;
            throw;
        }
        m_end.prev = prev;
        m_size += added;
    }

    iterator erase(const_iterator position) noexcept
    {
        Link* link = position.m_link;
        Link* next = link->next;
        Unhook(link);
        --m_size;
        span_pool::Free(link, sizeof(Node));
        return iterator(next);
    }
    void pop_front() noexcept { erase(begin()); }
    void clear() noexcept
    {
        for (Link* link = m_end.next; link != &m_end;) {
            Link* next = link->next;
            span_pool::Free(link, sizeof(Node));
            link = next;
        }
        m_end.prev = m_end.next = &m_end;
        m_size = 0;
    }
    // Frees every node after handing its span to the function, in one pass from the front; the
    // nodes not yet reached stay linked (and end() stays end()) while the function runs.
    template <class F> void ClearWith(F onSpan) noexcept
    {
        for (Link* link = m_end.next; link != &m_end;) {
            Link* next = link->next;
            kdSpan* span = static_cast<Node*>(link)->span;
            span_pool::Free(link, sizeof(Node));
            onSpan(span);
            link = next;
        }
        m_end.prev = m_end.next = &m_end;
        m_size = 0;
    }

    // All of other's nodes, in order, before the position.
    void splice(const_iterator position, kdSpanList& other) noexcept
    {
        if (other.empty() || &other == this)
            return;
        Transfer(position.m_link, other.m_end.next, &other.m_end);
        m_size += other.m_size;
        other.m_size = 0;
    }
    void splice(const_iterator position, kdSpanList&& other) noexcept { splice(position, other); }
    // The node at it (of other, which may be this list) before the position.
    void splice(const_iterator position, kdSpanList& other, const_iterator it) noexcept
    {
        Link* link = it.m_link;
        if (link == position.m_link || link->next == position.m_link)
            return;
        Transfer(position.m_link, link, link->next);
        ++m_size;
        --other.m_size;
    }
    // The nodes first..last (exclusive) of other, which may be this list, before the position
    // (which lies outside the range).
    void splice(const_iterator position, kdSpanList& other, const_iterator first, const_iterator last) noexcept
    {
        if (first == last)
            return;
        if (&other != this) {
            const size_type moved = static_cast<size_type>(std::distance(first, last));
            m_size += moved;
            other.m_size -= moved;
        }
        Transfer(position.m_link, first.m_link, last.m_link);
    }

    void reverse() noexcept
    {
        Link* link = &m_end;
        do {
            std::swap(link->prev, link->next);
            link = link->prev; // the old next
        } while (link != &m_end);
    }

private:
    static void Hook(Link* link, Link* before) noexcept
    {
        link->next = before;
        link->prev = before->prev;
        before->prev->next = link;
        before->prev = link;
    }
    static void Unhook(Link* link) noexcept
    {
        link->prev->next = link->next;
        link->next->prev = link->prev;
    }
    // Moves first..last (exclusive) before the position.
    static void Transfer(Link* position, Link* first, Link* last) noexcept
    {
        if (position == last)
            return;
        Link* lastIn = last->prev;
        first->prev->next = last;
        last->prev = first->prev;
        lastIn->next = position;
        first->prev = position->prev;
        position->prev->next = first;
        position->prev = lastIn;
    }

    Link m_end; // the sentinel: next is the first node, prev the last
    size_type m_size = 0;
};

#include "cad/kcContourHandleList.h"

#include <iterator>

#include "geometry/kdSpan.h"

CALVORA_IMPLEMENT_DYNAMIC(kcContourHandle, kcHandle)
CALVORA_IMPLEMENT_DYNAMIC(kcContourHandleList, kcHandleList)

namespace {

gePoint2 XY(const gePoint3& p) { return {p.x, p.y}; }

} // namespace

kcContourHandle::~kcContourHandle() = default;

kcContourHandleList::kcContourHandleList(kcCadObject* object, kdContour* contour)
    : kcHandleList(object), m_contour(contour)
{
    Build();
}

kcContourHandleList::~kcContourHandleList() = default;

void kcContourHandleList::Build()
{
    DeleteHandles();
    m_shadow.reset();
    if (!m_contour || m_contour->IsEmpty())
        return;
    m_shadow = m_contour->Clone();
    if (!m_shadow)
        return;
    m_closed = m_contour->IsClosed();
    const kdContour::SpanList& spans = m_contour->GetSpanList();
    const kdContour::SpanList& shadowSpans = m_shadow->GetSpanList();
    auto shadow = shadowSpans.begin();
    int32_t index = 0;
    for (auto it = spans.begin(); it != spans.end(); ++it, ++shadow, ++index) {
        const kdSpan* span = *it;
        const auto kind = it == spans.begin() ? kcContourHandle::FirstNode : kcContourHandle::InnerNode;
        AddHandle(std::make_unique<kcContourHandle>(XY(span->GetStart()), index, kind, it, shadow));
        if (span->GetType() == kdSpan::TypeBezier) {
            AddHandle(std::make_unique<kcContourHandle>(span->GetControlPoint(0), index,
                                                        kcContourHandle::FirstControlPoint, it, shadow));
            AddHandle(std::make_unique<kcContourHandle>(span->GetControlPoint(1), index,
                                                        kcContourHandle::SecondControlPoint, it, shadow));
        }
    }
    if (!m_closed)
        AddHandle(std::make_unique<kcContourHandle>(XY(m_contour->EndPoint()), index, kcContourHandle::LastNode,
                                                    m_contour->TailPosition(), m_shadow->TailPosition()));
}

void kcContourHandleList::ApplyHandles(bool toShadow)
{
    kdContour* contour = toShadow ? m_shadow.get() : m_contour;
    if (!contour || contour->IsEmpty())
        return;
    for (size_t i = 0; i < GetCount(); ++i) {
        auto* handle = static_cast<kcContourHandle*>(HandleAt(static_cast<int>(i)));
        if (!handle->HasMoved())
            continue;
        const kdContour::Position position = toShadow ? handle->shadowSpan : handle->span;
        kdSpan* span = *position;
        switch (handle->kind) {
        case kcContourHandle::FirstNode:
            span->SetStart2D(handle->position);
            if (m_closed)
                contour->LastSpan()->SetEnd2D(handle->position);
            break;
        case kcContourHandle::InnerNode:
            span->SetStart2D(handle->position);
            (*std::prev(position))->SetEnd2D(handle->position);
            break;
        case kcContourHandle::LastNode: span->SetEnd2D(handle->position); break;
        case kcContourHandle::FirstControlPoint: span->SetControlPoint(0, handle->position); break;
        case kcContourHandle::SecondControlPoint: span->SetControlPoint(1, handle->position); break;
        default: break;
        }
    }
    contour->InvalidateCaches();
}

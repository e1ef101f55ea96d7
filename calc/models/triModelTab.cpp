#include "calc/models/triModelTab.h"

#include "calc/models/triModel.h"
#include "foundation/services/IKorvaneGraphicsView.h"

CALVORA_IMPLEMENT_SERIAL(triModelMargins, SerialObject, 1)
CALVORA_IMPLEMENT_SERIAL(triModelTab, k3dDrawable, 1)
CALVORA_IMPLEMENT_SERIAL(triModelTabList, k3dDrawable, 1)

namespace {
constexpr int32_t kMarginsVersion = 2;
constexpr int32_t kTabVersion = 2;
constexpr int32_t kTabListVersion = 1;

Archive& operator<<(Archive& ar, const gePoint3& p) { return ar << p.x << p.y << p.z; }
Archive& operator>>(Archive& ar, gePoint3& p) { return ar >> p.x >> p.y >> p.z; }
} // namespace

bool triModelMargins::IsInUse() const
{
    if (m_useSingleMargin)
        return m_singleMargin != 0.0;
    return m_left != 0.0 || m_right != 0.0 || m_bottom != 0.0 || m_top != 0.0;
}

void triModelMargins::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << kMarginsVersion << m_left << m_right << m_bottom << m_top << m_extra1 << m_extra2 << m_useSingleMargin
           << m_singleMargin << m_flag1 << m_flag2;
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, kMarginsVersion, "triModelMargins");
    ar >> m_left >> m_right >> m_bottom >> m_top >> m_extra1 >> m_extra2 >> m_useSingleMargin >> m_singleMargin >>
        m_flag1;
    if (version >= 2)
        ar >> m_flag2;
    else
        m_flag2 = true;
}

triModelTab::triModelTab() = default;

triModelTab::triModelTab(std::unique_ptr<triModel> model) : m_model(std::move(model)) {}

triModelTab::~triModelTab() = default;

void triModelTab::SetModel(std::unique_ptr<triModel> model)
{
    m_model = std::move(model);
    InvalidateBounds();
}

void triModelTab::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << kTabVersion;
        ar.WriteObject(m_model.get());
        ar << m_point1 << m_point2 << m_value1 << m_value2 << m_drawAsBox << m_code;
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, kTabVersion, "triModelTab");
    triModel* model = ar.ReadObjectAs<triModel>();
    // A back reference names a model owned elsewhere already.
    m_model.reset(model && ar.LastReadWasNew() ? model : nullptr);
    m_selected = false;
    ar >> m_point1 >> m_point2 >> m_value1 >> m_value2;
    if (version >= 2) {
        ar >> m_drawAsBox >> m_code;
    } else {
        m_drawAsBox = false;
        m_code = 0;
    }
    InvalidateBounds();
}

bool triModelTab::Draw(IKorvaneGraphicsView* view)
{
    if (!m_model)
        return false;
    const int32_t colour = m_selected ? kSelectedColour : kNormalColour;
    if (m_drawAsBox) {
        if (view) {
            view->SetColour(colour);
            view->DrawBox3(m_model->GetBounds());
        }
        return true;
    }
    m_model->SetColour(static_cast<uint32_t>(colour));
    return m_model->Draw(view);
}

bool triModelTab::ForEachTriangle(triTriangleCallback callback, void* context) const
{
    return m_model ? m_model->ForEachTriangle(callback, context) : true;
}

int64_t triModelTab::GetTriangleCount() const { return m_model ? m_model->GetTriangleCount() : 0; }

void triModelTab::ComputeBounds()
{
    if (m_model && !m_model->GetBounds().isUnset())
        SetCachedBounds(m_model->GetBounds());
}

triModelTabList::triModelTabList() = default;

triModelTabList::~triModelTabList() = default;

void triModelTabList::Add(std::unique_ptr<triModelTab> tab)
{
    if (!tab)
        return;
    m_tabs.push_back(std::move(tab));
    InvalidateBounds();
}

void triModelTabList::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << kTabListVersion << static_cast<int32_t>(m_tabs.size());
        for (const auto& tab : m_tabs)
            ar.WriteObject(tab.get());
        return;
    }
    int32_t version = 0, count = 0;
    ar >> version;
    CheckVersion(version, 1, kTabListVersion, "triModelTabList");
    ar >> count;
    for (int32_t i = 0; i < count; ++i) {
        triModelTab* tab = ar.ReadObjectAs<triModelTab>();
        if (tab && ar.LastReadWasNew())
            m_tabs.emplace_back(tab);
    }
    InvalidateBounds();
}

bool triModelTabList::Draw(IKorvaneGraphicsView* view)
{
    for (const auto& tab : m_tabs)
        if (!tab->Draw(view))
            return false;
    return true;
}

bool triModelTabList::ForEachTriangle(triTriangleCallback callback, void* context) const
{
    for (const auto& tab : m_tabs)
        if (!tab->ForEachTriangle(callback, context))
            return false;
    return true;
}

int64_t triModelTabList::GetTriangleCount() const
{
    int64_t count = 0;
    for (const auto& tab : m_tabs)
        count += tab->GetTriangleCount();
    return count;
}

void triModelTabList::ComputeBounds()
{
    geBox3 box;
    for (const auto& tab : m_tabs)
        box.extend(tab->GetBounds());
    if (!box.isUnset())
        SetCachedBounds(box);
}

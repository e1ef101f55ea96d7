#pragma once
// Small drawing objects for the layer tests: a box that is hit inside its extents and records
// what drew it, a picture kind of it, and a component-preview kind of it.

#include <cstdint>
#include <string>
#include <vector>

#include "cad/kcCadObject.h"
#include "cad/kcHitTestQuery.h"
#include "foundation/ge/geArchive.h"
#include "foundation/ge/geMatrix3.h"

namespace layertest {

// What the probes were asked to draw, in order: "name" for Draw, "name@x,y" for DrawTransformed
// (the placement's offset).
inline std::vector<std::string>& DrawLog()
{
    static std::vector<std::string> log;
    return log;
}

class BoxProbe : public kcCadObject {
    CALVORA_DECLARE_SERIAL(BoxProbe)
public:
    BoxProbe() = default;
    BoxProbe(std::string name, const geBox2& box) : m_name(std::move(name)), m_box(box) {}

    void Serialize(Archive& ar) override
    {
        kcCadObject::Serialize(ar);
        if (ar.IsStoring()) {
            ar << m_name;
        } else {
            ar >> m_name;
        }
        SerializeGeBox2(ar, m_box);
    }
    bool HitTest(kcHitTestQuery& query) override
    {
        if (!m_box.isInsideOrOn(query.cursor, query.tolerance))
            return false;
        query.SetResult(std::make_unique<kCursorHitInfo>(kCursorHitInfo::Span, this, query.cursor, query.cursor));
        return true;
    }
    void Draw(IKorvaneGraphicsView*, const kcCadLayer*, kcCadObject*) override { DrawLog().push_back(m_name); }
    void DrawTransformed(IKorvaneGraphicsView*, const geMatrix3& m, uint32_t, bool) override
    {
        DrawLog().push_back(m_name + "@" + std::to_string(int(m[0].z)) + "," + std::to_string(int(m[1].z)));
    }
    void CalculateExtents() override { m_extents = m_box; }
    // Moves the probe, as an edit of its geometry would.
    void SetBox(const geBox2& box)
    {
        m_box = box;
        InvalidateExtents();
    }
    const std::string& Name() const { return m_name; }

private:
    std::string m_name;
    geBox2 m_box;
};

class PictureProbe : public BoxProbe {
    CALVORA_DECLARE_SERIAL(PictureProbe)
public:
    using BoxProbe::BoxProbe;
    bool IsImageObject() const override { return true; }
    bool IsNonVectorObject() const override { return true; }
};

class PreviewProbe : public PictureProbe {
    CALVORA_DECLARE_SERIAL(PreviewProbe)
public:
    using PictureProbe::PictureProbe;
};

// Registers the probes for reading and the preview probe as a component preview; once.
void RegisterProbes();

inline const std::string& NameOf(const kcCadObject* object) { return static_cast<const BoxProbe*>(object)->Name(); }

} // namespace layertest

#pragma once
// What relief machining adds around and onto the relief: margins that widen (or, negative, cut)
// the machined grid on each side, and tabs: small 3D models whose triangles are merged into the
// relief so that material stays standing where they lie. A tab and the list of tabs are 3D-view
// drawables. Each record is stored led by its own version; a newer one throws
// "<class>::Serialize - wrong version".

#include <cstdint>
#include <memory>
#include <vector>

#include "calc/models/triIndexedTriMesh.h"
#include "foundation/services/k3dDrawable.h"

class triModel;

class triModelMargins : public SerialObject {
    CALVORA_DECLARE_SERIAL(triModelMargins)
public:
    // Widths added at the grid's minimum X, maximum X, minimum Y and maximum Y.
    double m_left = 0.0;
    double m_right = 0.0;
    double m_bottom = 0.0;
    double m_top = 0.0;
    // Stored and read back; no calculation reads them.
    double m_extra1 = 0.0;
    double m_extra2 = 0.0;
    // With the flag set the single margin stands for all four.
    bool m_useSingleMargin = true;
    double m_singleMargin = 0.0;
    bool m_flag1 = false;
    bool m_flag2 = false;

    // The single margin when its flag is set, else any of the four, is non-zero.
    bool IsInUse() const;
    // The four margins in force: the single one four times when its flag is set.
    double GetLeft() const { return m_useSingleMargin ? m_singleMargin : m_left; }
    double GetRight() const { return m_useSingleMargin ? m_singleMargin : m_right; }
    double GetBottom() const { return m_useSingleMargin ? m_singleMargin : m_bottom; }
    double GetTop() const { return m_useSingleMargin ? m_singleMargin : m_top; }

    // Version 2: the six doubles, the flag, the single margin, the two bools. Version 1 has no
    // second bool and reads it as true.
    void Serialize(Archive& ar) override;
};

class triModelTab : public k3dDrawable {
    CALVORA_DECLARE_SERIAL(triModelTab)
public:
    static constexpr int32_t kSelectedColour = 4605640; // RGB 200, 70, 70
    static constexpr int32_t kNormalColour = 11166820;  // RGB 100, 100, 170

    triModelTab();
    explicit triModelTab(std::unique_ptr<triModel> model);
    ~triModelTab() override;

    // Version 2: the model as an object record, the two points, the two doubles, draw-as-box and
    // the int; version 1 stops after the two doubles. The selection is never stored.
    void Serialize(Archive& ar) override;
    // False without a model. As a box: the model's bounds in the tab's colour; else the model in it.
    bool Draw(IKorvaneGraphicsView* view) override;

    triModel* GetModel() const { return m_model.get(); }
    void SetModel(std::unique_ptr<triModel> model);
    bool IsSelected() const { return m_selected; }
    void SetSelected(bool selected) { m_selected = selected; }
    bool GetDrawAsBox() const { return m_drawAsBox; }
    void SetDrawAsBox(bool box) { m_drawAsBox = box; }

    // The model's triangle walk; true without a model.
    bool ForEachTriangle(triTriangleCallback callback, void* context) const;
    int64_t GetTriangleCount() const;

    // Stored and read back; no calculation reads them.
    gePoint3 m_point1;
    gePoint3 m_point2;
    double m_value1 = 0.0;
    double m_value2 = 0.0;
    int32_t m_code = 0;

protected:
    // The model's bounds; unset without a model.
    void ComputeBounds() override;

private:
    bool m_selected = false;
    std::unique_ptr<triModel> m_model;
    bool m_drawAsBox = false;
};

class triModelTabList : public k3dDrawable {
    CALVORA_DECLARE_SERIAL(triModelTabList)
public:
    triModelTabList();
    ~triModelTabList() override;

    // Version 1 only: count, each tab as an object record; read tabs are appended.
    void Serialize(Archive& ar) override;
    // The tabs in order; false at the first tab that cannot draw, the later ones left undrawn.
    bool Draw(IKorvaneGraphicsView* view) override;

    void Add(std::unique_ptr<triModelTab> tab);
    int GetCount() const { return static_cast<int>(m_tabs.size()); }
    triModelTab* GetAt(int i) const { return m_tabs[static_cast<size_t>(i)].get(); }
    bool IsEmpty() const { return m_tabs.empty(); }

    // Every tab's triangles in order; false at the first stop.
    bool ForEachTriangle(triTriangleCallback callback, void* context) const;
    int64_t GetTriangleCount() const;

protected:
    // The union of the tabs' set bounds.
    void ComputeBounds() override;

private:
    std::vector<std::unique_ptr<triModelTab>> m_tabs;
};

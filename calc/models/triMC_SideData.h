#pragma once
// The records relief machining keeps for each side of the work: the machining hints (typed values,
// at most one of each type), the side data that carries them with a side code and the A values,
// an owning array of side data, and the depth record of the relief machining manager. Each is
// stored in the class-library archive led by its own version; a newer version throws
// "<class>::Serialize - wrong version".

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/params/utParameterObject.h"
#include "platform/Archive.h"

class triMC_HintList : public SerialObject {
    CALVORA_DECLARE_SERIAL(triMC_HintList)
public:
    // Types 0 to 4 are known; relief machining reads type 4 only (cells below the floor kept).
    static constexpr int32_t kLastHintType = 4;
    static constexpr int32_t kKeepBelowFloorHint = 4;

    triMC_HintList() = default;
    triMC_HintList(const triMC_HintList&) = default;
    triMC_HintList& operator=(const triMC_HintList&) = default;
    ~triMC_HintList() override;

    // True when a hint of the type exists; its value goes to *value when given.
    bool GetHint(int32_t type, double* value = nullptr) const;
    // Replaces the value of that type's hint, or appends a new hint.
    void SetHint(int32_t type, double value);
    // Each of other's hints in order replaces or is appended; always true.
    bool MergeHints(const triMC_HintList& other);
    void Clear() { m_hints.clear(); }
    int GetCount() const { return static_cast<int>(m_hints.size()); }
    // Hint i as (type, value); i below GetCount.
    const std::pair<int32_t, double>& GetAt(int i) const { return m_hints[static_cast<size_t>(i)]; }

    // Version 1: count, then type and value per hint. Reading appends the hints of types 0 to 4
    // and skips the others.
    void Serialize(Archive& ar) override;

private:
    std::vector<std::pair<int32_t, double>> m_hints;
};

class triMC_SideData : public triMC_HintList, public utParameterObject {
    CALVORA_DECLARE_SERIAL(triMC_SideData)
public:
    triMC_SideData() = default;
    ~triMC_SideData() override;

    int32_t GetSideCode() const { return m_sideCode; }
    void SetSideCode(int32_t code) { m_sideCode = code; }
    double GetA() const { return m_a; }
    void SetA(double a) { m_a = a; }
    double GetHomeA() const { return m_homeA; }
    void SetHomeA(double a) { m_homeA = a; }

    // The hints, the parameters, then version 2, side code, A and home A. Version 1 has no home A
    // and takes A for it.
    void Serialize(Archive& ar) override;

private:
    int32_t m_sideCode = -1;
    double m_a = 0.0;
    double m_homeA = 0.0;
};

class triMC_SideDataArray : public SerialObject {
    CALVORA_DECLARE_SERIAL(triMC_SideDataArray)
public:
    triMC_SideDataArray() = default;
    ~triMC_SideDataArray() override;

    void Add(std::unique_ptr<triMC_SideData> side) { m_sides.push_back(std::move(side)); }
    int GetCount() const { return static_cast<int>(m_sides.size()); }
    triMC_SideData* GetAt(int i) const { return m_sides[static_cast<size_t>(i)].get(); }
    void Clear() { m_sides.clear(); }

    // Version 1: count, each side data as an object record. Reading empties the array first and
    // skips records that read as none.
    void Serialize(Archive& ar) override;

private:
    std::vector<std::unique_ptr<triMC_SideData>> m_sides;
};

// The manager's depth record: stored and read back, read by no calculation.
class triMachiningDepths : public SerialObject {
    CALVORA_DECLARE_SERIAL(triMachiningDepths)
public:
    int32_t m_value = 0;
    double m_depths[6] = {0, 0, 0, 0, 0, 0};
    bool m_flag = true;

    // Version 2: the int, six doubles, the bool; version 1 has no bool and keeps it true.
    void Serialize(Archive& ar) override;
};

#pragma once
// Small drill bank heads for the tests: spindle 0 is the corner, then the rest of the X row,
// then the rest of the Y row, numbered by their list position.

#include <vector>

#include "calc/creation/mcDrillBankTemplate.h"

namespace drillbank_test {

struct HeadSpec {
    int x = 3;
    int y = 2;
    double pitch = 32.0;
    std::vector<double> xDiameters; // per X row index; 5 when missing
    std::vector<double> yDiameters; // per Y row index (index 0 is the corner); 5 when missing
    int reference = 0;
    double diameterTolerance = 0.5;
    double stepdown = 3.0;
};

inline mcDrillBankData MakeHeadData(const HeadSpec& spec)
{
    mcDrillBankData head;
    head.SpindlesX = spec.x;
    head.SpindlesY = spec.y;
    head.Pitch = spec.pitch;
    head.Length2 = 12.5;
    head.ReferenceSpindle = spec.reference;
    head.DiameterTolerance = spec.diameterTolerance;
    head.Stepdown = spec.stepdown;
    head.Flag1 = true;
    const auto diameter = [](const std::vector<double>& list, int i) {
        return size_t(i) < list.size() ? list[size_t(i)] : 5.0;
    };
    int number = 0;
    for (int i = 0; i < spec.x; ++i) {
        mcDrillBankSpindle s;
        s.Number = number++;
        s.IndexX = i;
        s.InRowX = true;
        s.InRowY = i == 0;
        s.Diameter = diameter(spec.xDiameters, i);
        s.OutputValue = 1 << s.Number;
        head.Spindles.push_back(s);
    }
    for (int i = 1; i < spec.y; ++i) {
        mcDrillBankSpindle s;
        s.Number = number++;
        s.IndexY = i;
        s.InRowY = true;
        s.Diameter = diameter(spec.yDiameters, i);
        s.OutputValue = 1 << s.Number;
        head.Spindles.push_back(s);
    }
    return head;
}

inline mcToolData HeadCuttingData()
{
    mcToolData data;
    data.m_inMM = true;
    data.m_diameter = 99.0;
    data.m_feedRate = 20.0;
    data.m_plungeRate = 5.0;
    data.SetName(std::string("Bank"));
    return data;
}

inline mcDrillBankTemplate MakeHead(const HeadSpec& spec)
{
    return mcDrillBankTemplate(MakeHeadData(spec), HeadCuttingData());
}

} // namespace drillbank_test

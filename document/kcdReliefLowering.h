#pragma once
// kcdReliefLowering: lowers every cell with height of a relief by an amount for as long as it
// lives and raises them back when it goes, however its scope ends (a failed call, an
// exception), so that a relief lent to a call that wants it lowered comes back at its heights.
// A zero amount or no relief changes nothing.

#include "components/cmMeshModel.h"

class kcdReliefLowering {
public:
    kcdReliefLowering(cmMeshModel* relief, float amount) : m_relief(amount != 0.0f ? relief : nullptr), m_amount(amount)
    {
        if (m_relief)
            m_relief->Subtract(m_amount);
    }
    ~kcdReliefLowering()
    {
        if (m_relief)
            m_relief->Add(m_amount);
    }
    kcdReliefLowering(const kcdReliefLowering&) = delete;
    kcdReliefLowering& operator=(const kcdReliefLowering&) = delete;

private:
    cmMeshModel* m_relief;
    float m_amount;
};

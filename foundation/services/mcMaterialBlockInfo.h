#pragma once
// What the foundation reads of the job's material block: its units and its size. The material
// block of the tools subsystem (mcMaterialBlock) derives from this interface and the application
// installs it with the other hooks (AppJobUnits.h); the foundation sees nothing else of it.
// Every size is in the block's own units and is 0 while the block's box is unset.

#include "foundation/ge/gePoint.h"

class mcMaterialBlockInfo {
public:
    virtual bool IsInMM() const = 0;      // true for millimetres, false for inches
    virtual double GetWidth() const = 0;  // extent in x
    virtual double GetHeight() const = 0; // extent in y
    virtual double Thickness() const = 0; // extent in z
    // The box's minimum corner in job coordinates (the reliefs lie over the block from there);
    // unset coordinates while the box is unset.
    virtual gePoint3 GetMinCorner() const = 0;
    // Where Z zero lies: 0 on the top surface, 1 in the middle of the thickness, 2 at the bottom.
    virtual int GetZOrigin() const = 0;

protected:
    ~mcMaterialBlockInfo() = default;
};

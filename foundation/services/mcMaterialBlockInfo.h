#pragma once
// What the foundation reads of the job's material block: its units and its size. The material
// block of the tools subsystem (mcMaterialBlock) derives from this interface and the application
// installs it with the other hooks (AppJobUnits.h); the foundation sees nothing else of it.
// Every size is in the block's own units and is 0 while the block's box is unset.

class mcMaterialBlockInfo {
public:
    virtual bool IsInMM() const = 0;      // true for millimetres, false for inches
    virtual double GetWidth() const = 0;  // extent in x
    virtual double GetHeight() const = 0; // extent in y
    virtual double Thickness() const = 0; // extent in z

protected:
    ~mcMaterialBlockInfo() = default;
};

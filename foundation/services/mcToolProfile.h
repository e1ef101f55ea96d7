#pragma once
// What geometry and offsetting ask of a cutting tool: the depth of its cutting profile at a
// half-width and the radius of its flat bottom. The tool classes implement it; code below them
// (tool-depth paths, V-bit passes) takes a tool through this interface only.

class mcToolProfile {
public:
    virtual ~mcToolProfile() = default;

    // The depth below the tip at which the profile reaches the given half-width, in the units
    // the flag names (true for millimetres). A tool whose profile ends before that radius
    // answers its own height.
    virtual float GetProfileHeight(float radius, bool metric) const = 0;

    // The radius of the flat bottom in the units the flag names: 0 for pointed and round tips.
    virtual double GetFlatRadius(bool metric) const = 0;
};

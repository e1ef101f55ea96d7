#pragma once
// mcLeadData: the lead-in and lead-out settings of a profile pass. Kept in a toolpath's parameter
// list under "_mcld" keys and in the editing form's profile section; lengths follow the job's
// units and are converted when read from a store written in the other units.

#include <cstdint>
#include <memory>
#include <string_view>

class kdContourGroup;
class utParameterObject;

class mcLeadData {
public:
    // Lengths of 25 mm and 50 mm, or 1 and 2 inches, by the job's units at construction.
    mcLeadData();

    // True when list is not null and holds the int key "_mcldVersion".
    static bool IsPresent(const utParameterObject* list);

    // Version 1, the units, then the fields in stored order; false for a null target. The lead-in
    // flag is stored under "_mcldDoRamping", as files have always held it.
    bool Write(utParameterObject* target) const;
    // False, the record unchanged, for a null source or one without "_mcldVersion". Missing keys
    // are appended to source with the current values; lengths are converted when "_mcldInMM"
    // differs from the job's units.
    bool Read(utParameterObject* source);

    // The form's remembered values ("leadsVersion", "leadsInMM", then the list's key names);
    // nothing for an empty section.
    void WriteToProfile(std::string_view section) const;
    void ReadFromProfile(std::string_view section);

    // A new owning group of the paths with their leads (mcLeadGeometry.cpp): per closed path the
    // lead-in, the path, the overcut and the lead-out joined end to end; open paths, and every
    // path while the lead-in is off, are plain clones. sideFlag mirrors the leads to the other
    // side of the paths. A lead that would cross a path is cut before the crossing, and one that
    // would run through the material is dropped; either sets leadsShortened (cleared first).
    // None for an empty group, or when anything cannot be made or joined.
    std::unique_ptr<kdContourGroup> ApplyLeads(const kdContourGroup& paths, bool sideFlag, bool& leadsShortened) const;

    bool m_doLeadIn = false;
    bool m_doLeadOut = false;
    int32_t m_leadType = 0; // 0 straight, 1 arc
    double m_leadLength;
    double m_linearAngle = 90.0; // degrees
    double m_circularRadius;
    double m_overcutDistance = 0.0;
    bool m_newerVersion = false; // the stored version was newer than this program's
};

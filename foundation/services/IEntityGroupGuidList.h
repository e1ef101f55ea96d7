#pragma once
// The identity list of an entity group, a drawing object of the CAD layer that gathers other
// objects by their GUIDs. Geometry that merges contours reports the identities of the ones it
// absorbed through this, and the CAD layer's entity group implements it.

#include "platform/Guid.h"

class IEntityGroupGuidList {
public:
    virtual ~IEntityGroupGuidList() = default;
    // Appends the identity to the group's list and switches the group to finding its members by
    // identity.
    virtual void AddGuid(const GUID& guid) = 0;
};

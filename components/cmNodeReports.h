#pragma once
// What a component node tells its tree: each change travels up the parent chain to the root
// group, which hands it to the tree it belongs to; the tree finds the node by id and tells its
// monitors. A node outside a tree reports nothing.

#include "foundation/ge/geMatrix3.h"
#include "platform/Guid.h"

struct cmNodeReport {
    // The tree's own report codes; changed and name changed are the ones monitors know by number.
    enum Kind {
        Changed = 2, // combine mode, tilt or fade switched or set
        NameChanged = 12,
        Transformed,       // with the transformation
        IdChanged,         // with the old id
        SelectionChanged,  // with the new state
        VisibilityChanged, // with the new state
    };
    Kind kind;
    GUID id;            // the node's (new) id
    GUID oldId;         // IdChanged
    geMatrix3 matrix;   // Transformed
    bool state = false; // SelectionChanged, VisibilityChanged
};

// Implemented by the component tree; the root group of a tree holds it.
class cmNodeReportSink {
public:
    virtual ~cmNodeReportSink() = default;
    virtual void OnNodeReport(const cmNodeReport& report) = 0;
};

#pragma once

namespace hardware {

// A window that shows, beside its list of software items, the computers its current
// item is allocated to: the software list. The computer list picking computers for
// that item finds the window by name and, after its inserts, has it show them.
class AllocatedListOwner {
public:
    virtual ~AllocatedListOwner() = default;
    // Refills the list of computers the current item is allocated to.
    virtual void allocatedListBoxSource() = 0;
};

}

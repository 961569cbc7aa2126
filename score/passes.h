#pragma once
// Running one pass over the objects of a list (measures of a staff, staves of a grid, ...).

namespace ly {

// PASS on every element of LIST that is there; true when one answered true (all are run).
template <class List, class Pass>
bool RunOnAll(const List& list, Pass pass) {
    bool any = false;
    for (auto* element : list)
        if (element && pass(*element)) any = true;
    return any;
}

}  // namespace ly

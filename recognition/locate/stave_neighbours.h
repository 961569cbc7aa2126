#pragma once
// Which staves of a page a stem may reach into: the stave above and below, past ossia staves, but
// never across the halves of a system split side by side.
#include <vector>

struct StaveRecord;

class StaveNeighbours {
public:
    // RECORDS[s] is stave s's record (null for a stave without one), COUNT of them.
    StaveNeighbours(const StaveRecord* const* records, int count) : records_(records), count_(count) {}

    bool IsOssia(int s) const;
    // The staves above S that a stem of S may be copied into, nearest first: from an ossia stave
    // the nearest other stave; from any other stave the ossia staves above it and the first
    // stave past them.
    std::vector<int> Above(int s) const;
    // The same below S.
    std::vector<int> Below(int s) const;
    // Every stave above J that holds copies of J's stems or gives J copies of its own.
    std::vector<int> Partners(int j) const;

private:
    int SplitFlags(int s) const;

    const StaveRecord* const* records_;
    int count_;
};

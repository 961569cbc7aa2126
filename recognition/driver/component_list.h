#pragma once
// The components of a text area arranged in lines: components are labelled, tiny ones dropped,
// fragments of one character (the dot of an "i") merged, and lines taken from the top, each
// ordered left to right.
#include <vector>

#include "recognition/driver/component_record.h"

class CComponentList;
class CImage;

struct CComponentLine {
    std::vector<CComponentRecord> components;  // left to right
    CComponentList* list = nullptr;
};

class CComponentList {
public:
    CComponentList() = default;
    ~CComponentList();
    CComponentList(const CComponentList&) = delete;
    CComponentList& operator=(const CComponentList&) = delete;

    // Forgets the image, the components and the lines.
    void Clear();
    // Takes over IMAGE as the source, deleting the previous one.
    void SetImage(CImage* image);
    // Labels the source image (clearing its ink) and builds the lines; the first line, or null.
    const CComponentLine* GetFirst();

    const std::vector<CComponentRecord>& Components() const { return components_; }
    const std::vector<CComponentLine>& Lines() const { return lines_; }

    // The size statistic of VALUES: in ascending order, for an odd count n the value at index
    // (n + 1) / 2, for an even count the mean of those at n / 2 and n / 2 + 1, each index kept
    // below n. 0 for none.
    static double SizeStatistic(std::vector<int> values);

private:
    void MergeFragments(int a, int b);
    // Moves the top line of the remaining components into the lines; false when none is left.
    bool ComponentStatistics(int h0);

    CImage* source_ = nullptr;
    std::vector<CComponentRecord> components_;
    std::vector<CComponentLine> lines_;
};

/*
 * Labels components by horizontal ink runs instead of single pixels. Each row is cut into runs,
 * touching runs of neighbouring rows are joined in a union-find forest, and a pass over the runs
 * numbers the components and grows their boxes and areas. A last pass paints the runs into the
 * components' own images and wipes them from the source. The runs stay in scan order throughout,
 * which the joining and the numbering rely on.
 */
#include "recognition/driver/connected_components.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

#include "recognition/driver/image.h"

namespace {

struct InkRun {
    int y;
    int start;
    int end;  // exclusive
};

// The first byte goes to the top, so the leftmost pixel is the highest bit and a count of leading
// zeros is a column offset.
std::uint32_t LoadWord(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// Appends the ink runs of row Y (WIDTH pixels at ROW, padded to 32 bits).
void RowRuns(const std::uint8_t* row, int y, int width, std::vector<InkRun>& runs) {
    std::uint32_t last = 0;
    int start = -1;
    for (int first = 0; first < width; first += 32) {
        std::uint32_t ink = LoadWord(row + first / 8);
        // Padding bits past the width could be set; left in, they would become ink outside the
        // image.
        if (width - first < 32) ink &= ~(0xFFFFFFFFu >> (width - first));
        // A bit is set where a pixel differs from its left neighbour, with last carrying the
        // previous word's final pixel across. Ink at 30 to 34 gives changes at 30 and 35, hence
        // the run [30, 35).
        std::uint32_t changes = ink ^ ((ink >> 1) | last);
        last = ink << 31;
        while (changes) {
            const int bit = __builtin_clz(changes);
            if (start < 0) {
                start = first + bit;
            } else {
                runs.push_back({y, start, first + bit});
                start = -1;
            }
            changes &= ~(0x80000000u >> bit);
        }
    }
    // Still open here is only a run reaching the edge of a width divisible by 32; otherwise the
    // masked padding has closed it.
    if (start >= 0) runs.push_back({y, start, width});
}

int Root(std::vector<int>& parent, int i) {
    while (parent[i] != i) {
        parent[i] = parent[parent[i]];
        i = parent[i];
    }
    return i;
}

void Join(std::vector<int>& parent, int a, int b) {
    a = Root(parent, a);
    b = Root(parent, b);
    // the earlier run stays the root: roots are then the components' first runs
    if (a < b)
        parent[b] = a;
    else if (b < a)
        parent[a] = b;
}

// Clears the pixels [START, END) of ROW.
void ClearSpan(std::uint8_t* row, int start, int end) {
    for (int x = start; x < end;) {
        if ((x & 7) == 0 && end - x >= 8) {
            row[x >> 3] = 0;
            x += 8;
        } else {
            row[x >> 3] = static_cast<std::uint8_t>(row[x >> 3] & ~(0x80 >> (x & 7)));
            ++x;
        }
    }
}

}  // namespace

std::vector<CComponentRecord> LabelConnectedComponents(CImage& image) {
    const int width = image.GetWidth(), height = image.GetHeight();
    std::vector<InkRun> runs;
    std::vector<int> rowStart(static_cast<std::size_t>(height) + 1, 0);
    for (int y = 0; y < height; ++y) {
        rowStart[y] = static_cast<int>(runs.size());
        RowRuns(image.RowPointer(y), y, width, runs);
    }
    rowStart[height] = static_cast<int>(runs.size());

    // Runs of neighbouring rows that touch, diagonally included, belong together.
    std::vector<int> parent(runs.size());
    std::iota(parent.begin(), parent.end(), 0);
    for (int y = 1; y < height; ++y) {
        int a = rowStart[y - 1];
        for (int b = rowStart[y]; b < rowStart[y + 1]; ++b) {
            while (a < rowStart[y] && runs[a].end < runs[b].start) ++a;
            // Ends are exclusive, so equality is a diagonal touch: [0, 3) above [3, 5) meet at
            // pixels 2 and 3. Index a stays put because the next run of this row may touch the
            // same run above.
            for (int k = a; k < rowStart[y] && runs[k].start <= runs[b].end; ++k) Join(parent, k, b);
        }
    }

    // Components in the order of their first run (their first pixel in scan order).
    std::vector<int> component(runs.size(), -1);
    std::vector<CComponentRecord> result;
    std::vector<int> boxRight, boxBottom;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const int root = Root(parent, static_cast<int>(i));
        // The root is its component's earliest run, so it is met first and its row is the box's
        // top.
        if (component[root] < 0) {
            component[root] = static_cast<int>(result.size());
            CComponentRecord record;
            record.left = runs[i].start;
            record.top = runs[i].y;
            result.push_back(record);
            boxRight.push_back(runs[i].end);
            boxBottom.push_back(runs[i].y + 1);
        }
        const int c = component[root];
        CComponentRecord& r = result[c];
        r.left = std::min(r.left, runs[i].start);
        boxRight[c] = std::max(boxRight[c], runs[i].end);
        boxBottom[c] = runs[i].y + 1;
        r.area += runs[i].end - runs[i].start;
        component[i] = c;
    }
    for (std::size_t c = 0; c < result.size(); ++c) {
        CComponentRecord& r = result[c];
        r.width = boxRight[c] - r.left;
        r.height = boxBottom[c] - r.top;
        r.image = std::make_shared<CImage>(r.width, r.height);
        r.image->Fill(1);
    }
    // Painting needs its own pass: a box's left edge and size are final only once all runs have
    // been seen.
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const CComponentRecord& r = result[component[i]];
        ClearSpan(r.image->RowPointer(runs[i].y - r.top), runs[i].start - r.left, runs[i].end - r.left);
        ClearSpan(image.RowPointer(runs[i].y), runs[i].start, runs[i].end);
    }
    return result;
}

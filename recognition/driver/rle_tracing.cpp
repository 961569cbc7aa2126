// Growing rectangles over connected ink, and tracing thin strokes through the run lists.
#include <algorithm>

#include "recognition/driver/rle_image.h"

namespace {

struct Run {
    int start = 0;
    int end = 0;
    int length() const { return end - start; }
};

// Runs along one direction of the page: lines are rows (positions x) or columns (positions y).
class RunLines {
public:
    RunLines(const CRleImage& image, bool rows) : image_(image), rows_(rows) {}

    int Lines() const { return rows_ ? image_.Page().height : image_.Page().width; }
    int Length() const { return rows_ ? image_.Page().width : image_.Page().height; }

    // The run or gap of LINE holding POS; true on a run.
    bool At(int line, int pos, Run* run) const {
        run->start = pos;
        const int result = rows_ ? image_.FindRowRun(&run->start, &run->end, line)
                                 : image_.FindColumnRun(line, &run->start, &run->end);
        return result == 0 && run->end > run->start;
    }

    // True when LINE has ink in [FROM, TO).
    bool HasInk(int line, int from, int to) const {
        if (line < 0 || line >= Lines()) return false;
        Run run;
        if (At(line, from, &run)) return true;
        return run.end < to && run.end < Length();
    }

private:
    const CRleImage& image_;
    bool rows_;
};

// Follows a stroke from one end of its seed through the neighbouring lines.
class StrokeFollower {
public:
    StrokeFollower(const RunLines& lines, int t) : lines_(lines), t_(t) {}

    // From the first ink position POS of LINE towards lower positions (BACK), or from the end POS
    // (exclusive) of LINE's ink towards higher ones.
    void Follow(int* line, int* pos, bool back) const {
        for (;;) {
            const int at = back ? *pos : *pos - 1;
            Run up, down;
            int upStep = Candidate(*line, at, -1, !back, &up);
            int downStep = Candidate(*line, at, +1, !back, &down);
            if (upStep && downStep) {  // the longer one; the upper one on a tie
                if (down.length() > up.length())
                    upStep = 0;
                else
                    downStep = 0;
            }
            const int step = upStep ? upStep : downStep;
            if (!step) return;
            const Run& c = upStep ? up : down;
            const int threshold = (step == 1 || step == -1) ? t_ : 2 * t_;
            const bool onwards = back ? c.start < *pos : c.end > *pos;
            const int reach = back ? c.end - *pos : *pos - c.start;  // back over the current end
            if (!onwards || c.length() <= threshold || reach < threshold / 4) return;
            *pos = back ? c.start : c.end;
            *line += step;
        }
    }

private:
    // The run holding POS one line away in direction SIDE, or two lines away when both hold it
    // and the farther one reaches more than T further; the step taken (0 for none).
    int Candidate(int line, int pos, int side, bool forward, Run* out) const {
        Run near, far;
        if (!lines_.At(line + side, pos, &near)) return 0;
        *out = near;
        if (lines_.At(line + 2 * side, pos, &far) &&
            (forward ? far.end > near.end + t_ : far.start < near.start - t_)) {
            *out = far;
            return 2 * side;
        }
        return side;
    }

    const RunLines& lines_;
    int t_;
};

// Calls VISIT(run) for the runs of RECORD that start before BEFORE, in order.
template <class Visit>
void ForEachRun(const std::int16_t* record, int before, Visit visit) {
    const std::int16_t* pairs = record + kRunRecordHeader;
    const int count = (static_cast<std::uint16_t>(record[0]) - kRunRecordHeader) / 2;
    for (int i = 0; i < count && pairs[2 * i] < before; ++i) visit(Run{pairs[2 * i], pairs[2 * i + 1]});
}

// Moves the seed's ends over gaps shorter than LARGESTGAP to substantial runs beyond them.
void BridgeGaps(const RunLines& lines, int line, int largestGap, int unit, Run* seed) {
    const int enough = std::max(seed->length(), 2 * unit) / 4;
    Run gap, beyond;
    if (seed->start > 0 && !lines.At(line, seed->start - 1, &gap) && gap.start > 0 &&
        seed->start - gap.start < largestGap && lines.At(line, gap.start - 1, &beyond) &&
        beyond.length() > enough)
        seed->start = beyond.start;
    if (!lines.At(line, seed->end, &gap) && gap.end < lines.Length() && gap.end - seed->end < largestGap &&
        lines.At(line, gap.end, &beyond) && beyond.length() > enough)
        seed->end = beyond.end;
}

// Follows the stroke from SEEDLINE's SEED; without a seed (SEEDLINE < 0) both ends are RECT's top
// left corner.
int Trace(const CRleImage& image, bool rows, int seedLine, Run seed, int largestGap, const Rect16& rect,
          Point16* start, Point16* end) {
    if (seedLine < 0) {
        start->x = end->x = rect.left;
        start->y = end->y = rect.top;
        return 1;
    }
    const RunLines lines(image, rows);
    BridgeGaps(lines, seedLine, largestGap, image.Unit(), &seed);
    const int t = image.Sixth() - (image.Sixth() >> 2);
    const StrokeFollower follower(lines, t);
    int firstLine = seedLine, first = seed.start;
    follower.Follow(&firstLine, &first, true);
    int lastLine = seedLine, last = seed.end;
    follower.Follow(&lastLine, &last, false);
    auto point = [rows](int line, int pos) {
        Point16 p;
        p.x = static_cast<std::int16_t>(rows ? pos : line);
        p.y = static_cast<std::int16_t>(rows ? line : pos);
        return p;
    };
    *start = point(firstLine, first);
    *end = point(lastLine, last);
    return 1;
}

}  // namespace

bool CRleImage::GrowSideways(Rect16* rect) const {
    const RunLines columns(*this, false);
    int right = rect->right, left = rect->left;
    while (right < Page().width && columns.HasInk(right, rect->top, rect->bottom)) ++right;
    while (left > 0 && columns.HasInk(left - 1, rect->top, rect->bottom)) --left;
    MakeRect16(rect, left, rect->top, right, rect->bottom);
    return true;
}

bool CRleImage::GrowDownward(Rect16* rect, int limit) const {
    int bottom = rect->bottom;
    while (bottom < Page().height) {
        bool touched = false, beyond = false;
        ForEachRun(FindRow(bottom), rect->right, [&](const Run& run) {
            if (run.end <= rect->left || run.length() <= 0) return;
            if (run.start < rect->left - limit || run.end > rect->right + limit) beyond = true;
            touched = true;
        });
        if (!touched || beyond) break;
        ++bottom;
    }
    rect->bottom = static_cast<std::int16_t>(bottom);
    return true;
}

bool CRleImage::TraceBlob(Rect16* rect, int limit) const {
    const RunLines rowLines(*this, true), columnLines(*this, false);
    int left = rect->left, top = rect->top, right = rect->right, bottom = rect->bottom;
    while (right < Page().width && right - left < limit && columnLines.HasInk(right, top, bottom)) ++right;
    while (left > 0 && right - left < limit && columnLines.HasInk(left - 1, top, bottom)) --left;
    while (top > 0 && bottom - top < limit && rowLines.HasInk(top - 1, left, right)) --top;
    while (bottom < Page().height && bottom - top < limit && rowLines.HasInk(bottom, left, right)) ++bottom;
    MakeRect16(rect, left, top, right, bottom);
    return right - left < limit && bottom - top < limit;
}

int CRleImage::FitLineRuns(const Rect16& rect, int largestGap, Point16* start, Point16* end) const {
    Run seed;
    int seedRow = -1;
    for (int row = std::max<int>(rect.top, 0); row < std::min<int>(rect.bottom, Page().height); ++row)
        ForEachRun(FindRow(row), rect.right, [&](const Run& run) {
            if (run.end > rect.left && run.length() > seed.length()) {
                seed = run;
                seedRow = row;
            }
        });
    return Trace(*this, true, seedRow, seed, largestGap, rect, start, end);
}

int CRleImage::FitColumnRuns(const Rect16& rect, int largestGap, Point16* start, Point16* end) const {
    Run seed;
    int seedColumn = -1, seedLength = 0;
    const int top = rect.top, bottom = rect.bottom;
    for (int column = std::max<int>(rect.left, 0); column < std::min<int>(rect.right, Page().width); ++column)
        ForEachRun(FindColumn(column), bottom, [&](const Run& run) {
            if (run.end <= top || run.length() <= 0) return;
            int length = run.length();
            bool qualifies;
            if (run.start <= top && run.end >= bottom) {
                qualifies = true;  // covers the rectangle from top to bottom
            } else if (run.start >= top && run.end > bottom) {
                // starts inside and reaches below: counts down to halfway past the bottom
                qualifies = run.end - bottom < bottom - run.start;
                length = bottom + (run.end - bottom) / 2 - run.start;
            } else {
                // ends inside: more of it inside than above the top
                qualifies = run.end - std::max(run.start, top) > std::max(0, top - run.start);
            }
            if (qualifies && length > seedLength) {
                seed = run;
                seedLength = length;
                seedColumn = column;
            }
        });
    return Trace(*this, false, seedColumn, seed, largestGap, rect, start, end);
}

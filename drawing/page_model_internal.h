#pragma once
// Helpers shared by the files of the page model's classes (pages, lines, staff rows).
#include <algorithm>
#include <climits>
#include <cstdint>

class CMeasure;
class CPart;
class CScore;
class CStaff;
class LineStaff;
class ScorePage;

namespace ly {

class IBarlineChunk;
class IKeySignatureChunk;
class ILayoutBar;

// Sums and differences of page positions and lengths, which come from the file, held to 32 bits.
inline std::int32_t Held(std::int64_t v) {
    return std::int32_t(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}
inline std::int32_t Held(double v) { return std::int32_t(std::clamp<double>(v, INT32_MIN, INT32_MAX)); }

// The start barline of BAR, the key signature of MEASURE, the staff of ROW and the part and score
// of PAGE; null when there is none.
IBarlineChunk* StartBarline(const ILayoutBar* bar);
IKeySignatureChunk* KeyOf(const CMeasure* measure);
CStaff* StaffOf(const LineStaff& row);
const CPart* PartOf(const ScorePage* page);
const CScore* ScoreOf(const ScorePage* page);
// Document setting ID of the page's score; FALLBACK without a score.
std::int32_t DocumentSetting(const ScorePage* page, std::int32_t id, std::int32_t fallback);

}  // namespace ly

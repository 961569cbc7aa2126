/*
 * Collects slur ends by id and creates the slurs on Resolve; either end may come first, since
 * looking up an id adds its entry.
 */
#include "interchange/niff/slur_data.h"

#include "interchange/niff/niff_score_builder.h"

void CSlurData::Start(std::uint16_t id, CStemChunk* chord, int direction, bool hidden) {
    data& slur = slurs_[id];
    slur.start = chord;
    slur.direction = direction;
    slur.hidden = hidden;
}

void CSlurData::End(std::uint16_t id, CStemChunk* chord) { slurs_[id].end = chord; }

void CSlurData::Resolve(CNiffScoreBuilder& builder) {
    // A slur that starts and ends on one chord is dropped too.
    for (const auto& [id, slur] : slurs_)
        if (slur.start && slur.end && slur.start != slur.end)
            builder.CreateSlur(slur.start, slur.end, slur.direction == -1, slur.hidden);
    slurs_.clear();
}

/*
 * Collects a staff's trills and creates them on Resolve. Entries without an end stay in the list
 * but make no trill, so an open trill that is never closed vanishes.
 */
#include "interchange/niff/tril_data.h"

#include "interchange/niff/niff_score_builder.h"

void CTrilData::AddSingle(std::int32_t x, std::uint8_t accidental, bool hidden) {
    trills_.push_back(data{x, x, accidental, -1, hidden});
}

void CTrilData::AddSpan(std::int32_t x, std::int32_t end, std::uint8_t accidental, bool hidden) {
    trills_.push_back(data{x, end, accidental, -1, hidden});
}

void CTrilData::AddOpen(std::int32_t x, std::int32_t id, std::uint8_t accidental, bool hidden) {
    trills_.push_back(data{x, -1, accidental, id, hidden});
}

// The first entry with this id supplies the start and the hidden flag; an unknown id is ignored.
void CTrilData::Close(std::int32_t x, std::int32_t id, std::uint8_t accidental) {
    for (const data& open : trills_)
        if (open.id == id) {
            // The open entry stays; a closed copy of it is added.
            const data closed{open.start, x, accidental, id, open.hidden};
            // Adding may move the vector's storage, so the loop must end right after it.
            trills_.push_back(closed);
            return;
        }
}

void CTrilData::Resolve(CNiffScoreBuilder& builder) {
    for (const data& trill : trills_)
        if (trill.start >= 0 && trill.end >= 0)
            builder.CreateTrill(trill.start, trill.end, trill.accidental, trill.hidden);
    trills_.clear();
}

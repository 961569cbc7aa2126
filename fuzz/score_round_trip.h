#pragma once
// The check of the targets that load score files: a file is refused whole, or its score saves
// and loads again with the same parts, and its saved bytes settle.
#include <vector>

#include "fuzz/fuzz_target.h"
#include "records/recordstream.h"
#include "score/score.h"
#include "tests/support/score_document.h"

namespace lyfuzz {

// The saved bytes; empty when a record outgrew its length field, which the program refuses to
// write (it keeps the old file).
inline std::vector<std::uint8_t> SavedScore(CScore& score) {
    RecordWriter writer;
    score.Save(writer);
    if (writer.HasOverflow()) return {};
    return std::vector<std::uint8_t>(writer.GetBuffer(), writer.GetBuffer() + writer.GetLength());
}

// Loading numbers the objects afresh in record order and saving writes them in score order, so
// the second save has the order of every later one: from there on a load and a save change
// nothing.
inline void CheckScoreFile(std::vector<std::uint8_t> file) {
    lytest::ScoreDocument doc;
    RecordReader reader(std::move(file), &doc);
    CScore score;
    if (!score.Load(&doc, reader)) {
        Check(score.GetPartCount() == 0, "a refused file left parts behind");
        return;
    }
    std::vector<std::uint8_t> saved = SavedScore(score);
    if (saved.empty()) return;
    std::vector<std::uint8_t> previous;
    for (int round = 0; round < 2; ++round) {
        lytest::ScoreDocument again;
        RecordReader back(saved, &again);
        CScore reloaded;
        Check(reloaded.Load(&again, back), "a saved score does not load");
        Check(reloaded.GetPartCount() == score.GetPartCount(), "a saved score loads other parts");
        previous = std::move(saved);
        saved = SavedScore(reloaded);
    }
    Check(saved == previous, "a saved score saves differently after loading");
}

}  // namespace lyfuzz

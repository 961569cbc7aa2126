// The score's default tempo and the tempo event of its MIDI document.
#include <gtest/gtest.h>

#include "midi/model/metaevents.h"
#include "tests/performance/linked_score.h"
#include "tests/support/undo_bytes.h"

namespace default_tempo_test {

using perftest::LinkedScore;

std::int32_t TempoMicroseconds(const CMidi& midi) {
    const CMidiTempo* tempo = midi.GetTempoEvent();
    return tempo ? tempo->GetMicroseconds() : -1;
}

// A dotted quarter at 60 is a quarter at 90: 60000000 / 90 microseconds a quarter.
TEST(DefaultTempo, TheLinkedScoreSetsTheTempoEvent) {
    LinkedScore s(1, 2);
    s.Score().StoreDefaultTempo(4, 1, 60);
    s.Link();
    EXPECT_EQ(TempoMicroseconds(s.midi), 666666);
}

// Storing the tempo of a score already linked (the Tempo dialog of a new score, a reader) sets the
// event at once.
TEST(DefaultTempo, StoringItInALinkedScoreSetsTheTempoEvent) {
    LinkedScore s(1, 2);
    s.Link();
    ASSERT_EQ(TempoMicroseconds(s.midi), 500000);
    s.Score().StoreDefaultTempo(4, 1, 60);
    EXPECT_EQ(TempoMicroseconds(s.midi), 666666);
}

TEST(DefaultTempo, SettingItChangesTheTempoEventAndUndoTakesItBack) {
    LinkedScore s(1, 2);
    s.Link();
    ASSERT_EQ(TempoMicroseconds(s.midi), 500000);
    CUndoList& undo = s.grid.doc.undo;
    struct Row {
        int unit, dots, bpm;  // note values: 3 half, 4 quarter, 5 eighth
        std::int32_t microseconds;
    };
    const Row rows[] = {
        {4, 1, 60, 666666},   // a dotted quarter at 60: 90 quarters
        {5, 0, 150, 800000},  // an eighth at 150: 75 quarters
        {3, 0, 50, 600000},   // a half at 50: 100 quarters
    };
    for (const Row& row : rows) {
        lytest::UndoBytes bytes(s.Score());
        s.Score().SetDefaultTempo(s.Transaction(), row.unit, row.dots, row.bpm);
        EXPECT_EQ(TempoMicroseconds(s.midi), row.microseconds) << row.unit << "/" << row.dots;
        ASSERT_TRUE(bytes.Edited());
        ASSERT_TRUE(undo.Undo());
        EXPECT_TRUE(bytes.Undone());
        EXPECT_EQ(TempoMicroseconds(s.midi), 500000) << row.unit << "/" << row.dots;
        ASSERT_TRUE(undo.Redo());
        EXPECT_TRUE(bytes.Redone());
        EXPECT_EQ(TempoMicroseconds(s.midi), row.microseconds) << row.unit << "/" << row.dots;
        ASSERT_TRUE(undo.Undo());
    }
}

}  // namespace default_tempo_test

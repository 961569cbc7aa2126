// The key signature index of a conversion: each measure's key as the MIDI model gives it.
#include <gtest/gtest.h>

#include <vector>

#include "midi/conversion/midi_conversion.h"
#include "midi/model/metaevents.h"
#include "tests/conversion/conversion_fixture.h"

using namespace convtest;

namespace {

// Bars of 480 ticks; every track plays a half note per half bar, so a note ends on each bar line.
std::vector<Ev> Halves(int bars, int key) {
    std::vector<Ev> out;
    for (int t = 0; t < bars * 480; t += 240) {
        const std::vector<Ev> note = Note(t, 240, key);
        out.insert(out.end(), note.begin(), note.end());
    }
    return out;
}

int KeyOf(const CMidiMetaKeySignature* e) { return e ? e->GetKey() : 99; }

}  // namespace

TEST(MidiKeySignatureIndex, EachMeasureTakesTheKeyBeforeItsEnd) {
    // The conductor's two sharps; track 1 changes to three flats at bar 3 and to one sharp in the
    // middle of bar 5; track 2 has none of its own.
    MidiFile file(File({TimeSig(0, 4, 4), KeySig(0, 2)},
                       {Cat({Halves(8, 60), {KeySig(1440, -3), KeySig(2640, 1)}}), Halves(8, 64)}));
    ASSERT_TRUE(file.ok);
    struct Case {
        int track;
        std::vector<int> keys;  // per bar
    } cases[] = {
        {1, {2, 2, 2, -3, -3, 1, 1, 1}},
        {2, {2, 2, 2, 2, 2, 2, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.track);
        MidiKeySignatureIndex index;
        std::vector<int> keys;
        for (CMidiMeasure* m = file.Track(c.track)->GetFirstMeasure(); m; m = m->GetNext()) {
            CMidiMetaKeySignature* found = index.Find(*m);
            EXPECT_EQ(found, m->GetKeySignatureEvent(true));
            keys.push_back(KeyOf(found));
            index.Forget(*m);
        }
        EXPECT_EQ(keys, c.keys);
    }
}

TEST(MidiKeySignatureIndex, AForgottenMeasureIsLookedAtAgain) {
    MidiFile file(File({TimeSig(0, 4, 4)}, {Halves(4, 60)}));
    ASSERT_TRUE(file.ok);
    CMidiMeasure* first = file.Track(1)->GetFirstMeasure();
    CMidiMeasure* third = first->GetNext()->GetNext();
    MidiKeySignatureIndex index;
    EXPECT_EQ(index.Find(*third), nullptr);
    // A key signature put into the first measure counts once the index forgets that measure.
    first->SetKeySignature(-4, 0);
    index.Forget(*first);
    CMidiMetaKeySignature* found = index.Find(*third);
    EXPECT_EQ(KeyOf(found), -4);
    EXPECT_EQ(found, third->GetKeySignatureEvent(true));
}

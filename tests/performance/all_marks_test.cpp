// A score with every mark that changes how it plays, rendered to MIDI and played through the
// timer library on its virtual clock: every note starts when its tick falls at the tempo the
// performed tempo events make. The software synth renders the same records into a WAV file in
// the build tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <iostream>
#include <string>
#include <tuple>
#include <vector>

#include "midi/model/metaevents.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/performance/swing.h"
#include "platform/dynlib.h"
#include "platform/ly5timer/ly5timer.h"
#include "platform/messages.h"
#include "score/measure.h"
#include "score/staff.h"
#include "symbols/arcs.h"
#include "symbols/arpeggio.h"
#include "symbols/beam.h"
#include "symbols/dynamics_lines.h"
#include "symbols/note.h"
#include "symbols/tempo_lines.h"
#include "symbols/tremolo.h"
#include "symbols/trill.h"
#include "tests/performance/linked_score.h"
#include "tests/support/test_support.h"
#include "tests/support/timer_library.h"

namespace all_marks_test {

using A = StemArticulations;

constexpr int kHalf = CDurationChunk::kHalf;
constexpr int kQuarter = CDurationChunk::kQuarter;
constexpr int kEighth = CDurationChunk::kEighth;
constexpr std::int32_t Step(std::int32_t position) { return 0x88000 + position; }
constexpr std::int32_t kC5 = Step(5), kD5 = Step(6), kE5 = Step(7), kF5 = Step(8), kG5 = Step(9);
// A slice E eighths into its bar (0x1000 an eighth), a little after the bar line.
constexpr std::int32_t At(int eighths) { return 0x0400 + eighths * 0x1000; }

// One staff in 4/4 over eight bars, every mark once.
struct AllMarks : perftest::LinkedScore {
    AllMarks() : perftest::LinkedScore(1, 8) { AddTime(0, 4, 4); }

    CStemChunk* Chord(int bar, int eighths, int type, std::initializer_list<std::int32_t> steps) {
        CStemChunk* chord = AddChord(0, bar, At(eighths), type, steps);
        EXPECT_NE(chord, nullptr);
        return chord;
    }
    CStemChunk* Marked(int bar, int beat, std::int32_t step,
                       std::initializer_list<std::pair<int, int>> bytes) {
        CStemChunk* chord = Chord(bar, 2 * beat, kQuarter, {step});
        StemArticulations marks;
        for (auto [index, value] : bytes) marks.bytes[std::size_t(index)] = std::uint8_t(value);
        chord->SetArticulations(marks);
        return chord;
    }
    template <class Edit>
    void Direct(Edit edit) {
        direct.Begin(0);
        edit(direct);
        direct.End();
    }

    void Build() {
        // Bar 1: staccato, tenuto, accent, soft accent.
        Marked(0, 0, kC5, {{A::kStaccato, 1}, {A::kStaccatoPercent, 50}});
        Marked(0, 1, kD5, {{A::kTenuto, 1}, {A::kTenutoPercent, 20}});
        Marked(0, 2, kE5, {{A::kAccent, 1}, {A::kAccentPercent, 20}});
        Marked(0, 3, kF5, {{A::kSoftAccent, 1}, {A::kAccentPercent, 10}});
        // Bar 2: sforzato, sforzando, mordent, inverted mordent.
        Marked(1, 0, kG5, {{A::kSforzato, 1}, {A::kAccentPercent, 20}});
        Marked(1, 1, kF5, {{A::kSforzato, 64}, {A::kAccentPercent, 20}});
        Marked(1, 2, kE5, {{A::kMordent, 1}});
        Marked(1, 3, kD5, {{A::kInvertedMordent, 1}});
        // Bar 3: tremolo, turn, a fermata at 50 %, a plain quarter.
        Marked(2, 0, kC5, {{A::kTremolo, 2}});
        Marked(2, 1, kD5, {{A::kTurn, 1}});
        fermata = Marked(2, 2, kE5, {});
        fermata->SetParam(CDurationChunk::kParamFermataTempo, 50);
        fermata->SetParam(CDurationChunk::kParamFermata, 1);
        Marked(2, 3, kF5, {});
        // Bar 4: three quarters under a slur, then an arpeggio.
        for (int beat = 0; beat < 3; ++beat) Chord(3, 2 * beat, kQuarter, {std::int32_t(kC5 + beat)});
        CStemChunk* spread = Chord(3, 6, kQuarter, {kC5, kE5, kG5});
        // Bar 5: a trilled half, then a glissando from C5 to G5.
        Chord(4, 0, kHalf, {kC5});
        CStemChunk* glideFrom = Chord(4, 4, kQuarter, {kC5});
        Chord(4, 6, kQuarter, {kG5});
        // Bar 6: a two-note tremolo over two halves sharing a half, then four beamed eighths.
        CStemChunk* a = Chord(5, 0, kHalf, {kC5});
        CStemChunk* b = Chord(5, 2, kHalf, {kE5});
        std::vector<CStemChunk*> eighths;
        for (int k = 0; k < 4; ++k) eighths.push_back(Chord(5, 4 + k, kEighth, {std::int32_t(kD5 + k)}));
        // Bars 7 and 8: quarters under a hairpin, then under an accelerando line.
        for (int bar = 6; bar < 8; ++bar)
            for (int beat = 0; beat < 4; ++beat) Chord(bar, 2 * beat, kQuarter, {std::int32_t(kC5 + beat)});

        Direct([&](CEditTransaction& t) {
            slur = CreateSlur(t, Measure(0, 3), At(0) - 0x100, Measure(0, 3), At(4) + 0x100);
            arpeggio = CArpeggioChunk::Insert(t, spread->GetSlice(), 0);
            trill = CreateTrill(t, Measure(0, 4), At(0) - 0x100, Measure(0, 4), At(0) + 0x100);
            glissando = glideFrom->GetNotes().front()->CreateGlissando(t);
            tremolo = CreateTremolo(t, a, b);
            if (tremolo) tremolo->ChangeProperty(t, CLongTremoloChunkData::kStrokesProperty, 2);
            CBeamChunkData* beam = CreateBeamData(t, grid.Staff(0));
            for (CStemChunk* eighth : eighths) AssociateWithLongChunk(t, beam, eighth);
            hairpin = CreateHairpin(t, Measure(0, 6), At(0) - 0x100, Measure(0, 6), At(6) + 0x100, 1);
            accelerando = CreateAccelerandoLine(t, Measure(0, 7), At(0) - 0x100, Measure(0, 7), At(6) + 0x100,
                                                CAccelerandoChunkData::kAccelerando);
        });
        ASSERT_NE(slur, nullptr);
        ASSERT_NE(arpeggio, nullptr);
        ASSERT_NE(trill, nullptr);
        ASSERT_NE(glissando, nullptr);
        ASSERT_NE(tremolo, nullptr);
        ASSERT_NE(hairpin, nullptr);
        ASSERT_NE(accelerando, nullptr);
        slur->SetExtend(25, true);
        arpeggio->SetStyle(64);
        trill->SetTrillValue(8);
        hairpin->SetBeginVelocity(40);
        hairpin->SetEndVelocity(100);
        accelerando->SetBeginValue(100);
        accelerando->SetEndValue(150);
        // The two-note tremolo's halves share their time: the score is timed with the marks.
        for (int bar = 0; bar < 8; ++bar) Measure(0, bar)->RecomputeTimes();
        grid.Staff(0)->RefreshLongChunks();
        Link();
        midi.SetStyle(new CStyleSwing);
        midi.FlushAllUpdates(true);
    }

    CEditTransaction direct{&grid.doc, nullptr, &grid.doc.counter};
    CStemChunk* fermata = nullptr;
    CSlurChunkData* slur = nullptr;
    CArpeggioChunk* arpeggio = nullptr;
    CTrillChunkData* trill = nullptr;
    CGlissChunkData* glissando = nullptr;
    CLongTremoloChunkData* tremolo = nullptr;
    CHairpinChunkData* hairpin = nullptr;
    CAccelerandoChunkData* accelerando = nullptr;
};

// ---------------------------------------------------------------- the performed events

struct Performed {
    struct Note {
        std::int32_t tick, key, velocity;
    };
    std::vector<Note> ons;
    std::vector<std::pair<std::int32_t, std::int32_t>> offs;   // tick, key
    std::vector<std::pair<std::int32_t, std::int32_t>> tempi;  // tick, microseconds a quarter
    std::int32_t end = 0;
};

// What the document plays: note-ons (a tied piece goes on sounding), the note-offs that end
// them, and the tempo events of every track.
Performed Collect(const CMidi& midi) {
    Performed p;
    for (int t = 0; t < midi.GetPart(0)->GetTrackCount(); ++t)
        for (CMidiMeasure* m = midi.GetPart(0)->GetTrack(t)->GetFirstMeasure(); m; m = m->GetNext())
            for (CMidiTrackEvent* e : m->GetEvents()) {
                const std::int32_t tick = e->GetTick();
                if (auto* tempo = dynamic_cast<CMidiTempo*>(e)) {
                    p.tempi.emplace_back(tick, tempo->GetMicroseconds());
                } else if (CMidiDurationEndEvent* off = NoteEndCast(e)) {
                    if (auto* owner = dynamic_cast<CMidiNote*>(off->GetOwner())) {
                        p.offs.emplace_back(tick, owner->GetKey());
                        p.end = std::max(p.end, tick);
                    }
                } else if (auto* note = NoteCast(e); note && e->GetStatusField() == kStatusNoteOn) {
                    if (!note->GetTiedPrev()) p.ons.push_back({tick, note->GetKey(), note->GetOnVelocity()});
                }
            }
    const auto byTick = [](const auto& a, const auto& b) { return a.first < b.first; };
    std::stable_sort(p.tempi.begin(), p.tempi.end(), byTick);
    std::stable_sort(p.offs.begin(), p.offs.end(), byTick);
    std::stable_sort(p.ons.begin(), p.ons.end(), [](const Performed::Note& a, const Performed::Note& b) {
        return std::tie(a.tick, a.key) < std::tie(b.tick, b.key);
    });
    return p;
}

// Microseconds from tick 0 to TICK at the tempo map (the last event at or before a tick holds;
// a quarter at 120 before the first).
double MicrosecondsAt(const Performed& p, std::int32_t tick, int ticksPerQuarter) {
    double us = 0;
    std::int32_t at = 0, tempo = 500000;
    for (const auto& [t, microseconds] : p.tempi) {
        if (t > tick) break;
        us += double(t - at) * tempo / ticksPerQuarter;
        at = t;
        tempo = microseconds;
    }
    return us + double(tick - at) * tempo / ticksPerQuarter;
}

// ---------------------------------------------------------------- the timer library

class Window : public ly::MessageTarget {};

struct Timer : lytest::TimerLibrary {
    Window window;

    bool Load() { return TimerLibrary::Load() && InitializeDll(window.GetSafeHwnd()) == 1; }
    ~Timer() {
        Unload();
        ly::PumpMessages();
    }
    // Plays the records from tick 0 on port 0 for LENGTH microseconds of the virtual clock.
    bool Play(const std::vector<ly5TimerEvent>& records, int ticksPerQuarter, std::int64_t length) {
        MidiMessage(static_cast<DWORD>(LY5CMD_TIME_BASE) << 24 | static_cast<DWORD>(ticksPerQuarter) << 10,
                    0);
        MidiMessage(static_cast<DWORD>(LY5CMD_TEMPO) << 24 | 500000, 0xFFFFFFFF);
        LY5BUFFER out = AllocCircularBuffer(int(records.size()) + 64);
        if (!out) return false;
        bool ok = true;
        for (const ly5TimerEvent& e : records) ok = ok && PutEvent(out, &e) == 1;
        ok = ok && EnableSound(0x1) == 1 &&
             StartTimer(1, 2000, 500, -1, 0, window.GetSafeHwnd(), out, 0, 0x1) == 1;
        if (ok) test->AdvanceClock(length);
        StopTimer();
        ly::PumpMessages();
        FreeCircularBuffer(out);
        return ok;
    }
};

// The records of the performance in time order: tempo changes, then note-offs, then note-ons.
std::vector<ly5TimerEvent> Records(const Performed& p) {
    struct Item {
        std::int32_t tick;
        int order;
        DWORD message;
    };
    std::vector<Item> items;
    for (const auto& [tick, us] : p.tempi)
        items.push_back({tick, 0, static_cast<DWORD>(LY5CMD_TEMPO) << 24 | static_cast<DWORD>(us)});
    for (const auto& [tick, key] : p.offs) items.push_back({tick, 1, static_cast<DWORD>(key) << 8 | 0x80});
    for (const Performed::Note& n : p.ons)
        items.push_back(
            {n.tick, 2, static_cast<DWORD>(n.velocity) << 16 | static_cast<DWORD>(n.key) << 8 | 0x90});
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        return std::tie(a.tick, a.order) < std::tie(b.tick, b.order);
    });
    std::vector<ly5TimerEvent> records = {{0, 0xC0, 0, 0, 0}};
    for (const Item& i : items) records.push_back({static_cast<DWORD>(i.tick), i.message, 0, 0, 0});
    return records;
}

int FindOutput(const Timer& timer, const std::string& part) {
    char name[256];
    for (int i = 0; i < timer.test->OutputDeviceCount(); ++i)
        if (timer.test->OutputDeviceName(i, name, sizeof name) &&
            std::string(name).find(part) != std::string::npos)
            return i;
    return -1;
}

// ---------------------------------------------------------------- the tests

// What some marks make of the performance, worked out from their rules (120 ticks a quarter, the
// document at a quarter of 120, 500000 microseconds):
// - the fermata at 50 % on the third beat of bar 3 (1200 to 1320): 60 a quarter, then 120 again;
// - the accelerando from 100 % to 150 % over bar 8 (b = 3360, c = 3840): h = 48, q = 432,
//   Δ = 60: 120 + 48 k × 60 / 432 at 3360 + 48 k for k = 1 to 9, then 120 again at 3840;
// - the hairpin from 40 to 100 over bar 7 (2880 to 3240): 40, 60, 80, 100;
// - the swing of bar 6's eighths D5 E5 F5 G5 from 2640: 2640, 2720, 2760, 2840.
TEST(AllMarks, TheMarksShapeThePerformance) {
    AllMarks s;
    s.Build();
    if (::testing::Test::HasFatalFailure()) return;
    const Performed p = Collect(s.midi);
    std::vector<std::pair<std::int32_t, std::int32_t>> tempi = {{0, 500000}, {1200, 1000000}, {1320, 500000}};
    for (int k = 1; k <= 9; ++k) tempi.emplace_back(3360 + 48 * k, 60000000 / (120 + 48 * k * 60 / 432));
    tempi.emplace_back(3840, 500000);
    EXPECT_EQ(p.tempi, tempi);
    const auto onsAt = [&p](std::int32_t from, std::int32_t to) {
        std::vector<std::tuple<std::int32_t, std::int32_t, std::int32_t>> ons;  // tick, key, velocity
        for (const Performed::Note& n : p.ons)
            if (n.tick >= from && n.tick < to) ons.emplace_back(n.tick, n.key, n.velocity);
        return ons;
    };
    using Ons = std::vector<std::tuple<std::int32_t, std::int32_t, std::int32_t>>;
    EXPECT_EQ(onsAt(2880, 3360), (Ons{{2880, 72, 40}, {3000, 74, 60}, {3120, 76, 80}, {3240, 77, 100}}));
    std::vector<std::pair<std::int32_t, std::int32_t>> swung;
    for (const auto& [tick, key, velocity] : onsAt(2640, 2880)) swung.emplace_back(tick, key);
    EXPECT_EQ(swung, (std::vector<std::pair<std::int32_t, std::int32_t>>{
                         {2640, 74}, {2720, 76}, {2760, 77}, {2840, 79}}));
}

TEST(AllMarks, EveryNoteStartsWhenItsTickFallsAtThePerformedTempo) {
    AllMarks s;
    s.Build();
    if (::testing::Test::HasFatalFailure()) return;
    const Performed p = Collect(s.midi);
    ASSERT_FALSE(p.ons.empty());
    const int tpq = s.midi.GetTicksPerQuarter();
    const std::int64_t length = std::int64_t(MicrosecondsAt(p, p.end, tpq)) + 1'000'000;

    Timer timer;
    ASSERT_TRUE(timer.Load()) << ly::GetLastLibraryError();
    ASSERT_EQ(timer.test->UseVirtualClock(1), 1);
    ASSERT_EQ(timer.test->UseFakeDevices(1, 0), 1);
    ASSERT_TRUE(timer.Play(Records(p), tpq, length));
    std::vector<ly5SentMessage> sent(16384);
    sent.resize(std::size_t(timer.test->TakeSent(0, sent.data(), int(sent.size()))));
    std::vector<std::pair<std::int64_t, int>> heard;  // microseconds, key
    for (const ly5SentMessage& m : sent)
        if ((m.message & 0xF0) == 0x90 && (m.message >> 16 & 0x7F) != 0)
            heard.emplace_back(m.timeUs, int(m.message >> 8 & 0x7F));
    ASSERT_EQ(heard.size(), p.ons.size());
    std::stable_sort(heard.begin(), heard.end());
    double worst = 0;
    for (std::size_t i = 0; i < heard.size(); ++i) {
        const double expected = MicrosecondsAt(p, p.ons[i].tick, tpq);
        worst = std::max(worst, std::abs(double(heard[i].first) - expected));
        EXPECT_NEAR(double(heard[i].first), expected, 1000.0) << "note " << i << " at tick " << p.ons[i].tick;
        EXPECT_EQ(heard[i].second, p.ons[i].key) << "note " << i << " at tick " << p.ons[i].tick;
    }
    std::cout << heard.size() << " note-ons, " << p.tempi.size() << " tempo events, the farthest " << worst
              << " microseconds from its time" << std::endl;
}

TEST(AllMarks, TheSoftwareSynthRendersThePerformanceIntoAWavFile) {
    AllMarks s;
    s.Build();
    if (::testing::Test::HasFatalFailure()) return;
    const Performed p = Collect(s.midi);
    const int tpq = s.midi.GetTicksPerQuarter();
    Timer timer;
    ASSERT_TRUE(timer.Load()) << ly::GetLastLibraryError();
    if (FindOutput(timer, "Software Synth") != 0) GTEST_SKIP() << "no General MIDI SoundFont is installed";
    ASSERT_EQ(timer.test->UseVirtualClock(1), 1);
    const std::filesystem::path path = lytest::OutputDir() / "all-marks.wav";
    std::filesystem::remove(path);
    ASSERT_EQ(timer.test->SynthRenderToFile(path.string().c_str(), 0), 1);
    ASSERT_TRUE(timer.Play(Records(p), tpq, std::int64_t(MicrosecondsAt(p, p.end, tpq)) + 500'000));
    ASSERT_EQ(timer.test->SynthRenderToFile(nullptr, 1500), 1);
    ASSERT_TRUE(std::filesystem::exists(path));
    // 44 bytes of header, then samples.
    EXPECT_GT(std::filesystem::file_size(path), 44u + 44100u);
    std::cout << "all-marks performance: " << path.string() << std::endl;
}

// ---------------------------------------------------------------- ornaments on one note

// A quarter C5 (72) with a mordent and a trill of speed 8: the one that joined the note first
// plays. The mark given after the score is linked joins later. Mordent: c = 120 / 8 = 15, C5 D5
// C5 for 15, 15 and 90. Trill: x = ceil(120 / 120 x 8 x 0.5) = 4, h = 120 / 8 = 15, eight notes.
TEST(OrnamentsOnOneNote, TheOrnamentThatJoinedFirstPlays) {
    using Notes = std::vector<std::tuple<std::int32_t, std::int32_t, std::int32_t>>;  // tick, length, key
    const Notes mordent = {{0, 15, 72}, {15, 15, 74}, {30, 90, 72}};
    Notes trill;
    for (int k = 0; k < 8; ++k) trill.emplace_back(15 * k, 15, k % 2 ? 74 : 72);
    for (bool mordentFirst : {true, false}) {
        SCOPED_TRACE(mordentFirst ? "mordent first" : "trill first");
        AllMarks s;
        CStemChunk* chord = s.Chord(0, 0, kQuarter, {kC5});
        s.Chord(0, 2, kQuarter, {kD5});
        s.Measure(0, 0)->RecomputeTimes();
        const auto mark = [&] {
            StemArticulations marks;
            marks.bytes[A::kMordent] = 1;
            chord->SetArticulations(marks);
        };
        const auto trillOver = [&] {
            CTrillChunkData* line = nullptr;
            s.Direct([&](CEditTransaction& t) {
                line = CreateTrill(t, s.Measure(0, 0), At(0) - 0x100, s.Measure(0, 0), At(0) + 0x100);
            });
            ASSERT_NE(line, nullptr);
            line->SetTrillValue(8);
            s.grid.Staff(0)->RefreshLongChunks();
        };
        if (mordentFirst)
            mark();
        else
            trillOver();
        s.Link();
        if (mordentFirst)
            trillOver();
        else
            mark();
        s.midi.FlushAllUpdates(true);
        Notes played;
        for (CMidiTrackEvent* e : s.midi.GetPart(0)->GetTrack(1)->GetFirstMeasure()->GetEvents())
            if (auto* n = NoteCast(e); n && e->GetStatusField() == kStatusNoteOn && n->GetTick() < 120)
                played.emplace_back(n->GetTick(), n->GetDuration(), n->GetKey());
        std::sort(played.begin(), played.end());
        EXPECT_EQ(played, mordentFirst ? mordent : trill);
    }
}

// A quarter C5 gliding to a quarter G5 (79) with a turn on C5: n = 8 steps of 240 / 8 = 30. When
// the turn joined first it turns C5's 30 ticks (a = 6: C5 B4 C5 D5 C5), then the glide goes on;
// when the glissando joined first the turn does nothing. The notes that sound (a note tied from
// the one before it does not start again):
TEST(OrnamentsOnOneNote, AGlissandoStartNoteWithATurnStillGlides) {
    using Notes = std::vector<std::tuple<std::int32_t, std::int32_t, std::int32_t>>;  // tick, length, key
    Notes glide;
    for (int k = 0; k < 8; ++k) glide.emplace_back(30 * k, 30, 72 + k);
    Notes turned = {{0, 6, 72}, {6, 6, 71}, {12, 6, 72}, {18, 6, 74}, {24, 6, 72}};
    turned.insert(turned.end(), glide.begin() + 1, glide.end());
    for (bool turnFirst : {true, false}) {
        SCOPED_TRACE(turnFirst ? "turn first" : "glissando first");
        AllMarks s;
        CStemChunk* from = s.Chord(0, 0, kQuarter, {kC5});
        s.Chord(0, 2, kQuarter, {kG5});
        s.Measure(0, 0)->RecomputeTimes();
        const auto turn = [&] {
            StemArticulations marks;
            marks.bytes[A::kTurn] = 1;
            from->SetArticulations(marks);
        };
        const auto glissando = [&] {
            CGlissChunkData* line = nullptr;
            s.Direct([&](CEditTransaction& t) { line = from->GetNotes().front()->CreateGlissando(t); });
            ASSERT_NE(line, nullptr);
            s.grid.Staff(0)->RefreshLongChunks();
        };
        if (turnFirst)
            turn();
        else
            glissando();
        s.Link();
        if (turnFirst)
            glissando();
        else
            turn();
        s.midi.FlushAllUpdates(true);
        Notes sounding;
        for (CMidiTrackEvent* e : s.midi.GetPart(0)->GetTrack(1)->GetFirstMeasure()->GetEvents())
            if (auto* n = NoteCast(e); n && e->GetStatusField() == kStatusNoteOn && !n->GetTiedPrev())
                sounding.emplace_back(n->GetTick(), n->GetDuration(), n->GetKey());
        std::sort(sounding.begin(), sounding.end());
        EXPECT_EQ(sounding, turnFirst ? turned : glide);
    }
}

}  // namespace all_marks_test

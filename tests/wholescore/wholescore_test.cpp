// A whole score with every kind of record the program knows goes through the native file: saved,
// loaded and saved again it gives the same bytes, and the loaded score is the score that was
// saved. Each kind of record added to the program joins the score built here (BuildScore) and the
// description compared (Describe).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/interaction.h"
#include "records/recordstream.h"
#include "score/midichunks.h"
#include "score/objectfactory.h"
#include "symbols/arcs.h"
#include "symbols/arpeggio.h"
#include "symbols/beam.h"
#include "symbols/clef.h"
#include "symbols/dynamics.h"
#include "symbols/dynamics_lines.h"
#include "symbols/glissando.h"
#include "symbols/guitar_chord.h"
#include "symbols/marks.h"
#include "symbols/note.h"
#include "symbols/octave_line.h"
#include "symbols/ossia.h"
#include "symbols/pedal_line.h"
#include "symbols/register.h"
#include "symbols/rest.h"
#include "symbols/signatures.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "symbols/tempo_lines.h"
#include "symbols/tempo_marks.h"
#include "symbols/text_chunk.h"
#include "symbols/tremolo.h"
#include "symbols/trill.h"
#include "symbols/tuplet.h"
#include "tests/score/grid_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/undo_bytes.h"
#include "tests/wholescore/whole_score.h"

namespace wholescore {

using Bytes = std::vector<std::uint8_t>;

// ---------------------------------------------------------------- the score

// The music of the piano's right hand and of the flute: slices with chords, rests, grace notes
// and lyrics, clefs, key and time signatures.
void BuildMusic(gridtest::Grid& g, CPart* flute) {
    // A reference to the document's counter, not a copy, so each ++id also moves the numbering on
    // for the code that runs afterwards. One chord call with three steps uses four numbers, the
    // chord first and then its heads in the order of the list.
    std::uint32_t& id = g.doc.counter;
    // Makes an empty slice and hangs it in a measure. A position is a fraction of the bar in units
    // where 0x8000 is the whole bar, so 0x4000 is the middle of the bar whatever its time
    // signature. Position and grace flag are set before the slice is attached.
    auto slice = [&](CMeasure* m, std::int32_t position, bool grace = false) {
        auto* v = new CVerticalEventChunk(++id);
        v->SetPosition(position);
        v->SetGrace(grace);
        v->AttachToMeasure(m);
        return v;
    };
    // Adds a chord to an existing slice. Types follow the note values halving: 2 a whole, 3 a
    // half, 4 a quarter, 5 an eighth, 6 a sixteenth. The chord is attached first and gets its
    // heads afterwards, from step lists written in ascending order, and callers then reach single
    // heads by index through GetNotes.
    auto chord = [&](CVerticalEventChunk* v, int type, std::vector<std::int32_t> steps, int dots = 0) {
        auto* c = new CStemChunk(++id, type, dots);
        c->AttachToSlice(v);
        for (std::int32_t step : steps) c->CreateNote(++id, step);
        return c;
    };
    // A rest can share its slice with a chord: s0 and s1 below each receive a chord first and a
    // rest second, so that slices with more than one voice go through the file too.
    auto rest = [&](CVerticalEventChunk* v, int type, int dots = 0) {
        auto* r = new CRestChunk(++id, type, dots);
        r->AttachToSlice(v);
        return r;
    };
    CSystemManager* grid = g.grid;
    CStaff* right = grid->GetStaff(1);
    CStaff* left = grid->GetStaff(2);
    // Clefs: treble and bass at the start, an alto clef inside bar 2 of the left hand.
    auto clef = [&](CMeasure* m, std::int32_t position, int kind) {
        // Kind and position are set before the clef joins its measure. The clef is returned so
        // that a caller can still flag it, as for the bass clef of the left hand.
        auto* c = new CClefChunk(++id);
        c->SetKind(kind);
        c->SetPosition(position);
        c->AttachToMeasure(m);
        return c;
    };
    clef(right->GetMeasureAt(0), 0, CClefChunk::kTreble);
    clef(left->GetMeasureAt(0), 0, CClefChunk::kBass)->SetFlagged(1);
    clef(left->GetMeasureAt(2), 0x4000, CClefChunk::kAlto);
    // Two flats from bar 0, three sharps from bar 2 (shown at the end of the row before).
    for (CStaff* staff : {right, left}) {
        auto* flats = new CKeySignatureChunk(++id);
        flats->AddMeasure(staff->GetMeasureAt(0));
        flats->Set(2, CKeySignatureChunk::kFlats, false);
        auto* sharps = new CKeySignatureChunk(++id);
        sharps->AddMeasure(staff->GetMeasureAt(2));
        sharps->Set(3, CKeySignatureChunk::kSharps, true);
        // Each signature was added only to the bar where it begins. The relink runs once per
        // staff, after both are in place, and DescribeMeasure later prints for each bar the key it
        // has and whether the bar owns it. The time signatures below are handled differently: they
        // are added to each of their bars by hand.
        staff->RelinkKeySignatures();
    }
    // 3/4 from bar 0, common time from bar 2.
    auto* threeFour = new CTimeSignatureChunk(++id);
    threeFour->Set(3, 4, true);
    threeFour->AddMeasure(grid->GetSystem(0), true);
    threeFour->AddMeasure(grid->GetSystem(1), true);
    auto* common = new CTimeSignatureChunk(++id);
    // Common time is set as numerator 4 with denominator 0, unlike the plain 3/4 above. The third
    // argument also differs between the two, so both values of that setting are covered.
    common->Set(4, 0, false);
    common->SetFlagged(1);
    for (int b = 2; b < 4; ++b) common->AddMeasure(grid->GetSystem(b), true);

    CMeasure* m0 = right->GetMeasureAt(0);
    CVerticalEventChunk* s0 = slice(m0, 0x0400);
    CStemChunk* c0 = chord(s0, 4, {0x88000, 0x88002, 0x88004}, 1);
    // Each head of this chord differs from its neighbours in one setting: the second has an
    // accidental, the third a velocity of 101, the first neither. Settings that landed on the
    // wrong head after loading would change the description.
    c0->GetNotes()[1]->SetParam(CNoteChunk::kParamAccidental, 8);
    c0->GetNotes()[2]->SetParam(CNoteChunk::kParamVelocity, 101);
    // The articulations are read, changed and written back as a whole. Three entries get different
    // values (255, 2 and 128) and the rest keep what they had; DescribeMeasure prints all the
    // bytes in order, so a shifted entry shows.
    StemArticulations marks = c0->GetArticulations();
    marks.bytes[StemArticulations::kStaccato] = 0xFF;
    marks.bytes[StemArticulations::kSforzato] = 2;
    marks.bytes[StemArticulations::kOrnamentAccidental1] = 128;
    c0->SetArticulations(marks);
    c0->SetParam(CDurationChunk::kParamFermata, -1);
    rest(s0, 5)->SetBasePitch(0x88001);
    s0->SetLyric(LyricSyllable("Ky", '-', 0), 0);
    // Verse 1 is left out between verses 0 and 2. DescribeMeasure prints the verse number and the
    // empty flag of each syllable, so the gap has to come back as a gap and verse 2 must not move
    // up.
    s0->SetLyric(LyricSyllable("Glo", ' ', 2), 2);
    CVerticalEventChunk* grace = slice(m0, 0x3000, true);
    chord(grace, 5, {0x88006});
    CVerticalEventChunk* s1 = slice(m0, 0x4000);
    CStemChunk* c1 = chord(s1, 4, {0x88005, 0x88006});
    // Stem lengths count 256 units to a step: -1792 is 7 * 256 with the sign reversed, a stem of
    // seven steps.
    c1->SetStemLength(-1792);
    c1->SetParam(CStemChunk::kParamBeamletRight, 0);
    c1->GetNotes()[0]->SetParam(CNoteChunk::kParamHeadShape, 2);
    ImageRegion region;
    region.Set(0, 100, 200, 140, 230);
    c1->GetNotes()[0]->SetImageRegion(region);
    s1->SetLyric(LyricSyllable("ri", ' ', 0), 0);
    CRestChunk* r1 = rest(s1, 4);
    r1->SetPermanentVoice(1);
    r1->SetFlagged(1);
    // BuildSpans looks this slice up by its position 0x6000 and takes the chord in voice 0 as the
    // half note to tie and to roll. Its step 0x88003 is also the step of the first note BuildSpans
    // puts into the next bar, as a tie joins two heads of the same step. Change position, step or
    // number of heads here only together with that code and the expected lines of the test.
    CVerticalEventChunk* s2 = slice(m0, 0x6000);
    chord(s2, 3, {0x88003});
    // The rest stands at 0x4000, behind the notes that BuildSpans adds to this bar at 0x0800 to
    // 0x3000 and behind the ends of the spans over them, the last of which is 0x3100.
    rest(slice(right->GetMeasureAt(1), 0x4000), 2);
    chord(slice(left->GetMeasureAt(2), 0x6000), 2, {0x88004, 0x88005, 0x88009});

    CSystemManager* fluteGrid = flute->GetGrid();
    CMeasure* f0 = fluteGrid->GetStaff(0)->GetMeasureAt(0);
    clef(f0, 0, CClefChunk::kTreble);
    CVerticalEventChunk* fs = slice(f0, 0x2000);
    chord(fs, 6, {0x8800A}, 2)->GetNotes()[0]->SetParam(CNoteChunk::kParamAccidental, 128 | 4);
}

// The placed marks: one of each kind, with the values their records keep.
void BuildMarks(gridtest::Grid& g, CPart* flute) {
    std::uint32_t& counter = g.doc.counter;
    CStaff* right = g.grid->GetStaff(1);
    // The marks are attached through their common base, with the position set before the
    // attachment. Their ids come from the document's counter as for the music, in the order in
    // which the marks are made here.
    auto add = [](CMeasureChunk* chunk, CMeasure* m, std::int32_t position) {
        chunk->SetPosition(position);
        chunk->AttachToMeasure(m);
    };
    CMeasure* m0 = right->GetMeasureAt(0);
    CMeasure* m1 = right->GetMeasureAt(1);
    auto* breath = new CBreathChunk(++counter);
    add(breath, m0, 0x7800);
    // Placements are steps times 256: 0x8800D00 is step 0x8800D with nothing left over.
    breath->SetPlacement(0x8800D00);
    add(new CPedalChunk(++counter, 1), g.grid->GetStaff(2)->GetMeasureAt(0), 0);
    add(new CPedalChunk(++counter, 0), g.grid->GetStaff(2)->GetMeasureAt(1), 0x7000);
    auto* rehearsal = new CRehearsalChunk(++counter, 2);
    rehearsal->SetFlagged(1);
    add(rehearsal, m1, 0);
    auto* expression = new CExpressionChunk(++counter);
    expression->SetText("espress.");
    expression->UpdateTextLength();
    add(expression, m1, 0x1000);
    auto* metronome = new CTempoMarkChunk(++counter);
    // Unit 4, one dot and 88 beats, which DescribeMark prints as 4.1=88.
    metronome->SetTempo(4, 1, 88, false);
    add(metronome, m0, 0);
    auto* word = new CTempoSymbolChunk(++counter, 5);
    word->SetTempo(152);
    word->SetText("Allegro vivace");
    add(word, m0, 0x100);
    auto* dynamic = new CDynaSymbolChunk(++counter, 6);
    dynamic->ApplyVolume(77);
    dynamic->SetPlacement(0x017FF900);  // measured on the staff below
    add(dynamic, m1, 0x2000);
    auto* text = new CTextChunk(++counter);
    TextBlock block;
    // The empty middle line is deliberate content: DescribeMark puts each line in brackets, so it
    // must come back as an empty pair between the other two and not be dropped or joined to one of
    // them.
    block.lines = {"Con moto", "", "ma non troppo"};
    block.styleIndex = 3;
    text->SetText(nullptr, block);
    add(text, m0, 0x800);
    auto* chord = new CGuitarChordChunk(++counter);
    chord->SetChord(0x44, 0x85, "m", "7", "(b5)");
    // The dot, the barre and the single string fret all go into the same chord record.
    // DescribeMark prints that record's size, base fret and each of its string entries as numbers,
    // so the three settings are compared in their stored form.
    chord->SetFingerDot(0, 2);
    chord->SetBarre(0, 5);
    chord->SetStringFret(3, 3, 0x10);
    chord->SetDisplayMode(2);
    add(chord, flute->GetGrid()->GetStaff(0)->GetMeasureAt(1), 0x4000);
}

// Spanning symbols over BuildScore's music: in the right hand's second bar four beamed notes
// under a slur, the first tied from the half note before the barline (the tie over the heads);
// in the left hand a beam and a slur over the first barline, the slur not lengthening its notes.
void BuildSpans(gridtest::Grid& g) {
    // BuildScore must have run on this grid before: the search for the half note below reads its
    // music. The helper below takes three numbers from the counter per call, for the slice, the
    // chord and its one head.
    std::uint32_t& id = g.doc.counter;
    auto chord = [&](CMeasure* m, std::int32_t position, int type, std::int32_t step) {
        auto* v = new CVerticalEventChunk(++id);
        v->SetPosition(position);
        v->AttachToMeasure(m);
        auto* c = new CStemChunk(++id, type, 0);
        c->AttachToSlice(v);
        c->CreateNote(++id, step);
        return c;
    };
    CStaff* right = g.grid->GetStaff(1);
    CStaff* left = g.grid->GetStaff(2);
    CMeasure* r1 = right->GetMeasureAt(1);
    // The elements of a braced list are evaluated from left to right, so the four chords get
    // rising ids in their order in the bar. They are put in before the spans because the spans
    // find or receive their members from the notes already there.
    CStemChunk* run[4] = {chord(r1, 0x0800, 5, 0x88003), chord(r1, 0x1800, 5, 0x88004),
                          chord(r1, 0x2800, 6, 0x88005), chord(r1, 0x3000, 6, 0x88006)};
    run[2]->SetParam(CStemChunk::kParamBeamletRight, 0);
    CStemChunk* across[2] = {chord(left->GetMeasureAt(0), 0x7000, 5, 0x88004),
                             chord(left->GetMeasureAt(1), 0x0400, 6, 0x88005)};
    // Stays null when the right hand's first bar has no slice at 0x6000 or its voice 0 holds no
    // chord. The tie and the rolled chord are then skipped without an error here, and the missing
    // lines make BeamsSlursAndTiesComeBackFromTheFile fail.
    CStemChunk* half = nullptr;
    for (CMeasureChunk* chunk : right->GetMeasureAt(0)->GetChunks())
        if (auto* slice = dynamic_cast<CVerticalEventChunk*>(chunk); slice && slice->GetPosition() == 0x6000)
            half = dynamic_cast<CStemChunk*>(slice->GetVoiceChunk(0));

    CEditTransaction plain(&g.doc, nullptr, &g.doc.counter);
    // The transaction was given the address of the same counter the chord helper uses, so objects
    // made by the Create functions and chords added by hand in between share one sequence of ids.
    // The edits below all lie between Begin and End.
    plain.Begin(0);
    CBeamChunkData* beam = CreateBeamData(plain, right);
    // The beam gets all its stems before AutoPosition, since its two heights follow from the first
    // and last stem. For the run these are steps 0x88003 and 0x88006; seven steps of stem on top
    // give 0x8800A00 and 0x8800D00, the heights the test looks for.
    for (CStemChunk* c : run) AssociateWithLongChunk(plain, beam, c);
    beam->AutoPosition(plain);
    CBeamChunkData* over = CreateBeamData(plain, left);
    for (CStemChunk* c : across) AssociateWithLongChunk(plain, over, c);
    over->AutoPosition(plain);
    // A dragged end no longer agrees with the automatic height, so the file has to keep it.
    // AutoPosition leaves the end at step 0x88005 + 7, that is 0x8800C00; adding 300 (0x12C) gives
    // 0x8800D2C, as the test expects. Calling AutoPosition after this line would work against the
    // drag.
    over->ChangeEndHeight(plain, over->GetEndHeight() + 300);
    // The ends of a span are given as positions a little outside its notes: 0x0700 and 0x3100
    // enclose the run at 0x0800 to 0x3000. The same holds over the barline below, where 0x6F00 and
    // 0x0500 enclose 0x7000 and 0x0400.
    if (CSlurChunkData* slur = CreateSlur(plain, r1, 0x0700, r1, 0x3100)) slur->SetPlacement(plain, false);
    if (CSlurChunkData* slur =
            CreateSlur(plain, left->GetMeasureAt(0), 0x6F00, left->GetMeasureAt(1), 0x0500)) {
        slur->SetPlacement(plain, true);
        // DescribeSpan prints the extend value directly followed by the off flag. This slur
        // therefore reads 401, value 40 and flag 1, while the untouched slur of the run reads 250,
        // value 25 and flag 0.
        slur->ChangeExtendDuration(plain, 40, false);
    }
    // The size check keeps the index into the heads valid and makes sure that the tie starts from
    // the one head on step 0x88003. The run's first chord needs no such check, as the helper above
    // always gives it one head.
    if (half && half->GetNotes().size() == 1)
        half->GetNotes()[0]->CreateTie(plain, run[0]->GetNotes()[0], false, false);
    // An 8vb line over the left hand's barline, moved up a step; a notched pedal line with a
    // change in the left hand's second bar.
    if (CAll8ChunkData* ottava = CreateOctaveLine(plain, left->GetMeasureAt(0), 0x6F00, left->GetMeasureAt(1),
                                                  0x0500, CAll8ChunkData::kBassa))
        ottava->ChangeBasePitch(plain, ottava->GetBasePitch() + 256);
    // The pedal runs from 0x1000 in the first bar to 0x6000 in the second, and the step inserted
    // at 0x0200 of the second bar falls between them. The test reads the three steps back in time
    // order as 0@4096, 1@512 and 1@24576.
    if (CLongPedalChunkData* pedal = CreatePedal(plain, CLongPedalChunkData::kStepKind, left->GetMeasureAt(0),
                                                 0x1000, left->GetMeasureAt(1), 0x6000))
        InsertPedalStep(plain, left->GetMeasureAt(1), 0x0200, pedal);
    // A triplet over the run's two eighths and first sixteenth in voice 0 with its text changed;
    // a decrescendo hairpin over the run with its velocities and opening changed; a crescendo word
    // and a ritenuto line over the left hand's barline.
    if (CTupletChunkData* triplet = CreateTuplet(plain, r1, 0x07FF, r1, 0x2801)) {
        // The range of the triplet was given as 0x07FF to 0x2801, one unit outside the notes at
        // 0x0800 and 0x2800. It takes in the first three notes of the run and leaves out the
        // fourth at 0x3000. The text no longer equals the number, so text and number are seen to
        // be stored separately.
        triplet->ChangeData(plain, 3, 2, "3!");
        triplet->ChangeVoice(plain, 0);
        // Its bracket rises from its first end to its last.
        triplet->ChangeParam(plain, 0, 0x8800A00);
        triplet->ChangeParam(plain, 1, 0x8800D00);
    }
    // Starts where the triplet starts but ends at 0x3001, just behind the fourth note, so that all
    // four notes of the run become members.
    if (CHairpinChunkData* hairpin =
            CreateHairpin(plain, r1, 0x07FF, r1, 0x3001, CDynamicsChunkData::kDecrescendo)) {
        hairpin->ChangeBeginEndVelocity(plain, 90, 40);
        hairpin->ChangeProperty0(plain, 700);
    }
    // The crescendo word, the ritenuto line, the octave line and the left hand's slur use the same
    // two ends around the barline, 0x6F00 and 0x0500. Several spans thus begin and end at the same
    // places, and each must still find its own ends after loading.
    if (CCrescendoChunkData* words =
            CreateCrescendoLine(plain, left->GetMeasureAt(0), 0x6F00, left->GetMeasureAt(1), 0x0500,
                                CDynamicsChunkData::kCrescendo))
        words->ChangeVoice(plain, 1);
    if (CAccelerandoChunkData* rit =
            CreateAccelerandoLine(plain, left->GetMeasureAt(0), 0x6F00, left->GetMeasureAt(1), 0x0500,
                                  CAccelerandoChunkData::kRitenuto))
        rit->ChangeBeginEndValues(plain, 100, 60);
    // A trill with a flat over the run's first two eighths, faster and moved up; a glissando over
    // the left hand's barline; a measured tremolo of two strokes between two halves in the left
    // hand's last bar; a rolled chord from the right hand's half down to the left hand's eighth
    // before the barline, narrowed and spread wider.
    if (CTrillChunkData* trill = CreateTrill(plain, r1, 0x07FF, r1, 0x1801)) {
        // The trill's range ended at 0x1801, so its members are the notes at 0x0800 and 0x1800
        // only. The base pitch set below, 0x8801400, lies ten steps above the beam's start height
        // of 0x8800A00.
        trill->ChangeAccidental(plain, 32);
        trill->ChangeValue(plain, 9);
        trill->ChangeVoice(plain, 0);
        trill->ChangeBasePitch(plain, 0x8801400);
    }
    // Only the first head is named. The test expects the line to end on the head of the next chord
    // over the barline (1@1024, step 557061 or 0x88005), so that chord must already be in place at
    // this point.
    across[0]->GetNotes()[0]->CreateGlissando(plain);
    CMeasure* last = left->GetMeasureAt(3);
    // The two halves are made inside the argument list, and the compiler may evaluate the
    // arguments in either order. Which half gets the lower ids is therefore not fixed; the
    // descriptions compared by the tests print no ids and do not depend on it.
    if (CLongTremoloChunkData* tremolo =
            CreateTremolo(plain, chord(last, 0x1000, 3, 0x88002), chord(last, 0x3000, 3, 0x88006)))
        tremolo->ChangeProperty(plain, CLongTremoloChunkData::kStrokesProperty, 2);
    // Runs only with the half note found and no arpeggio yet on the lower slice. The two pieces
    // are linked first and then changed through the upper one. The test expects style 96 on both,
    // but the new top step 0x88006 on the upper only: the lower still reads 7fffffff. The link
    // flags come out as 01 for the upper, which has just a next piece, and 10 for the lower.
    if (half && !across[0]->GetSlice()->GetArpeggio()) {
        CArpeggioChunk* upper = CArpeggioChunk::Insert(plain, half->GetSlice(), 1);
        CArpeggioChunk* lower = CArpeggioChunk::Insert(plain, across[0]->GetSlice(), 1);
        if (upper && lower) {
            upper->Connect(plain, lower);
            upper->ChangePitches(plain, 0x88006, 0);
            upper->ChangeStyle(plain, 96);
        }
    }
    plain.End();
    // Laid out as after any edit: the tie takes its curve from its side of the heads.
    for (CStaff* staff : {right, left}) {
        // Both staves are refreshed after the transaction has ended, the chunks first and their
        // geometry second. The descriptions contain results of this layout, such as the number of
        // pieces and the points of the curves, so a score described without it could not be
        // compared with a loaded one.
        staff->RefreshLongChunks();
        staff->RefreshLongChunksGeometry();
    }
}

// Two parts: a piano part of an ossia staff and two staves over four bars, and a flute part of
// one staff over two bars, with their barlines, jumps, measures, names, voices and page layout,
// and the score's own data.
void BuildScore(gridtest::Grid& g) {
    CScore& score = g.score;
    score.SetTitle("Sonata in D");
    score.SetComposer("Composer");
    score.StoreDefaultTempo(4, 1, 72);
    score.SetParamFlag(0, true);
    // Describe reads back exactly these two levels, (0, 2) and (1, 31), so a change of indexes has
    // to be made in both places. The second value has two different bytes: swapped, 0x0102 would
    // read 0x0201, 513 instead of 258.
    score.SetPortLevel(0, 2, 0x4000);
    score.SetPortLevel(1, 31, 0x0102);
    score.GetDrumSet().keys[3] = 50;
    // The two ranges leave a gap at 2, and the second has no fixed end. Describe prints first and
    // last of each, so both the gap and the open end are compared.
    score.GetDrumTrack().InsertRange("Rock", 0, 1);
    score.GetDrumTrack().InsertRange("Waltz", 3, CDrumTrackList::kOpenEnd);
    // Describe prints only how many text styles there are. The contents of this one are compared
    // in the clone test, which checks the two style lists for equality.
    tagETextStyle lyric;
    lyric.SetName("Verse");
    lyric.SetFaceName("Times New Roman");
    lyric.font.lfHeight = -17;
    lyric.color = 0x00336699;
    score.GetTextStyles().Add(lyric);
    // Entry 1 is the template that the left hand and the flute refer to by SetTemplateIndex(1).
    // Neither gets a name of its own, so their track names are this entry's name; renaming it
    // means changing AddTrackNames and the rows of the track name test as well.
    score.GetVoiceTable().entries[1].program = 73;
    score.GetVoiceTable().entries[1].SetName("Flauto");
    // Set before RenumberAllParts is called further down. Describe prints this preference as the
    // first bar, and the description of each barline contains its bar number.
    g.doc.SetPreference(8242, 3);
    g.doc.instruments.GetPercussionInstrument()->SetVolume(90);

    // The piano part: staves ossia, right hand, left hand.
    CPart* piano = g.part;
    CSystemManager* grid = g.grid;
    piano->StoreName("Piano");
    piano->SetParamValue(CPart::kParamTitleShown, 1);
    piano->SetParamValue(CPart::kParamTitleOffset, 900);
    piano->GetPageTemplates().SetLayoutMode(4);
    PageTemplate page;
    page.SetDefaults();
    page.name = "Recognized page 1";
    page.extraTop = 120;
    piano->GetPageTemplates().AppendAll({page});
    // Slots 0 and 2 are filled and slot 1 is passed over. DescribeParts walks all slots, so the
    // third image has to come back in slot 2.
    piano->GetPageImages().SetEntry(0, "scan/page1.tif", 0, "");
    piano->GetPageImages().SetEntry(2, "scan/page3.tif", 1, "");
    // This makes staff 0 the ossia staff. It is the staff that gets no track name, and the ossia
    // at the end of this function is laid on it.
    grid->GetStaff(0)->SetOssiaKind(CStaff::kOssiaAbove);
    grid->GetStaff(1)->StoreName("Right");
    grid->GetStaff(1)->StoreAbbreviation("R.");
    // The bracketing values are sums of bits, 50 here and 84 for the left hand. They share the bit
    // 16 and differ in the others, so the two staves cannot be exchanged unnoticed.
    grid->GetStaff(1)->SetBracketingValue(2 | 16 | 32);
    grid->GetStaff(2)->SetTemplateIndex(1);
    grid->GetStaff(2)->SetBracketingValue(4 | 16 | 64);
    // The settings are spread over different voice slots: slot 0 of the right hand, slots 1 and 3
    // of the left. Slots left alone are printed too, so a setting that strays into another voice
    // changes the description.
    CMidiInstrument* right = grid->GetStaff(1)->GetVoiceSlot(0);
    right->SetChannel(1);
    right->SetPort(2);
    right->SetProgramOverride(11);
    right->SetTransposition(-12);
    right->SetVolume(80);
    right->SetLocked(true);
    CMidiInstrument* left = grid->GetStaff(2)->GetVoiceSlot(1);
    left->SetChannel(2);
    left->SetPan(10);
    left->SetMute(true);
    // DescribeParts does not ask the slot for this. It compares each slot with the solo instrument
    // held by the document, so a load or a clone has to point its own document at the matching
    // slot.
    grid->GetStaff(2)->GetVoiceSlot(3)->SetSolo(true);

    CSystem* bar[4];
    // Four bars are required here; the grid is built by the tests as Grid(3, 4). The pointers are
    // kept because bars, barlines, jumps and the ossia below all refer to them.
    for (int b = 0; b < 4; ++b) bar[b] = grid->GetSystem(b);
    bar[0]->SetParam(0, -5);
    bar[0]->SetParam(1, 6705);
    bar[0]->SetParam(3, -3048);
    bar[1]->SetParam(4, 7);
    bar[1]->SetWidth(15000);
    bar[2]->SetParam(5, 0);
    bar[3]->SetMultiRestCount(3);
    // The repeat opens at the first bar and closes at the end of the second, where the ending that
    // starts with bar 1 also ends. Kind, repeat count, ending and break mark are separate values
    // of a barline, and DescribeParts prints each of them.
    bar[0]->GetStartBarline()->SetParam(CBarlineChunk::kParamKind, CBarlineChunk::kRepeatStart);
    bar[1]->GetStartBarline()->SetEndingNumbersValue(1);
    bar[1]->GetEndBarline()->SetParam(CBarlineChunk::kParamKind, CBarlineChunk::kRepeatEnd);
    bar[1]->GetEndBarline()->SetParam(CBarlineChunk::kParamRepeatCount, 3);
    bar[1]->GetEndBarline()->SetEndingEndValue(true);
    bar[2]->GetEndBarline()->SetParam(CBarlineChunk::kParamBreakMark, CBarlineChunk::kPageBreak);
    bar[2]->GetEndBarline()->SetParam(CBarlineChunk::kParamInvisible, 1);
    bar[3]->GetEndBarline()->SetParam(CBarlineChunk::kParamKind, CBarlineChunk::kFinal);
    auto* segno = new CJumpChunk(++g.doc.counter, CJumpChunk::kSegno);
    segno->AttachToBarline(bar[0]->GetStartBarline());
    auto* dc = new CJumpChunk(++g.doc.counter, CJumpChunk::kDaCapoAlFine);
    // Placement comes first and the horizontal offset second. The description prints them the
    // other way round, as kind@offset/placement, with the placement in decimal.
    dc->SetPosition(0x8801000, -300);
    dc->SetFlagged(1);
    dc->AttachToBarline(bar[3]->GetEndBarline());
    auto* fine = new CJumpChunk(++g.doc.counter, CJumpChunk::kFine);
    // A second jump on the same barline as the da capo. DescribeParts prints a barline's jumps in
    // list order, so their order has to survive as well.
    fine->AttachToBarline(bar[3]->GetEndBarline());
    CMeasure* m = bar[1]->GetMeasure(1);
    m->SetParamValue(0, 3000);
    m->SetParamValue(2, 500);
    m->SetRepeatLast(true);
    bar[2]->GetMeasure(0)->SetShown(false);

    // The flute part.
    const std::uint32_t n = g.doc.counter;
    // Reserves six ids in one go and passes them as n + 1 to n + 6. If the counter stood at 40,
    // the part and its pieces would get 41 to 46 and the next object 47. Advancing the counter
    // before the call keeps objects made later from using the same numbers.
    g.doc.counter += 6;
    CPart* flute = score.CreatePart(1, n + 1, n + 2, n + 3, n + 4, n + 5, n + 6);
    flute->StoreName("Flute");
    flute->GetGrid()->InsertSystemAt(1, 20000, CBarlineChunk::kDouble);
    flute->GetGrid()->GetStaff(0)->SetTemplateIndex(1);
    flute->GetGrid()->GetSystem(1)->GetEndBarline()->SetParam(CBarlineChunk::kParamKind,
                                                              CBarlineChunk::kFinal);
    // The second part becomes the current one, so that the index printed by Describe is 1 and
    // differs from that of the first part.
    score.SetCurrentPart(flute);
    // Renumbering comes after both parts have all their bars. Music and marks are added
    // afterwards, as they need the flute's second bar to exist.
    score.RenumberAllParts();
    BuildMusic(g, flute);
    BuildMarks(g, flute);

    // An ossia on the ossia staff from a quarter into the first bar to the end of the second.
    CEditTransaction plain(&g.doc, nullptr, &g.doc.counter);
    plain.Begin(0);
    // Positions count 0x8000 to the bar: 0x2000 is a quarter of it, and 0x8000 in the second bar
    // is its very end. Bar 2 of the same staff, hidden above, lies outside the ossia.
    CreateOssia(plain, bar[0]->GetMeasure(0), 0x2000, bar[1]->GetMeasure(0), 0x8000);
    plain.End();
    grid->GetStaff(0)->RefreshLongChunks();
}

// ---------------------------------------------------------------- its description

// The parts: names, header values, page layout, staves with their voices, bars with their
// measures and barlines with their jumps.
std::string DescribeParts(CScore& score, gridtest::Document& doc);

// A placed mark: its tag, placement and the values its record keeps.
void DescribeMark(std::ostream& o, CMeasureChunk* chunk) {
    // Called for every chunk of a measure, slices and clefs included; a chunk that is not of this
    // type prints nothing. The checks further down are independent of each other, so a mark prints
    // the common values first and then adds those of its own type.
    auto* mark = dynamic_cast<CMeasureSimplePosChunk*>(chunk);
    if (!mark) return;
    // The stream is switched back to decimal at once. A base set on a stream stays in force, and
    // the numbers printed after it would otherwise come out in hexadecimal.
    o << TypeTagText(mark->GetTypeTag()) << " " << std::hex << mark->GetPlacement() << std::dec << " "
      << mark->IsFlagged() << " '" << mark->GetText() << "'";
    if (auto* simple = dynamic_cast<CSimpleMeasureChunk*>(mark))
        o << " kind " << simple->GetKind() << " width " << simple->GetWidth() << " value "
          << simple->GetValue();
    if (auto* metronome = dynamic_cast<CTempoMarkChunk*>(mark)) {
        std::int32_t unit, dots, bpm;
        metronome->GetTempo(unit, dots, bpm);
        o << " " << unit << "." << dots << "=" << bpm << " shown " << metronome->IsShown();
    }
    if (auto* text = dynamic_cast<CTextChunk*>(mark)) {
        o << " style " << text->GetTextBlock().styleIndex;
        for (const std::string& line : text->GetTextBlock().lines) o << " [" << line << "]";
    }
    if (auto* chord = dynamic_cast<CGuitarChordChunk*>(mark)) {
        o << " " << chord->GetChordName() << " display " << chord->GetDisplayMode() << " size "
          << int(chord->GetRecord().size) << " fret " << int(chord->GetRecord().baseFret);
        for (std::uint16_t e : chord->GetRecord().strings) o << " " << e;
    }
}

// The symbols of a measure: key signature, clefs in force, chunks with their voices and heads.
void DescribeMeasure(std::ostream& o, CMeasure& m) {
    // Printed for each bar the signature covers, not just for the one where it begins. The last of
    // the three flags tells the two apart, so a signature that came back on the right bars but
    // with the wrong owner is noticed.
    if (auto* key = dynamic_cast<CKeySignatureChunk*>(m.GetKeySignatureChunk()))
        o << "   key " << key->GetCount() << "/" << key->GetKind() << " " << key->ShowsCourtesy()
          << key->IsFlagged() << m.OwnsKeySignature() << "\n";
    // A measure with no clef in force gives null here and is printed as 0.
    auto kind = [](CMeasureChunk* c) { return c ? static_cast<CClefChunk*>(c)->GetKind() : 0; };
    o << "   clefs " << kind(m.GetStartClef()) << " " << kind(m.GetEndClef()) << "\n";
    for (CMeasureChunk* chunk : m.GetChunks()) {
        // Each chunk gets a line with its position, even one that prints nothing else, such as the
        // end marks of a span. The order of the chunks in a measure is thereby part of the
        // comparison.
        o << "   @" << chunk->GetPosition() << " ";
        if (auto* clef = dynamic_cast<CClefChunk*>(chunk))
            o << "clef " << clef->GetKind() << clef->IsFlagged();
        DescribeMark(o, chunk);
        if (auto* meta = dynamic_cast<CMetaEvChunk*>(chunk))
            o << "meta " << meta->GetValues().type << " t" << meta->GetValues().time << " '"
              << meta->GetText() << "'";
        auto* slice = dynamic_cast<CVerticalEventChunk*>(chunk);
        if (!slice) {
            o << "\n";
            continue;
        }
        o << "slice " << slice->IsGrace() << " t" << slice->GetStartTime();
        if (CArpeggioChunk* a = dynamic_cast<CArpeggioChunk*>(slice->GetArpeggio()))
            o << " arpeggio " << a->GetKind() << " " << std::hex << a->GetTopStep() << "-"
              << a->GetBottomStep() << std::dec << " style " << a->GetStyle() << " links "
              << (a->GetPrevious() != nullptr) << (a->GetNext() != nullptr);
        for (const LyricSyllable& l : slice->GetLyrics())
            o << " '" << l.text << "'" << l.separator << int(l.verse) << l.empty;
        o << "\n";
        // Empty voices are skipped but the slot number is printed, so a chord that moved to
        // another voice changes the text.
        for (int v = 0; v < 4; ++v) {
            CDurationChunk* d = slice->GetVoiceChunk(v);
            if (!d) continue;
            o << "    " << v << ": " << d->GetDurationType() << "." << d->GetDots() << " v"
              << int(d->GetVoiceNumber()) << " p" << d->GetPermanentVoice() << " f" << d->GetFermata() << "/"
              << d->GetFermataTempo() << " " << d->IsFlagged();
            if (auto* r = dynamic_cast<CRestChunk*>(d)) o << " rest " << r->GetRestPosition();
            if (auto* c = dynamic_cast<CStemChunk*>(d)) {
                o << " stem " << c->GetOwnStemLength() << " " << c->GetParam(CStemChunk::kParamBeamletRight)
                  << " [";
                // The bytes are turned into int because a stream writes an 8-bit unsigned value as
                // a character, not as a number.
                for (std::uint8_t b : c->GetArticulations().bytes) o << int(b) << ",";
                o << "]";
                for (CNoteChunk* n : c->GetNotes())
                    o << " (" << n->GetStep() << " " << n->GetAccidental() << " " << n->GetDiatonicIndex()
                      << " " << n->GetKeyAlteration() << " " << n->GetVelocity() << " " << n->GetHeadShape()
                      << " " << n->GetImageRegion().pageIndex << ":" << n->GetImageRegion().left << " "
                      << n->GetPitch() << ")";
            }
            o << "\n";
        }
    }
}

// Where a chord stands: its bar in its staff and its slice's position.
std::string Place(const CDurationChunk* chord) {
    // Null is allowed and gives a fixed word, so callers can pass the result of a failed cast or a
    // missing chord. A chord at 0x0800 in the second bar gives 1@2048.
    if (!chord || !chord->GetMeasure() || !chord->GetSlice()) return "nowhere";
    return std::to_string(chord->GetMeasure()->GetIndexInStaff()) + "@" +
           std::to_string(chord->GetSlice()->GetPosition());
}

// What a beam, slur or tie keeps: its stems and heights, its curve and extend, its heads.
void DescribeSpan(std::ostream& o, CLongChunkData* data) {
    // The checks are not exclusive: data that matches more than one type prints a part for each,
    // in the order below. The curve points of an arc come before what the slur or tie block adds.
    if (auto* beam = dynamic_cast<CBeamChunkData*>(data)) {
        o << " heights " << std::hex << beam->GetStartHeight() << " " << beam->GetEndHeight() << std::dec
          << " stems";
        for (CStemChunk* stem : beam->GetStems()) o << " " << Place(stem);
    }
    if (auto* arc = dynamic_cast<CArcChunkData*>(data))
        for (int i = 0; i < 4; ++i) o << " (" << arc->GetPoint(i).x << "," << arc->GetPoint(i).y << ")";
    if (auto* slur = dynamic_cast<CSlurChunkData*>(data)) {
        o << " voice " << slur->GetVoice() << " extend " << int(slur->GetExtendValue()) << slur->IsExtendOff()
          << " members";
        for (CStemChunk* chord : slur->GetMembers()) o << " " << Place(chord);
    }
    if (auto* ottava = dynamic_cast<CAll8ChunkData*>(data)) {
        o << " kind " << ottava->GetKind() << " voice " << ottava->GetVoice() << " at " << std::hex
          << ottava->GetBasePitch() << std::dec << " members";
        for (CStemChunk* chord : ottava->GetMembers()) o << " " << Place(chord);
    }
    if (auto* pedal = dynamic_cast<CLongPedalChunkData*>(data)) {
        o << " kind " << pedal->GetKind() << " at " << std::hex << pedal->GetBasePitch() << std::dec
          << " hook " << pedal->GetHookHeight() << " steps";
        for (CLongPedalStepChunk* step : pedal->GetSteps())
            o << " " << (step->GetMeasure() ? step->GetMeasure()->GetIndexInStaff() : -1) << "@"
              << step->GetPosition() << "/" << step->GetEventCount();
    }
    if (auto* tuplet = dynamic_cast<CTupletChunkData*>(data)) {
        o << " " << tuplet->GetNumber() << ":" << tuplet->GetRatio() << " '" << tuplet->GetText()
          << "' voice " << tuplet->GetVoice() << " heights " << std::hex << tuplet->GetParam(0) << "-"
          << tuplet->GetParam(1) << std::dec << " members";
        // A tuplet may also hold rests. For those the cast gives null and Place prints its word
        // for no place, while the duration after the equals sign is still printed.
        for (CDurationChunk* member : tuplet->GetMembers())
            o << " " << Place(dynamic_cast<CStemChunk*>(member)) << "=" << member->GetDuration(true);
    }
    if (auto* dynamics = dynamic_cast<CDynamicsChunkData*>(data)) {
        o << " kind " << dynamics->GetKind() << " voice " << dynamics->GetVoice() << " velocities "
          << dynamics->GetBeginVelocity() << "-" << dynamics->GetEndVelocity() << " opening "
          << dynamics->GetProperty0() << " members";
        for (CStemChunk* chord : dynamics->GetMembers()) o << " " << Place(chord);
    }
    if (auto* tempo = dynamic_cast<CAccelerandoChunkData*>(data)) {
        o << " kind " << tempo->GetKind() << " values " << tempo->GetBeginValue() << "-"
          << tempo->GetEndValue() << " slices " << tempo->GetSlices().size();
    }
    if (auto* trill = dynamic_cast<CTrillChunkData*>(data)) {
        o << " accidental " << trill->GetAccidental() << " value " << trill->GetValue() << " voice "
          << trill->GetVoice() << " at " << std::hex << trill->GetBasePitch() << std::dec << " members";
        for (CStemChunk* chord : trill->GetChords()) o << " " << Place(chord);
    }
    // A missing head prints as none. Steps are in decimal here, after a colon: 557060 is 0x88004.
    if (auto* glissando = dynamic_cast<CGlissChunkData*>(data))
        for (CNoteChunk* head : {glissando->GetFirstNote(), glissando->GetSecondNote()})
            o << " " << (head ? Place(head->GetStem()) + ":" + std::to_string(head->GetStep()) : "none");
    if (auto* tremolo = dynamic_cast<CLongTremoloChunkData*>(data))
        o << " strokes " << tremolo->GetStrokes() << " " << Place(tremolo->GetFirstChord()) << " "
          << Place(tremolo->GetSecondChord());
    if (auto* tie = dynamic_cast<CTieChunkData*>(data)) {
        for (CNoteChunk* head : {tie->GetFirstNote(), tie->GetSecondNote()})
            o << " " << (head ? Place(head->GetStem()) + ":" + std::to_string(head->GetStep()) : "none");
        o << " below " << tie->IsBelow();
    }
}

// No object ids are printed here or in DescribeParts. Loading gives the objects new numbers, so
// two scores with the same content can only be compared by text that leaves the ids out. A new
// kind of value needs a line here as well as a place in BuildScore, or its loss in loading would
// not show.
std::string Describe(CScore& score, gridtest::Document& doc) {
    std::ostringstream o;
    std::int32_t unit, dots, bpm;
    score.GetDefaultTempo(unit, dots, bpm);
    o << "score '" << score.GetTitle() << "' '" << score.GetComposer() << "' " << unit << "/" << dots << "/"
      << bpm << " flag " << score.GetParamFlag(0) << " current " << score.IndexOfPart(score.GetCurrentPart())
      << "\n";
    o << "levels " << score.GetPortLevel(0, 2) << " " << score.GetPortLevel(1, 31) << " drum key "
      << int(score.GetDrumSet().keys[3]) << " styles " << score.GetTextStyles().GetSize() << " voices "
      << score.GetVoiceTable().count << " " << score.GetVoiceTable().GetName(1) << " first bar "
      << doc.settings.GetPreferenceInt(8242) << "\n";
    const CDrumTrackList& drums = score.GetDrumTrack();
    for (int i = 0; i < drums.GetCount(); ++i)
        o << "drums " << drums.GetEntry(i).GetName() << " " << drums.GetEntry(i).GetFirst() << "-"
          << drums.GetEntry(i).GetLast() << "\n";
    // A document without a percussion instrument prints no line, so a load that did not make one
    // would differ from the original, whose volume of 90 is printed.
    if (CMidiInstrument* drums = doc.instruments.GetPercussionInstrumentIfAny())
        o << "percussion " << drums->GetPan() << " " << drums->GetVolume() << "\n";
    return o.str() + DescribeParts(score, doc);
}

// Separate from Describe so that tests can compare the music alone, without the score's own values
// and most of those held by the document. The document is still needed for the solo instrument.
std::string DescribeParts(CScore& score, gridtest::Document& doc) {
    std::ostringstream o;
    for (int p = 0; p < score.GetPartCount(); ++p) {
        CPart* part = score.GetPart(p);
        o << "part '" << part->GetName() << "'";
        for (int i = 0; i < 4; ++i) o << " " << part->GetParam(i);
        const PageTemplateList& templates = part->GetPageTemplates();
        o << " layout " << templates.GetLayoutMode() << " pages " << templates.GetPages().size();
        for (int i = 0; i < part->GetPageImages().GetSlotCount(); ++i) {
            // Path and page are declared anew for each slot. If the call sets nothing for a slot,
            // it prints an empty path and page 0 and not the values of the slot before.
            std::string path;
            std::int32_t page = 0;
            part->GetPageImage(i, &path, &page);
            o << " [" << path << ":" << page << "]";
        }
        o << "\n";
        CSystemManager* grid = part->GetGrid();
        for (CStaff* staff : grid->GetStaves()) {
            o << " staff '" << staff->GetOwnName() << "' '" << staff->GetOwnAbbreviation() << "' "
              << staff->GetBracketing() << " " << staff->GetTemplateIndex() << " " << staff->GetOssiaKind();
            for (int v = 0; v < CStaff::kVoices; ++v) {
                CMidiInstrument* in = staff->GetVoiceSlot(v);
                o << " (" << in->GetPort() << " " << in->GetChannel() << " " << in->IsLocked() << " "
                  << in->GetStoredTransposition() << " " << in->GetProgramOverride() << " "
                  << in->IsVolumeChanged() << in->GetVolume() << " " << in->IsPanChanged() << in->GetPan()
                  << " " << in->GetMuteFlag() << " " << (doc.instruments.GetSoloInstrument() == in) << ")";
            }
            o << "\n";
            for (CScoreObject* object : staff->GetLongChunks()) {
                auto* data = dynamic_cast<CLongChunkData*>(object);
                if (!data) continue;
                o << "  long " << TypeTagText(data->GetTypeTag()) << " " << data->IsFlagged();
                // Either anchor may be missing and is then left out of the line. A beam of this
                // score prints none, the octave line both: al8[@28416 in bar 0 (0x6F00) and
                // al8]@1280 in bar 1 (0x0500).
                for (CMeasureChunk* anchor : {data->GetStartAnchor(), data->GetEndAnchor()})
                    if (anchor)
                        o << " " << TypeTagText(anchor->GetTypeTag()) << "@" << anchor->GetPosition()
                          << " bar " << (anchor->GetMeasure() ? anchor->GetMeasure()->GetIndexInStaff() : -1);
                ObjectList pieces;
                // The number of pieces shows how a span was split by the layout. In this score the
                // beam inside one bar has 1 piece and the beam over the barline has 2.
                data->CollectPieces(pieces);
                o << " pieces " << pieces.size();
                DescribeSpan(o, data);
                o << "\n";
            }
        }
        auto describeBarline = [&](CBarlineChunk* b) {
            o << "  barline " << b->GetKind() << " " << b->GetEndingNumbers() << " " << b->HasEndingEnd()
              << " " << b->GetRepeatCount() << " " << b->GetBreakMark() << " " << b->IsFlagged() << " #"
              << b->GetBarNumber();
            for (CJumpChunk* j : b->GetJumps())
                o << " jump " << j->GetKind() << "@" << j->GetXOffset() << "/" << j->GetPlacement() << "/"
                  << j->IsFlagged();
            o << "\n";
        };
        // The opening barline is printed once, before the loop; after that each bar adds only its
        // end barline.
        describeBarline(grid->GetFirstSystem()->GetStartBarline());
        for (CSystem* bar : grid->GetSystems()) {
            o << "  bar " << bar->GetNominalWidth() << " " << bar->GetMultiRestCount();
            for (int i = 0; i < 6; ++i) o << " " << bar->GetParamValue(i);
            if (auto* ts = dynamic_cast<CTimeSignatureChunk*>(bar->GetTimeSignatureChunk()))
                o << " time " << ts->GetNumerator() << "/" << ts->GetDenominator() << " "
                  << ts->ShowsCourtesy() << ts->IsFlagged() << bar->OwnsTimeSignature();
            for (CMeasure* m : bar->GetMeasures()) {
                o << " [";
                for (int i = 0; i < 4; ++i) o << m->GetParamValue(i) << " ";
                o << m->IsShown() << m->IsRepeatLast() << "]";
            }
            o << "\n";
            for (CMeasure* m : bar->GetMeasures()) DescribeMeasure(o, *m);
            describeBarline(bar->GetEndBarline());
        }
    }
    return o.str();
}

// ---------------------------------------------------------------- the native file

bool Load(const Bytes& bytes, CScore& score, gridtest::Document& doc) {
    // The document must know its score before the reading starts, as the reader and the score both
    // work with this document. The result is false when loading fails, and the tests stop there by
    // ASSERT_TRUE before they look at the score.
    doc.score = &score;
    RecordReader reader(bytes, &doc);
    return score.Load(&doc, reader);
}

// A saved score holds each normal staff's shown name as a track-name meta chunk at the start of
// its first measure: the right hand's own name and the template name of the left hand and flute.
void AddTrackNames(gridtest::Grid& g) {
    // Loading adds these chunks to a score that has none, so an original without them would not
    // match its loaded copy. The names must be the ones that loading would make, and the ossia
    // staff is left out because it gets none.
    const std::pair<CStaff*, const char*> names[] = {
        {g.score.GetPart(0)->GetGrid()->GetStaff(1), "Right"},
        {g.score.GetPart(0)->GetGrid()->GetStaff(2), "Flauto"},
        {g.score.GetPart(1)->GetGrid()->GetStaff(0), "Flauto"},
    };
    for (const auto& [staff, name] : names) {
        // Type 3 is the track name among the meta events of standard MIDI files.
        auto* chunk = new CMetaEvChunk(++g.doc.counter, 3);
        chunk->SetTextDirect(name);
        staff->GetFirstMeasure()->InsertChunk(chunk);
    }
}

TEST(WholeScore, SavesLoadsAndSavesTheSameBytes) {
    ly::ScriptedInteractions quiet;
    // Registered before anything is built or loaded and taken back at the end of the test, as the
    // name of the holder says. CreateSymbolObject is the function handed over for making symbol
    // objects.
    ly::ScopedService<ly::ScoreObjectCreatorService> symbols(&ly::CreateSymbolObject);
    gridtest::Grid original(3, 4);
    BuildScore(original);
    BuildSpans(original);
    AddTrackNames(original);
    const Bytes first = lytest::SaveScore(original.score);

    // The document is declared before the score that refers to it. Locals are destroyed in reverse
    // order, so the score goes first and its document is still there; each test keeps this order.
    gridtest::Document doc2;
    CScore loaded;
    ASSERT_TRUE(Load(first, loaded, doc2));
    EXPECT_EQ(Describe(loaded, doc2), Describe(original.score, original.doc));
    // Loading numbers the objects afresh in record order from the document's counter (the drum
    // levels of the score record made the percussion instrument first): the first part's record
    // comes first.
    EXPECT_EQ(loaded.GetPart(0)->GetObjectId(),
              std::uint32_t(doc2.instruments.GetPercussionInstrumentIfAny()->GetObjectId()) + 1);
    // These bytes are not compared with the first ones: the first file carries the ids of the
    // build, this one the ids given by loading. From here on each load numbers in the same way
    // from a new document, so the second and third file must agree byte for byte.
    const Bytes second = lytest::SaveScore(loaded);

    gridtest::Document doc3;
    CScore again;
    ASSERT_TRUE(Load(second, again, doc3));
    // Compared with the original and not with the first loaded score, so that a change creeping in
    // at either load is found.
    EXPECT_EQ(Describe(again, doc3), Describe(original.score, original.doc));
    EXPECT_EQ(lytest::SaveScore(again), second);
}

// The beams, slurs and tie of the score, as loaded from its file (which seeds the fuzz target): stems and members by bar and
// position; the beam heights as placed clear of the heads (stems up: the first and last stems'
// tips at their own length of 7 steps, e.g. step 3 + 7 = 0x8800A00) and the dragged end; the
// triplet's bracket ends at their two heights.
TEST(WholeScore, BeamsSlursAndTiesComeBackFromTheFile) {
    ly::ScriptedInteractions quiet;
    ly::ScopedService<ly::ScoreObjectCreatorService> symbols(&ly::CreateSymbolObject);
    gridtest::Grid original(3, 4);
    BuildScore(original);
    BuildSpans(original);
    const Bytes file = lytest::SaveScore(original.score);
    // The file seeds the native-file fuzz target.
    const std::filesystem::path seeds = lytest::OutputDir() / "native_file_seeds";
    std::filesystem::create_directories(seeds);
    // Opened in binary mode so that no byte is changed as a line end. The stream is a temporary,
    // so the file is closed at the end of this statement.
    std::ofstream(seeds / "seed-whole-score-with-spans", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    gridtest::Document doc;
    CScore loaded;
    ASSERT_TRUE(Load(file, loaded, doc));
    // The track names were not added to the original here, which does no harm: the lines below are
    // looked for as parts of the text, and the two scores are not compared.
    const std::string text = DescribeParts(loaded, doc);
    // Places read bar@position in decimal: 0@28672 is 0x7000 in the first bar, 1@1024 is 0x0400 in
    // the second. Heights and base pitches are hexadecimal. Each entry is only a piece of a line,
    // which leaves out values not fixed here, such as curve points. A change to the notes or
    // ranges in BuildSpans needs these texts worked out again.
    for (const char* line : {
             "long bea- 0 pieces 1 heights 8800a00 8800d00 stems 1@2048 1@6144 1@10240 1@12288",
             "long bea- 0 pieces 2 heights 8800b00 8800d2c stems 0@28672 1@1024",
             "extend 250 members 1@2048 1@6144 1@10240 1@12288",
             "extend 401 members 0@28672 1@1024",
             "0@24576:557059 1@2048:557059 below 0",
             "long al8- 0 al8[@28416 bar 0 al8]@1280 bar 1 pieces 2 kind 6 voice -1 at 87ffb00 members "
             "0@28672 "
             "1@1024",
             "long ped- 0 pieces 2 kind 8 at 87ff000 hook 2304 steps 0@4096/8 1@512/12 1@24576/4",
             "long tri- 0 tri[@2047 bar 1 tri]@6145 bar 1 pieces 1 accidental 32 value 9 voice 0 at 8801400 "
             "members 1@2048 1@6144",
             "long gli- 0 pieces 2 0@28672:557060 1@1024:557061",
             "long tre- 0 pieces 1 strokes 2 3@4096 3@12288",
             "3:2 '3!' voice 0 heights 8800a00-8800d00 members",
             "arpeggio 1 88006-0 style 96 links 01",
             "arpeggio 1 7fffffff-0 style 96 links 10",
         })
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST(WholeScore, AScoreWithoutTrackNamesGainsThemWhenLoaded) {
    ly::ScriptedInteractions quiet;
    ly::ScopedService<ly::ScoreObjectCreatorService> symbols(&ly::CreateSymbolObject);
    gridtest::Grid original(3, 4);
    BuildScore(original);
    gridtest::Document doc;
    CScore loaded;
    ASSERT_TRUE(Load(lytest::SaveScore(original.score), loaded, doc));
    struct Row {
        int part, staff;
        const char* name;  // none: an ossia staff, which gets no track name
    };
    // The left hand and the flute share a name because both use voice table entry 1; the right
    // hand has its own.
    const Row rows[] = {{0, 0, nullptr}, {0, 1, "Right"}, {0, 2, "Flauto"}, {1, 0, "Flauto"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "part " << row.part << " staff " << row.staff);
        CStaff* staff = loaded.GetPart(row.part)->GetGrid()->GetStaff(row.staff);
        CMetaEvChunk* meta = staff->FindTrackNameEvent();
        // For the ossia staff the test demands that no such event exists, and the loop goes on
        // before the pointer is used.
        if (!row.name) {
            EXPECT_EQ(meta, nullptr);
            continue;
        }
        ASSERT_NE(meta, nullptr);
        EXPECT_EQ(meta->GetMeasure(), staff->GetFirstMeasure());
        // The "meta" record: measure id, position 0, meta type 3, time 0, no voice (0xff), the
        // name as a 16-bit counted text.
        gridtest::Out body;
        // The expected record is put together by hand, field by field, and not by the program's
        // own writer, so a change of the format is caught here. The measure id is taken from the
        // loaded score, since loading numbers the objects anew.
        body.u32(staff->GetFirstMeasure()->GetObjectId()).u32(0).u32(3).u32(0).u8(0xff).str(row.name);
        RecordWriter writer;
        meta->SaveRecord(writer, false);
        EXPECT_EQ(gridtest::Body(writer), body.b);
    }
    // Saved with its track names, the score loads as it was: no second track name is made.
    gridtest::Document doc3;
    CScore again;
    ASSERT_TRUE(Load(lytest::SaveScore(loaded), again, doc3));
    // Compared with the first loaded score and not with the original, which has no track names. A
    // second set of names would appear as extra meta chunks in the description.
    EXPECT_EQ(Describe(again, doc3), Describe(loaded, doc));
}

TEST(WholeScore, ACloneSavesLikeItsOriginal) {
    ly::ScriptedInteractions quiet;
    ly::ScopedService<ly::ScoreObjectCreatorService> symbols(&ly::CreateSymbolObject);
    gridtest::Grid original(3, 4);
    BuildScore(original);
    BuildSpans(original);
    AddTrackNames(original);
    gridtest::Document doc;
    // The clone is made for a document of its own. The caller owns the copy, and the document only
    // gets a plain pointer to it in the next line.
    std::unique_ptr<CScore> copy = original.score.Clone(&doc);
    doc.score = copy.get();
    // The preference belongs to the document, not to the score, so it is set by hand on the new
    // one. As in BuildScore, this happens before the renumbering, and the bar numbers are among
    // the values compared below.
    doc.SetPreference(8242, 3);
    copy->RenumberAllParts();
    // Only the parts are compared as text, because Describe would also print data of the document
    // such as the percussion instrument. Title and text styles are checked on their own below.
    EXPECT_EQ(DescribeParts(*copy, doc), DescribeParts(original.score, original.doc));
    EXPECT_EQ(copy->GetTitle(), original.score.GetTitle());
    EXPECT_EQ(copy->GetTextStyles(), original.score.GetTextStyles());
    gridtest::Document loadedDoc;
    CScore loaded;
    // The copy must also be a score that can be saved and loaded again; the piano and the flute
    // make the two parts counted at the end.
    ASSERT_TRUE(Load(lytest::SaveScore(*copy), loaded, loadedDoc));
    EXPECT_EQ(loaded.GetPartCount(), 2);
}

}  // namespace wholescore

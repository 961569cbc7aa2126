/*
 * Turns the notation data of one chord head or rest into the MusicXML elements for beams, ties,
 * slurs, tuplets, ornaments, articulations, fermatas, arpeggios and lyrics. WriteNotations gathers
 * in a Marks value what applies to the head at hand, returns if nothing does, and otherwise opens
 * one notations element that the helpers fill. Starts and stops are paired by numbers from the
 * tables in Context, keyed by object id, and lyricState carries a verse's open word from one slice
 * to the next. Calls therefore have to follow the music in time order, with one Context kept
 * throughout.
 */
#include "interchange/musicxml/musicxml_notations.h"

#include "symbols/arcs.h"
#include "symbols/arpeggio.h"
#include "symbols/long_chunk.h"
#include "symbols/note.h"
#include "symbols/pitch.h"
#include "symbols/slice.h"
#include "symbols/spans.h"
#include "symbols/stem.h"

namespace musicxml {

namespace {

using A = StemArticulations;

// The object id of a spanning symbol or note link; 0 for one that is not a score object.
template <class Span>
std::uint32_t SpanId(const Span* span) {
    const auto* object = dynamic_cast<const CScoreObject*>(span);
    return object ? object->GetObjectId() : 0;
}

// An empty element NAME with attribute NAME1="VALUE1" (and NAME2="VALUE2" when given).
void WriteEmpty(CXmlWriter& w, const char* name, const char* name1, const char* value1,
                const char* name2 = nullptr, const char* value2 = nullptr) {
    // The start tag stays open for the attributes; CloseStartTag then ends the element and takes
    // it off the writer's stack, so an EndElement here would close the parent.
    w.BeginElement(name, true, true);
    w.WriteAttribute(name1, value1);
    if (name2) w.WriteAttribute(name2, value2);
    w.CloseStartTag();
}

// A start or stop of a numbered symbol: empty element, or start and end tag without content.
void WriteNumbered(CXmlWriter& w, const char* name, bool empty, const char* type, int number) {
    // Number 0 stands for no number: the whole element is left out, so no start or stop appears
    // without one.
    if (number == 0) return;
    w.BeginElement(name, empty, true);
    w.WriteAttribute("type", type);
    w.WriteIntAttribute("number", number);
    w.CloseStartTag();
    if (!empty) w.EndElement();
}

// The starts and stops of the slurs, tuplets or trills that SYMBOL is the first or last member of.
void WriteSpanEnds(CXmlWriter& w, NumberTable& table, const char* name, const ly::ISpanMembers& span,
                   const CDurationChunk& symbol) {
    const std::uint32_t id = SpanId(&span);
    // A span whose first and last member are both SYMBOL gets its start and then its stop, so the
    // number is acquired before it is released.
    if (span.GetFirstMember() == &symbol) WriteNumbered(w, name, false, "start", table.Acquire(id));
    if (span.GetLastMember() == &symbol) WriteNumbered(w, name, false, "stop", table.Release(id));
}

const char* AboveIfNegative(int value) { return value < 0 ? "above" : "below"; }

// What of a chord or rest is written, and where.
struct Marks {
    const CStemChunk* stem = nullptr;
    // Null for a rest. Ties, glissandi and the arpeggio belong to the single head and do not
    // depend on chordLevel.
    const CNoteChunk* head = nullptr;
    // The chord's own notations (slurs, tuplets, ornaments, marks, fermata) go with its first head
    // only: every head taking them would open a numbered symbol once per head and close it once.
    bool chordLevel = false;

    // Signed, so that the sign can tell the side; 0 means the mark is absent, also when there is
    // no stem.
    std::int8_t Byte(int index) const { return stem ? stem->GetArticulations().Placement(index) : 0; }
    // The single-note tremolo's strokes as the chord draws them: 1 to 4, else none.
    int TremoloStrokes() const {
        const int strokes = chordLevel && stem ? stem->GetArticulations().bytes[A::kTremolo] : 0;
        return strokes >= 1 && strokes <= 4 ? strokes : 0;
    }
    bool HasSlurs() const { return chordLevel && stem && stem->GetSlur(0); }
    bool HasTrills() const { return chordLevel && stem && stem->GetTrill(0); }
    bool HasOrnaments() const {
        return HasTrills() || TremoloStrokes() != 0 ||
               (chordLevel && (Byte(A::kTurn) || Byte(A::kInvertedMordent) || Byte(A::kMordent)));
    }
    bool HasTechnical() const { return chordLevel && Byte(A::kBowing) != 0; }
    bool HasArticulations() const {
        return chordLevel &&
               (Byte(A::kAccent) || Byte(A::kSoftAccent) || Byte(A::kStaccato) || Byte(A::kTenuto));
    }
    bool IsArpeggiated() const { return head && head->IsUnderArpeggio(); }
};

// The incoming tie is handled first, so a head in the middle of a chain writes its stop before the
// start of the next tie. A tie without a number is skipped, and one that is not a CTieChunkData
// gets the orientation "over".
void WriteTied(Context& ctx, const CNoteChunk& head) {
    for (const bool incoming : {true, false}) {
        const ly::INoteLink* link = incoming ? head.GetTieIn() : head.GetTieOut();
        if (!link) continue;
        const std::uint32_t id = SpanId(link);
        const int number = incoming ? ctx.ties.Release(id) : ctx.ties.Acquire(id);
        if (number == 0) continue;
        const auto* tie = dynamic_cast<const CTieChunkData*>(link);
        CXmlWriter& w = ctx.writer;
        w.BeginElement("tied", true, true);
        w.WriteAttribute("type", incoming ? "stop" : "start");
        w.WriteIntAttribute("number", number);
        w.WriteAttribute("orientation", tie && tie->IsBelow() ? "under" : "over");
        w.CloseStartTag();
    }
}

void WriteGlissandi(Context& ctx, const CNoteChunk& head) {
    if (const ly::INoteLink* in = head.GetGlissandoIn())
        WriteNumbered(ctx.writer, "glissando", true, "stop", ctx.glissandi.Release(SpanId(in)));
    if (const ly::INoteLink* out = head.GetGlissandoOut())
        WriteNumbered(ctx.writer, "glissando", true, "start", ctx.glissandi.Acquire(SpanId(out)));
}

// The first member carries the trill-mark and its accidental; a trill of two or more members also
// gets a wavy-line. Over three chords it reads start, continue, stop: the first acquires the
// number, the middle one looks it up with Find, the last releases it.
void WriteTrill(Context& ctx, const CStemChunk& stem, const ly::ISpanMembers& trill) {
    CXmlWriter& w = ctx.writer;
    const auto* data = dynamic_cast<const CLongChunkData*>(&trill);
    const bool first = trill.GetFirstMember() == &stem;
    if (first) {
        w.BeginElement("trill-mark", true, false);
        WriteAccidentalMark(w, data ? data->GetAccidental() : 0, -1);
    }
    // A trill on one chord is complete with its trill-mark: a wavy-line started here would get no
    // stop, as the branches below write one element per chord.
    if (trill.GetMemberCount() < 2) return;
    const std::uint32_t id = SpanId(&trill);
    if (first)
        WriteNumbered(w, "wavy-line", true, "start", ctx.wavyLines.Acquire(id));
    else if (trill.GetLastMember() == &stem)
        WriteNumbered(w, "wavy-line", true, "stop", ctx.wavyLines.Release(id));
    else
        WriteNumbered(w, "wavy-line", true, "continue", ctx.wavyLines.Find(id));
}

// An accidental-mark belongs to the ornament before it, so it is written directly after its own.
// The two accidental bytes are shared: the turn takes both, kMordent the upper one and
// kInvertedMordent the lower one. The caller has tested HasOrnaments, which holds only with a
// stem.
void WriteOrnaments(Context& ctx, const Marks& marks) {
    CXmlWriter& w = ctx.writer;
    const CStemChunk& stem = *marks.stem;
    const int upper = stem.GetArticulations().bytes[A::kOrnamentAccidental1];
    const int lower = stem.GetArticulations().bytes[A::kOrnamentAccidental2];
    w.BeginElement("ornaments", false, false);
    if (marks.HasTrills())
        for (int i = 0; const ly::ISpanMembers* trill = stem.GetTrill(i); ++i) WriteTrill(ctx, stem, *trill);
    if (const int turn = marks.Byte(A::kTurn)) {
        WriteEmpty(w, "turn", "placement", AboveIfNegative(turn));
        WriteAccidentalMark(w, upper, -1);
        WriteAccidentalMark(w, lower, 1);
    }
    // The chord's mordent (byte 5) plays the note above, with the upper accidental: MusicXML's
    // inverted mordent; its inverted mordent (byte 6) plays the note below: MusicXML's mordent.
    if (const int mark = marks.Byte(A::kMordent)) {
        WriteEmpty(w, "inverted-mordent", "placement", AboveIfNegative(mark));
        WriteAccidentalMark(w, upper, 0);
    }
    if (const int mark = marks.Byte(A::kInvertedMordent)) {
        WriteEmpty(w, "mordent", "placement", AboveIfNegative(mark));
        WriteAccidentalMark(w, lower, 0);
    }
    if (const int strokes = marks.TremoloStrokes()) w.WriteIntElement("tremolo", strokes);
    w.EndElement();
}

void WriteArticulations(CXmlWriter& w, const Marks& marks) {
    w.BeginElement("articulations", false, false);
    if (const int accent = marks.Byte(A::kAccent))
        WriteEmpty(w, "accent", "placement", AboveIfNegative(accent));
    if (const int strong = marks.Byte(A::kSoftAccent))
        WriteEmpty(w, "strong-accent", "placement", AboveIfNegative(strong));
    if (const int staccato = marks.Byte(A::kStaccato))
        WriteEmpty(w, "staccato", "placement", staccato == -1 ? "above" : "below");
    if (const int tenuto = marks.Byte(A::kTenuto))
        WriteEmpty(w, "tenuto", "placement", tenuto == -1 ? "above" : "below");
    w.EndElement();
}

}  // namespace

// Level i is written as beam i + 1. j1 and j2 count the levels joined to the chord before and
// after, h1 and h2 those with a backward or forward hook, and a join wins over a hook. With j1 =
// 1, j2 = 2 and no hooks, beam 1 is "continue" and beam 2 "begin"; with j1 = 1, j2 = 0 and h1 = 2,
// beam 1 is "end" and beam 2 "backward hook".
void WriteBeams(Context& ctx, const CStemChunk& stem) {
    int j1 = 0, j2 = 0, h1 = 0, h2 = 0;
    stem.GetBeamLinks(j1, j2, true);
    stem.GetBeamLinks(h1, h2, false);
    for (int i = 0; i < 6; ++i) {
        if (i >= j1 && i >= j2 && i >= h1 && i >= h2) continue;
        const char* value = i < j1 && i < j2 ? "continue"
                            : i < j1         ? "end"
                            : i < j2         ? "begin"
                            : i < h1         ? "backward hook"
                                             : "forward hook";
        ctx.writer.BeginElement("beam", false, true);
        ctx.writer.WriteIntAttribute("number", i + 1);
        ctx.writer.CloseStartTag();
        ctx.writer.WriteText(value);
        ctx.writer.EndElement();
    }
}

void WriteNotations(Context& ctx, const CDurationChunk& symbol, const CNoteChunk* head) {
    Marks marks;
    marks.head = head;
    marks.stem = dynamic_cast<const CStemChunk*>(&symbol);
    // A rest has no head and counts as chord level itself; of a chord, only the head that
    // GetNextNote(nullptr) yields does.
    marks.chordLevel = !head || (marks.stem && marks.stem->GetNextNote(nullptr) == head);
    const bool tuplets = marks.chordLevel && symbol.GetTupletCount() > 0;
    const bool fermata = marks.chordLevel && symbol.GetFermata() != 0;
    const bool links =
        head && (head->GetTieIn() || head->GetTieOut() || head->GetGlissandoIn() || head->GetGlissandoOut());
    // Tested before the element is opened, because the writer cannot take back a tag it has
    // written.
    if (!tuplets && !marks.HasSlurs() && !links && !fermata && !marks.IsArpeggiated() &&
        !marks.HasOrnaments() && !marks.HasTechnical() && !marks.HasArticulations())
        return;

    CXmlWriter& w = ctx.writer;
    w.BeginElement("notations", false, false);
    if (head) WriteTied(ctx, *head);
    if (marks.HasSlurs())
        for (int i = 0; const ly::ISpanMembers* slur = marks.stem->GetSlur(i); ++i) {
            const auto* data = dynamic_cast<const CSlurChunkData*>(slur);
            // The slice count is tested before WriteSpanEnds, so a slur within one slice takes no
            // number.
            if (data && data->CountMemberSlices() > 1) WriteSpanEnds(w, ctx.slurs, "slur", *slur, symbol);
        }
    if (tuplets)
        for (int i = 0; i < symbol.GetTupletCount(); ++i)
            if (const ly::ITupletSpan* tuplet = symbol.GetTuplet(i))
                WriteSpanEnds(w, ctx.tuplets, "tuplet", *tuplet, symbol);
    if (head) WriteGlissandi(ctx, *head);
    if (marks.HasOrnaments()) WriteOrnaments(ctx, marks);
    if (marks.HasTechnical()) {
        w.BeginElement("technical", false, false);
        // Byte returns a signed value, so 0xFE arrives as -2; without the cast back to unsigned,
        // -2 would not equal 254 and the result would always be "down-bow".
        const bool up = std::uint8_t(marks.Byte(A::kBowing)) == 0xFE;
        WriteEmpty(w, up ? "up-bow" : "down-bow", "placement", "above");
        w.EndElement();
    }
    if (marks.HasArticulations()) WriteArticulations(w, marks);
    if (fermata) WriteEmpty(w, "fermata", "type", symbol.GetFermata() < 0 ? "upright" : "inverted");
    if (marks.IsArpeggiated()) {
        // IsArpeggiated is true only with a head, but the head may have no slice or the slice no
        // arpeggio; the element is then written without a direction, as for a kind other than 1.
        const CArpeggioChunk* arpeggio = head->GetSlice() ? head->GetSlice()->GetArpeggio() : nullptr;
        w.BeginElement("arpeggiate", true, true);
        if (arpeggio && arpeggio->GetKind() == 1) w.WriteAttribute("direction", "down");
        w.CloseStartTag();
    }
    w.EndElement();
}

// Verse v is written as lyric number v + 1. lyricState[v] is true while a word is open, and the
// syllabic value follows from it and from the separator after the syllable: three syllables
// followed by '-', '-' and ' ' give "begin", "middle" and "end", and a lone one followed by ' '
// gives "single".
void WriteLyrics(Context& ctx, const CVerticalEventChunk& slice) {
    CXmlWriter& w = ctx.writer;
    for (int v = 0; v < slice.GetLyricCount(); ++v) {
        const LyricSyllable syllable = slice.GetLyric(v);
        if (syllable.empty) continue;
        // A note under an extender or a hyphen holds no syllable of its own: the extender goes
        // on, the word stays as it was.
        const bool held = syllable.text == "_";
        if (held || syllable.text == "-") {
            if (held) {
                w.BeginElement("lyric", false, true);
                w.WriteIntAttribute("number", v + 1);
                w.CloseStartTag();
                // The extend element is complete at once, so the EndElement after it closes lyric.
                w.BeginElement("extend", true, false);
                w.EndElement();
            }
            continue;
        }
        w.BeginElement("lyric", false, true);
        w.WriteIntAttribute("number", v + 1);
        w.CloseStartTag();
        const auto state = ctx.lyricState.find(v);
        const bool continued = state != ctx.lyricState.end() && state->second;
        // A syllable held by an extender ends its word, as a blank does.
        const bool extended = syllable.separator == '_';
        const bool endsWord = syllable.separator == ' ' || extended;
        ctx.lyricState[v] = !endsWord;
        w.WriteTextElement("syllabic",
                           continued ? (endsWord ? "end" : "middle") : (endsWord ? "single" : "begin"));
        w.WriteTextElement("text", syllable.text);
        if (extended) w.BeginElement("extend", true, false);
        w.EndElement();
    }
}

const char* AccidentalName(int code) {
    // 0x10 is part of the double flat's 0x30, not a flag.
    switch (code & ~ly::kParenthesised) {
        case 8:
            return "natural";
        case 32:
            return "flat";
        case 48:
            return "flat-flat";
        case 128:
            return "sharp";
        case 192:
            return "double-sharp";
        default:
            return nullptr;
    }
}

// With PLACEMENT 0, BeginElement closes the start tag itself; otherwise the tag stays open until
// the attribute is written. A code that AccidentalName does not know gives an element without
// text.
void WriteAccidentalMark(CXmlWriter& writer, int code, int placement) {
    if (code == 0) return;
    writer.BeginElement("accidental-mark", false, placement != 0);
    if (placement != 0) {
        writer.WriteAttribute("placement", placement < 0 ? "above" : "below");
        writer.CloseStartTag();
    }
    if (const char* name = AccidentalName(code)) writer.WriteText(name);
    writer.EndElement();
}

}  // namespace musicxml

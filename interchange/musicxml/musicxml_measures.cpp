/*
 * Writes the measure elements for one group of staves. WriteMeasure finds the bar through the
 * group's first staff, writes print, attributes and left barline, then goes through the staves one
 * after another, returning to the start of the bar between them, and ends with padding, repeat
 * stops and the right barline. StaffTiming carries the time through this: its position must match
 * the sum of the durations, forwards and backups already in the document, and WriteSlice keeps it
 * so while it lays up to four voices over each other. Layout lengths are converted from internal
 * units to tenths on the way out.
 */
#include "interchange/musicxml/musicxml_measures.h"

#include <algorithm>
#include <array>

#include "drawing/line_staff.h"
#include "drawing/score_line.h"
#include "drawing/score_page.h"
#include "interchange/musicxml/musicxml_directions.h"
#include "interchange/musicxml/musicxml_notes.h"
#include "records/typetags.h"
#include "score/barline.h"
#include "score/measure.h"
#include "score/staff.h"
#include "score/system.h"
#include "symbols/clef.h"
#include "symbols/duration.h"
#include "symbols/rest.h"
#include "symbols/signatures.h"
#include "symbols/slice.h"
#include "symbols/stem.h"

namespace musicxml {

namespace {

constexpr TypeTag kClefTag = MakeTypeTag("clef");
constexpr TypeTag kSliceTag = MakeTypeTag("vert");
// Internal length units in one tenth. Dividing by this integer drops the fraction, so 100 units
// become 1 tenth; kTenths keeps the fraction and serves the page sizes and margins.
constexpr std::int32_t kTenth = 54;
constexpr double kTenths = 1.0 / 54;
// The editor makes multi-measure rests of at most 127 bars; a damaged file may claim billions.
constexpr std::int32_t kMaxMultiRest = 999;

// The bars BAR's multi-measure rest stands for, 0 when it is none.
std::int32_t MultiRestCount(const CSystem& bar) {
    // Zero and negative counts mean no multi-measure rest. The upper limit also bounds the loop in
    // WriteMeasure, which writes one measure element per counted bar.
    const std::int32_t count = bar.GetMultiRestCount();
    return count > 0 ? std::min(count, kMaxMultiRest) : 0;
}
// Measure spacing value 2: the distance of the staff lines.
constexpr int kLineDistance = 2;

// The time position of one staff while its measure is written.
struct StaffTiming {
    // Where the document's time cursor stands, in divisions from the start of the bar.
    std::int32_t position = 0;
    // Where each voice ended, in the same unit. Voices run on independently, so these may lie
    // before or after the position.
    std::array<std::int32_t, 4> voiceEnds{};
};

// Null when the bar has no time signature chunk or one of another type; WriteTime and
// MeasureLength then assume 4/4.
const CTimeSignatureChunk* TimeOf(const CSystem& bar) {
    return dynamic_cast<const CTimeSignatureChunk*>(bar.GetTimeSignatureChunk());
}

const CKeySignatureChunk* KeyOf(const CMeasure& measure) {
    return dynamic_cast<const CKeySignatureChunk*>(measure.GetKeySignatureChunk());
}

CMeasure* MeasureOf(const PartGroup& group, std::size_t staff, int index) {
    return staff < group.staves.size() && group.staves[staff] ? group.staves[staff]->GetMeasureAt(index)
                                                              : nullptr;
}

void WriteTime(CXmlWriter& writer, const CTimeSignatureChunk* time) {
    // Denominator 0 marks a signature drawn as a symbol. Its numerator then serves as both
    // numbers: 2 gives cut time with 2/2, and 4 gives common time with 4/4.
    const bool symbol = time && time->GetDenominator() == 0;
    writer.BeginElement("time", false, symbol);
    if (symbol) {
        writer.WriteAttribute("symbol", time->GetNumerator() == 2 ? "cut" : "common");
        writer.CloseStartTag();
    }
    const int beats = time ? time->GetNumerator() : 4;
    const int beatType = time ? (symbol ? beats : time->GetDenominator()) : 4;
    writer.WriteIntElement("beats", beats);
    writer.WriteIntElement("beat-type", beatType);
    writer.EndElement();
}

void WriteStaffDetails(Context& ctx, const CMeasure& measure, int staff) {
    if (!ctx.options.systemLayout) return;
    ctx.writer.BeginElement("staff-details", false, true);
    ctx.writer.WriteIntAttribute("number", staff + 1);
    ctx.writer.CloseStartTag();
    // The result is a percentage of the default staff. A line distance of 540 units is 10 tenths,
    // a quarter of the 40-tenth staff, and gives 540 * 10 / 54 = 100. Multiplying first keeps the
    // precision.
    ctx.writer.WriteIntElement("staff-size", measure.GetParamValue(kLineDistance) * 10 / kTenth);
    ctx.writer.EndElement();
}

// Writes at most one style per staff. At the start a multi-measure rest takes precedence over a
// measure repeat; at the end only the repeat is looked at, because a multiple-rest has no stop.
void WriteMeasureStyle(Context& ctx, const CMeasure& measure, int staff, bool start) {
    const CSystem* bar = CSystem::OfMeasure(&measure);
    CXmlWriter& w = ctx.writer;
    if (start && bar && MultiRestCount(*bar) != 0) {
        w.BeginElement("measure-style", false, true);
        w.WriteIntAttribute("number", staff + 1);
        w.CloseStartTag();
        w.WriteIntElement("multiple-rest", MultiRestCount(*bar));
        w.EndElement();
    } else if (measure.IsRepeatLast()) {
        w.BeginElement("measure-style", false, true);
        w.WriteIntAttribute("number", staff + 1);
        w.CloseStartTag();
        // Begun as an empty element, which needs no EndElement; the one below closes the
        // measure-style.
        w.BeginElement("measure-repeat", true, true);
        w.WriteAttribute("type", start ? "start" : "stop");
        w.CloseStartTag();
        w.EndElement();
    }
}

void WritePageLayoutOfPage(CXmlWriter& writer, const ScorePage& page) {
    writer.BeginElement("page-layout", false, false);
    WritePageSize(writer, page.GetTemplate());
    WritePageMargins(writer, page.GetTemplate(), nullptr);
    writer.EndElement();
}

std::int32_t GapAboveFirstRow(const ScoreLine& line) {
    const LineStaff* row = line.GetFirstVisibleStaff();
    return row ? row->GetGapAbove() : 0;
}

void WritePrint(Context& ctx, const ScoreLine& line) {
    const ScorePage* page = line.GetPage();
    // Without a page the line's own flag decides, and the page layout is left out because there is
    // no template to read.
    const bool firstOnPage = page ? page->IsFirstLine(&line) : line.IsFirstOnPage();
    const bool pageLayout = firstOnPage && ctx.options.pageLayout && page;
    const bool systemBreaks = ctx.options.systemBreaks;
    const bool pageBreaks = firstOnPage && ctx.options.pageBreaks;
    const bool systemLayout = ctx.options.systemLayout;
    if (!pageLayout && !systemBreaks && !pageBreaks && !systemLayout) return;

    CXmlWriter& w = ctx.writer;
    // A line that shows the staff names counts as an opening and gets neither break attribute,
    // even with both break options on.
    const bool opening = line.ShowsStaffNames();
    w.BeginElement("print", false, true);
    if (!opening && systemBreaks) w.WriteAttribute("new-system", "yes");
    if (!opening && pageBreaks) w.WriteAttribute("new-page", "yes");
    w.CloseStartTag();
    if (pageLayout) WritePageLayoutOfPage(w, *page);
    if (systemBreaks || systemLayout) {
        w.BeginElement("system-layout", false, false);
        if (systemBreaks) {
            w.BeginElement("system-margins", false, false);
            w.WriteIntElement("left-margin", line.GetLeftIndent() / kTenth);
            w.WriteIntElement("right-margin", line.GetRightIndent() / kTenth);
            w.EndElement();
        }
        if (systemLayout) {
            // The previous line is looked up on the same page only; the first line of a page
            // measures its distance from the top instead.
            const ScoreLine* prev = page && !firstOnPage ? page->GetPrevLine(&line, false) : nullptr;
            if (firstOnPage || !prev) {
                const std::int32_t above = (page ? page->GetCreditsHeight() + page->GetTitleHeight() : 0) +
                                           line.GetTopGap() / 2 + line.GetHeaderGap() +
                                           GapAboveFirstRow(line);
                w.WriteIntElement("top-system-distance", above / kTenth);
            } else {
                const LineStaff* last = prev->GetLastStaff();
                // Half the top gap of both lines counts towards the space between them. Header gap
                // 54, top gaps 216 and 108, gap above 270 and gap below 54 make 54 + 108 + 54 +
                // 270 + 54 = 540 units, or 10 tenths.
                const std::int32_t between = line.GetHeaderGap() + line.GetTopGap() / 2 +
                                             prev->GetTopGap() / 2 + GapAboveFirstRow(line) +
                                             (last ? last->GetGapBelow() : 0);
                w.WriteIntElement("system-distance", between / kTenth);
            }
        }
        w.EndElement();
    }
    if (systemLayout) {
        const int rows = line.CountVisibleStaves();
        // Starts at the second visible row, since the gap above the first row is already part of
        // the system distance. The gap below the upper row and the gap above the lower one add up.
        for (int r = 1; r < rows; ++r) {
            const LineStaff* upper = line.GetVisibleStaff(r - 1);
            const LineStaff* lower = line.GetVisibleStaff(r);
            w.BeginElement("staff-layout", false, true);
            w.WriteIntAttribute("number", r + 1);
            w.CloseStartTag();
            w.WriteIntElement("staff-distance", (upper->GetGapBelow() + lower->GetGapAbove()) / kTenth);
            w.EndElement();
        }
    }
    w.EndElement();
}

// Says outright that a bar inside a line starts no new system, so that a reading program need not
// choose its own breaks. The element is empty and takes no EndElement.
void WritePrintNoBreak(Context& ctx) {
    if (!ctx.options.systemBreaks) return;
    ctx.writer.BeginElement("print", true, true);
    ctx.writer.WriteAttribute("new-system", "no");
    ctx.writer.CloseStartTag();
}

void WriteAttributes(Context& ctx, const PartGroup& group) {
    CXmlWriter& w = ctx.writer;
    const CMeasure* first = MeasureOf(group, 0, 0);
    const CSystem* bar = first ? CSystem::OfMeasure(first) : nullptr;
    w.BeginElement("attributes", false, false);
    w.WriteIntElement("divisions", ctx.divisions);
    WriteKey(w, first ? KeyOf(*first) : nullptr);
    WriteTime(w, bar ? TimeOf(*bar) : nullptr);
    const int staves = int(group.staves.size());
    if (staves > 1) w.WriteIntElement("staves", staves);
    // The DTD wants the clefs of all staves first, then the staff details, then the measure
    // styles. This is why the staves are walked three times instead of once.
    for (int j = 0; j < staves; ++j) {
        const CMeasure* m = MeasureOf(group, std::size_t(j), 0);
        WriteClef(w, m ? dynamic_cast<const CClefChunk*>(m->GetStartClef()) : nullptr,
                  staves > 1 ? j + 1 : 0);
    }
    for (int j = 0; j < staves; ++j)
        if (const CMeasure* m = MeasureOf(group, std::size_t(j), 0)) WriteStaffDetails(ctx, *m, j);
    for (int j = 0; j < staves; ++j)
        if (const CMeasure* m = MeasureOf(group, std::size_t(j), 0)) WriteMeasureStyle(ctx, *m, j, true);
    w.EndElement();
}

// The first measure of a staff has nothing to compare with and counts as unchanged.
bool SizeChanged(const CMeasure& measure) {
    const CMeasure* prev = measure.GetPrevInStaff();
    return prev && prev->GetParamValue(kLineDistance) != measure.GetParamValue(kLineDistance);
}

void WriteAttributeChanges(Context& ctx, const PartGroup& group, int index) {
    CXmlWriter& w = ctx.writer;
    const int staves = int(group.staves.size());
    const CMeasure* first = MeasureOf(group, 0, index);
    const CSystem* bar = first ? CSystem::OfMeasure(first) : nullptr;
    // Bar 0 is left out because WriteAttributes has already written the opening time signature.
    bool timeChange = bar && TimeOf(*bar) && bar->OwnsTimeSignature() && index != 0;
    bool sizeChange = false;
    for (int j = 0; j < staves; ++j)
        if (const CMeasure* m = MeasureOf(group, std::size_t(j), index); m && SizeChanged(*m))
            sizeChange = true;

    w.BeginElement("attributes", false, false);
    for (int i = 0; i < staves; ++i) {
        const CMeasure* m = MeasureOf(group, std::size_t(i), index);
        if (!m) continue;
        if (i == 0) {
            const CKeySignatureChunk* key = KeyOf(*m);
            const CMeasure* opening = MeasureOf(group, 0, 0);
            const CKeySignatureChunk* openingKey = opening ? KeyOf(*opening) : nullptr;
            // In bar 0 the key is the opening key itself, which WriteAttributes has written, so it
            // is not written a second time.
            const bool repeatsOpening = index == 0 && key && openingKey &&
                                        key->GetKind() == openingKey->GetKind() &&
                                        key->GetCount() == openingKey->GetCount();
            if (key && key->IsFirstMeasure(m) && !repeatsOpening) WriteKey(w, key);
        }
        if (timeChange) {
            WriteTime(w, TimeOf(*bar));
            timeChange = false;
        }
        // The details of all staves go out in one turn of the outer loop, before the first measure
        // style, to keep the order the DTD asks for. Clearing the flag prevents a repeat for the
        // next staff.
        if (sizeChange) {
            for (int j = 0; j < staves; ++j)
                if (const CMeasure* other = MeasureOf(group, std::size_t(j), index);
                    other && SizeChanged(*other))
                    WriteStaffDetails(ctx, *other, j);
            sizeChange = false;
        }
        WriteMeasureStyle(ctx, *m, i, true);
    }
    w.EndElement();
}

void WriteMeasureStyleStops(Context& ctx, const PartGroup& group, int index) {
    const int staves = int(group.staves.size());
    bool any = false;
    // Looks ahead so that a bar without a measure repeat gets no empty attributes element at its
    // end.
    for (int j = 0; j < staves; ++j)
        if (const CMeasure* m = MeasureOf(group, std::size_t(j), index); m && m->IsRepeatLast()) any = true;
    if (!any) return;
    ctx.writer.BeginElement("attributes", false, false);
    for (int j = 0; j < staves; ++j)
        if (const CMeasure* m = MeasureOf(group, std::size_t(j), index)) WriteMeasureStyle(ctx, *m, j, false);
    ctx.writer.EndElement();
}

// A clef takes effect at the current time position, so it needs an attributes element of its own
// between the notes.
void WriteClefChange(Context& ctx, const CClefChunk& clef, int staff, int staffCount) {
    ctx.writer.BeginElement("attributes", false, false);
    WriteClef(ctx.writer, &clef, staffCount >= 2 ? staff + 1 : 0);
    ctx.writer.EndElement();
}

// Writes the voices of one slice on top of each other. With a quarter (4) in voice 0 and a half
// (8) in voice 1, both from 0, it writes the quarter, backs up 4, writes the half and reaches 8.
// It then backs up to 4, the earlier end, where voice 0 goes on.
void WriteSlice(Context& ctx, const CVerticalEventChunk& slice, StaffTiming& timing, int staff,
                int staffCount) {
    const bool grace = slice.IsGrace();
    std::int32_t start = 0;
    // The slice starts when the last of the voices it uses has ended; a longer note in a voice it
    // does not use does not delay it.
    for (int j = 0; j < 4; ++j)
        if (slice.GetVoiceChunk(j)) start = std::max(start, timing.voiceEnds[std::size_t(j)]);
    if (staffCount == 1) staff = -1;
    WriteBackupForward(ctx.writer, start - timing.position);
    timing.position = start;
    // Must match the number of symbols met in the loop below: the last one moves the position on,
    // the earlier ones are backed over.
    const int voices = slice.CountVoices(false);
    int written = 0;
    for (int j = 0; j < 4; ++j) {
        std::int32_t& end = timing.voiceEnds[std::size_t(j)];
        const CDurationChunk* symbol = slice.GetVoiceChunk(j);
        if (!symbol) {
            // Pulls a resting voice up to this slice. Otherwise a voice that enters alone later
            // would start at its old end, possibly back at 0.
            if (!grace) end = std::max(end, start);
            continue;
        }
        if (symbol->IsStem())
            WriteChord(ctx, static_cast<const CStemChunk&>(*symbol), staff, staffCount, written == 0);
        else
            WriteRest(ctx, static_cast<const CRestChunk&>(*symbol), staff, written == 0);
        // Grace symbols take no time, so the voice ends and the position stay as they are.
        if (grace) continue;
        const std::int32_t d = symbol->GetLengthInDivisions(ctx.divisions);
        end = start + d;
        if (++written == voices)
            timing.position += d;
        else
            WriteBackupForward(ctx.writer, -d);
    }
    // Goes back to the earliest end among the voices used here. If the next slice uses a later
    // voice, its own start brings a forward.
    std::int32_t least = timing.position;
    for (int j = 0; j < 4; ++j)
        if (slice.GetVoiceChunk(j)) least = std::min(least, timing.voiceEnds[std::size_t(j)]);
    if (least < timing.position) {
        WriteBackupForward(ctx.writer, least - timing.position);
        timing.position = least;
    }
}

// A measure of one slice holding a whole rest without dots (and at most one head) stays silent.
bool IsSilentWholeRest(const CVerticalEventChunk& slice, int sliceCount) {
    if (sliceCount != 1 || slice.CountNoteHeads() > 1) return false;
    for (int j = 0; j < 4; ++j) {
        const CDurationChunk* symbol = slice.GetVoiceChunk(j);
        if (!symbol) continue;
        // The first voice that holds a symbol decides. Nothing is written for such a rest and the
        // position stays 0, so the padding in WriteMeasure can cover the bar.
        return !symbol->IsStem() && symbol->GetDurationType() == 2 && symbol->GetDots() == 0;
    }
    return false;
}

// The symbols of MEASURE in order; a further measure of a multi-measure rest (not FIRSTCOPY) takes
// only its notes and rests: its clefs and directions were written with the first.
void WriteStaffMeasure(Context& ctx, const CMeasure& measure, int staff, int staffCount, int index,
                       bool firstCopy, StaffTiming& timing) {
    // Counted before anything is written, because a whole rest is silent only when its slice is
    // the sole one in the measure.
    int slices = 0;
    for (const CMeasureChunk* chunk : measure.GetChunks())
        if (chunk->GetTypeTag() == kSliceTag) ++slices;
    for (const CMeasureChunk* chunk : measure.GetChunks()) {
        const TypeTag tag = chunk->GetTypeTag();
        if (!firstCopy && tag != kSliceTag) continue;
        if (tag == kClefTag) {
            // The clef at position 0 of the first bar belongs to the opening attributes and would
            // otherwise appear twice.
            if (chunk->GetPosition() != 0 || index != 0)
                WriteClefChange(ctx, static_cast<const CClefChunk&>(*chunk), staff, staffCount);
        } else if (tag == kSliceTag) {
            const auto& slice = static_cast<const CVerticalEventChunk&>(*chunk);
            if (!IsSilentWholeRest(slice, slices)) WriteSlice(ctx, slice, timing, staff, staffCount);
        } else {
            // The result is ignored, so a chunk that is no direction or harmony is passed over.
            WriteMeasureSymbol(ctx, *chunk, staff);
        }
    }
}

std::int32_t MeasureLength(const Context& ctx, const CSystem& bar) {
    const CTimeSignatureChunk* time = TimeOf(bar);
    if (!time) return ctx.divisions * 4;
    const int beats = time->GetNumerator();
    const int beatType = time->GetDenominator() == 0 ? beats : time->GetDenominator();
    // With 4 divisions per quarter, 6/8 gives 4 * 6 * 4 / 8 = 12. A symbol signature with
    // numerator 0 would divide by zero and is taken as four quarters.
    return beatType == 0 ? ctx.divisions * 4 : ctx.divisions * beats * 4 / beatType;
}

}  // namespace

// A change of kind cancels the whole old key: from 3 flats to 2 sharps the cancel is -3 and fifths
// 2. Flats count as negative in both elements.
void WriteKey(CXmlWriter& writer, const CKeySignatureChunk* key) {
    const CKeySignatureChunk* prev = key ? key->GetPreviousKey() : nullptr;
    if (prev && prev->GetKind() == key->GetKind() && prev->GetCount() == key->GetCount()) return;
    writer.BeginElement("key", false, false);
    if (prev) {
        int cancel = prev->GetCount();
        if (prev->GetKind() == key->GetKind()) cancel -= key->GetCount();
        if (cancel > 0)
            writer.WriteIntElement("cancel",
                                   prev->GetKind() == CKeySignatureChunk::kFlats ? -cancel : cancel);
    }
    if (key)
        writer.WriteIntElement(
            "fifths", key->GetKind() == CKeySignatureChunk::kSharps ? key->GetCount() : -key->GetCount());
    else
        writer.WriteIntElement("fifths", 0);
    writer.EndElement();
}

void WriteClef(CXmlWriter& writer, const CClefChunk* clef, int number) {
    struct Row {
        const char* sign;
        int line;
        int octave;
    };
    static constexpr Row kRows[] = {{"G", 2, 0}, {"G", 2, 0},  {"F", 4, 0},         {"C", 2, 0},
                                    {"C", 3, 0}, {"C", 4, 0},  {"G", 2, 1},         {"G", 2, -1},
                                    {"F", 4, 1}, {"F", 4, -1}, {"percussion", 0, 0}};
    Row row = {"none", 0, 0};
    if (clef) {
        const int kind = clef->GetKind();
        row = kRows[kind >= 1 && kind <= 10 ? kind : 0];
    }
    writer.BeginElement("clef", false, number != 0);
    if (number != 0) {
        writer.WriteIntAttribute("number", number);
        writer.CloseStartTag();
    }
    writer.WriteTextElement("sign", row.sign);
    if (row.line != 0) writer.WriteIntElement("line", row.line);
    if (row.octave != 0) writer.WriteIntElement("clef-octave-change", row.octave);
    writer.EndElement();
}

void WriteMeasure(Context& ctx, const PartGroup& group, int index) {
    CMeasure* first = MeasureOf(group, 0, index);
    CSystem* bar = first ? CSystem::OfMeasure(first) : nullptr;
    if (!bar) return;
    CXmlWriter& w = ctx.writer;
    if (index != 0) w.WriteCommentBanner();
    const CBarlineChunk* startBarline = bar->GetStartBarline();
    const CBarlineChunk* endBarline = bar->GetEndBarline();
    // Without a start barline the number falls back to the bar's index counted from 1.
    const std::int32_t number = startBarline ? startBarline->GetBarNumber() : index + 1;
    const int copies = std::max(MultiRestCount(*bar), 1);
    const int staves = int(group.staves.size());
    // Each bar of a multi-measure rest becomes a measure: 4 bars from number 9 give 9 to 12.
    // Width, print, attributes and left barline belong to the first copy.
    for (int k = 0; k < copies; ++k) {
        w.BeginElement("measure", false, true);
        w.WriteIntAttribute("number", number + k);
        if (k == 0) w.WriteIntAttribute("width", bar->GetNominalWidth() / kTenth);
        w.CloseStartTag();
        if (k == 0) {
            ScoreLine* line = nullptr;
            // GetStartedLine reports through the reference which line begins at this barline; the
            // pointer is used only when it returns true.
            if (startBarline && startBarline->GetStartedLine(line))
                WritePrint(ctx, *line);
            else
                WritePrintNoBreak(ctx);
            if (bar->IsFirst()) WriteAttributes(ctx, group);
            WriteAttributeChanges(ctx, group, index);
            if (startBarline) WriteBarline(ctx, *startBarline, true);
        }
        // Declared outside the staff loop because the position of the staff just written is still
        // needed, first for the backup to the bar's start and finally for the padding.
        StaffTiming timing;
        for (int i = 0; i < staves; ++i) {
            if (i > 0) WriteBackupForward(w, -timing.position);
            timing = StaffTiming{};
            if (const CMeasure* m = MeasureOf(group, std::size_t(i), index))
                WriteStaffMeasure(ctx, *m, i, staves, index, k == 0, timing);
        }
        const std::int32_t length = MeasureLength(ctx, *bar);
        // Brings the last staff to the nominal end of the bar. In 4/4 with 4 divisions, a position
        // of 12 gets a forward of 4, and an overfull bar gets a backup.
        if (length != timing.position) WriteBackupForward(w, length - timing.position);
        WriteMeasureStyleStops(ctx, group, index);
        // The right barline closes the rest as a whole, so it waits for the last copy.
        if (k == copies - 1 && endBarline) WriteBarline(ctx, *endBarline, false);
        w.EndElement();
    }
}

void WritePageSize(CXmlWriter& writer, const PageTemplate& page) {
    writer.WriteDoubleElement("page-height", page.paperHeight * kTenths);
    writer.WriteDoubleElement("page-width", page.paperWidth * kTenths);
}

void WritePageMargins(CXmlWriter& writer, const PageTemplate& page, const char* type) {
    writer.BeginElement("page-margins", false, type != nullptr);
    if (type) {
        writer.WriteAttribute("type", type);
        writer.CloseStartTag();
    }
    writer.WriteDoubleElement("left-margin", page.leftMargin * kTenths);
    writer.WriteDoubleElement("right-margin", page.rightMargin * kTenths);
    writer.WriteDoubleElement("top-margin", page.topMargin * kTenths);
    writer.WriteDoubleElement("bottom-margin", page.bottomMargin * kTenths);
    writer.EndElement();
}

// Callers pass the wanted position minus the current one: 4 - 8 = -4 becomes a backup with
// duration 4, as the direction lies in the element name and not in a sign.
void WriteBackupForward(CXmlWriter& writer, std::int32_t amount) {
    if (amount == 0) return;
    writer.BeginElement(amount > 0 ? "forward" : "backup", false, false);
    writer.WriteIntElement("duration", amount > 0 ? amount : -amount);
    writer.EndElement();
}

}  // namespace musicxml

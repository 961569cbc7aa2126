// The walk over a score file older than version 512: file table, parts, pages, lines, rows and
// their records. What each record becomes is in old_record_mapping.cpp.
#include "symbols/old_score_reader.h"

#include <algorithm>
#include <memory>

#include "platform/encoding.h"
#include "platform/paths.h"
#include "platform/services.h"
#include "platform/stringtable.h"
#include "records/recordstream.h"
#include "records/typetags.h"
#include "score/barline.h"
#include "score/drum_track_list.h"
#include "score/measure.h"
#include "score/midi_instrument.h"
#include "score/page_template.h"
#include "score/part.h"
#include "score/part_images.h"
#include "score/staff.h"
#include "score/system.h"
#include "score/textstyle.h"
#include "score/voicetable.h"
#include "symbols/stem.h"

namespace ly {

namespace {

// String table ids; the English literals in ReadStyles stand in when the lookup gives nothing.
constexpr unsigned kIdsDefault = 24580;
constexpr unsigned kIdsLyric = 24581;

constexpr std::uint32_t kSbeg = MakeTypeTag("sbeg");
constexpr std::uint32_t kSend = MakeTypeTag("send");
constexpr std::uint32_t kBarl = MakeTypeTag("barl");

// A stored string of which the first CAPACITY bytes count (up to a zero byte).
std::string ReadOldString(RecordReader& reader, int capacity) {
    std::string bytes(std::size_t(capacity), '\0');
    reader.ReadString(bytes.data(), capacity);
    // When no zero byte is found, find gives npos, the largest size, so min keeps the full
    // capacity.
    bytes.resize(std::min(bytes.size(), bytes.find('\0')));
    return Cp1252ToUtf8(bytes);
}

// Reads the text styles into the score's table.
void ReadStyles(RecordReader& reader, CScore& score, std::uint16_t version) {
    CETextStyleMgr& styles = score.GetTextStyles();
    if (version > 266) {
        const int count = reader.ReadU16();
        std::vector<tagETextStyle> stored;
        for (int i = 0; i < count && !reader.HasError(); ++i) {
            tagETextStyle style;
            ReadOldTextStyle(reader, style);
            // A style cut short by a read error is dropped, so the table gets complete entries.
            if (!reader.HasError()) stored.push_back(style);
        }
        if (version < 298) {
            // The two stored first styles, the three fixed ones, then the rest of the stored.
            const int n = std::max(int(stored.size()), 2);
            styles.RemoveAll();
            styles.SetSize(n + 3);
            styles.SetDefaults();
            for (int i = 0; i < n; ++i) {
                if (i >= int(stored.size())) continue;
                styles.SetAt(i < 2 ? i : i + 3, stored[std::size_t(i)]);
            }
            styles[0].SetName(LoadStringById(kIdsDefault).value_or("Default"));
            styles[1].SetName(LoadStringById(kIdsLyric).value_or("Lyric"));
        } else if (!stored.empty()) {
            // From version 298 the stored list replaces the table as it stands; an empty list
            // leaves the table untouched.
            styles.RemoveAll();
            for (const tagETextStyle& style : stored) styles.Add(style);
        }
    }
    for (int i = 0; i < styles.GetSize(); ++i) {
        LOGFONT& font = styles[i].font;
        // For a LOGFONT a negative height means character height rather than cell height, and
        // width 0 lets the font mapper choose by aspect ratio. This runs for all versions, so
        // default styles are normalised too.
        font.lfHeight = -std::abs(font.lfHeight);
        font.lfWidth = 0;
    }
}

// One row's entry in the line header. The entries come before the row data and in the same order,
// so ReadLine collects them all first. Both indexes are raw file values and are checked against
// their tables before use.
struct RowEntry {
    int staffIndex = 0;
    int sizeIndex = 0;
    std::int32_t distance = 0;
};

// A staff space below this many 1/9144 inch cannot place anything.
constexpr std::int32_t kMinStaffSpace = 1;

}  // namespace

// ---------------------------------------------------------------- the walk

namespace {

// Reads the file strictly in order, keeping what the record mapping needs in the OldScoreReader it
// refers to. That object and its reader must outlive the walk.
class Walk {
public:
    explicit Walk(OldScoreReader& state) : s_(state), r_(*state.reader) {}

    // False only when MakeBars refuses a line for having too many measures. A read error still
    // gives true and stays in the reader for the caller to check.
    bool Run();

private:
    bool ReadPart();
    bool ReadLine(std::int32_t resolution);
    // The header, records and text block of one row into ROWSTATE and RECORDS.
    void ReadRow(std::vector<OldRecord>& records, OldScoreReader::Row& rowState, std::int32_t resolution);
    // Bars, barlines and the measure grid from the first row's records.
    bool MakeBars(const std::vector<OldRecord>& records, const OldScoreReader::Row& firstRow);

    OldScoreReader& s_;
    RecordReader& r_;
    // Filled once in Run and indexed by the size index of each row entry.
    std::vector<OldStyleMapEntry> sizes_;
    std::string imageFolder_;
};

// The reads and skips mirror the file layout, so their order and version limits must stay exact:
// one wrong skip shifts everything after it.
bool Walk::Run() {
    const std::uint16_t version = s_.version;
    ReadStyles(r_, *s_.score, version);
    ReadOldStyleMap(sizes_, r_);
    s_.score->GetVoiceTable().Read(r_);
    if (version > 291) s_.score->GetDrumTrack().Read(r_);
    r_.Skip(22);
    if (version <= 275) SkipOldBlock(r_);
    // Stored ahead of the title and composer, but needed only once the rest of the header is
    // passed.
    const int partCount = r_.ReadU16();
    s_.score->SetTitle(ReadOldString(r_, 48));
    s_.score->SetComposer(ReadOldString(r_, 48));
    if (version > 285) r_.Skip(2);
    r_.Skip(2);
    if (version > 264) r_.Skip(2);
    // A block with its own length in front: the 16-bit count is read first, then that many bytes
    // are skipped.
    if (version > 270) r_.Skip(r_.ReadU16());
    if (version > 275) r_.Skip(518);
    if (version > 286) r_.Skip(33);

    const std::string& path = r_.GetPath();
    imageFolder_ = path.empty() ? std::string() : std::string(GetFolderOfPath(path));
    for (int p = 0; p < partCount && !r_.HasError(); ++p)
        if (!ReadPart()) return false;
    return true;
}

bool Walk::ReadPart() {
    const std::uint16_t version = s_.version;
    CPart* part = s_.Make<CPart>(0u);
    // State from the previous part is cleared here. A leftover sharedBarline would tie the first
    // bar of this part to the last barline of the part before.
    s_.part = part;
    s_.partIds->push_back(part->GetObjectId());
    s_.staves.clear();
    s_.sharedBarline = nullptr;
    s_.slice = nullptr;
    s_.graceSlice = false;
    s_.stem = nullptr;
    s_.hasStemRecord = false;
    s_.note = nullptr;

    r_.Skip(4 + 22);
    if (version <= 275) SkipOldBlock(r_);
    r_.Skip(4);

    const int staffCount = r_.ReadU16();
    for (int i = 0; i < staffCount && !r_.HasError(); ++i) {
        CStaff* staff = s_.Make<CStaff>(0u);
        staff->SetIndex(i);
        staff->SetPartRef(part->GetObjectId());
        part->AddStaffReference(staff->GetObjectId());
        s_.staves.push_back(staff);
        r_.Skip(3);
        for (int v = 0; v < 4; ++v) {
            // A free instrument, as for current files: it joins the document's list after the load.
            auto* instrument = new CMidiInstrument();
            instrument->SetProgramOverride(r_.ReadU8());
            staff->SetVoiceInstrumentObject(v, instrument);
        }
        if (version < 273) r_.Skip(4);
        r_.Skip(2);
        staff->SetBracketingValue(r_.ReadU16());
    }
    // Names come in a second run over the staves, after the fixed data of all of them. From
    // version 276 they are still read, to move past them, but not stored; the staff gets a
    // template index instead.
    for (CStaff* staff : s_.staves) {
        if (r_.HasError()) break;
        if (version >= 276) staff->SetTemplateIndex(r_.ReadU16());
        std::string name = ReadOldString(r_, 128);
        std::string abbreviation = ReadOldString(r_, 16);
        if (version < 276) {
            staff->StoreName(name);
            staff->StoreAbbreviation(abbreviation);
        }
    }
    // 36 * 40 = 1440 bytes from version 288, 32 * 40 = 1280 before.
    if (version >= 276) r_.Skip((version >= 288 ? 36 : 32) * 40);
    if (version > 281) r_.Skip(3);
    if (version > 282) r_.Skip(1);
    part->StoreName(ReadOldString(r_, 128));
    // Read only to move past it.
    ReadOldString(r_, 16);

    const int pageCount = r_.ReadU16();
    for (int page = 0; page < pageCount && !r_.HasError(); ++page) {
        r_.Skip(2);
        PageTemplate pageTemplate;
        std::int32_t resolution = 300;
        pageTemplate.ReadOld(r_, resolution);
        // The resolution goes into the scaling of all lengths on this page, so zero or a negative
        // value falls back to 300.
        if (resolution <= 0) resolution = 300;
        part->GetPageTemplates().AddRecognizedPage(pageTemplate);
        const std::string imagePath = ReadOldString(r_, 256);
        const std::int32_t value = r_.ReadU16();
        // Without a backslash the string is not taken as an image path; the page keeps its
        // template but gets no image.
        if (imagePath.find('\\') != std::string::npos)
            part->GetPageImages().AddPageImage(page, imagePath, value, imageFolder_);
        const int lineCount = r_.ReadU16();
        for (int l = 0; l < lineCount && !r_.HasError(); ++l)
            if (!ReadLine(resolution)) return false;
    }
    return true;
}

// Keeps the records up to and including the end tag and reads past those that follow it, so that
// the text block is found at the right place. On a read error RECORDS holds the complete records
// before it.
void Walk::ReadRow(std::vector<OldRecord>& records, OldScoreReader::Row& rowState, std::int32_t resolution) {
    const std::uint16_t version = s_.version;
    records.clear();
    r_.Skip(2);
    rowState.left = ScaleOldLength(r_.ReadS16(), resolution);
    rowState.top = ScaleOldLength(r_.ReadS16(), resolution);
    rowState.right = ScaleOldLength(r_.ReadS16(), resolution);
    rowState.bottom = ScaleOldLength(r_.ReadS16(), resolution);
    if (version > 278) r_.Skip(2);
    r_.Skip(4);
    r_.ReadU16();
    r_.ReadU16();
    r_.ReadU16();
    const std::int64_t total = r_.ReadU16();
    const std::int32_t textLength = version >= 266 ? r_.ReadU16() : 0;

    std::int64_t classTotal = 0;
    bool ended = false;
    while (!r_.HasError()) {
        // Both conditions are needed: the end tag must have been seen and the sum must exceed the
        // total. With a total of 10 and a sum of exactly 10 at the end tag, one more record is
        // read and discarded.
        if (ended && classTotal > total) break;
        OldRecord record;
        record.Init(&r_);
        const std::int32_t start = r_.GetPosition();
        classTotal += record.Read(resolution);
        if (r_.HasError()) break;
        if (!ended) {
            // The end tag itself is kept, since MakeBars may use it as the closing barline.
            records.push_back(record);
            ended = record.tag == kSend;
        }
        // A record that takes no bytes would never let the row end.
        if (r_.GetPosition() == start) break;
    }

    rowState.textBlock.clear();
    // A length beyond the remaining data leaves textBlock empty instead of partly filled.
    if (textLength <= r_.Remaining()) {
        rowState.textBlock.resize(std::size_t(textLength));
        r_.ReadRaw(rowState.textBlock.data(), textLength);
    } else {
        r_.Skip(textLength);
    }
}

// Reads the line header, builds the bars from the first row, then maps the rows one by one. The
// bars must exist first because the rows fill the grid that MakeBars sets up.
bool Walk::ReadLine(std::int32_t resolution) {
    const std::uint16_t version = s_.version;
    s_.line = OldScoreReader::Line{};
    r_.Skip(2);
    r_.ReadU16();
    r_.ReadU16();
    const int rowCount = r_.ReadU16();
    std::vector<RowEntry> entries;
    for (int i = 0; i < rowCount && !r_.HasError(); ++i) {
        RowEntry entry;
        entry.staffIndex = r_.ReadU8();
        r_.Skip(1);
        entry.sizeIndex = r_.ReadU8();
        r_.Skip(version < 273 ? 8 : 4);
        entry.distance = ScaleOldLength(r_.ReadS16(), resolution);
        r_.ReadU16();
        if (!r_.HasError()) entries.push_back(entry);
    }
    r_.Skip(8);
    r_.ReadU16();
    // True, because false is kept for the measure limit; the loops of the callers stop on the
    // reader's error.
    if (r_.HasError()) return true;

    // The first row read ahead for the bars, then read again below.
    std::vector<OldRecord> records;
    if (!entries.empty()) {
        const std::int32_t start = r_.GetPosition();
        OldScoreReader::Row firstRow;
        ReadRow(records, firstRow, resolution);
        // The read-ahead must leave no trace: the position goes back and an error met on the way
        // is cleared. The loop below then reads the same data and meets the error itself, after
        // mapping the records before it.
        const bool cut = r_.HasError();
        r_.SetPosition(start);
        if (cut) r_.ClearError();
        if (!MakeBars(records, firstRow)) return false;
    }

    std::int32_t previousDistance = 0;
    for (const RowEntry& entry : entries) {
        if (r_.HasError()) break;
        const bool sizeKnown = entry.sizeIndex < int(sizes_.size());
        const std::int32_t four = sizeKnown ? sizes_[std::size_t(entry.sizeIndex)].value[0] : 0;
        // The stored value spans four staff spaces, hence the division. A size index outside the
        // table gives 0, which makes the row unusable.
        const std::int32_t space = ScaleOldLength(four, resolution) / 4;
        const bool usable = sizeKnown && space >= kMinStaffSpace && entry.staffIndex < int(s_.staves.size());
        if (usable) {
            for (CMeasure* measure : s_.line.grid[std::size_t(entry.staffIndex)]) {
                // MakeBars creates measures hidden for all staves of the part; those of staves
                // with a usable row in this line are switched on here.
                measure->SetShown(true);
                measure->SetParamValue(2, ScaleOldLength(four / 4, resolution));
                // Each distance is split between two neighbouring rows. With distances 800 and 600
                // the first row gets 0 and 400, the second 400 and 300.
                measure->SetParamValue(0, previousDistance / 2);
                measure->SetParamValue(1, entry.distance / 2);
            }
        }
        // Updated for unusable rows as well, so the next row takes its half from the entry
        // directly before it.
        previousDistance = entry.distance;

        OldScoreReader::Row& row = s_.row;
        row = OldScoreReader::Row{};
        // Done before the usable test, because an unusable row's data must still be passed to
        // reach the next row.
        ReadRow(records, row, resolution);
        if (!usable) continue;
        // MapRecord is given only the record, so the row's staff, space and resolution have to be
        // in place before the first call.
        row.staffIndex = entry.staffIndex;
        row.staff = s_.staves[std::size_t(entry.staffIndex)];
        row.space = space;
        row.resolution = resolution;
        for (const OldRecord& record : records) s_.MapRecord(record);
    }
    s_.row = OldScoreReader::Row{};
    return true;
}

// Numbers the records by bar, checks the limits, then creates bars, barlines and measures. Barline
// number j closes bar j - 1 and opens bar j. Returns false before creating anything when a limit
// is passed.
bool Walk::MakeBars(const std::vector<OldRecord>& records, const OldScoreReader::Row& firstRow) {
    OldScoreReader::Line& line = s_.line;
    // Bar numbers in record order.
    std::vector<int> numbers(records.size(), -1);
    // For sbeg, note, barl, note, barl, send the numbers are 0, 0, 1, 1, 2, -1, which gives two
    // bars. The sbeg first gets -1 and becomes 0 when the note follows. If a barl follows instead,
    // that barl gets 0 and opens the line, and the sbeg stays at -1 and is ignored.
    int counter = -1;
    bool afterBarline = false;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::uint32_t tag = records[i].tag;
        // A barline just before the end already closes the last bar, so the end tag gets no
        // number; otherwise it counts as the closing barline.
        if (tag == kSend && afterBarline) {
            numbers[i] = -1;
            break;
        }
        if (tag == kBarl || tag == kSend) {
            ++counter;
            afterBarline = true;
        } else {
            afterBarline = false;
            if (tag == kSbeg) {
                counter = -1;
            } else if (counter == -1) {
                numbers[0] = 0;
                counter = 0;
            }
        }
        numbers[i] = counter;
    }
    // Without records, or with nothing after the start tag, the counter is still -1.
    const int barCount = std::max(counter, 0);

    const std::size_t staffCount = s_.staves.size();
    // Counting at least one staff keeps the number of bars limited even in a part without staves.
    if (std::size_t(barCount) * std::max<std::size_t>(staffCount, 1) > OldScoreReader::kMaxLineMeasures)
        return false;
    // Adds up over the lines and parts of the file, unlike the check above, which looks at one
    // line.
    s_.measureCount += std::size_t(barCount) * staffCount;
    if (s_.measureCount > OldScoreReader::kMaxFileMeasures) return false;

    CPart* part = s_.part;
    const std::uint32_t partId = part->GetObjectId();
    for (int b = 0; b < barCount; ++b) {
        CSystem* bar = s_.Make<CSystem>(0u);
        bar->SetPartRef(partId);
        part->AddSystemReference(bar->GetObjectId());
        line.bars.push_back(bar);
    }
    line.widths.assign(std::size_t(barCount), 0);
    line.startBarlines.assign(std::size_t(barCount), nullptr);
    line.endBarlines.assign(std::size_t(barCount), nullptr);

    for (std::size_t i = 0; i < records.size(); ++i) {
        const OldRecord& record = records[i];
        const int j = numbers[i];
        if (j < 0 || (record.tag != kBarl && record.tag != kSbeg && record.tag != kSend)) continue;
        CBarlineChunk* barline = nullptr;
        // The last barline of the previous line also opens this one, so a single object joins the
        // bars on both sides of the line break. Its kind and endings stay as they were set there.
        if (j == 0 && s_.sharedBarline) {
            barline = s_.sharedBarline;
        } else {
            barline = s_.Make<CBarlineChunk>(0u);
            barline->SetKind(record.tag == kBarl ? record.BarlineKind() : 1);
            barline->SetEndingEndValue(record.HasWideCount());
            barline->SetEndingNumbersValue(record.EndingMask());
            barline->SetBarRefs(0, 0);
            s_.sharedBarline = barline;
        }
        ReferenceTable& rows = barline->GetReferences();
        rows[CBarlineChunk::kRowPart].assign(1, partId);
        if (j == 0) line.runningX = 0;
        if (j >= 1 && j - 1 < barCount) {
            CSystem* before = line.bars[std::size_t(j - 1)];
            // Measured from the left edge of the row: the right edge of the barline, or the full
            // row width for the end tag. Right edges at 1000 and 2500 give widths of 1000 and
            // 1500.
            const std::int32_t x =
                record.tag == kSend ? firstRow.right - firstRow.left : record.left + record.size;
            const std::int32_t width = x - line.runningX;
            before->SetEndBarlineRef(barline->GetObjectId());
            before->SetWidth(width);
            line.widths[std::size_t(j - 1)] = width;
            line.endBarlines[std::size_t(j - 1)] = barline;
            rows[CBarlineChunk::kRowBars][0] = before->GetObjectId();
            line.runningX = x;
        }
        // The last barline has no bar after it in this line; its second reference stays 0 until
        // the next line of the part reuses it.
        if (j < barCount) {
            CSystem* after = line.bars[std::size_t(j)];
            after->SetStartBarlineRef(barline->GetObjectId());
            line.startBarlines[std::size_t(j)] = barline;
            rows[CBarlineChunk::kRowBars][1] = after->GetObjectId();
        }
    }

    // Indexed by staff, then bar. Staves without a row in this line get measures too, so each bar
    // has one for every staff of the part.
    line.grid.assign(staffCount, {});
    line.headerWidths.assign(staffCount, std::vector<std::int32_t>(std::size_t(barCount), 0));
    for (std::size_t k = 0; k < staffCount; ++k) {
        CStaff* staff = s_.staves[k];
        for (int b = 0; b < barCount; ++b) {
            CSystem* bar = line.bars[std::size_t(b)];
            CMeasure* measure = s_.Make<CMeasure>(0u);
            measure->SetShown(false);
            measure->SetBarAndStaffIds(staff->GetObjectId(), bar->GetObjectId());
            staff->AddMeasureRef(measure->GetObjectId());
            bar->AddMeasureRef(measure->GetObjectId());
            line.grid[k].push_back(measure);
        }
    }
    return true;
}

}  // namespace

// Keeps pointers to the caller's objects, which must stay alive while the walk runs. The version
// is taken before the walk starts because nearly all its steps depend on it.
bool OldScoreReader::Read(RecordReader& source, CScore& target, ObjectList& objects,
                          std::vector<std::uint32_t>& parts) {
    reader = &source;
    score = &target;
    list = &objects;
    partIds = &parts;
    version = source.GetHeaderVersion();
    Walk walk(*this);
    return walk.Run();
}

// Runs the postponed work in the order it was added and then empties the list, so a second call
// does not repeat it. Stems come last and see the results of that work.
void OldScoreReader::FixUp(ObjectList& objects) {
    for (auto& work : afterLink) work();
    afterLink.clear();
    FixOldStems(objects);
}

void FixOldStems(ObjectList& list) {
    for (CScoreObject* object : list)
        if (object && object->GetTypeTag() == tags::kStem)
            if (auto* stem = dynamic_cast<CStemChunk*>(object)) stem->RefreshNoteOrder();
}

namespace {
std::unique_ptr<IOldScoreReader> MakeOldScoreReader() { return std::make_unique<OldScoreReader>(); }
}  // namespace

// Only the factory function is registered; each call to it makes a new reader, so no walk state
// carries over between instances.
void RegisterOldScoreReader() { SetService<OldScoreReaderService>(&MakeOldScoreReader); }

}  // namespace ly

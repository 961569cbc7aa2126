// The NIFF import: the order of the import, the check of the layout, the parts, score information
// and fonts, and the walks over the data section.
#include "interchange/niff/niff_import.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "interchange/niff/niff_score_builder.h"
#include "operations/edit_transaction.h"
#include "platform/cursor.h"
#include "platform/interaction.h"
#include "records/typetags.h"
#include "score/part.h"
#include "score/score.h"
#include "score/score_table_ops.h"
#include "score/textstyle.h"
#include "score/voicetable.h"

namespace {

constexpr std::uint32_t kTitle = MakeTypeTag("INAM");
constexpr std::uint32_t kComposer = MakeTypeTag("IART");

// The wait cursor while the import runs.
struct WaitCursor {
    // The matching call in the destructor restores the cursor on each early return of Import.
    WaitCursor() { ly::DoWaitCursor(1); }
    ~WaitCursor() { ly::DoWaitCursor(-1); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The text of a RIFF info chunk: its bytes up to the first zero.
std::string InfoText(const CNiffRead& reader, CNiffRead::Ref chunk) {
    const std::uint8_t* data = reader.ChunkData(chunk);
    const std::size_t size = reader.ChunkSize(chunk);
    // The size is tested before the byte, so a chunk without a closing zero gives its whole
    // content.
    std::size_t n = 0;
    while (n < size && data[n]) ++n;
    return std::string(reinterpret_cast<const char*>(data), n);
}

}  // namespace

CNiffImport::CNiffImport(CScore* score) : score_(score) {}

// The builder works on the transaction, so it is finished and destroyed before the level is
// closed. The caller's transaction must therefore outlive this object.
CNiffImport::~CNiffImport() {
    if (builder_) {
        builder_->Finish();
        builder_.reset();
    }
    // The level the import opened around everything it changed.
    if (transaction_) transaction_->End();
}

int CNiffImport::Import(CEditTransaction& transaction, const std::string& path) {
    WaitCursor wait;
    path_ = path;
    // Answers 0 before anything in the score has changed.
    if (!reader_.Open(path)) return 0;
    return Run(transaction);
}

int CNiffImport::Import(CEditTransaction& transaction, const std::string& path,
                        const std::vector<std::uint8_t>& bytes) {
    WaitCursor wait;
    path_ = path;
    if (!reader_.Open(path, bytes)) return 0;
    return Run(transaction);
}

int CNiffImport::Run(CEditTransaction& transaction) {
    // One object imports once: transaction_ stays set after the first run, so a second call
    // answers 0. The layout is checked before Begin, so a refused file leaves no trace in the
    // transaction.
    if (!score_ || transaction_ || !CheckLayout()) return 0;
    transaction_ = &transaction;
    // The level stays open when Run returns, even on failure; the destructor closes it, and does
    // so only if this line was reached.
    transaction.Begin(0);
    ImportPartsAndInfo(transaction);
    part_ = score_->InsertPart(transaction, score_->GetPartCount());
    if (!part_) return 0;
    // Set before the builder is made, and recorded only when the mode really differs.
    if (part_->GetPageTemplates().GetLayoutMode() != ly::kLayoutFromRecognition) {
        PageTemplateList templates = part_->GetPageTemplates();
        templates.SetLayoutMode(ly::kLayoutFromRecognition);
        part_->SetPageTemplatesValue(transaction, templates);
    }
    builder_ = std::make_unique<CNiffScoreBuilder>(part_, transaction);
    ImportFonts(transaction);
    return ConvertDataSection();
}

void CNiffImport::Report(UINT id, UINT type) const {
    CString text;
    AfxFormatString1(text, id, path_.c_str());
    AfxMessageBox(text, type);
}

// ---------------------------------------------------------------- the layout's limits

int CNiffImport::CheckLayout() {
    const int pages = reader_.GetPageCount();
    // The loops stop at the first limit that is broken, because fits is part of each condition. A
    // file without pages, a page without systems and a system without staves are refused too.
    bool fits = pages >= 1;
    for (int p = 0; fits && p < pages; ++p) {
        const int systems = reader_.GetSystemCount(p);
        fits = systems >= 1 && systems <= kMaxSystems;
        for (int s = 0; fits && s < systems; ++s) {
            const int staves = reader_.GetStaffCount(p, s);
            fits = staves >= 1 && staves <= kMaxStaves;
            // A single staff with another number of lines rejects the whole file.
            for (int f = 0; fits && f < staves; ++f) fits = reader_.GetStaffLines(p, s, f) == kStaffLines;
        }
    }
    if (!fits) AfxMessageBox(kLayoutNotSupported, MB_OK | MB_ICONINFORMATION);
    return fits ? 1 : 0;
}

// ---------------------------------------------------------------- parts, score information, fonts

void CNiffImport::ImportPartsAndInfo(CEditTransaction& transaction) {
    // The voice table with one template per part description, as one change of the table.
    auto voices = std::make_unique<VoiceTable>(score_->GetVoiceTable());
    const std::size_t width = reader_.OffsetWidth();
    for (std::size_t i = 0; i < reader_.GetPartCount(); ++i) {
        const CNiffRead::Fixed part = reader_.GetFixed(reader_.GetPart(i));
        // The offset of the last byte read from the description. In the shorter form a size of 9
        // is skipped and a size of 10 is enough.
        const std::size_t last = reader_.HasLongPartDescriptions() ? 13 : 9;
        if (part.size <= last) continue;
        const int entry = voices->AddNew();
        if (entry < 0) continue;
        // The copy is edited here; the score's own table changes only through the transaction
        // below.
        VoiceTemplate& t = voices->entries[entry];
        t.SetName(reader_.GetStringAt(part, 2).substr(0, 25));
        // The second string offset follows the first, so its place depends on the width of an
        // offset.
        t.SetAbbreviation(reader_.GetStringAt(part, 2 + width).substr(0, 11));
        t.transpose = std::int16_t(part.S8(last));
    }
    // A file without usable part descriptions leaves the copy equal, and no change is recorded.
    if (!(*voices == score_->GetVoiceTable()))
        transaction.Add(std::make_unique<COpScoreVoicesChange>(score_, *voices));

    // Title and composer, the last of each kind; a score that has its own keeps it.
    std::string title = score_->GetTitle(), composer = score_->GetComposer();
    const Ref info = reader_.GetInfoList();
    std::string fileTitle, fileComposer;
    // kNone asks for the first item and also marks the end of the list.
    for (Ref c = reader_.NextListItem(info, CNiffRead::kNone); c != CNiffRead::kNone;
         c = reader_.NextListItem(info, c)) {
        if (reader_.ChunkId(c) == kTitle) fileTitle = InfoText(reader_, c);
        if (reader_.ChunkId(c) == kComposer) fileComposer = InfoText(reader_, c);
    }
    if (title.empty()) title = fileTitle;
    if (composer.empty()) composer = fileComposer;
    // Empty texts in the file change nothing, so no operation is added for them.
    if (title != score_->GetTitle() || composer != score_->GetComposer())
        transaction.Add(std::make_unique<COpScoreTitleComposer>(score_, title, composer));
}

void CNiffImport::ImportFonts(CEditTransaction& transaction) {
    CETextStyleMgr styles = score_->GetTextStyles();
    // Maps the file's font number to a style index. Fonts skipped below keep index 0.
    fonts_.assign(reader_.GetFontCount(), 0);
    const std::size_t width = reader_.OffsetWidth();
    for (std::size_t i = 0; i < reader_.GetFontCount(); ++i) {
        const CNiffRead::Fixed font = reader_.GetFixed(reader_.GetFont(i));
        const std::size_t styleAt = reader_.HasLongPartDescriptions() ? 10 : 8;
        if (font.size <= styleAt) continue;
        const std::string face = reader_.GetStringAt(font, 0);
        // The size in twentieths of a point; the styles keep their heights negative.
        const std::int32_t points = std::int32_t(double(std::int16_t(font.U16(width))) * 0.05);
        // A stored size of 250 has become 12, as the fraction is cut off. The style bits combine,
        // so 5 means bold and underlined.
        const std::uint32_t bits = font.U8(styleAt);
        const bool bold = bits & 1, italic = bits & 2, underline = bits & 4;
        int found = -1;
        for (int s = 0; s < styles.GetSize() && found < 0; ++s) {
            const LOGFONT& f = styles[s].font;
            // Heights are compared without their sign. A size of zero or less never matches, so
            // such a font always goes on to Add.
            if (points > 0 && std::abs(f.lfHeight) == points && (f.lfWeight == 700) == bold &&
                (f.lfItalic != 0) == italic && (f.lfUnderline != 0) == underline &&
                styles[s].GetFaceName() == face)
                found = s;
        }
        // The new style joins the list being searched, so a later font with the same properties
        // can reuse it.
        if (found < 0) {
            tagETextStyle style;
            style.SetName(face.substr(0, 63));
            style.font.lfHeight = -points;
            style.font.lfWeight = bold ? 700 : 0;
            style.font.lfItalic = italic ? 1 : 0;
            style.font.lfUnderline = underline ? 1 : 0;
            style.font.lfCharSet = 1;
            style.SetFaceName(face.substr(0, 31));
            found = styles.Add(style);
        }
        fonts_[i] = found;
    }
    // Add is the only call that alters the copy, so comparing the sizes is enough to see a change.
    if (styles.GetSize() != score_->GetTextStyles().GetSize())
        transaction.Add(std::make_unique<COpScoreTextStylesChange>(score_, styles));
}

// ---------------------------------------------------------------- the data section

int CNiffImport::ConvertDataSection() {
    const int slot = reader_.OpenCursor();
    // Parts, score information and fonts are already in, so the import still counts as done.
    if (slot < 0) return 1;
    // The layout: every line and staff measure of the part before any symbol.
    while (reader_.SelectPage(slot, CNiffRead::kNext) >= 0) {
        // The page's scale is handed down to its systems and staves, so it is found before them.
        const PageScale scale = SetupPage(slot);
        while (reader_.SelectSystem(slot, CNiffRead::kNext) >= 0) {
            SetupSystem(slot, scale);
            while (reader_.SelectStaff(slot, CNiffRead::kNext) >= 0) SetupStaff(slot, scale);
        }
    }
    // The content, system by system.
    builder_->ResetLine();
    // The first walk ran past the last page. Builder and reader both go back to the start, so that
    // lines and systems are paired again from the first.
    reader_.SelectPage(slot, CNiffRead::kReset);
    while (reader_.SelectPage(slot, CNiffRead::kNext) >= 0) {
        while (reader_.SelectSystem(slot, CNiffRead::kNext) >= 0) {
            // Each system of the file takes the next line of the part. When no line is left, this
            // page's remaining systems are skipped.
            if (!builder_->NextLine()) break;
            if (!ConvertSystem(slot)) {
                // The rest of the file is not converted; its pending ties go with it.
                ties_.Clear();
                reader_.CloseCursor(slot);
                return 1;
            }
        }
    }
    // Ties stay pending until all systems are converted, unlike slurs and trills, which
    // ConvertStaff resolves staff by staff.
    ties_.Resolve(*builder_);
    reader_.CloseCursor(slot);
    return 1;
}

int CNiffImport::ConvertSystem(int slot) {
    // The bar columns concern the whole system, so they are built before any of its staves is
    // converted.
    if (!BuildBarColumns(slot)) return 0;
    reader_.SelectStaff(slot, CNiffRead::kReset);
    while (reader_.SelectStaff(slot, CNiffRead::kNext) >= 0) {
        // MakeMapping reads the rectangle of the builder's current staff, so the staff is set
        // first. A staff without a rectangle is skipped.
        builder_->SetCurrentStaff(PartStaffOf(slot));
        if (!MakeMapping(slot)) continue;
        ConvertStaff(slot);
    }
    // Nothing takes back what a build without undo history made.
    if (!transaction_->HasUndoList()) transaction_->Checkpoint();
    return 1;
}

void CNiffImport::ConvertStaff(int slot) {
    ConvertStaffSigns(slot);
    // The first pass reports grace notes through this flag, and the second pass runs only if there
    // were some. Staff symbols follow the notes, and slurs and trills are resolved last, when the
    // staff's content exists.
    bool grace = false;
    ConvertVoicePass(slot, 0, grace);
    if (grace) ConvertVoicePass(slot, 1, grace);
    ConvertStaffSymbols(slot);
    slurs_.Resolve(*builder_);
    trills_.Resolve(*builder_);
}

bool CNiffImport::MakeMapping(int slot) {
    // Both rectangles are taken for the same staff; X and Y convert with their ratio until the
    // next staff replaces it.
    const CRect* score = builder_->GetStaffRect();
    if (!score) return false;
    const CRect niff = reader_.GetStaffRect(slot);
    mapping_.niffWidth = niff.Width();
    mapping_.niffHeight = niff.Height();
    mapping_.scoreWidth = score->Width();
    mapping_.scoreHeight = score->Height();
    return true;
}

std::int32_t CNiffImport::StaffMapping::X(std::int32_t x) const {
    // Zero width would divide by zero, so the value passes unchanged. Otherwise a file width of
    // 600 and a score width of 1200 turn 100 into 200.
    if (niffWidth == scoreWidth || niffWidth == 0) return x;
    return std::int32_t(std::int64_t(x) * scoreWidth / niffWidth);
}

std::int32_t CNiffImport::StaffMapping::Y(std::int32_t y) const {
    // Height has its own ratio. With heights 40 and 30, y -10 gives -300 / 40, cut to -7.
    if (niffHeight == scoreHeight || niffHeight == 0) return y;
    return std::int32_t(std::int64_t(y) * scoreHeight / niffHeight);
}

// ---------------------------------------------------------------- small helpers

int CNiffImport::VoiceOf(Ref chunk) const {
    const Ref tag = reader_.FindTag(chunk, 47);
    if (tag == CNiffRead::kNone) return -1;
    // Voices are 0 to 3; a negative id stands for none.
    const std::int32_t id = reader_.TagS16(tag);
    // Higher ids wrap round, so id 5 shares voice 1.
    return id < 0 ? -1 : id % 4;
}

bool CNiffImport::PlacementOf(Ref chunk, CPoint& point) const {
    const Ref tag = reader_.FindTag(chunk, 1);
    // POINT is overwritten in either case; only the result tells whether the chunk has a
    // placement.
    point = CPoint(reader_.TagS16(tag, 0), reader_.TagS16(tag, 2));
    return tag != CNiffRead::kNone;
}

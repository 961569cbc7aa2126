/*
 * Builds the chunk tree of a NIFF or FFIN file in memory, then writes it in one pass. The export
 * calls set the mode flags, clear the state of the file before, make a form and hand over to
 * WriteFile, which fills the setup section and then the data section and opens the file only when
 * both stand. The flags steer the later steps: the long form widens string offsets from 2 to 4
 * bytes, and the part pre-check makes part ids count staves. Setup has to come first, as it
 * creates the string table that AddString needs.
 */
#include "interchange/niff/emf_fin.h"

#include <algorithm>
#include <new>

#include "interchange/niff/finscore.h"
#include "interchange/niff/niff_types.h"
#include "platform/files.h"
#include "platform/interaction.h"
#include "score/part.h"
#include "score/score.h"
#include "score/staff.h"
#include "score/system_manager.h"
#include "score/textstyle.h"
#include "score/voicetable.h"

using namespace niff;

namespace {

// The INFO texts.
constexpr const char* kMaker = "HALVORN, Linden, MA";
constexpr const char* kNiffCopyright = "NIFF conversion: ";
constexpr const char* kFfinCopyright = "FFIN conversion: ";
constexpr const char* kEngineer = "Lyrano Notation Engineering";
constexpr const char* kSoftware = "HALVORN's LYRANO";
constexpr std::int32_t kBoldWeight = 700;

// The form written through an atomic file writer, a buffer at a time.
class FileSink : public OutFile {
public:
    // The reserved 65536 bytes are never outgrown, because Write flushes before an insert that
    // would pass them.
    explicit FileSink(ly::AtomicFileWriter& writer) : writer_(writer) { buffer_.reserve(kBuffer); }
    void Write(const void* data, std::size_t size) override {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        // What is buffered goes out first, so that a large block written directly below keeps its
        // place in the file.
        if (buffer_.size() + size > kBuffer) Flush();
        if (size >= kBuffer) {
            // The write stands before ok_ in the condition: it is tried even after a failure, and
            // one failure keeps ok_ false to the end.
            ok_ = writer_.Write(bytes, size) && ok_;
            return;
        }
        buffer_.insert(buffer_.end(), bytes, bytes + size);
    }
    // Has to be called after the last Write, since no destructor flushes the tail still in the
    // buffer.
    bool Finish() {
        Flush();
        return ok_;
    }

private:
    static constexpr std::size_t kBuffer = 1 << 16;
    void Flush() {
        if (!buffer_.empty()) ok_ = writer_.Write(buffer_.data(), buffer_.size()) && ok_;
        buffer_.clear();
    }
    ly::AtomicFileWriter& writer_;
    std::vector<std::uint8_t> buffer_;
    bool ok_ = true;
};

}  // namespace

CEMF_FIN::CEMF_FIN() { ResetStaffStates(); }
// Defined here, where finscore is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete the form.
CEMF_FIN::~CEMF_FIN() = default;

// Has to run before score_ and part_ are set, because it clears them too. strings_ points into the
// tree that form_ owns and must go with it. lastId_ starts at -1 so that NewId answers 0 first.
// The mode flags, creationLimit_ and failedFile_ are left as they are.
void CEMF_FIN::Reset() {
    score_ = nullptr;
    part_ = nullptr;
    form_.reset();
    strings_ = nullptr;
    lastId_ = -1;
    for (IdMap* map :
         {&beams_, &hairpins_, &ties_, &tuplets_, &slurs_, &trills_, &octaves_, &glissandi_, &arpeggios_})
        map->clear();
    pendingSlurs_.clear();
    pendingTrills_.clear();
    pendingAccelerandos_.clear();
    ResetStaffStates();
    state_ = nullptr;
    verses_.fill(Verse{});
    FreeSplitTables();
    verticalOffset_ = 0;
    accumulatedHeight_ = 0;
}

// A form is kept only when both its setup and its data section exist, so BuildSetupSection uses
// GetSetup without a test. On failure form_ is null again.
int CEMF_FIN::MakeForm(std::uint32_t formType) {
    try {
        form_ = std::make_unique<finscore>(formType);
    } catch (const std::bad_alloc&) {
        form_.reset();
        return kBuildFailure;
    }
    if (form_->HasFailed() || !form_->GetSetup() || !form_->GetData()) {
        form_.reset();
        return kBuildFailure;
    }
    // Set only once the form's own sections exist, so the limit bears on what is added to them.
    form_->FailAfter(creationLimit_);
    return kWritten;
}

int CEMF_FIN::Export(CScore* score, const std::string& fileName, int type) {
    switch (type) {
        case kNiff6b:
            return ExportNiff(score, fileName, true, false, false, false);
        case kFfin:
            return ExportFfin(score, fileName);
        case kNiff6a:
            return ExportNiff(score, fileName, false, false, false, false);
        case kNiffVariant:
            return ExportNiff(score, fileName, true, true, true, true);
        default:
            return kBuildFailure;
    }
}

int CEMF_FIN::ExportFfin(CScore* score, const std::string& fileName) {
    failedFile_.clear();
    ffin_ = true;
    // FFIN uses the short form with the options off; the index -1 below then puts all score parts
    // into one file.
    longForm_ = partPreCheck_ = splitStaves_ = lyricHyphenMode_ = false;
    Reset();
    score_ = score;
    int result = score_ ? MakeForm(kFormFfin) : kBuildFailure;
    if (result == kWritten) result = WriteFile(fileName, "1.0", -1);
    form_.reset();
    strings_ = nullptr;
    if (result != kWritten) failedFile_ = fileName;
    return result;
}

int CEMF_FIN::ExportNiff(CScore* score, const std::string& fileName, bool longForm, bool partPreCheck,
                         bool splitStaves, bool lyricHyphenMode) {
    failedFile_.clear();
    ffin_ = false;
    if (!score) return kBuildFailure;
    const int parts = score->GetPartCount();
    if (parts == 1)
        return ExportNiffPart(score->GetPart(0), fileName, 0, longForm, partPreCheck, splitStaves,
                              lyricHyphenMode);
    // Files of parts already written stay on disk when a later part fails, as the loop just
    // returns.
    for (int i = 0; i < parts; ++i) {
        const int result = ExportNiffPart(score->GetPart(i), MakePartFileName(fileName, i), i, longForm,
                                          partPreCheck, splitStaves, lyricHyphenMode);
        if (result != kWritten) return result;
    }
    return kWritten;
}

int CEMF_FIN::ExportNiffPart(CPart* part, const std::string& fileName, int index, bool longForm,
                             bool partPreCheck, bool splitStaves, bool lyricHyphenMode) {
    Reset();
    ffin_ = false;
    longForm_ = longForm;
    partPreCheck_ = partPreCheck;
    splitStaves_ = splitStaves;
    lyricHyphenMode_ = lyricHyphenMode;
    part_ = part;
    // The score is taken from the part, so a null part ends as a build failure before a form is
    // made.
    score_ = part ? part->GetScore() : nullptr;
    int result = score_ ? MakeForm(kFormNiff) : kBuildFailure;
    if (result == kWritten) result = WriteFile(fileName, longForm ? "6b" : "6a", index);
    // The tree is released after success and failure alike, and strings_ with it, since it would
    // point to a deleted chunk.
    form_.reset();
    strings_ = nullptr;
    if (result != kWritten) failedFile_ = fileName;
    return result;
}

std::string CEMF_FIN::MakePartFileName(const std::string& name, int i) {
    // In front of the extension of the file's own name; at the end when it has none.
    const std::size_t slash = name.find_last_of('/');
    const std::size_t dot = name.find_last_of('.');
    // "song.nif" gives "song_part1.nif" for i = 0. In "a.b/song" the last dot belongs to the
    // folder, so the result is "a.b/song_part1".
    const std::size_t at =
        dot != std::string::npos && (slash == std::string::npos || dot > slash) ? dot : name.size();
    return name.substr(0, at) + "_part" + std::to_string(i + 1) + name.substr(at);
}

// The split tables must stand before the setup section, which takes staff counts and part ids from
// them, and are dropped only after the data section. The output is opened last, so a failed build
// touches no file.
int CEMF_FIN::WriteFile(const std::string& fileName, const char* version, int index) {
    if (!form_) return kBuildFailure;
    if (partPreCheck_ && !PrepareSplitTables(index < 0 ? 0 : index)) return kBuildFailure;
    if (!BuildSetupSection(version, index == -1)) return kBuildFailure;
    if (!BuildDataSection(index)) return kBuildFailure;
    FreeSplitTables();
    if (form_->HasFailed()) return kBuildFailure;

    ly::AtomicFileWriter writer;
    if (!writer.Open(fileName)) return kFileError;
    FileSink sink(writer);
    form_->Write(sink);
    // Finish comes first and sends out the last bytes; if a write failed, Commit is not reached
    // and the writer is aborted.
    if (!sink.Finish() || !writer.Commit()) {
        writer.Abort();
        return kFileError;
    }
    return kWritten;
}

// ---------------------------------------------------------------- helpers

std::uint32_t CEMF_FIN::KeyOf(const CScoreObject* object) { return object ? object->GetObjectId() : 0; }

// Ids start at 0, so -1 can stand for an object without one.
std::int16_t CEMF_FIN::Find(const IdMap& map, const CScoreObject* object) {
    const auto it = map.find(KeyOf(object));
    return it == map.end() ? std::int16_t(-1) : it->second;
}

// The entry goes with the answer, so a second Take for the same object gets -1 unless a new id was
// stored in between.
std::int16_t CEMF_FIN::Take(IdMap& map, const CScoreObject* object) {
    const auto it = map.find(KeyOf(object));
    if (it == map.end()) return -1;
    const std::int16_t id = it->second;
    map.erase(it);
    return id;
}

std::int32_t CEMF_FIN::AddString(const std::string& text) {
    return strings_ ? strings_->AddString(text, longForm_) : -1;
}

// A missing string's -1 is stored as 0xFFFF or 0xFFFFFFFF. In the short form real offsets stay
// below 32768, so the two cannot be confused.
void CEMF_FIN::SetOffset(chunk* c, std::size_t offset, std::int32_t value) {
    if (c) c->Set(offset, std::uint32_t(value), OffsetWidth());
}

bool CEMF_FIN::AddAbsPlace(chunk* c, std::int32_t x, std::int32_t y) { return AddPair(c, 1, x, y); }

bool CEMF_FIN::AddPair(chunk* c, int kind, std::int32_t x, std::int32_t y) {
    tag* t = nullptr;
    switch (kind) {
        case 1:
            t = form_->NewTag<tag_AbsPlace>(c);
            break;
        case 5:
            t = form_->NewTag<tag_BezierIn>(c);
            break;
        case 6:
            t = form_->NewTag<tag_BezierOut>(c);
            break;
        case 14:
            t = form_->NewTag<tag_GraceNote>(c);
            break;
        default:
            return false;
    }
    if (!t) return false;
    // Both values are cut to their low 16 bits, so a negative one is stored in two's complement:
    // -5 becomes 0xFFFB.
    t->SetU16(0, std::uint32_t(x));
    t->SetU16(2, std::uint32_t(y));
    return true;
}

bool CEMF_FIN::AddWord(chunk* c, int kind, std::int32_t value) {
    tag* t = nullptr;
    switch (kind) {
        case 13:
            t = form_->NewTag<tag_FontID>(c);
            break;
        case 17:
            t = form_->NewTag<tag_Height>(c);
            break;
        case 18:
            t = form_->NewTag<tag_ID>(c);
            break;
        case 27:
            t = form_->NewTag<tag_NumFlags>(c);
            break;
        case 28:
            t = form_->NewTag<tag_NumNodes>(c);
            break;
        case 32:
            t = form_->NewTag<tag_PartID>(c);
            break;
        case 44:
            t = form_->NewTag<tag_TieDir>(c);
            break;
        case 47:
            t = form_->NewTag<tag_VoiceID>(c);
            break;
        case 48:
            t = form_->NewTag<tag_Width>(c);
            break;
        default:
            return false;
    }
    if (!t) return false;
    // The tag's own length sets the width, so one call serves tags of different sizes; higher
    // bytes of the value are dropped.
    t->Set(0, std::uint32_t(value), t->GetLength());
    return true;
}

// These tags get no data here: that the tag is there is the whole message. An unknown kind answers
// false, just like a form that could not grow.
bool CEMF_FIN::AddFlag(chunk* c, int kind) {
    switch (kind) {
        case 19:
            return form_->NewTag<tag_Invisible>(c) != nullptr;
        case 25:
            return form_->NewTag<tag_MEndSys>(c) != nullptr;
        case 26:
            return form_->NewTag<tag_MStartSys>(c) != nullptr;
        case 37:
            return form_->NewTag<tag_Slashed>(c) != nullptr;
        case 38:
            return form_->NewTag<tag_SmallSize>(c) != nullptr;
        case 41:
            return form_->NewTag<tag_StaffName>(c) != nullptr;
        default:
            return false;
    }
}

bool CEMF_FIN::AddLogPlace(chunk* c, int horizontal, int vertical, int proximity) {
    tag* t = form_->NewTag<tag_LogPlace>(c);
    if (!t) return false;
    t->SetU8(0, std::uint32_t(horizontal));
    t->SetU8(1, std::uint32_t(vertical));
    t->SetU8(2, std::uint32_t(proximity));
    return true;
}

bool CEMF_FIN::AddAnchor(chunk* c, std::uint32_t id) {
    tag* t = form_->NewTag<tag_AnchorOvr>(c);
    if (!t) return false;
    t->SetU32(0, id);
    return true;
}

// ---------------------------------------------------------------- part ids and split staves

int CEMF_FIN::MapPartId(int voice) {
    // Without the pre-check the voice number itself is the part id.
    if (!partPreCheck_) return voice;
    int sum = 0;
    for (VoiceStaves& v : voiceStaves_) {
        // Ids count staves in voice order, so voiceStaves_ must be sorted. With voices 0, 1 and 2
        // on 1, 2 and 1 staves, voice 1 gets id 1 and on the next call 2, and voice 2 gets 3. Each
        // call uses up one id, so a caller must not ask more often than the voice has staves.
        if (v.voice == voice) return sum + v.written++;
        sum += v.staves;
    }
    return -1;
}

// Counts the staves of each voice and notes the voice of each staff. A part without a grid is no
// failure: the tables stay empty, and the setup section then describes no voice.
int CEMF_FIN::PrepareSplitTables(int partIndex) {
    FreeSplitTables();
    CPart* part = score_ ? score_->GetPart(partIndex) : nullptr;
    CSystemManager* grid = part ? part->GetGrid() : nullptr;
    if (!grid) return 1;
    try {
        voiceStaves_.reserve(std::size_t(std::max<int>(score_->GetVoiceTable().count, 0)));
        // A staff number without a staff keeps -1, which VoiceOfStaff answers with false.
        staffVoices_.assign(std::size_t(grid->GetStaffCount()), -1);
        bool shared = false;
        for (int s = 0; s < grid->GetStaffCount(); ++s) {
            const CStaff* staff = grid->GetStaff(s);
            if (!staff) continue;
            const int voice = staff->GetTemplateIndex();
            staffVoices_[std::size_t(s)] = voice;
            // The search finds the voice or the place where it belongs, which keeps the list
            // sorted for MapPartId.
            auto at = std::lower_bound(voiceStaves_.begin(), voiceStaves_.end(), voice,
                                       [](const VoiceStaves& v, int key) { return v.voice < key; });
            if (at == voiceStaves_.end() || at->voice != voice)
                at = voiceStaves_.insert(at, VoiceStaves{voice, 0, 0});
            if (++at->staves > 1) shared = true;
        }
        // Shown once however many voices share staves; the export goes on afterwards.
        if (shared) AfxMessageBox(kSplitStavesMessage, MB_OK);
    } catch (const std::bad_alloc&) {
        FreeSplitTables();
        return 0;
    }
    return 1;
}

void CEMF_FIN::FreeSplitTables() {
    staffVoices_.clear();
    voiceStaves_.clear();
}

bool CEMF_FIN::VoiceOfStaff(int staffNumber, int& voice) const {
    if (staffNumber < 0 || staffNumber >= int(staffVoices_.size())) return false;
    voice = staffVoices_[std::size_t(staffNumber)];
    return voice >= 0;
}

// ---------------------------------------------------------------- the setup section

int CEMF_FIN::BuildSetupSection(const char* version, bool allParts) {
    finlist* setup = form_->GetSetup();
    if (!(longForm_ ? static_cast<chunk*>(form_->New<chk_lLengthTbl>(setup))
                    : static_cast<chunk*>(form_->New<chk_LengthTbl>(setup))))
        return 0;

    chunk* info = form_->New<chk_FFINInfo>(setup);
    if (!info) return 0;
    // Stops at 8 characters, because the bytes at 8 and 9 have values of their own.
    for (std::size_t i = 0; i < 8 && version[i]; ++i) info->SetU8(i, std::uint8_t(version[i]));
    info->SetU8(8, 2);
    info->SetU8(9, 1);
    info->SetU16(10, 300);
    info->SetU16(12, 0xFFFF);
    const int parts = score_->GetPartCount();
    // Only a file that holds several score parts carries their count; one for a single part gets
    // no such tag.
    if (allParts && parts >= 2) {
        tag* multi = form_->NewTag<tag_MultiSPart>(info);
        if (!multi) return 0;
        multi->SetU16(0, std::uint32_t(parts));
    }

    finlist* prts = form_->NewPartsList();
    if (!prts) return 0;
    // Created before the first AddString, which answers -1 without it. Texts may still be added
    // during the fonts and the data section, because nothing is written until the tree is
    // complete.
    strings_ = form_->New<chk_StringTbl>(setup);
    if (!strings_) return 0;

    const VoiceTable& voices = score_->GetVoiceTable();
    // Keeps a bad count from running past the fixed array of entries.
    const int entries = std::clamp<int>(voices.count, 0, VoiceTable::kMaxEntries);
    for (int e = 0; e < entries; ++e) {
        const VoiceTemplate& entry = voices.entries[e];
        const int voice = entry.index & 0x7FFF;
        int chunks = 1;
        int staves = 1;
        if (partPreCheck_) {
            auto it = std::find_if(voiceStaves_.begin(), voiceStaves_.end(),
                                   [&](const VoiceStaves& v) { return v.voice == voice; });
            // With the pre-check on, a voice that has no staff in this score part gets no
            // description.
            if (it == voiceStaves_.end()) continue;
            // Starts the voice's ids afresh, so that its first chunk below gets the lowest one.
            it->written = 0;
            staves = it->staves;
            // A voice on 3 staves becomes three descriptions of one staff each when staves are
            // split, otherwise one description that says 3.
            if (splitStaves_ && staves > 1) {
                chunks = staves;
                staves = 1;
            }
        }
        // Added once per voice, outside the loop, so that the chunks of a split voice share the
        // same offsets.
        const std::int32_t name = AddString(ffin_ ? std::string() : std::string(entry.GetName()));
        const std::int32_t abbreviation =
            AddString(ffin_ ? std::string() : std::string(entry.GetAbbreviation()));
        for (int c = 0; c < chunks; ++c) {
            chunk* part = longForm_ ? static_cast<chunk*>(form_->New<chk_lPartDescr>(prts))
                                    : static_cast<chunk*>(form_->New<chk_PartDescr>(prts));
            if (!part) return 0;
            // The fields after the two offsets move with their width: the staff count lies at byte
            // 6 in the short form and at 10 in the long, the transposition at 9 or 13.
            const std::size_t w = OffsetWidth();
            part->SetU16(0, std::uint32_t(MapPartId(voice)));
            SetOffset(part, 2, name);
            SetOffset(part, 2 + w, abbreviation);
            part->SetU8(2 + 2 * w, std::uint32_t(staves));
            part->SetU8(3 + 2 * w, 0xFF);
            part->SetU8(4 + 2 * w, 0xFF);
            // A negative transposition keeps its two's complement byte: -2 is stored as 0xFE.
            part->SetU8(5 + 2 * w, std::uint32_t(std::uint8_t(entry.transpose)));
            if (ffin_) continue;
            for (int verse = 1; verse <= 4; ++verse) {
                tag* offset = form_->NewTag<tag_LyricVOff>(part);
                if (!offset) return 0;
                offset->SetU8(0, std::uint32_t(verse));
                // Verses 1 to 4 get the offsets 0, 10, 20 and 30.
                offset->SetU16(1, std::uint32_t((verse - 1) * 10));
            }
        }
    }

    finlist* fonts = form_->NewFontsList();
    if (!fonts) return 0;
    for (const tagETextStyle& style : score_->GetTextStyles().Styles()) {
        chunk* font = longForm_ ? static_cast<chunk*>(form_->New<chk_lFontDescr>(fonts))
                                : static_cast<chunk*>(form_->New<chk_FontDescr>(fonts));
        if (!font) return 0;
        const std::size_t w = OffsetWidth();
        SetOffset(font, 0, AddString(std::string(style.GetFaceName())));
        // A negative lfHeight comes out positive: -12 gives 240. The product is formed in 64 bits
        // so that it cannot overflow before it is cut to 16.
        font->SetU16(w, std::uint32_t(-20 * std::int64_t(style.font.lfHeight)));
        font->SetU16(w + 2, 0);
        font->SetU16(w + 4, 0xFFFF);
        // Bit 1 is bold, 2 italic and 4 underlined, so bold italic is 3. Only a weight of exactly
        // 700 counts as bold.
        const std::uint32_t bits = (style.font.lfWeight == kBoldWeight ? 1u : 0u) |
                                   (style.font.lfItalic ? 2u : 0u) | (style.font.lfUnderline ? 4u : 0u);
        font->SetU8(w + 6, bits);
    }

    finlist* infoList = form_->NewInfoList();
    if (!infoList) return 0;
    auto* copyright = form_->New<chk_ICOP>(infoList);
    if (!copyright) return 0;
    copyright->SetText(std::string(ffin_ ? kFfinCopyright : kNiffCopyright) + kMaker);
    auto* engineer = form_->New<chk_IENG>(infoList);
    if (!engineer) return 0;
    engineer->SetText(kEngineer);
    auto* software = form_->New<chk_ISFT>(infoList);
    if (!software) return 0;
    software->SetText(kSoftware);
    if (!score_->GetComposer().empty()) {
        auto* artist = form_->New<chk_IART>(infoList);
        if (!artist) return 0;
        artist->SetText(score_->GetComposer());
    }
    if (!score_->GetTitle().empty()) {
        auto* title = form_->New<chk_INAM>(infoList);
        if (!title) return 0;
        title->SetText(score_->GetTitle());
    }
    // The SetText calls are not tested one by one, so the form's failure flag has the last word.
    return form_->HasFailed() ? 0 : 1;
}

int CEMF_FIN::BuildDataSection(int index) {
    // The cursor is set up once for the score, before the first part, and not again between parts.
    cursor_.Init(score_);
    const int parts = score_ ? score_->GetPartCount() : 0;
    if (index == -1) {
        for (int i = 0; i < parts; ++i)
            if (!BuildScorePart(i, parts > 1)) return 0;
        return 1;
    }
    // A file for one score part passes false, as does a whole-score file with just one part in it.
    return BuildScorePart(index, false);
}

/*
 * Keeps one staff's row of measures, its long symbols and the MIDI instruments of its voices, and
 * loads, links, edits and saves them. Loading runs in steps: LoadBody stores ids and leaves the
 * measure slots empty, LinkObject fills the slots by id, and AfterLoad rebuilds what depends on
 * the linked objects. A position in measures_ is a bar number, so a null slot stands for a bar
 * without a measure and holds its place. Methods given a CEditTransaction make their changes
 * through it, while those without one change the objects directly. The staff deletes its long
 * symbols, but it only unlinks its measures.
 */
#include "score/staff.h"

#include <algorithm>

#include "operations/edit_transaction.h"
#include "records/recordstream.h"
#include "score/grid_ops.h"
#include "score/instrument_names.h"
#include "score/measure.h"
#include "score/measure_ops.h"
#include "score/midi_instrument.h"
#include "score/midi_seams.h"
#include "score/midichunks.h"
#include "score/part.h"
#include "score/score.h"
#include "score/scoredocument.h"
#include "score/symbol_seams.h"
#include "score/system.h"
#include "score/system_manager.h"
#include "score/voicetable.h"

namespace {

constexpr const char* kOssiaTopName = "Ossia (top)";
constexpr const char* kOssiaBottomName = "Ossia (bottom)";

// AcceptsReference and LinkObject both rely on this list. A long symbol whose tag is not in it is
// refused as a reference and never joins the staff on loading.
bool IsLongChunkDataTag(TypeTag tag) {
    static const TypeTag kTags[] = {tags::kAccelerandoData, tags::kOctaveData,    tags::kBeamData,
                                    tags::kCrescendoData,   tags::kHairpinData,   tags::kGlissData,
                                    tags::kOssiaData,       tags::kPedalLineData, tags::kSlurData,
                                    tags::kTieData,         tags::kTremoloData,   tags::kTrillData,
                                    tags::kTupletData};
    return std::find(std::begin(kTags), std::end(kTags), tag) != std::end(kTags);
}

// Gives null for a null object and for one that does not implement the interface, so callers test
// the result before using it.
ly::ILongChunkData* AsLongData(CScoreObject* object) { return dynamic_cast<ly::ILongChunkData*>(object); }

bool ValidVoice(int voice) { return voice >= 0 && voice < CStaff::kVoices; }

}  // namespace

CStaff::CStaff(std::uint32_t id) : CScoreObject(tags::kStaff, id) {}

CStaff::~CStaff() {
    std::vector<CScoreObject*> longChunks;
    // The list is emptied before the symbols are deleted, so a symbol that calls back into
    // RemoveLongChunk cannot disturb the loop.
    longChunks.swap(longChunks_);
    for (CScoreObject* data : longChunks) delete data;
    // Measures are not deleted here. One that already points to another staff keeps that link.
    for (CMeasure* measure : measures_)
        if (measure && measure->GetStaff() == this) measure->SetStaff(nullptr);
    measures_.clear();
    for (int v = 0; v < kVoices; ++v) {
        CMidiInstrument* instrument = voices_[std::size_t(v)];
        voices_[std::size_t(v)] = nullptr;
        if (!instrument) continue;
        int voice = -1;
        // The link is cleared only if the instrument still names this staff and this very voice;
        // otherwise it now serves another place.
        if (instrument->GetStaff(&voice) == this && voice == v) instrument->SetStaff(nullptr, -1);
        // An instrument that is in a list is left to that list. Only a free one belongs to the
        // staff alone and is deleted with it.
        if (!instrument->GetList()) delete instrument;
    }
}

// ---------------------------------------------------------------- score object

void CStaff::SetMarked(bool marked) {
    CScoreObject::SetMarked(marked);
    for (CMeasure* measure : measures_)
        if (measure) measure->SetMarked(marked);
    for (CScoreObject* data : longChunks_) data->SetMarked(marked);
}

// The staff's own mark is worked out afresh from its content: one marked measure or long symbol is
// enough. Each long symbol updates its own mark first, because that mark is read right after.
void CStaff::RememberSelection() {
    marked_ = false;
    for (CMeasure* measure : measures_)
        if (measure && measure->IsMarked()) marked_ = true;
    for (CScoreObject* data : longChunks_) {
        data->RememberSelection();
        if (data->IsMarked()) marked_ = true;
    }
}

// May be called any number of times, since rows are only added. The part row is held at exactly
// one id, with 0 until a part is set.
void CStaff::EnsureReferenceRows() {
    if (references_.size() < kRowCount) references_.resize(kRowCount);
    references_[kRowPart].resize(1, 0);
}

void CStaff::SetPartRef(std::uint32_t id) {
    EnsureReferenceRows();
    references_[kRowPart][0] = id;
}

// The id and its empty slot are added together, so that both lists grow by one and LinkObject
// finds the slot at the id's position.
void CStaff::AddMeasureRef(std::uint32_t id) {
    EnsureReferenceRows();
    references_[kRowMeasures].push_back(id);
    measures_.push_back(nullptr);
}

void CStaff::AddLongChunkRef(std::uint32_t id) {
    EnsureReferenceRows();
    references_[kRowLongChunks].push_back(id);
}

// Reads one voice's settings in the byte order that WriteVoiceBlock writes. A field added to one
// must be added to the other at the same place, behind a version test.
void CStaff::ReadVoiceBlock(RecordReader& reader, int voice) {
    CMidiInstrument* instrument = voices_[std::size_t(voice)];
    if (!instrument) {
        // A free instrument: it joins the document's list once the load is done.
        instrument = new CMidiInstrument();
        voices_[std::size_t(voice)] = instrument;
        instrument->SetStaff(this, voice);
    }
    const std::uint16_t version = reader.GetHeaderVersion();
    instrument->SetPort(reader.ReadS32());
    instrument->SetChannel(reader.ReadU8());
    instrument->SetLocked(reader.ReadU8() != 0);
    const std::int32_t transposition = reader.ReadS32();
    // The template value means that the voice has no transposition of its own, so the setter is
    // not called and the instrument keeps its state. The program below is treated alike with
    // kNoProgram.
    if (transposition != CMidiInstrument::kTemplateTransposition) instrument->SetTransposition(transposition);
    const int program = reader.ReadU8();
    if (program != CMidiInstrument::kNoProgram) instrument->SetProgramOverride(program);
    // In older records the block ends here, and the next byte already belongs to the next voice or
    // to the measure list.
    if (version < kFirstVersionWithLevels) return;
    // Versions with levels but no flag byte always hold both volume and pan, hence 3. With a
    // stored flag of 2, only the pan byte follows.
    const int flags = version >= kFirstVersionWithLevelFlags ? reader.ReadU8() : 3;
    if (flags & 1) instrument->SetVolume(reader.ReadU8());
    if (flags & 2) instrument->SetPan(reader.ReadU8());
    instrument->SetMute(reader.ReadU8() != 0);
    // The solo state belongs to the instrument list, which the instrument may not have joined yet,
    // so it waits here for RegisterVoiceInstruments.
    loadedSolo_[std::size_t(voice)] = reader.ReadU8() != 0;
}

void CStaff::LoadBody(RecordReader& reader) {
    EnsureReferenceRows();
    references_[kRowPart][0] = reader.ReadU32();
    index_ = reader.ReadS32();
    reader.ReadStdString(name_);
    reader.ReadStdString(abbreviation_);
    bracketing_ = reader.ReadS32();
    templateIndex_ = reader.ReadS32();
    // Every ossia kind but 0 and 1 is a staff below its main staff.
    const int ossia = reader.ReadU8();
    ossiaKind_ = ossia > kOssiaBelow ? kOssiaBelow : ossia;
    // Records without voice blocks leave voices_ as it is; GetVoiceInstrument creates a missing
    // instrument when it is first asked for.
    if (reader.GetHeaderVersion() >= kFirstVersionWithVoices)
        for (int v = 0; v < kVoices; ++v) ReadVoiceBlock(reader, v);
    reader.ReadIdList(references_[kRowMeasures]);
    // One empty slot for each stored id. LinkObject later puts each measure at the position of its
    // id.
    measures_.assign(references_[kRowMeasures].size(), nullptr);
    reader.ReadIdList(references_[kRowLongChunks]);
}

// The tag and the actual class must both fit, since either could disagree with the other in a
// loaded record. Rows not named here accept any object.
bool CStaff::AcceptsReference(std::size_t row, const CScoreObject& object) const {
    switch (row) {
        case kRowPart:
            return object.GetTypeTag() == tags::kPart && dynamic_cast<const CPart*>(&object);
        case kRowMeasures:
            return object.GetTypeTag() == tags::kMeasure && dynamic_cast<const CMeasure*>(&object);
        case kRowLongChunks:
            return IsLongChunkDataTag(object.GetTypeTag()) &&
                   dynamic_cast<const ly::ILongChunkData*>(&object);
        default:
            return true;
    }
}

bool CStaff::CheckLinks(const IdMap& map) const {
    // A staff without reference rows has no stored part id that could be checked.
    if (references_.size() < kRowCount) return true;
    return GridObjectListedByPart(*this, references_[kRowPart][0], map, CPart::kRowStaves);
}

void CStaff::LinkObject(CScoreObject* object) {
    if (!object) return;
    EnsureReferenceRows();
    const TypeTag tag = object->GetTypeTag();
    const std::uint32_t id = object->GetObjectId();
    if (tag == tags::kMeasure) {
        const auto& row = references_[kRowMeasures];
        // A measure takes the first position where its id stands.
        auto at = std::find(row.begin(), row.end(), id);
        auto* measure = dynamic_cast<CMeasure*>(object);
        if (at == row.end() || !measure) return;
        const std::size_t i = std::size_t(at - row.begin());
        // The slots can be fewer than the ids, so the list grows up to the position needed. An
        // occupied slot is kept: a second measure with the same id does not replace the first.
        if (i >= measures_.size()) measures_.resize(i + 1, nullptr);
        if (!measures_[i]) measures_[i] = measure;
        return;
    }
    if (tag == tags::kPart) return;  // the grid places the staff (CSystemManager::SetStaffAt)
    // A symbol joins only if its id was stored in this staff's row; AddLongChunk ignores one that
    // is already listed.
    if (IsLongChunkDataTag(tag) && FindInReferenceRow(kRowLongChunks, id)) AddLongChunk(object);
}

// Runs once the measures and long symbols are linked. Pieces are rebuilt before they are laid out,
// and the instruments join the document's list before the track name is brought up to date.
void CStaff::AfterLoad() {
    RefreshLongChunks();
    RefreshLongChunksGeometry();
    RegisterVoiceInstruments();
    // A score that is loading relinks every staff once all its objects are in place.
    const CScore* score = GetScore();
    if (!score || !score->GetLoadTransaction()) {
        RelinkKeySignatures();
        if (clefChaining_) RelinkMeasureChain();
    }
    // With no transaction the event is changed directly, so loading adds no edit operation for it.
    SyncTrackNameEvent(nullptr);
}

// The long symbols come before the staff itself. Measures are not collected here.
void CStaff::CollectObjects(ObjectList& list) {
    for (CScoreObject* data : longChunks_) data->CollectObjects(list);
    list.push_back(this);
}

ly::IPathObject* CStaff::FindPathChild(int level, ly::ObjectId id) {
    return level == ly::kScoreLevelMeasure ? FindMeasureById(id) : nullptr;
}

ly::IPathObject* CStaff::GetPathOwner(int level) {
    return level == ly::kScoreLevelPart ? GetPart() : nullptr;
}

// ---------------------------------------------------------------- grid

CPart* CStaff::GetPart() const { return grid_ ? grid_->GetPart() : nullptr; }

CScore* CStaff::GetScore() const { return grid_ ? grid_->GetScore() : nullptr; }

ly::IScoreDocument* CStaff::GetDocument() const {
    CScore* score = GetScore();
    return score ? score->GetDocument() : nullptr;
}

const VoiceTable* CStaff::GetScoreVoices() const {
    CScore* score = GetScore();
    return score ? &score->GetVoiceTable() : nullptr;
}

std::uint32_t* CStaff::GetIdCounter() const {
    CScore* score = GetScore();
    return score ? score->GetIdCounter() : nullptr;
}

// Without a grid the result is INT_MAX, which compares higher than any real position.
int CStaff::GetIndex() const { return grid_ ? grid_->IndexOfStaff(this) : INT_MAX; }

// An ossia, a staff without a grid and a staff the grid does not find all give -1, so callers need
// not know the grid's kNotFound.
int CStaff::GetShownIndex() const {
    if (ossiaKind_ != kNormal) return -1;
    if (!grid_) return -1;
    const int index = grid_->IndexAmongNormalStaves(this);
    return index == CSystemManager::kNotFound ? -1 : index;
}

CStaff* CStaff::GetNext() const {
    if (!grid_) return nullptr;
    const int index = grid_->IndexOfStaff(this);
    // kNotFound is not a position, so it has to be ruled out before a neighbour's index is
    // computed from it.
    return index == CSystemManager::kNotFound ? nullptr : grid_->GetStaff(index + 1);
}

CStaff* CStaff::GetPrev() const {
    if (!grid_) return nullptr;
    const int index = grid_->IndexOfStaff(this);
    return index == CSystemManager::kNotFound ? nullptr : grid_->GetStaff(index - 1);
}

void CStaff::AttachToGrid(CSystemManager* grid, int index, int count) {
    grid_ = grid;
    index_ = index;
    // All slots start empty, and a negative count gives none. Measures listed before are dropped
    // from the list without being deleted or unlinked.
    measures_.assign(std::size_t(count > 0 ? count : 0), nullptr);
    // This must follow the assignment of grid_, because CreateVoiceInstrument reaches the
    // document's list through the grid. Instruments a voice already has are kept.
    for (int v = 0; v < kVoices; ++v)
        if (!voices_[std::size_t(v)]) SetVoiceInstrumentObject(v, CreateVoiceInstrument(nullptr));
}

// ---------------------------------------------------------------- measures

int CStaff::IndexOfMeasure(const CMeasure* measure) const {
    if (!measure) return -1;
    auto it = std::find(measures_.begin(), measures_.end(), measure);
    return it == measures_.end() ? -1 : int(it - measures_.begin());
}

// Null asks for the first measure, so a walk can start with null and feed each result back in. A
// measure that is not in this staff ends the walk instead of starting it again.
CMeasure* CStaff::GetNextMeasure(const CMeasure* measure) const {
    if (!measure) return GetFirstMeasure();
    const int index = IndexOfMeasure(measure);
    return index < 0 ? nullptr : GetMeasureAt(index + 1);
}

CMeasure* CStaff::FindMeasureById(std::uint32_t id) const {
    for (CMeasure* measure : measures_)
        if (measure && measure->GetObjectId() == id) return measure;
    return nullptr;
}

void CStaff::InsertMeasureAt(int index, CMeasure* measure) {
    // An index out of range is moved to the nearer end: with 4 slots, -3 inserts at 0 and 99 at 4.
    // A null measure is allowed and inserts an empty slot.
    const int at = std::clamp(index, 0, GetMeasureCount());
    measures_.insert(measures_.begin() + at, measure);
    if (measure) measure->SetStaff(this);
}

// Takes the measure out of its slot and hands it back, neither deleted nor unlinked from the
// staff. An index out of range gives null.
CMeasure* CStaff::RemoveMeasureAt(int index, bool compact) {
    CMeasure* measure = nullptr;
    if (index >= 0 && index < GetMeasureCount()) {
        measure = measures_[std::size_t(index)];
        measures_[std::size_t(index)] = nullptr;
    }
    // Compacting drops every empty slot, not just the one cleared above, and does so even if the
    // index was out of range. All later measures then move to lower bar positions.
    if (compact) measures_.erase(std::remove(measures_.begin(), measures_.end(), nullptr), measures_.end());
    return measure;
}

void CStaff::SwapMeasureSlots(int a, int b) {
    if (a < 0 || b < 0 || a >= GetMeasureCount() || b >= GetMeasureCount()) return;
    std::swap(measures_[std::size_t(a)], measures_[std::size_t(b)]);
}

// Removes just this slot, so other empty slots stay, unlike the compacting of RemoveMeasureAt. The
// measure in it is not deleted.
void CStaff::EraseMeasureSlot(int index) {
    if (index >= 0 && index < GetMeasureCount()) measures_.erase(measures_.begin() + index);
}

void CStaff::SetMeasureAt(int barIndex, CMeasure* measure) {
    if (barIndex < 0) return;
    // Bars in between get empty slots: with 3 slots, setting bar 5 leaves 3 and 4 null. The
    // measure's own staff link is not set here, as it is in InsertMeasureAt.
    if (barIndex >= GetMeasureCount()) measures_.resize(std::size_t(barIndex) + 1, nullptr);
    measures_[std::size_t(barIndex)] = measure;
}

CMeasure* CStaff::GetMeasureAt(int barIndex) const {
    return barIndex >= 0 && barIndex < GetMeasureCount() ? measures_[std::size_t(barIndex)] : nullptr;
}

// Clears the slot instead of erasing it, so the measures after it keep their bar positions.
void CStaff::RemoveMeasure(CMeasure* measure) {
    for (CMeasure*& slot : measures_)
        if (slot == measure) slot = nullptr;
}

// Counts the unbroken run of upper ossias directly over a normal staff; any other staff ends it.
// For the order above, above, normal, the normal staff at 2 gives 2. An ossia itself gives -1,
// which is distinct from having none.
int CStaff::CountOssiaAbove() const {
    if (ossiaKind_ != kNormal) return -1;
    if (!grid_) return 0;
    int n = 0;
    for (int i = grid_->IndexOfStaff(this) - 1; i >= 0; --i) {
        CStaff* staff = grid_->GetStaff(i);
        if (!staff || staff->ossiaKind_ != kOssiaAbove) break;
        ++n;
    }
    return n;
}

int CStaff::CountOssiaBelow() const {
    if (ossiaKind_ != kNormal) return -1;
    if (!grid_) return 0;
    const int index = grid_->IndexOfStaff(this);
    // Without a known position there is nowhere to start, and the walk could count ossias of
    // another staff.
    if (index == CSystemManager::kNotFound) return 0;
    int n = 0;
    for (int i = index + 1; i < grid_->GetStaffCount(); ++i) {
        CStaff* staff = grid_->GetStaff(i);
        if (!staff || staff->ossiaKind_ != kOssiaBelow) break;
        ++n;
    }
    return n;
}

CStaff* CStaff::GetOssiaAbove(int n) const {
    const int count = CountOssiaAbove();
    // A staff without a grid has a count of 0 and returns here, so grid_ is set on the next line.
    if (count <= 0 || n < 0 || n >= count) return nullptr;
    // Numbered from the top: for a staff at 5 with two ossias above, n = 0 is staff 3 and n = 1 is
    // staff 4.
    return grid_->GetStaff(grid_->IndexOfStaff(this) - count + n);
}

CStaff* CStaff::GetOssiaBelow(int n) const {
    const int count = CountOssiaBelow();
    if (count <= 0 || n < 0 || n >= count) return nullptr;
    return grid_->GetStaff(grid_->IndexOfStaff(this) + 1 + n);
}

// A smaller n returns the ossia that exists, n equal to the count asks for a new one, and a larger
// n gives null, so the numbering has no gaps.
CStaff* CStaff::InsertOssiaAbove(CEditTransaction& transaction, int n, const CStaff* source) {
    const int count = CountOssiaAbove();
    if (count < 0 || n < 0 || n > count) return nullptr;
    if (n < count) return GetOssiaAbove(n);
    // The new staff is given this staff's own index, which places it after the existing upper
    // ossias and nearest to the main staff.
    return InsertOssia(transaction, kOssiaAbove, grid_->IndexOfStaff(this), source);
}

CStaff* CStaff::InsertOssiaBelow(CEditTransaction& transaction, int n, const CStaff* source) {
    const int count = CountOssiaBelow();
    if (count < 0 || n < 0 || n > count) return nullptr;
    if (n < count) return GetOssiaBelow(n);
    // The index lies just past the run below: a staff at 5 with two ossias there asks for 8.
    return InsertOssia(transaction, kOssiaBelow, grid_->IndexOfStaff(this) + count + 1, source);
}

CStaff* CStaff::InsertOssia(CEditTransaction& transaction, int kind, int index, const CStaff* source) {
    if (!grid_ || !GetPart()) return nullptr;
    // A fresh id: the counter moves on first.
    const std::uint32_t id = transaction.NextObjectId();
    transaction.Add(std::make_unique<COpStaffIns>(GetPart(), index, id, kind));
    // The operation creates the staff, so it is looked up by the id chosen above. If it is not
    // found, no ossia is returned and no measures are created.
    CStaff* ossia = grid_->FindStaffById(id);
    if (!ossia) return nullptr;
    ossia->CreateMissingMeasures(transaction);
    // The first measure of the source serves as model for the whole ossia: its parameters 0 to 2
    // go to every measure. Without a source the new measures keep their own values.
    const CMeasure* model = source ? source->GetFirstMeasure() : nullptr;
    if (model)
        for (CMeasure* measure : ossia->measures_)
            if (measure)
                for (int i = 0; i < 3; ++i)
                    transaction.Add(std::make_unique<COpMeasureParam>(measure, i, model->GetParamValue(i)));
    return ossia;
}

void CStaff::RelinkClefs() { RelinkMeasureChain(); }

// ---------------------------------------------------------------- names

const VoiceTemplate* CStaff::GetTemplate() const {
    const VoiceTable* table = GetScoreVoices();
    // The index must be below both the count given in the table and the fixed size of its array,
    // since the count alone does not bound the array access.
    if (!table || templateIndex_ < 0 || templateIndex_ >= table->count ||
        templateIndex_ >= VoiceTable::kMaxEntries)
        return nullptr;
    return &table->entries[templateIndex_];
}

// An ossia has a fixed name, whatever name it stores. A normal staff uses its own name first and
// the template's name when its own is empty.
std::string CStaff::GetName() const {
    if (ossiaKind_ == kOssiaAbove) return kOssiaTopName;
    if (ossiaKind_ != kNormal) return kOssiaBottomName;
    if (!name_.empty()) return name_;
    const VoiceTable* table = GetScoreVoices();
    return table ? table->GetName(templateIndex_) : std::string();
}

std::string CStaff::GetAbbreviation() const {
    if (ossiaKind_ != kNormal) return {};
    if (!abbreviation_.empty()) return abbreviation_;
    const VoiceTable* table = GetScoreVoices();
    return table ? table->GetAbbreviation(templateIndex_) : std::string();
}

void CStaff::SetNameAndAbbreviation(CEditTransaction& transaction, const std::string& name,
                                    const std::string& abbreviation) {
    const VoiceTable* table = GetScoreVoices();
    std::string ownName = name;
    std::string ownAbbreviation = abbreviation;
    // A name equal to the template's is stored as empty, so the staff goes on following the
    // template. If the template is called Violin and Violin is entered, nothing of its own is
    // kept. The abbreviation is treated the same way.
    if (table && ownName == table->GetName(templateIndex_)) ownName.clear();
    if (table && ownAbbreviation == table->GetAbbreviation(templateIndex_)) ownAbbreviation.clear();
    transaction.Add(std::make_unique<COpStaffNameAbbr>(this, ownName, ownAbbreviation));
    // Comes after the operation because it compares the event with GetName(), which reads the
    // stored name.
    SyncTrackNameEvent(&transaction);
}

namespace {
// In Standard MIDI Files, meta event type 3 holds the track name.
constexpr std::int32_t kTrackNameMetaType = 3;
}  // namespace

// The first match in bar order counts as the staff's name event. The tag test makes the
// static_cast valid.
CMetaEvChunk* CStaff::FindTrackNameEvent() const {
    for (CMeasure* measure : measures_) {
        if (!measure) continue;
        for (CMeasureChunk* chunk : measure->GetChunks()) {
            if (chunk->GetTypeTag() != tags::kMetaEvent) continue;
            auto* meta = static_cast<CMetaEvChunk*>(chunk);
            if (meta->GetValues().type == kTrackNameMetaType) return meta;
        }
    }
    return nullptr;
}

// Brings the track name event in line with GetName(): an ossia loses it, a normal staff has its
// text changed or gets a new event in its first measure. With a transaction this is done through
// the transaction, with null directly on the objects.
void CStaff::SyncTrackNameEvent(CEditTransaction* transaction) {
    CMetaEvChunk* event = FindTrackNameEvent();
    if (ossiaKind_ != kNormal) {
        if (!event) return;
        if (transaction)
            event->Delete(*transaction);
        else if (CMeasure* measure = event->GetMeasure())
            event->DetachFromMeasure(measure, true, nullptr);
        return;
    }
    const std::string name = GetName();
    if (event) {
        // An equal text returns early, so an unchanged name adds no operation.
        if (event->GetText() == name) return;
        if (transaction) {
            event->ChangeText(*transaction, name);
        } else {
            MidiChunkValues values = event->GetValues();
            values.data = EncodeMetaText(name);
            // The limit applies to the encoded text. If a name is too long once encoded, the event
            // keeps its old text.
            if (values.data.size() <= kMaxMidiChunkData) event->SetValues(values);
        }
        return;
    }
    CMeasure* first = GetFirstMeasure();
    if (!first) return;
    if (transaction) {
        InsertMetaTextChunk(*transaction, first, transaction->NextObjectId(), kTrackNameMetaType, 0, name);
        return;
    }
    std::uint32_t* counter = GetIdCounter();
    // Checked before the chunk is created, since a new event needs an id from the score's counter.
    if (!counter) return;
    // The counter moves on first, so it always holds the last id given out.
    auto* chunk = new CMetaEvChunk(++*counter, kTrackNameMetaType);
    chunk->SetTimeDirect(0);
    chunk->SetTextDirect(name);
    first->InsertChunk(chunk);
}

void CStaff::SetTemplate(CEditTransaction& transaction, std::int32_t index) {
    transaction.Add(std::make_unique<COpStaffTemplate>(this, index));
    // A staff without a name of its own shows the template's name, so a new template can change
    // the track name too.
    SyncTrackNameEvent(&transaction);
}

void CStaff::SetBracketing(CEditTransaction& transaction, std::int32_t flags) {
    transaction.Add(std::make_unique<COpStaffBracketing>(this, flags));
}

void CStaff::SetPanAllVoices(CEditTransaction& transaction, int pan) {
    ly::INewSymbolFactory* factory = ly::GetService<ly::NewSymbolFactoryService>();
    // The outer scope joins the insertions for all voices into one group; each voice has its own
    // scope within it.
    ly::EditScope group(transaction, kChangeControllerName);
    for (int v = 0; v < kVoices; ++v) {
        CMeasure* first = GetFirstMeasure();
        if (!first || !factory) continue;
        ly::EditScope voice(transaction, kChangeControllerName);
        factory->InsertControlChange(transaction, first, transaction.NextObjectId(), v, kPanController,
                                     (pan & 127) << 7);
    }
}

void CStaff::CreateMissingMeasures(CEditTransaction& transaction) {
    if (grid_) grid_->CreateMissingMeasuresForStaff(grid_->IndexOfStaff(this), transaction);
}

void CStaff::ShowAllMeasures(CEditTransaction& transaction) {
    for (CMeasure* measure : measures_)
        if (measure && !measure->IsShown()) transaction.Add(std::make_unique<COpHideMeasure>(measure, false));
}

void CStaff::HideAllMeasures(CEditTransaction& transaction) {
    for (CMeasure* measure : measures_)
        if (measure) measure->SetVisible(transaction, false);
}

// Carries spacing backwards: the first shown measure is the model, and only the measures before it
// take its three values. If bars 0 and 1 are hidden and bar 2 is shown, 0 and 1 copy from 2 while
// later bars stay as they are.
void CStaff::ApplyToShownMeasures(CEditTransaction& transaction) {
    auto shown =
        std::find_if(measures_.begin(), measures_.end(), [](const CMeasure* m) { return m && m->IsShown(); });
    if (shown == measures_.end()) return;
    const CMeasure& model = **shown;
    // With -1 as its third value the model has nothing to pass on, and no measure is changed.
    if (model.GetParamValue(2) == -1) return;
    for (auto it = measures_.begin(); it != shown; ++it)
        if (*it)
            (*it)->SetSpacing(transaction, model.GetParamValue(0), model.GetParamValue(1),
                              model.GetParamValue(2));
}

// ---------------------------------------------------------------- voices

bool CStaff::HasPercussionClef() const {
    CMeasure* first = GetFirstMeasure();
    if (!first) return false;
    const CMeasureChunk* start = first->GetStartClef();
    const ly::IClefChunk* clef = start ? start->AsClef() : nullptr;
    return clef && clef->GetClefKind() == ly::IClefChunk::kPercussionClef;
}

// Under a percussion clef all voices share the list's percussion instrument, and their own slots
// are neither read nor filled. Otherwise a missing instrument is created on demand, so this call
// can change the staff.
CMidiInstrument* CStaff::GetVoiceInstrument(int voice, ly::IScoreDocument* document) {
    if (!ValidVoice(voice)) return nullptr;
    if (HasPercussionClef()) {
        ly::IScoreDocument* doc = document ? document : GetDocument();
        CMidiInstrumentList* list = doc ? doc->GetInstrumentList() : nullptr;
        return list ? list->GetPercussionInstrument() : nullptr;
    }
    if (!voices_[std::size_t(voice)]) SetVoiceInstrumentObject(voice, CreateVoiceInstrument(document));
    return voices_[std::size_t(voice)];
}

// Reads the voice's own slot as it is: nothing is created and the percussion clef plays no part,
// so null is a normal result.
CMidiInstrument* CStaff::GetVoiceSlot(int voice) const {
    return ValidVoice(voice) ? voices_[std::size_t(voice)] : nullptr;
}

// The instrument replaced here is neither deleted nor unlinked. The new one is linked to this
// staff and voice even when it was in the slot already.
void CStaff::SetVoiceInstrumentObject(int voice, CMidiInstrument* instrument) {
    if (!ValidVoice(voice)) return;
    if (voices_[std::size_t(voice)] != instrument) voices_[std::size_t(voice)] = instrument;
    if (instrument) instrument->SetStaff(this, voice);
}

// Prefers an instrument made by the document's list. Without one it returns a free instrument,
// which RegisterVoiceInstruments can add to the list later and the destructor deletes if it never
// joins one.
CMidiInstrument* CStaff::CreateVoiceInstrument(ly::IScoreDocument* document) {
    ly::IScoreDocument* doc = document ? document : GetDocument();
    if (CMidiInstrumentList* list = doc ? doc->GetInstrumentList() : nullptr)
        if (CMidiInstrument* instrument = list->CreateInstrument()) return instrument;
    return new CMidiInstrument();
}

int CStaff::GetVoiceProgram(int voice) {
    if (CMidiInstrument* instrument = GetVoiceInstrument(voice)) return instrument->GetAssignedProgram();
    const VoiceTemplate* entry = GetTemplate();
    // Only the low byte of the template's entry is the program.
    return entry ? entry->program & 0xFF : 0;
}

std::string CStaff::GetVoiceProgramName(int voice) {
    const VoiceTable* table = GetScoreVoices();
    CMidiInstrument* instrument = GetVoiceInstrument(voice);
    // A program set for the voice is named from the instrument list the table selects; without
    // one, the name comes from the staff's template.
    if (instrument && instrument->HasProgramOverride())
        return FormatInstrumentName(unsigned(instrument->GetEffectiveProgram()) & 0xFF,
                                    table ? table->instrumentList : 0);
    return table ? table->GetProgramName(templateIndex_) : std::string();
}

// True when the voice has no program override and so follows the template.
bool CStaff::IsVoiceInstrumentOwn(int voice) {
    CMidiInstrument* instrument = GetVoiceInstrument(voice);
    return instrument && !instrument->HasProgramOverride();
}

void CStaff::SetVoiceProgramOverride(int voice, int program) {
    if (!ValidVoice(voice)) return;
    // Works on the voice's own slot, also under a percussion clef, so the shared percussion
    // instrument is left alone.
    if (!voices_[std::size_t(voice)]) SetVoiceInstrumentObject(voice, CreateVoiceInstrument(nullptr));
    voices_[std::size_t(voice)]->SetProgramOverride(program);
}

void CStaff::SetVoiceInstrument(CEditTransaction& transaction, int voice, int program) {
    if (!ValidVoice(voice)) return;
    const VoiceTemplate* entry = GetTemplate();
    // Choosing the template's program stores kNoProgram, so the voice keeps following the
    // template. With template program 40, choosing 40 stores kNoProgram and choosing 41 stores 41.
    const int stored = entry && program == (entry->program & 0xFF) ? CMidiInstrument::kNoProgram : program;
    transaction.Add(std::make_unique<COpStaffVoiceInstr>(this, voice, stored));
}

int CStaff::GetVoiceChannel(int voice) {
    CMidiInstrument* instrument = GetVoiceInstrument(voice);
    return instrument ? instrument->GetChannel() : 0;
}

void CStaff::RegisterVoiceInstruments() {
    ly::IScoreDocument* document = GetDocument();
    CMidiInstrumentList* list = document ? document->GetInstrumentList() : nullptr;
    if (!list) return;
    for (int v = 0; v < kVoices; ++v) {
        CMidiInstrument* instrument = voices_[std::size_t(v)];
        if (!instrument) continue;
        list->Add(instrument);
        // The solo is set after the instrument has been added to the list. The flag is then
        // cleared, so a later call cannot bring back a solo the user has since changed.
        if (loadedSolo_[std::size_t(v)]) list->SetSoloInstrument(instrument);
        loadedSolo_[std::size_t(v)] = false;
    }
}

// ---------------------------------------------------------------- long symbols

CScoreObject* CStaff::FindLongChunkById(std::uint32_t id) const {
    for (CScoreObject* data : longChunks_)
        if (data->GetObjectId() == id) return data;
    return nullptr;
}

// Each symbol is listed once at most; adding it again does nothing, not even to its staff link.
void CStaff::AddLongChunk(CScoreObject* data) {
    if (!data || std::find(longChunks_.begin(), longChunks_.end(), data) != longChunks_.end()) return;
    longChunks_.push_back(data);
    if (ly::ILongChunkData* symbol = AsLongData(data)) symbol->SetStaffLink(this);
}

// Only measures count: a staff with no measures, or only empty slots, is empty even if it still
// lists long symbols.
bool CStaff::IsEmpty() const {
    return std::all_of(measures_.begin(), measures_.end(),
                       [](const CMeasure* measure) { return !measure || measure->IsEmpty(); });
}

void CStaff::DetachAll(ObjectList* removed) {
    // Runs over a copy, because detaching a measure may change measures_. The chunks leave before
    // their measure does.
    for (CMeasure* measure : std::vector<CMeasure*>(measures_)) {
        if (!measure) continue;
        measure->DetachAllChunks(removed, false);
        measure->Detach(removed);
    }
    std::vector<CScoreObject*> longChunks;
    longChunks.swap(longChunks_);
    for (CScoreObject* data : longChunks) {
        if (removed) removed->push_back(data);
        delete data;
    }
    if (removed) removed->push_back(this);
    // The staff must not be used after this point: without a grid it deletes itself, and otherwise
    // the grid removes it.
    if (grid_)
        grid_->RemoveStaff(this);
    else
        delete this;
}

bool CStaff::DetachAllIfEmpty(ObjectList* removed) {
    if (!IsEmpty()) return false;
    DetachAll(removed);
    // True tells the caller that the staff has been detached and is no longer to be used. No
    // member is touched after DetachAll.
    return true;
}

bool CStaff::ListsLongChunk(const CScoreObject* data) const {
    return std::find(longChunks_.begin(), longChunks_.end(), data) != longChunks_.end();
}

// Only takes the symbol off the list; it is not deleted and its staff link stays. The caller must
// give it a new staff or delete it.
void CStaff::RemoveLongChunk(CScoreObject* data) {
    longChunks_.erase(std::remove(longChunks_.begin(), longChunks_.end(), data), longChunks_.end());
}

void CStaff::RefreshLongChunks() {
    // While a hold is on, the request is only noted, and the last release carries it out.
    if (refreshHolds_ > 0) {
        refreshDue_ = true;
        return;
    }
    // A copy is walked because rebuilding the pieces may add or remove symbols in the staff's
    // list.
    for (CScoreObject* data : std::vector<CScoreObject*>(longChunks_))
        if (ly::ILongChunkData* symbol = AsLongData(data)) symbol->RebuildPieces();
    if (GetMidiTrack()) FlushMidiUpdates();
}

void CStaff::HoldLongChunkRefresh(bool hold) {
    if (hold) {
        ++refreshHolds_;
        return;
    }
    // Holds nest: after two holds the first release brings the count to 1 and does nothing, the
    // second reaches 0 and refreshes if a request came in between. Several requests lead to one
    // refresh. A release without a hold is ignored.
    if (refreshHolds_ == 0 || --refreshHolds_ > 0 || !refreshDue_) return;
    // Cleared before the refresh, so that a request made during it is not lost.
    refreshDue_ = false;
    RefreshLongChunks();
}

void CStaff::FlushMidiUpdates() {
    // A MIDI measure's flush processes the pending changes of its whole MIDI part.
    ly::IScoreMidiBuilder* builder = ly::GetScoreMidiBuilder();
    if (!builder) return;
    for (CMeasure* measure : measures_)
        if (measure && measure->GetMidiMeasure()) {
            builder->FlushMeasureUpdates(measure->GetMidiMeasure());
            return;
        }
}

void CStaff::RefreshLongChunksGeometry() {
    for (CScoreObject* data : std::vector<CScoreObject*>(longChunks_))
        if (ly::ILongChunkData* symbol = AsLongData(data)) symbol->LayoutPieces();
}

// ---------------------------------------------------------------- chains

void CStaff::ClearClefChain() {
    for (CMeasure* measure : measures_) {
        if (!measure) continue;
        measure->SetStartClef(nullptr);
        measure->SetEndClef(nullptr);
    }
}

void CStaff::LinkClefChain() {
    if (!clefChaining_) return;
    CMeasureChunk* carried = nullptr;
    // Each measure receives the clef in force at its start and returns the one in force at its
    // end, which goes to the next measure. Empty slots pass it on unchanged.
    for (CMeasure* measure : measures_)
        if (measure) carried = measure->RelinkClefs(carried);
}

// With chaining off, the links stay cleared until the next relink with chaining on.
void CStaff::RelinkMeasureChain() {
    ClearClefChain();
    if (clefChaining_) LinkClefChain();
}

void CStaff::RemoveRedundantClefs(CEditTransaction& transaction) {
    // While the flag is off, LinkClefChain returns at once, so the chain is not linked again for
    // each clef removed. It is rebuilt once at the end, after the flag is back on.
    clefChaining_ = false;
    for (CMeasure* measure : std::vector<CMeasure*>(measures_))
        if (measure) measure->RemoveRedundantClefs(transaction);
    clefChaining_ = true;
    RelinkMeasureChain();
}

// Links the key signatures in bar order and puts each measure under the key in force. If K1 starts
// in bar 0 and K2 in bar 2, bar 1 goes to K1, K1's next key becomes K2 and K2's previous key K1.
void CStaff::RelinkKeySignatures() {
    ly::IKeySignatureChunk* last = nullptr;
    CChunk* lastChunk = nullptr;
    for (CMeasure* measure : measures_) {
        if (!measure) continue;
        CChunk* keyChunk = measure->GetKeySignatureChunk();
        auto* key = ly::AsKeySignatureOf(keyChunk);
        // A key that starts in this measure takes over from here on; other measures merely lie
        // within a key's range.
        if (key && key->IsFirstMeasure(measure)) {
            if (last) last->SetNextKey(key);
            key->SetPreviousKey(last);
            last = key;
            lastChunk = keyChunk;
            continue;
        }
        // The measure is already under the key in force. Otherwise it still hangs on another key,
        // which must release it before the current one takes it.
        if (keyChunk == lastChunk) continue;
        // Before the staff's first key signature no key is in force.
        if (key) key->RemoveMeasure(measure, false, nullptr);
        if (last) last->AddMeasure(measure);
    }
    // The last key may still point to a successor from an earlier order.
    if (last) last->SetNextKey(nullptr);
    // The links are up to date even while applying is held; only the step that brings the measures
    // in line with them is left out.
    if (keyApplyHeld_) return;
    for (CMeasure* measure : measures_)
        if (measure) measure->ApplyClefAndKey();
}

// ---------------------------------------------------------------- tests

bool CStaff::HasMeasureShownInLine() const {
    return std::any_of(measures_.begin(), measures_.end(),
                       [](CMeasure* m) { return m && m->IsShownInLine(); });
}

bool CStaff::HasVisibleMeasure() const {
    return std::any_of(measures_.begin(), measures_.end(), [](CMeasure* m) { return m && m->IsShown(); });
}

bool CStaff::UsesVoice(int voice) const {
    return std::any_of(measures_.begin(), measures_.end(),
                       [voice](CMeasure* m) { return m && m->HasVoice(voice); });
}

// ---------------------------------------------------------------- saving

void CStaff::WriteVoiceBlock(RecordWriter& writer, int voice) const {
    // The voice's own settings; a voice that has none yet writes the defaults.
    static const CMidiInstrument kDefaults;
    const CMidiInstrument* instrument = voices_[std::size_t(voice)];
    const CMidiInstrument& in = instrument ? *instrument : kDefaults;
    // Only levels that were changed are written. With the volume unchanged and the pan changed,
    // flags is 2 and a single pan byte follows.
    const int flags = (in.IsVolumeChanged() ? 1 : 0) + (in.IsPanChanged() ? 2 : 0);
    writer.WriteBE(std::uint32_t(in.GetPort()), 4);
    writer.WriteBE(std::uint32_t(in.GetChannel()), 1);
    writer.WriteBE(in.IsLocked() ? 1 : 0, 1);
    writer.WriteBE(std::uint32_t(in.GetStoredTransposition()), 4);
    writer.WriteBE(std::uint32_t(in.GetProgramOverride()), 1);
    writer.WriteBE(std::uint32_t(flags), 1);
    if (flags & 1) writer.WriteBE(std::uint32_t(in.GetVolume()), 1);
    if (flags & 2) writer.WriteBE(std::uint32_t(in.GetPan()), 1);
    writer.WriteBE(in.GetMuteFlag() ? 1 : 0, 1);
    const CMidiInstrumentList* list = in.GetList();
    // Solo is 1 only for an instrument whose list names it as the solo one; without a list it is
    // 0.
    writer.WriteBE(list && list->GetSoloInstrument() == instrument ? 1 : 0, 1);
}

// Writes the staff's record and then the records of its long symbols. With selection set, only
// marked symbols are taken, but the ids of all measures are still written.
void CStaff::SaveRecord(RecordWriter& writer, bool selection) {
    CPart* part = GetPart();
    std::vector<CScoreObject*> taken;
    for (CScoreObject* data : longChunks_) {
        const ly::ILongChunkData* symbol = AsLongData(data);
        // A symbol that reports itself as not saved is left out of both the id list and the
        // records.
        if (symbol && !symbol->IsSaved()) continue;
        if (!selection || data->IsMarked()) taken.push_back(data);
    }
    std::vector<std::uint32_t> measureIds;
    measureIds.reserve(measures_.size());
    // An empty slot is written as 0, so the ids after it keep their bar positions on loading.
    for (CMeasure* measure : measures_) measureIds.push_back(measure ? measure->GetObjectId() : 0);
    std::vector<std::uint32_t> longIds;
    for (CScoreObject* data : taken) longIds.push_back(data->GetObjectId());

    writer.BeginRecord(tags::kStaff, GetObjectId());
    writer.WriteBE(part ? part->GetObjectId() : 0, 4);
    // A staff in a grid writes its current position, because index_ may date from loading or
    // attaching.
    writer.WriteBE(std::uint32_t(grid_ ? GetIndex() : index_), 4);
    writer.WriteStdString(name_);
    writer.WriteStdString(abbreviation_);
    writer.WriteBE(std::uint32_t(bracketing_), 4);
    writer.WriteBE(std::uint32_t(templateIndex_), 4);
    writer.WriteBE(std::uint32_t(ossiaKind_) & 0xFF, 1);
    for (int v = 0; v < kVoices; ++v) WriteVoiceBlock(writer, v);
    writer.WriteIdList(measureIds);
    writer.WriteIdList(longIds);
    writer.EndRecord();

    // The symbols follow once the staff's record is closed. They come from the same list as the
    // ids written in it.
    for (CScoreObject* data : taken)
        if (ly::ILongChunkData* symbol = AsLongData(data)) symbol->SaveRecord(writer, selection);
}

// ---------------------------------------------------------------- building without operations

void CStaff::FillMissingMeasures() {
    if (!grid_) return;
    const int bars = grid_->GetSystemCount();
    // Afterwards there is exactly one slot per bar; slots beyond the last bar are cut off.
    measures_.resize(std::size_t(bars), nullptr);
    std::uint32_t* counter = GetIdCounter();
    const int staffIndex = grid_->IndexOfStaff(this);
    for (int b = 0; b < bars; ++b) {
        CSystem* bar = grid_->GetSystem(b);
        if (measures_[std::size_t(b)] || !bar || !counter) continue;
        auto* measure = new CMeasure(++*counter);
        measure->SetStaff(this);
        // The new measure has to be entered in the bar as well as in the staff, since both keep
        // their own list of it.
        bar->SetMeasureAt(staffIndex, measure);
        measures_[std::size_t(b)] = measure;
    }
}

void CStaff::MoveContentTo(CStaff& other) {
    if (&other == this) return;
    // A copy is needed because RemoveLongChunk shortens the list during the walk.
    for (CScoreObject* data : std::vector<CScoreObject*>(longChunks_)) {
        RemoveLongChunk(data);
        other.AddLongChunk(data);
    }
    for (std::size_t b = 0; b < measures_.size(); ++b) {
        CMeasure* from = measures_[b];
        CMeasure* to = other.GetMeasureAt(int(b));
        // Chunks move only between measures of the same bar, and the measures themselves stay.
        // Where the other staff has no measure, the content remains here.
        if (from && to) from->MoveAllChunksTo(*to);
    }
    // Clefs may have moved with the chunks, so the chains of both staves are rebuilt.
    RelinkMeasureChain();
    other.RelinkMeasureChain();
}

void CStaff::AppendMeasuresOf(CStaff& other) {
    if (&other == this) return;
    measures_.reserve(measures_.size() + other.measures_.size());
    for (CMeasure* measure : other.measures_) {
        // Empty slots are taken over too, which keeps the bar distances: with 4 slots here, the
        // other staff's bar 2 becomes bar 6.
        measures_.push_back(measure);
        if (measure) measure->SetStaff(this);
    }
    // The measures now belong to this staff, so the other one must stop listing them.
    other.measures_.clear();
    for (CScoreObject* data : std::vector<CScoreObject*>(other.longChunks_)) {
        other.RemoveLongChunk(data);
        // AddLongChunk also points the symbol to this staff. The clef and key chains are not
        // rebuilt here.
        AddLongChunk(data);
    }
}

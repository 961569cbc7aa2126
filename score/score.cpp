#include "score/score.h"

#include <algorithm>
#include <exception>
#include <unordered_set>

#include "operations/edit_transaction.h"
#include "operations/properties.h"
#include "platform/progress.h"
#include "records/recordstream.h"
#include "score/loadjob.h"
#include "score/nativefile.h"
#include "score/part.h"
#include "score/scoredocument.h"

CScore::CScore(std::uint32_t id) : CScoreObject(tags::kScore, id) {}

CScore::~CScore() { DeleteParts(); }

void CScore::DeleteParts() {
    for (CPart* part : parts_) delete part;
    parts_.clear();
    currentPart_ = nullptr;
}

std::uint32_t* CScore::GetIdCounter() const { return document_ ? document_->GetIdCounter() : nullptr; }

std::int32_t PreferenceIntOr(const IPropertiesOwner* settings, std::int32_t id, std::int32_t fallback) {
    const CPropertySet* set = settings ? settings->GetPreferenceSet() : nullptr;
    if (!set || !set->Find(id)) return fallback;
    return settings->GetPreferenceInt(id);
}

const IPropertiesOwner* CScore::GetSettings() const {
    return document_ ? document_->GetDocumentSettings() : nullptr;
}

std::int32_t CScore::GetPreferenceInt(std::int32_t id, std::int32_t fallback) const {
    return PreferenceIntOr(GetSettings(), id, fallback);
}

CPart* CScore::GetPart(int index) const {
    return index >= 0 && index < GetPartCount() ? parts_[std::size_t(index)] : nullptr;
}

void CScore::RenumberPartIndexes() {
    for (std::size_t i = 0; i < parts_.size(); ++i) parts_[i]->SetPartIndex(int(i));
}

void CScore::AddPart(CPart* part) {
    parts_.push_back(part);
    RenumberPartIndexes();
    part->SetScore(this);
}

CPart* CScore::FindPartById(std::uint32_t id) const {
    for (CPart* part : parts_)
        if (part->GetObjectId() == id) return part;
    return nullptr;
}

int CScore::IndexOfPart(const CPart* part) const {
    auto it = std::find(parts_.begin(), parts_.end(), part);
    return it == parts_.end() ? -1 : int(it - parts_.begin());
}

ly::IPathObject* CScore::FindPathChild(int level, ly::ObjectId id) {
    return level == ly::kScoreLevelPart ? FindPartById(id) : nullptr;
}

void CScore::CollectObjects(ObjectList& list) {
    for (CPart* part : parts_) part->CollectObjects(list);
}

void CScore::LoadBody(RecordReader& reader) {}

void CScore::SaveBody(RecordWriter& writer) {}

void CScore::MeasureTextsWithScreenDC() {
    if (!document_) return;
    CDC* dc = document_->GetMeasureDC();
    if (!dc) return;
    UpdateStaffMetrics(dc);
    document_->ReleaseMeasureDC(dc);
}

void CScore::UpdateStaffMetrics(CDC* dc) {
    for (CPart* part : parts_) part->UpdateTextMetrics(dc);
}

void CScore::Paginate(CPart* part) {}

void CScore::RemoveUselessClefs(CEditTransaction& transaction, CProgressJob* job) {}

// ---------------------------------------------------------------- writing

void CScore::Save(RecordWriter& writer) {
    writer.WriteFileHeader();
    writer.BeginRecord(tags::kScore, id_);
    std::vector<std::uint32_t> partIds;
    partIds.reserve(parts_.size());
    for (CPart* part : parts_) partIds.push_back(part->GetObjectId());
    writer.WriteIdList(partIds);
    SaveBody(writer);
    writer.EndRecord();
    for (CPart* part : parts_) part->SaveRecord(writer, false);
}

// ---------------------------------------------------------------- reading

bool CScore::Load(ly::IScoreDocument* document, RecordReader& reader) {
    document_ = document;
    loadError_ = ScoreLoadError::kNone;
    if (!reader.ReadFileHeader()) {
        loadError_ = ScoreLoadError::kDamaged;
        ReportScoreLoadError(loadError_, reader.GetPath());
        return false;
    }
    if (reader.GetHeaderTag() != kFileMagic && reader.GetHeaderTag() != kFileMagicOld) {
        loadError_ = ScoreLoadError::kNotScoreFile;
        return false;
    }
    if (reader.GetHeaderVersion() > kFileVersion) {
        loadError_ = ScoreLoadError::kNewerVersion;
        ReportScoreLoadError(loadError_, reader.GetPath());
        return false;
    }
    loadReader_ = &reader;
    const bool loaded = RunScoreLoadJob(*this, reader.GetPath());
    loadReader_ = nullptr;
    if (!loaded) {
        if (loadError_ == ScoreLoadError::kNone) loadError_ = ScoreLoadError::kDamaged;
        ReportScoreLoadError(loadError_, reader.GetPath());
        return false;
    }
    MeasureTextsWithScreenDC();
    Paginate(nullptr);
    Paginate(nullptr);
    return true;
}

bool CScore::ReadCurrentFile(RecordReader& reader, ObjectList& list, std::vector<std::uint32_t>& partIds) {
    // The "scor" record: its id is ignored (the score keeps its own).
    const std::int32_t start = reader.GetPosition();
    if (reader.GetSize() - start < kRecordHeaderSize) return false;
    const TypeTag tag = reader.ReadU32();
    const std::int32_t length = reader.ReadU16();
    reader.ReadU32();
    if (tag != tags::kScore || length < kRecordHeaderSize || length > reader.GetSize() - start) return false;
    reader.SetLimit(start + length);
    reader.ReadIdList(partIds);
    LoadBody(reader);
    reader.ClearLimit();
    // What the record does not hold reads as zero (an id list as empty), and the load goes on;
    // whatever the score body left unread is skipped, so the records after it stay in step.
    reader.ClearError();
    reader.SetPosition(start + length);
    return ReadObjects(reader, list);
}

bool CScore::LoadRecords(CProgressJob* job) {
    if (!loadReader_) return false;
    RecordReader& reader = *loadReader_;
    ObjectList list;
    std::vector<std::uint32_t> partIds;
    IdMap map;
    std::uint32_t* counter = GetIdCounter();
    CEditTransaction transaction(document_, nullptr, counter ? counter : &ownIdCounter_);
    loadTransaction_ = &transaction;
    auto step = [job] {
        if (job) job->Step(1);
    };
    auto fail = [&](ScoreLoadError error) {
        DeleteObjects(list);
        parts_.clear();
        currentPart_ = nullptr;
        loadTransaction_ = nullptr;
        loadError_ = error;
        if (job) job->PopStage();
        return false;
    };
    if (job) job->PushStage(8);

    std::unique_ptr<IOldScoreReader> oldReader;
    const bool oldFile = reader.GetHeaderVersion() < 512;
    if (oldFile) {
        OldScoreReaderFactory factory = ly::GetService<ly::OldScoreReaderService>();
        if (factory) oldReader = factory();
        if (!oldReader) return fail(ScoreLoadError::kOldVersion);
    }

    // Reading: nothing is attached or linked until the whole file proved sound.
    ObjectList unheld;
    try {
        const bool read = oldReader ? oldReader->Read(reader, *this, list, partIds)
                                    : ReadCurrentFile(reader, list, partIds);
        if (!read) return fail(ScoreLoadError::kDamaged);
        std::unordered_set<std::uint32_t> seen;
        for (std::uint32_t id : partIds)
            if (!seen.insert(id).second) return fail(ScoreLoadError::kDamaged);
        BuildIdMap(list, map);
        for (std::uint32_t id : partIds) {
            auto found = map.find(id);
            if (found != map.end() && found->second->GetTypeTag() != tags::kPart)
                return fail(ScoreLoadError::kDamaged);
        }
        // Objects of a damaged file that nothing will hold are destroyed once the load is done.
        unheld = FindUnheldObjects(list, map, partIds);
    } catch (const std::exception&) {
        return fail(ScoreLoadError::kDamaged);
    }
    step();

    bool attached = false;
    try {
        // Parts take their places in the stored order; ids without a part record leave no slot.
        currentPart_ = nullptr;
        parts_.assign(partIds.size(), nullptr);
        LinkSteps steps;
        steps.partOwner = this;
        steps.partIds = &partIds;
        steps.attach = [&](CScoreObject* object) {
            attached = true;
            if (object->GetTypeTag() != tags::kPart) return;
            auto* part = dynamic_cast<CPart*>(object);
            if (!part) return;
            part->AttachToScore(this);
            for (std::size_t i = 0; i < partIds.size(); ++i)
                if (partIds[i] == part->GetObjectId()) parts_[i] = part;
            if (part->GetObjectId() == storedCurrentPartId_) currentPart_ = part;
        };
        if (oldReader) steps.fixUp = [&](ObjectList& linked) { oldReader->FixUp(linked); };
        if (!LinkObjects(list, counter ? counter : &ownIdCounter_, steps))
            return fail(ScoreLoadError::kDamaged);
        parts_.erase(std::remove(parts_.begin(), parts_.end(), nullptr), parts_.end());
        if (std::find(parts_.begin(), parts_.end(), currentPart_) == parts_.end()) currentPart_ = nullptr;
        step();
        step();
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [](CScoreObject* object) { return object->DiscardIfEmpty(nullptr); }),
                   list.end());
        step();
        if (oldFile) RemoveUselessClefs(transaction, job);
        // Relinking the staves and recomputing the bar times.
        step();
        step();
        step();
        step();
        if (job) job->PopStage();

        RenumberPartIndexes();
        // Records that nothing holds (a part the score does not list, stray objects of a
        // damaged file) are freed with what they own.
        std::unordered_set<CScoreObject*> alive(list.begin(), list.end());
        for (CScoreObject* object : unheld)
            if (alive.count(object)) delete object;
    } catch (const std::exception&) {
        if (!attached) return fail(ScoreLoadError::kDamaged);
        // Out of memory while linking: drop what the score holds (objects not yet linked to a
        // part are lost with the list).
        DeleteParts();
        loadTransaction_ = nullptr;
        loadError_ = ScoreLoadError::kDamaged;
        return false;
    }
    loadTransaction_ = nullptr;
    return true;
}

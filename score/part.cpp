#include "score/part.h"

#include "records/recordstream.h"

CPart::CPart(std::uint32_t id) : CScoreObject(tags::kPart, id) {}

CPart::~CPart() = default;

void CPart::CollectObjects(ObjectList& list) { list.push_back(this); }

void CPart::SaveRecord(RecordWriter& writer, bool markedOnly) {
    writer.BeginRecord(tags::kPart, id_);
    writer.EndRecord();
}

void CPart::AttachToScore(CScore* score) { score_ = score; }

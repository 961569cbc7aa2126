#include "recognition/recog_jobs.h"

CRecogItem::CRecogItem(std::string path, int page, CRecogList* owner) : path_(std::move(path)), page_(page) {
    if (owner) owner->Add(this);
}

CRecogItem::~CRecogItem() = default;

void CRecogItem::SetMembers(std::unique_ptr<CRecogList> members) { members_ = std::move(members); }

CRecogList::~CRecogList() {
    for (CRecogItem* item : items_) delete item;
}

void CRecogList::Add(CRecogItem* item) { items_.push_back(item); }

void CRecogList::RemoveAll() {
    items_.clear();
    next_ = items_.end();
}

CRecogItem* CRecogList::GetFirst() {
    next_ = items_.begin();
    return GetNext();
}

CRecogItem* CRecogList::GetNext() {
    if (next_ == items_.end()) return nullptr;
    return *next_++;
}

void CRecogList::ResetIteration() { next_ = items_.begin(); }

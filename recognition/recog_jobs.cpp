/*
 * Holds the pages a recognition run works through and moves each image out of its opened file into
 * the item that will own it. An item reads its file on demand, or LoadImages fills the whole list
 * up front. The iteration cursor has no lock of its own, so threads sharing a list must serialise
 * their calls.
 */
#include "recognition/recog_jobs.h"

#include <map>

#include "images/image_files.h"

namespace {

// Takes page PAGE (from 1) out of LIST, which keeps an empty slot; null when it has no such page.
ly::RasterImage* TakePage(ly::ImageShell* list, int page) {
    if (!list || page < 1 || page > ly::GetImageCount(list)) return nullptr;
    ly::RasterImage* image = list->images[page - 1];
    // The emptied slot keeps FreeImageList from freeing an image the caller now owns.
    list->images[page - 1] = nullptr;
    return image;
}

}  // namespace

CRecogItem::CRecogItem(std::string path, int page, CRecogList* owner) : path_(std::move(path)), page_(page) {
    if (owner) owner->Add(this);
}

CRecogItem::~CRecogItem() = default;

void CRecogItem::SetMembers(std::unique_ptr<CRecogList> members) { members_ = std::move(members); }

const ly::RasterImage* CRecogItem::LoadImage() {
    if (!loaded_ && !IsGroup()) {
        int code = 0;
        ly::ImageShell* list = ly::OpenImageFileBilevel(path_, false, &code);
        SetImage(TakePage(list, page_));
        ly::FreeImageList(list);
    }
    return image_.get();
}

void CRecogItem::SetImage(ly::RasterImage* image) {
    image_.reset(image);
    // Set even for a null image, so LoadImage does not open the file again for a page it lacks.
    loaded_ = true;
}

bool CRecogItem::ReleaseImage() {
    const bool had = image_ != nullptr;
    image_.reset();
    return had;
}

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
    // A cursor at the end stays there when Add appends; ResetIteration or GetFirst must come
    // first.
    if (next_ == items_.end()) return nullptr;
    return *next_++;
}

void CRecogList::ResetIteration() { next_ = items_.begin(); }

void CRecogList::LoadImages() {
    std::map<std::string, ly::ImageShell*> files;
    for (CRecogItem* item : items_) {
        if (item->IsGroup()) continue;
        // Items for pages 1 and 2 of one path share a single opened list.
        auto [at, added] = files.try_emplace(item->GetPath(), nullptr);
        if (added) {
            int code = 0;
            at->second = ly::OpenImageFileBilevel(item->GetPath(), false, &code);
        }
        item->SetImage(TakePage(at->second, item->GetPage()));
    }
    for (auto& [path, list] : files) ly::FreeImageList(list);
}

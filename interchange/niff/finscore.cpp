/*
 * Builds the skeleton of the form: the lists are owned by their parents, while the deques of
 * pages, systems and staves mirror the data section with plain pointers. A page must exist before
 * its systems, and a system before its staves. Each new page, system or staff becomes current, and
 * later calls use the current ones for negative indices. One failed allocation sets a flag that
 * stops further creations.
 */
#include "interchange/niff/finscore.h"

#include "interchange/niff/niff_types.h"

namespace niff {

finscore::finscore(std::uint32_t formType) : finlist(formType, kRiffx) {
    setup_ = NewList(this, kSetupList);
    // When the first list could not be made, this one is null as well, since NewList stops at
    // failed_.
    data_ = NewList(this, kDataList);
}

finlist* finscore::NewList(finlist* parent, std::uint32_t type) {
    if (!parent || failed_) return nullptr;
    try {
        // Spent before anything is allocated, so an exhausted budget leaves the parent untouched
        // and takes the same path as a real shortage.
        Spend();
        auto made = std::make_unique<finlist>(type);
        finlist* raw = made.get();
        parent->Append(std::move(made));
        return raw;
    } catch (const std::bad_alloc&) {
        failed_ = true;
        return nullptr;
    }
}

finlist* finscore::NewPartsList() { return NewList(setup_, kPartsList); }
finlist* finscore::NewInfoList() { return NewList(setup_, kInfoList); }
finlist* finscore::NewFontsList() { return NewList(setup_, kFontsList); }
finlist* finscore::NewGroupList(finlist* system) { return NewList(system, kGroupList); }

finlist* finscore::NewPage() {
    finlist* list = NewList(data_, kPageList);
    if (!list) return nullptr;
    try {
        pages_.push_back(Page{list, {}});
    } catch (const std::bad_alloc&) {
        failed_ = true;
        return nullptr;
    }
    page_ = int(pages_.size()) - 1;
    // The old indices belong to another page; until NewSystem has run, NewStaff finds no system
    // here.
    system_ = -1;
    staff_ = -1;
    return list;
}

finlist* finscore::NewSystem(int page) {
    if (page < 0) page = page_;
    if (page < 0 || page >= int(pages_.size())) return nullptr;
    Page& p = pages_[std::size_t(page)];
    finlist* list = NewList(p.list, kSystemList);
    if (!list) return nullptr;
    try {
        p.systems.push_back(System{list, {}});
    } catch (const std::bad_alloc&) {
        failed_ = true;
        return nullptr;
    }
    // Moved only after the record is stored, so a failed call leaves the earlier position current.
    page_ = page;
    system_ = int(p.systems.size()) - 1;
    staff_ = -1;
    return list;
}

finlist* finscore::NewStaff(int page, int system) {
    if (page < 0) page = page_;
    if (page < 0 || page >= int(pages_.size())) return nullptr;
    Page& p = pages_[std::size_t(page)];
    if (system < 0) system = system_;
    if (system < 0 || system >= int(p.systems.size())) return nullptr;
    System& s = p.systems[std::size_t(system)];
    finlist* list = NewList(s.list, kStaffList);
    if (!list) return nullptr;
    try {
        s.staves.push_back(list);
    } catch (const std::bad_alloc&) {
        failed_ = true;
        return nullptr;
    }
    page_ = page;
    system_ = system;
    staff_ = int(s.staves.size()) - 1;
    return list;
}

finlist* finscore::GetCurrentStaff() const {
    if (page_ < 0 || page_ >= int(pages_.size())) return nullptr;
    const Page& p = pages_[std::size_t(page_)];
    if (system_ < 0 || system_ >= int(p.systems.size())) return nullptr;
    const System& s = p.systems[std::size_t(system_)];
    if (staff_ < 0 || staff_ >= int(s.staves.size())) return nullptr;
    return s.staves[std::size_t(staff_)];
}

}  // namespace niff

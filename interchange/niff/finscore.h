#pragma once
// The form of a NIFF or FFIN file ("RIFX" with the form type "NIFF" or "FFIN") and the one
// object through which every list, chunk and tag of the file is created. Its first two children
// are the lists "setp" and "data"; it keeps the pages, systems and staves of the data section
// and which of them are current.
//
// A creation that cannot get memory destroys what it half built, sets the allocation-failure
// flag and answers null; callers stop at the first null.
#include <cstdint>
#include <deque>
#include <memory>
#include <new>

#include "interchange/niff/finlist.h"
#include "interchange/niff/tag.h"

namespace niff {

class finscore : public finlist {
public:
    explicit finscore(std::uint32_t formType);

    finlist* GetSetup() const { return setup_; }
    finlist* GetData() const { return data_; }
    bool HasFailed() const { return failed_; }

    // The lists "prts", "INFO" and "fnts" in "setp"; "grup" in SYSTEM.
    finlist* NewPartsList();
    finlist* NewInfoList();
    finlist* NewFontsList();
    finlist* NewGroupList(finlist* system);
    // A "page" list at the end of "data", made current (no current system or staff).
    finlist* NewPage();
    // A "syst" list in page PAGE (-1: the current one), made current (no current staff).
    finlist* NewSystem(int page = -1);
    // A "staf" list in system SYSTEM of page PAGE (-1: the current ones), made current.
    finlist* NewStaff(int page = -1, int system = -1);
    finlist* GetCurrentStaff() const;

    // A chunk of class C appended to PARENT (null: the current staff list), or null.
    template <class C>
    C* New(finlist* parent = nullptr) {
        if (!parent) parent = GetCurrentStaff();
        if (!parent || failed_) return nullptr;
        try {
            Spend();
            auto made = std::make_unique<C>();
            C* raw = made.get();
            parent->Append(std::move(made));
            return raw;
        } catch (const std::bad_alloc&) {
            failed_ = true;
            return nullptr;
        }
    }
    // A tag of class T added to OWNER, or null.
    template <class T>
    T* NewTag(chunk* owner) {
        if (!owner || failed_) return nullptr;
        try {
            Spend();
            auto made = std::make_unique<T>();
            T* raw = made.get();
            return owner->AddTag(std::move(made)) ? raw : nullptr;
        } catch (const std::bad_alloc&) {
            failed_ = true;
            return nullptr;
        }
    }

    // Tests: after N more creations every creation fails as if memory had run out (-1: never).
    void FailAfter(std::int64_t n) { budget_ = n; }

private:
    struct System {
        finlist* list = nullptr;
        std::deque<finlist*> staves;
    };
    struct Page {
        finlist* list = nullptr;
        std::deque<System> systems;
    };

    // Appends a list of TYPE to PARENT; null on failure.
    finlist* NewList(finlist* parent, std::uint32_t type);
    // Counts a creation against the budget; throws bad_alloc when it is spent.
    void Spend() {
        if (budget_ < 0) return;
        if (budget_ == 0) throw std::bad_alloc();
        --budget_;
    }

    finlist* setup_ = nullptr;
    finlist* data_ = nullptr;
    std::deque<Page> pages_;
    int page_ = -1;
    int system_ = -1;
    int staff_ = -1;
    bool failed_ = false;
    std::int64_t budget_ = -1;
};

}  // namespace niff

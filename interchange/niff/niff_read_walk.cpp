// Walking an opened NIFF file: list items, tags, strings, counts and the cursors.
#include <algorithm>

#include "interchange/niff/niff_read.h"
#include "interchange/niff/niff_types.h"
#include "platform/bytes.h"

namespace {

// The chunk types the importer tells apart, in the order of their index 1..40.
constexpr TypeTag kChunkTypes[] = {
    MakeTypeTag("pghd"), MakeTypeTag("syhd"), MakeTypeTag("sthd"), MakeTypeTag("barl"), MakeTypeTag("clef"),
    MakeTypeTag("time"), MakeTypeTag("keys"), MakeTypeTag("stem"), MakeTypeTag("note"), MakeTypeTag("tmsl"),
    MakeTypeTag("rest"), MakeTypeTag("beam"), MakeTypeTag("slur"), MakeTypeTag("tie "), MakeTypeTag("acdl"),
    MakeTypeTag("augd"), MakeTypeTag("artc"), MakeTypeTag("ornm"), MakeTypeTag("rept"), MakeTypeTag("dynm"),
    MakeTypeTag("hrpn"), MakeTypeTag("tmlo"), MakeTypeTag("tupl"), MakeTypeTag("arpg"), MakeTypeTag("fing"),
    MakeTypeTag("glis"), MakeTypeTag("gttb"), MakeTypeTag("port"), MakeTypeTag("chrd"), MakeTypeTag("figb"),
    MakeTypeTag("pren"), MakeTypeTag("pdlo"), MakeTypeTag("text"), MakeTypeTag("tmpo"), MakeTypeTag("altg"),
    MakeTypeTag("pdlp"), MakeTypeTag("lyrc"), MakeTypeTag("octv"), MakeTypeTag("gtgr"), MakeTypeTag("user"),
};

// The value bytes a tag's layout reads (a shorter tag counts as absent).
int NeededLength(int number) {
    // FindTag compares these with a tag's length byte. Each entry must cover what the readers
    // take: tag 1 needs 4 bytes because two 16-bit values are read from it, at 0 and at 2. Numbers
    // not listed need no value, so their mere presence counts.
    switch (number) {
        case 2:
        case 27:
        case 29:
        case 44:
            return 1;
        case 13:
        case 17:
        case 18:
        case 28:
        case 35:
        case 47:
        case 48:
            return 2;
        case 22:
            return 3;
        case 1:
        case 3:
            return 4;
        case 45:
            return 6;
        default:
            return 0;
    }
}

}  // namespace

// ---------------------------------------------------------------- list items and tags

CNiffRead::Ref CNiffRead::NextListItem(Ref list, Ref chunk) const {
    // The data of a list starts with its four-byte type, so a smaller one cannot hold items.
    if (ChunkId(list) != MakeTypeTag("LIST") || ChunkSize(list) < 4) return kNone;
    // Items start after the 8-byte chunk header and the 4-byte list type. The end is also cut to
    // the image, so a walk cannot run past the loaded bytes.
    const std::size_t from = list + 12;
    const std::size_t to =
        std::size_t(std::min<std::uint64_t>(std::uint64_t(list) + 8 + ChunkSize(list), imageSize_));
    if (chunk == kNone) return from < to && FitsIn(from, from, to) ? from : kNone;
    // A chunk outside this list has no successor in it. The check is on the range only, so CHUNK
    // should be an item this method returned earlier.
    if (chunk < from || chunk >= to) return kNone;
    return NextIn(chunk, to);
}

// The limit is the end of the image and not that of a parent list, so the result may lie outside
// the list that holds CHUNK. NextListItem is the one that stays inside.
CNiffRead::Ref CNiffRead::NextSibling(Ref chunk) const {
    if (!FitsIn(chunk, 0, imageSize_)) return kNone;
    return NextIn(chunk, imageSize_);
}

int CNiffRead::ChunkTypeIndex(std::uint32_t id) {
    // The position in the table is the public index, so reordering or inserting entries changes
    // the numbers callers see. One is added to leave 0 for unknown types.
    for (int i = 0; i < int(std::size(kChunkTypes)); ++i)
        if (kChunkTypes[i] == id) return i + 1;
    return 0;
}

// LENGTH is written only when the id is found; otherwise the caller's value stays as it was.
int CNiffRead::LookupChunkLength(std::uint32_t id, std::int32_t* length) const {
    const auto it = lengths_.find(id);
    if (it == lengths_.end()) return -1;
    if (length) *length = it->second.second;
    return it->second.first;
}

CNiffRead::Fixed CNiffRead::GetFixed(Ref chunk) const {
    // An unknown type or a length of zero or less gives an empty Fixed, from which every read
    // yields 0.
    Fixed fixed;
    std::int32_t length = 0;
    if (!FitsIn(chunk, 0, imageSize_) || LookupChunkLength(ChunkId(chunk), &length) < 0 || length <= 0)
        return fixed;
    fixed.data = ChunkData(chunk);
    // The smaller of the table's length and the chunk's size wins. With 8 in the table and 5 bytes
    // in the chunk, U16(4) takes byte 4 as the high half and 0 as the low one.
    fixed.size = std::min<std::size_t>(std::size_t(length), ChunkSize(chunk));
    return fixed;
}

CNiffRead::Ref CNiffRead::NextTag(Ref chunk, Ref after) const {
    std::int32_t fixed = 0;
    // Tags start behind the fixed part, so a chunk whose type is missing from the length table, or
    // has a negative length there, shows no tags at all.
    if (!FitsIn(chunk, 0, imageSize_) || LookupChunkLength(ChunkId(chunk), &fixed) < 0 || fixed < 0)
        return kNone;
    const std::size_t begin = chunk + 8;
    const std::size_t end = begin + ChunkSize(chunk);
    std::uint64_t at = std::uint64_t(begin) + std::uint32_t(fixed);
    if (after != kNone) {
        // AFTER must be a tag returned for the same chunk. Only its range is checked here, and an
        // offset into the middle of a value would be read as a tag.
        if (after < at || after + 2 > end) return kNone;
        const std::uint32_t length = image_[after + 1];
        // A tag is a number byte, a length byte and the value, padded to an even length that the
        // length byte does not include. A tag at 100 with 3 value bytes is followed by one at 100
        // + 2 + 3 + 1 = 106.
        at = std::uint64_t(after) + 2 + length + (length & 1);
    }
    // A tag counts when its number, length and value lie inside the chunk's data.
    if (at + 2 > end || at + 2 + image_[at + 1] > end) return kNone;
    return Ref(at);
}

CNiffRead::Ref CNiffRead::FindTag(Ref chunk, int number) const {
    // A matching tag with too short a value is passed over and the search goes on, so a later,
    // complete tag of the same number can still be found.
    for (Ref t = NextTag(chunk, kNone); t != kNone; t = NextTag(chunk, t))
        if (image_[t] == number && image_[t + 1] >= NeededLength(number)) return t;
    return kNone;
}

int CNiffRead::TagNumber(Ref tag) const { return tag != kNone ? image_[tag] : -1; }
int CNiffRead::TagLength(Ref tag) const { return tag != kNone ? image_[tag + 1] : 0; }

// Reading no tag, or past the value's end, gives 0, so callers that must tell a real 0 from an
// absent one have to compare the Ref with kNone first.
std::uint32_t CNiffRead::TagU8(Ref tag, std::size_t at) const {
    return tag != kNone && at < image_[tag + 1] ? image_[tag + 2 + at] : 0u;
}

std::int32_t CNiffRead::TagS16(Ref tag, std::size_t at) const {
    // The high byte comes first and the cast restores the sign: FF 38 reads as -200. If only the
    // first byte is there it still counts as the high one, so a lone 05 reads as 1280.
    return std::int16_t((TagU8(tag, at) << 8) | TagU8(tag, at + 1));
}

std::uint32_t CNiffRead::TagId(Ref tag) const {
    // All four bytes must be present; a shorter value gives 0 instead of a partly filled id.
    return tag != kNone && image_[tag + 1] >= 4 ? ly::LoadU32BE(image_ + tag + 2) : 0u;
}

// ---------------------------------------------------------------- strings

std::string CNiffRead::GetString(std::int64_t offset) const {
    // The range is checked before the offset is added to the pointer. Negative offsets end here
    // too, as an empty string.
    if (strings_ == kNone || offset < 0 || offset >= std::int64_t(ChunkSize(strings_))) return {};
    const std::uint8_t* data = ChunkData(strings_);
    const std::size_t size = ChunkSize(strings_);
    std::size_t end = std::size_t(offset);
    while (end < size && data[end]) ++end;
    return std::string(reinterpret_cast<const char*>(data) + offset, end - std::size_t(offset));
}

std::int64_t CNiffRead::GetOffsetAt(const Fixed& fixed, std::size_t at) const {
    // Both widths are sign-extended, so a two-byte FFFF becomes -1 and GetString returns an empty
    // string for it. An offset beyond the fixed part reads as 0, which names the string at the
    // start of the table.
    return longParts_ ? std::int64_t(fixed.S32(at)) : std::int64_t(fixed.S16(at));
}

std::string CNiffRead::GetStringAt(const Fixed& fixed, std::size_t at) const {
    return GetString(GetOffsetAt(fixed, at));
}

// ---------------------------------------------------------------- counts

int CNiffRead::GetSystemCount(int page) const {
    // A page out of range gives -1 and not 0, which keeps it distinct from a page without systems.
    if (page < 0 || std::uint32_t(page) >= pageCount_) return -1;
    return int(std::min<std::uint32_t>(pages_.data[page].systemCount, INT32_MAX));
}

int CNiffRead::GetStaffCount(int page, int system) const {
    const int systems = GetSystemCount(page);
    // For a bad page the count is -1, and every SYSTEM of 0 or more is then refused by the same
    // comparison.
    if (system < 0 || system >= systems) return -1;
    return int(systems_.data[pages_.data[page].firstSystem + system].staffCount);
}

int CNiffRead::GetStaffLines(int page, int system, int staff) const {
    const int staves = GetStaffCount(page, system);
    // A bad page or system arrives here as a count of -1 and is refused in the same way as a bad
    // staff.
    if (staff < 0 || staff >= staves) return -1;
    const SystemRecord& s = systems_.data[pages_.data[page].firstSystem + system];
    return staves_.data[s.firstStaff + staff].lines;
}

// ---------------------------------------------------------------- cursors

CNiffRead::Cursor* CNiffRead::Slot(int slot) {
    // A slot number counts only while its cursor is open, so closed and out-of-range slots both
    // give null.
    return slot >= 0 && slot < kCursors && cursors_[slot].used ? &cursors_[slot] : nullptr;
}

const CNiffRead::Cursor* CNiffRead::Slot(int slot) const {
    return slot >= 0 && slot < kCursors && cursors_[slot].used ? &cursors_[slot] : nullptr;
}

int CNiffRead::OpenCursor() {
    // Takes the lowest free slot, so the number of a closed cursor is handed out again. The new
    // cursor has nothing selected; -3 means that all slots are in use.
    for (int i = 0; i < kCursors; ++i)
        if (!cursors_[i].used) {
            cursors_[i] = Cursor();
            cursors_[i].used = true;
            ++openCursors_;
            return i;
        }
    return -3;
}

int CNiffRead::CloseCursor(int slot) {
    Cursor* c = Slot(slot);
    // Closing a slot that is not open gives -2 and leaves the count alone.
    if (!c || openCursors_ == 0) return -2;
    *c = Cursor();
    --openCursors_;
    return 0;
}

int CNiffRead::CloneCursor(int slot) {
    const Cursor* c = Slot(slot);
    if (!c) return -2;
    const int copy = OpenCursor();
    if (copy < 0) return copy;
    // The source pointer is still good after OpenCursor, as the cursors sit in a fixed array. The
    // copy takes over page, system, staff and object and moves independently from then on.
    cursors_[copy] = *c;
    return copy;
}

// The new index of a level with COUNT items and CURRENT selected for HOW; -4 for an index at or
// beyond the count, -1 for a result outside the range (nothing changes then).
int CNiffRead::SelectLevel(int count, int current, int how) const {
    int to = -1;
    // With 3 items, kNext from index 2 reaches 3 and gives -1, as there is no wrapping. With
    // nothing selected kNext starts at 0 and kPrevious at 2. Index 3 gives -4, and so does index 0
    // on an empty level. Callers handle kReset before they come here.
    switch (how) {
        case kLast:
            to = count - 1;
            break;
        case kNext:
            to = current < 0 ? 0 : current + 1;
            break;
        case kPrevious:
            to = current < 0 ? count - 1 : current - 1;
            break;
        default:
            if (how >= count) return -4;
            to = how;
    }
    return to >= 0 && to < count ? to : -1;
}

const CNiffRead::PageRecord* CNiffRead::PageOf(const Cursor& c) const {
    // The index is checked against the count on every lookup, so an unselected level (-1) gives
    // null. SystemOf and StaffOf build on this and give null as soon as a level above them does.
    return c.page >= 0 && std::uint32_t(c.page) < pageCount_ ? &pages_.data[c.page] : nullptr;
}

const CNiffRead::SystemRecord* CNiffRead::SystemOf(const Cursor& c) const {
    const PageRecord* page = PageOf(c);
    if (!page || c.system < 0 || std::uint32_t(c.system) >= page->systemCount) return nullptr;
    return &systems_.data[page->firstSystem + c.system];
}

const CNiffRead::StaffRecord* CNiffRead::StaffOf(const Cursor& c) const {
    const SystemRecord* system = SystemOf(c);
    if (!system || c.staff < 0 || std::uint32_t(c.staff) >= system->staffCount) return nullptr;
    return &staves_.data[system->firstStaff + c.staff];
}

void CNiffRead::EnsurePage(Cursor& c) {
    // Picks the first page only when none is selected. Without pages the index stays -1, and the
    // lookups after it give null.
    if (c.page < 0 && pageCount_ > 0) c.page = 0;
}

void CNiffRead::EnsureSystem(Cursor& c) {
    EnsurePage(c);
    const PageRecord* page = PageOf(c);
    if (c.system < 0 && page && page->systemCount > 0) c.system = 0;
}

void CNiffRead::EnsureStaff(Cursor& c) {
    // Fills the levels from the top down, since a staff can only be looked up once its page and
    // system are known.
    EnsureSystem(c);
    const SystemRecord* system = SystemOf(c);
    if (c.staff < 0 && system && system->staffCount > 0) c.staff = 0;
}

int CNiffRead::SelectPage(int slot, int how) {
    Cursor* c = Slot(slot);
    if (!c) return -2;
    // Clears the levels below as well, because their indexes mean something only within the page.
    // The -1 returned here is the new index, not a failure.
    if (how == kReset) {
        c->page = c->system = c->staff = -1;
        c->object = kNone;
        return -1;
    }
    const int to = SelectLevel(int(pageCount_), c->page, how);
    // A failed selection leaves the cursor as it was. Choosing the page already selected also
    // changes nothing, so its system, staff and object survive.
    if (to < 0 || to == c->page) return to < 0 ? to : c->page;
    c->page = to;
    c->system = c->staff = -1;
    c->object = kNone;
    return to;
}

int CNiffRead::SelectSystem(int slot, int how) {
    Cursor* c = Slot(slot);
    if (!c) return -2;
    if (how == kReset) {
        c->system = c->staff = -1;
        c->object = kNone;
        return -1;
    }
    // Without a page the first one is selected, and it stays selected even if the system selection
    // then fails.
    EnsurePage(*c);
    const PageRecord* page = PageOf(*c);
    const int to = SelectLevel(page ? int(page->systemCount) : 0, c->system, how);
    if (to < 0 || to == c->system) return to < 0 ? to : c->system;
    c->system = to;
    c->staff = -1;
    c->object = kNone;
    return to;
}

int CNiffRead::SelectStaff(int slot, int how) {
    Cursor* c = Slot(slot);
    if (!c) return -2;
    if (how == kReset) {
        c->staff = -1;
        c->object = kNone;
        return -1;
    }
    EnsureSystem(*c);
    const SystemRecord* system = SystemOf(*c);
    // The selection stays within the current system: kNext on its last staff gives -1 and does not
    // go on to the next system.
    const int to = SelectLevel(system ? int(system->staffCount) : 0, c->staff, how);
    if (to < 0 || to == c->staff) return to < 0 ? to : c->staff;
    c->staff = to;
    c->object = kNone;
    return to;
}

CNiffRead::Ref CNiffRead::NextObject(int slot, int how) {
    Cursor* c = Slot(slot);
    if (!c) return kNone;
    if (how == kReset) {
        c->object = kNone;
        return kNone;
    }
    EnsureStaff(*c);
    const StaffRecord* staff = StaffOf(*c);
    if (!staff) return kNone;
    // For 0 the walk goes to the first item and the step below moves past it, so the result is the
    // second item; ComputeGeometry has required the first to be the staff header. Any other value
    // except kReset only steps forward. From no object that step gives the header itself, and this
    // also happens on the call after the end was reached.
    if (how == 0) c->object = NextListItem(staff->list, kNone);
    c->object = NextListItem(staff->list, c->object);
    return c->object;
}

CNiffRead::Ref CNiffRead::GetObject(int slot) const {
    const Cursor* c = Slot(slot);
    return c ? c->object : kNone;
}

CNiffRead::Ref CNiffRead::FindObjectTag(int slot, int number) const {
    return FindTag(GetObject(slot), number);
}

int CNiffRead::GetObjectPlacement(int slot, CPoint& point) const {
    const Ref tag = FindObjectTag(slot, 1);
    // Without the tag both reads give 0, so POINT is always set, even when the result is 0.
    point = CPoint(TagS16(tag, 0), TagS16(tag, 2));
    return tag != kNone ? 1 : 0;
}

CSize CNiffRead::GetPageSize(int slot) const {
    // The getters from here on do not select anything by default: until a page, system or staff
    // has been chosen they return zero sizes, zero rectangles or -1.
    const Cursor* c = Slot(slot);
    const PageRecord* page = c ? PageOf(*c) : nullptr;
    return page ? CSize(page->width, page->height) : CSize(0, 0);
}

CRect CNiffRead::GetSystemRect(int slot) const {
    const Cursor* c = Slot(slot);
    const SystemRecord* system = c ? SystemOf(*c) : nullptr;
    return system ? system->rect : CRect(0, 0, 0, 0);
}

CRect CNiffRead::GetStaffRect(int slot) const {
    const Cursor* c = Slot(slot);
    const StaffRecord* staff = c ? StaffOf(*c) : nullptr;
    return staff ? staff->rect : CRect(0, 0, 0, 0);
}

int CNiffRead::GetPageIndex(int slot) const {
    const Cursor* c = Slot(slot);
    return c ? c->page : -1;
}

int CNiffRead::GetSystemIndex(int slot) const {
    const Cursor* c = Slot(slot);
    return c ? c->system : -1;
}

int CNiffRead::GetStaffIndex(int slot) const {
    const Cursor* c = Slot(slot);
    return c ? c->staff : -1;
}

int CNiffRead::GetStaffId(int slot) const {
    const Cursor* c = Slot(slot);
    const StaffRecord* staff = c ? StaffOf(*c) : nullptr;
    // The result -1 can also be the id of a selected staff, as records start with that value;
    // GetStaffIndex tells whether a staff is selected.
    return staff ? staff->id : -1;
}

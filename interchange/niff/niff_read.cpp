// Opening a NIFF file: the header, the read-only image, the setup section, the version and units,
// and the index of the data section; the messages of its failures.
#include "interchange/niff/niff_read.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <new>

#include "interchange/niff/niff_types.h"
#include "platform/bytes.h"
#include "platform/cstring.h"
#include "platform/interaction.h"
#include "platform/virtualmem.h"

namespace {

using niff::kDataList;
using niff::kFontsList;
using niff::kFormNiff;
using niff::kInfoList;
using niff::kPageList;
using niff::kPartsList;
using niff::kRiffx;
using niff::kSetupList;
using niff::kStaffList;
using niff::kSystemList;

constexpr std::uint32_t kList = MakeTypeTag("LIST");
constexpr std::uint32_t kInfo = MakeTypeTag("nnfo");
constexpr std::uint32_t kLengthTable = MakeTypeTag("clt ");
constexpr std::uint32_t kStrings = MakeTypeTag("stbl");
constexpr std::uint32_t kPart = MakeTypeTag("part");
constexpr std::uint32_t kFont = MakeTypeTag("fntd");
constexpr std::uint32_t kSoftware = MakeTypeTag("ISFT");
constexpr std::uint32_t kGroups = MakeTypeTag("grup");
constexpr std::uint32_t kStaffHeader = MakeTypeTag("sthd");
// Compared as a prefix, without its closing zero byte, so text after it in the software chunk does
// not matter.
constexpr char kCompatibleSoftware[] = "HALVORN's TONEGRAB";

// Messages of the reader ("%1" the file's path).
constexpr UINT kSizeMismatchText = 64860;       // File ""%1"" has size mismatch !
constexpr UINT kNotNiffText = 64861;            // ""%1"" is not a valid NIFF file !
constexpr UINT kNoMemoryText = 64862;           // Could not allocate memory for file ""%1""  !
constexpr UINT kBadSetupText = 64863;           // Invalid NIFF Setup Section in file ""%1"" !
constexpr UINT kBadDataText = 64864;            // Errors in NIFF Data Section in file""%1"" !
constexpr UINT kNotEnoughGraphicsText = 64865;  // File ""%1"" has not enough graphical data .
constexpr UINT kBadVersionText = 64866;         // File ""%1"" :\nNIFF version %2 is not supported .
constexpr UINT kCannotReadText = 64867;         // The file\n%1\ncould not be read (%2).

}  // namespace

// ---------------------------------------------------------------- records

template <class T>
bool CNiffRead::Records<T>::Allocate(std::size_t n) {
    // Frees the old block first, so the records can be allocated again for another file without a
    // leak.
    Release();
    // The division keeps n * sizeof(T) below from overflowing. A count of 0 is refused too.
    if (n == 0 || n > SIZE_MAX / sizeof(T)) return false;
    void* block = VirtualAlloc(nullptr, n * sizeof(T), MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!block) return false;
    data = static_cast<T*>(block);
    // The records are constructed in place, but Release runs no destructors, so T must not own
    // anything that needs one.
    for (std::size_t i = 0; i < n; ++i) new (data + i) T();
    count = n;
    return true;
}

template <class T>
void CNiffRead::Records<T>::Protect() {
    if (data) VirtualProtect(data, count * sizeof(T), PAGE_READONLY, nullptr);
}

template <class T>
void CNiffRead::Records<T>::Release() {
    // MEM_RELEASE frees the whole reservation and requires a size of 0. With data set to null
    // afterwards, a second call does nothing.
    if (data) VirtualFree(data, 0, MEM_RELEASE);
    data = nullptr;
    count = 0;
}

// ---------------------------------------------------------------- opening

CNiffRead::~CNiffRead() { Release(); }

// With the size at 0 the chunk accessors fail their range test and return 0 or null, so a leftover
// Ref does not reach freed memory.
void CNiffRead::Release() {
    if (image_) VirtualFree(image_, 0, MEM_RELEASE);
    image_ = nullptr;
    imageSize_ = 0;
    pages_.Release();
    systems_.Release();
    staves_.Release();
}

// Returns 1 on success and 0 on failure, with the reason in error_. The user has then already been
// told.
int CNiffRead::Open(const std::string& path) {
    path_ = path;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        CString text;
        const char* args[] = {path.c_str(), std::strerror(errno)};
        AfxFormatStrings(text, kCannotReadText, args, 2);
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        // This failure has its own message with the system's reason, so it bypasses Finish, which
        // would show a second one.
        error_ = kNotNiff;
        return 0;
    }
    file.seekg(0, std::ios::end);
    // tellg gives -1 when it fails, which counts as an empty file here.
    const std::streamoff length = std::max<std::streamoff>(file.tellg(), 0);
    file.seekg(0, std::ios::beg);
    std::uint8_t header[13] = {};
    // A file under 13 bytes counts as having no header at all, and Fill then rejects it as not
    // NIFF.
    const std::size_t got = file.read(reinterpret_cast<char*>(header), 13) ? 13 : 0;
    // A short read leaves the stream in a failed state, in which the later read would fail as
    // well.
    file.clear();
    file.seekg(0, std::ios::beg);
    // Only the form is read; bytes after it are ignored.
    return Finish(Fill(header, got, std::uint64_t(length), [&](std::uint8_t* into, std::size_t n) {
        return bool(file.read(reinterpret_cast<char*>(into), std::streamsize(n)));
    }));
}

// Takes the same way as the file version from bytes already in memory. The path is needed only for
// messages.
int CNiffRead::Open(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    path_ = path;
    return Finish(Fill(bytes.data(), bytes.size(), bytes.size(), [&](std::uint8_t* into, std::size_t n) {
        // Fill has checked that n is no more than the length it was given, here the size of bytes.
        std::memcpy(into, bytes.data(), n);
        return true;
    }));
}

// Checks the header, copies the form into a block of its own and loads it. The read callback must
// supply exactly the number of bytes asked for. On failure the cleanup is left to Finish.
int CNiffRead::Fill(const std::uint8_t* header, std::size_t size, std::uint64_t length,
                    const std::function<bool(std::uint8_t*, std::size_t)>& read) {
    // A NIFF form: "RIFX", its size, the form type "NIFF"; the file holds the whole form.
    if (size < 13 || ly::LoadU32BE(header) != kRiffx || ly::LoadU32BE(header + 8) != kFormNiff)
        return kNotNiff;
    const std::uint64_t declared = ly::LoadU32BE(header + 4);
    // The declared size is rounded up to even and the 8 header bytes are added: 101 gives 110, 100
    // gives 108. In 64 bits even the largest declared size cannot overflow.
    const std::uint64_t expected = (declared + 1) / 2 * 2 + 8;
    if (length < expected) return kSizeMismatch;
    image_ = static_cast<std::uint8_t*>(
        VirtualAlloc(nullptr, std::size_t(expected), MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (!image_) return kNoMemory;
    // imageSize_ is still 0 here, so a partly filled image is not taken for a readable one.
    if (!read(image_, std::size_t(expected))) return kSizeMismatch;
    imageSize_ = std::size_t(expected);
    VirtualProtect(image_, imageSize_, PAGE_READONLY, nullptr);
    return Load();
}

int CNiffRead::Finish(int result) {
    error_ = result;
    if (result >= 0) return 1;
    // Reported before Release, since the version message reads its text from the image.
    ReportError(result);
    Release();
    return 0;
}

// The order matters: ReadSetup finds the info chunk that the version and unit checks read, and the
// setup chunk behind which IndexData looks for the data section. The first negative result ends
// the loading.
int CNiffRead::Load() {
    formEnd_ = imageSize_;
    if (int r = ReadSetup(); r < 0) return r;
    if (int r = CheckVersion(); r < 0) return r;
    if (int r = ReadUnits(); r < 0) return r;
    if (int r = IndexData(); r < 0) return r;
    if (int r = ComputeGeometry(); r < 0) return r;
    ComputePageSizes();
    pages_.Protect();
    systems_.Protect();
    staves_.Protect();
    return 0;
}

// ---------------------------------------------------------------- the chunk tree

bool CNiffRead::FitsIn(Ref chunk, std::size_t from, std::size_t to) const {
    // The chunk must start inside the range with room for its 8 header bytes. Testing chunk > to
    // first keeps the unsigned subtraction from wrapping.
    if (chunk == kNone || chunk < from || to > imageSize_ || chunk > to || to - chunk < 8) return false;
    const std::uint64_t size = ly::LoadU32BE(image_ + chunk + 4);
    // The pad byte of an odd size is not counted, so a last chunk whose pad is missing still fits.
    return size <= to - chunk - 8;
}

CNiffRead::Ref CNiffRead::NextIn(Ref chunk, std::size_t to) const {
    if (chunk == kNone || chunk + 8 > imageSize_) return kNone;
    const std::uint64_t size = ly::LoadU32BE(image_ + chunk + 4);
    // Chunks start at even distances, so an odd size is followed by a pad byte: size 5 puts the
    // next chunk 14 bytes on.
    const std::uint64_t next = std::uint64_t(chunk) + 8 + size + (size & 1);
    if (next >= to) return kNone;
    // A next chunk that runs past the range ends the walk just as the end of the list does.
    // ChildrenFit is what tells the two apart.
    return FitsIn(Ref(next), Ref(next), to) ? Ref(next) : kNone;
}

bool CNiffRead::IsList(Ref chunk, std::uint32_t type) const {
    return chunk != kNone && ChunkId(chunk) == MakeTypeTag("LIST") && ChunkSize(chunk) >= 4 &&
           ListType(chunk) == type;
}

// Checks each direct child before a list is walked. Deeper lists need their own call. The caller
// must have made sure that this is a list of at least 4 bytes; an empty one passes.
bool CNiffRead::ChildrenFit(Ref list) const {
    // The children start after the id, the size and the list type, 4 bytes each.
    const std::size_t from = list + 12, to = list + 8 + ChunkSize(list);
    std::size_t at = from;
    while (at < to) {
        if (!FitsIn(at, from, to)) return false;
        const std::uint64_t size = ly::LoadU32BE(image_ + at + 4);
        // Moves on by at least 8 bytes, so the loop ends even with chunks of size 0.
        at = std::size_t(std::uint64_t(at) + 8 + size + (size & 1));
    }
    return true;
}

std::uint32_t CNiffRead::ChunkId(Ref chunk) const {
    return chunk != kNone && chunk + 8 <= imageSize_ ? ly::LoadU32BE(image_ + chunk) : 0;
}

// Returns the size as the chunk declares it. Only the header is tested against the image, so a
// caller that reads the data must have checked the fit before.
std::uint32_t CNiffRead::ChunkSize(Ref chunk) const {
    return chunk != kNone && chunk + 8 <= imageSize_ ? ly::LoadU32BE(image_ + chunk + 4) : 0;
}

const std::uint8_t* CNiffRead::ChunkData(Ref chunk) const {
    return chunk != kNone && chunk + 8 <= imageSize_ ? image_ + chunk + 8 : nullptr;
}

// Gives 0 for a chunk that is no list or is too short to hold a type.
std::uint32_t CNiffRead::ListType(Ref chunk) const {
    return ChunkId(chunk) == kList && ChunkSize(chunk) >= 4 ? ly::LoadU32BE(image_ + chunk + 8) : 0;
}

// ---------------------------------------------------------------- setup section

int CNiffRead::ReadSetup() {
    // The first chunk follows the form's id, size and type, 4 bytes each, and must be the setup
    // list.
    const Ref first = 12;
    if (!FitsIn(first, 12, formEnd_) || !IsList(first, kSetupList) || !ChildrenFit(first)) return kBadSetup;
    setup_ = first;
    for (Ref c = NextListItem(first, kNone); c != kNone; c = NextListItem(first, c)) {
        const std::uint32_t id = ChunkId(c);
        if (id == kInfo) {
            info_ = c;
        } else if (id == kLengthTable) {
            lengthTable_ = c;
            // An entry is an id and a length of 4 bytes each. Left-over bytes are ignored: 20
            // bytes give 2 entries.
            lengthEntries_ = ChunkSize(c) / 8;
            lengths_.clear();
            const std::uint8_t* d = ChunkData(c);
            for (std::uint32_t e = 0; e < lengthEntries_; ++e)
                lengths_.emplace(ly::LoadU32BE(d + 8 * e),
                                 std::make_pair(int(e), std::int32_t(ly::LoadU32BE(d + 8 * e + 4))));
        } else if (id == kStrings) {
            strings_ = c;
        } else if (id == kList) {
            const std::uint32_t type = ListType(c);
            if (type == kPartsList || type == kFontsList) {
                // The sublist's own chunks are not covered by the check of the setup list, so they
                // are tested before the walk below.
                if (!ChildrenFit(c)) return kBadSetup;
                std::vector<Ref>& index = type == kPartsList ? parts_ : fonts_;
                const std::uint32_t wanted = type == kPartsList ? kPart : kFont;
                index.clear();
                for (Ref item = NextListItem(c, kNone); item != kNone; item = NextListItem(c, item))
                    if (ChunkId(item) == wanted) index.push_back(item);
            } else if (type == kGroups) {
                groupList_ = c;
                // The 4 bytes of the list type are taken off and the rest divided into entries of
                // 13: a size of 30 gives 2. It cannot wrap, as ListType knows a type only from 4
                // bytes on.
                groupCount_ = (ChunkSize(c) - 4) / 13;
            } else if (type == kInfoList) {
                if (!ChildrenFit(c)) return kBadSetup;
                infoList_ = c;
                for (Ref item = NextListItem(c, kNone); item != kNone; item = NextListItem(c, item))
                    if (ChunkId(item) == kSoftware && ChunkSize(item) >= sizeof kCompatibleSoftware - 1 &&
                        std::memcmp(ChunkData(item), kCompatibleSoftware, sizeof kCompatibleSoftware - 1) ==
                            0)
                        compatibility_ = true;
            }
        }
    }
    // The info chunk's fields run to byte 11.
    if (info_ == kNone || ChunkSize(info_) < 12 || lengthEntries_ == 0 || parts_.empty()) return kBadSetup;
    std::int32_t partLength = 0;
    // The flag needs both a part entry in the length table and a length of exactly 14 there.
    longParts_ = LookupChunkLength(kPart, &partLength) >= 0 && partLength == 14;
    return 0;
}

// Sets version_ to the index of the matching text, 0 for "6a" and 1 for "6b". Upper case is
// accepted as well.
int CNiffRead::CheckVersion() {
    const std::uint8_t* d = ChunkData(info_);
    const char* versions[] = {"6a", "6b"};
    for (int v = 0; v < 2; ++v) {
        bool same = true;
        for (int i = 0; i < 8 && same; ++i) {
            const char a = char(std::tolower(d[i]));
            const char b = versions[v][i];
            // The closing zero byte is compared too before the loop stops, so "6a1" does not pass
            // as "6a".
            same = a == b;
            if (!b) break;
        }
        if (same) {
            version_ = v;
            return 0;
        }
    }
    return kBadVersion;
}

int CNiffRead::ReadUnits() {
    const std::uint8_t* d = ChunkData(info_);
    standardUnits_ = std::int8_t(d[9]);
    absoluteUnits_ = std::int16_t(ly::LoadU16BE(d + 10));
    // An unknown standard unit or a negative count leaves no usable scale for the positions in the
    // file.
    if (standardUnits_ < kNoUnits || standardUnits_ > kPoints || absoluteUnits_ < 0)
        return kNotEnoughGraphics;
    // A given count is used as it stands. The values below replace only a count of 0, and without
    // a standard unit there is nothing to derive one from.
    if (absoluteUnits_ != 0) return 0;
    switch (standardUnits_) {
        case kInches:
            absoluteUnits_ = 300;
            return 0;
        case kCentimetres:
            // 300 per inch turned into centimetres: 118.11 plus 0.5, cut to 118.
            absoluteUnits_ = std::int32_t(300 * 0.3937 + 0.5);
            return 0;
        case kPoints:
            absoluteUnits_ = 1;
            return 0;
        default:
            return kNotEnoughGraphics;
    }
}

// ---------------------------------------------------------------- the data section

int CNiffRead::IndexData() {
    const std::uint64_t setupSize = ChunkSize(setup_);
    // The data section must come directly after the setup section and its pad byte.
    const std::uint64_t after = std::uint64_t(setup_) + 8 + setupSize + (setupSize & 1);
    if (after >= formEnd_ || !FitsIn(Ref(after), Ref(after), formEnd_) || !IsList(Ref(after), kDataList) ||
        !ChildrenFit(Ref(after)))
        return kBadData;
    data_ = Ref(after);
    // Count, checking that every list of the tree and its chunks lie inside their parents.
    std::uint64_t pages = 0, systems = 0, staves = 0;
    for (Ref p = NextListItem(data_, kNone); p != kNone; p = NextListItem(data_, p)) {
        // Chunks of other kinds are passed over at each level, so they neither count nor fail.
        if (!IsList(p, kPageList)) continue;
        if (!ChildrenFit(p)) return kBadData;
        ++pages;
        for (Ref s = NextListItem(p, kNone); s != kNone; s = NextListItem(p, s)) {
            if (!IsList(s, kSystemList)) continue;
            if (!ChildrenFit(s)) return kBadData;
            ++systems;
            for (Ref f = NextListItem(s, kNone); f != kNone; f = NextListItem(s, f)) {
                if (!IsList(f, kStaffList)) continue;
                if (!ChildrenFit(f)) return kBadData;
                ++staves;
            }
        }
    }
    if (!pages_.Allocate(pages) || !systems_.Allocate(systems) || !staves_.Allocate(staves)) return kNoMemory;
    pageCount_ = std::uint32_t(pages);
    systemCount_ = std::uint32_t(systems);
    staffCount_ = std::uint32_t(staves);
    // The indexes run on across pages and systems, so each parent's children lie together and are
    // found by a first index and a count. If the first page has 2 systems, the second page's
    // firstSystem is 2.
    std::uint32_t pi = 0, si = 0, fi = 0;
    for (Ref p = NextListItem(data_, kNone); p != kNone; p = NextListItem(data_, p)) {
        if (!IsList(p, kPageList)) continue;
        PageRecord& page = pages_.data[pi++];
        page.list = p;
        page.firstSystem = si;
        for (Ref s = NextListItem(p, kNone); s != kNone; s = NextListItem(p, s)) {
            if (!IsList(s, kSystemList)) continue;
            SystemRecord& system = systems_.data[si++];
            ++page.systemCount;
            system.list = s;
            system.firstStaff = fi;
            for (Ref f = NextListItem(s, kNone); f != kNone; f = NextListItem(s, f)) {
                if (!IsList(f, kStaffList)) continue;
                StaffRecord& staff = staves_.data[fi++];
                ++system.staffCount;
                staff.list = f;
                // The tags are looked up on the first chunk of the staff list. A tag that is
                // absent leaves the record's initial value.
                const Ref header = NextListItem(f, kNone);
                if (const Ref lines = FindTag(header, 29); lines != kNone)
                    staff.lines = std::uint8_t(TagU8(lines));
                if (const Ref id = FindTag(header, 18); id != kNone) staff.id = std::int16_t(TagS16(id));
            }
        }
    }
    return 0;
}

// ---------------------------------------------------------------- messages

void CNiffRead::ReportError(int error) const {
    UINT id = 0;
    UINT icon = 0;
    switch (error) {
        case kSizeMismatch:
            id = kSizeMismatchText;
            break;
        case kNotNiff:
            id = kNotNiffText;
            break;
        case kNoMemory:
            id = kNoMemoryText;
            icon = MB_ICONERROR;
            break;
        case kBadSetup:
            id = kBadSetupText;
            break;
        case kBadData:
            id = kBadDataText;
            break;
        case kNotEnoughGraphics:
            id = kNotEnoughGraphicsText;
            icon = MB_ICONINFORMATION;
            break;
        case kBadVersion:
            id = kBadVersionText;
            icon = MB_ICONINFORMATION;
            break;
        default:
            return;
    }
    // The version is shown from a copy of its first 7 bytes, up to a zero byte.
    std::string version;
    if (const std::uint8_t* d = error == kBadVersion ? ChunkData(info_) : nullptr)
        for (int i = 0; i < 7 && d[i]; ++i) version += char(d[i]);
    CString text;
    // The version is filled in only for kBadVersion and stays empty for the other messages.
    const char* args[] = {path_.c_str(), version.c_str()};
    AfxFormatStrings(text, id, args, 2);
    AfxMessageBox(text, MB_OK | icon);
}

#pragma once
// The NIFF file reader: checks that a file is a NIFF form ("RIFX" with the form type "NIFF",
// version "6a" or "6b") that the importer can use, keeps the file as one read-only image and
// builds read-only indexes over it: the setup chunks the importer needs, and the pages, systems
// and staves of the data section with a rectangle for every system and staff (estimated from the
// time slices when the staff headers do not give them). The importer walks the file through up
// to eight cursors.
//
// Nothing here trusts the file: every chunk, list item and tag counts only when it lies wholly
// inside its parent, sizes are computed in 64 bits, and every read of a chunk's fixed part or of
// a tag's value stays inside the bytes that are there.
//
// A chunk or tag is named by its offset in the image (kNone for none).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/geometry.h"

class CNiffRead {
public:
    using Ref = std::size_t;
    static constexpr Ref kNone = SIZE_MAX;
    static constexpr int kCursors = 8;

    // Failures of Open, reported to the user by ReportError.
    enum Error : int {
        kSizeMismatch = -1,
        kNotNiff = -2,
        kNoMemory = -3,
        kBadSetup = -4,
        kBadData = -5,
        kNotEnoughGraphics = -6,
        kBadVersion = -7,
    };
    // Standard units of the info chunk.
    enum Units : int { kNoUnits = 0, kInches = 1, kCentimetres = 2, kPoints = 3 };

    // The bytes of one chunk's fixed part: its "clt " length, cut to the chunk's data.
    struct Fixed {
        const std::uint8_t* data = nullptr;
        std::size_t size = 0;
        std::uint32_t U8(std::size_t at) const { return at < size ? data[at] : 0u; }
        std::int32_t S8(std::size_t at) const { return std::int8_t(U8(at)); }
        std::uint32_t U16(std::size_t at) const { return (U8(at) << 8) | U8(at + 1); }
        std::int32_t S16(std::size_t at) const { return std::int16_t(U16(at)); }
        std::uint32_t U32(std::size_t at) const { return (U16(at) << 16) | U16(at + 2); }
        std::int32_t S32(std::size_t at) const { return std::int32_t(U32(at)); }
    };

    struct PageRecord {
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::uint32_t firstSystem = 0;
        std::uint32_t systemCount = 0;
        Ref list = kNone;
    };
    struct SystemRecord {
        CRect rect;
        std::uint32_t firstStaff = 0;
        std::uint32_t staffCount = 0;
        Ref list = kNone;
    };
    struct StaffRecord {
        CRect rect;
        std::uint8_t lines = 5;
        std::int16_t id = -1;
        Ref list = kNone;
    };

    CNiffRead() = default;
    ~CNiffRead();
    CNiffRead(const CNiffRead&) = delete;
    CNiffRead& operator=(const CNiffRead&) = delete;

    // Loads and indexes the file at PATH: 1, or 0 after the failure was reported to the user
    // (a file that cannot be read included).
    int Open(const std::string& path);
    // The same with BYTES standing for the file's content; PATH names it in messages.
    int Open(const std::string& path, const std::vector<std::uint8_t>& bytes);
    // The failure of the last Open (0 when it succeeded).
    int GetLastError() const { return error_; }
    // Shows the user's message for a failure of Open.
    void ReportError(int error) const;

    // ---------------------------------------------------------------- file facts
    int GetVersion() const { return version_; }
    int GetStandardUnits() const { return standardUnits_; }
    std::int32_t GetAbsoluteUnits() const { return absoluteUnits_; }
    bool HasLongPartDescriptions() const { return longParts_; }
    // String offsets of "part", "fntd", "text", "lyrc", "tmpo", "chrd", "gtgr" and "altg" chunks.
    std::size_t OffsetWidth() const { return longParts_ ? 4 : 2; }
    bool IsCompatibilityFile() const { return compatibility_; }
    std::size_t GetPartCount() const { return parts_.size(); }
    Ref GetPart(std::size_t i) const { return i < parts_.size() ? parts_[i] : kNone; }
    std::size_t GetFontCount() const { return fonts_.size(); }
    Ref GetFont(std::size_t i) const { return i < fonts_.size() ? fonts_[i] : kNone; }
    Ref GetInfoList() const { return infoList_; }
    std::uint32_t GetGroupCount() const { return groupCount_; }
    // The string at OFFSET of the string table, up to its zero byte or the table's end; empty
    // outside the table or without one.
    std::string GetString(std::int64_t offset) const;
    // The string whose offset (2 or 4 bytes by OffsetWidth) stands at AT of FIXED.
    std::string GetStringAt(const Fixed& fixed, std::size_t at) const;
    // The offset (2 or 4 bytes, signed) at AT of FIXED.
    std::int64_t GetOffsetAt(const Fixed& fixed, std::size_t at) const;

    // ---------------------------------------------------------------- chunks and tags
    std::uint32_t ChunkId(Ref chunk) const;
    // The chunk's data size (what its size field says; it lies inside the image).
    std::uint32_t ChunkSize(Ref chunk) const;
    const std::uint8_t* ChunkData(Ref chunk) const;
    // The list type of a "LIST" chunk, 0 for any other chunk.
    std::uint32_t ListType(Ref chunk) const;
    Fixed GetFixed(Ref chunk) const;
    // Tag AFTER's successor in CHUNK (the first tag for kNone); kNone at the end.
    Ref NextTag(Ref chunk, Ref after) const;
    // The first tag of CHUNK with NUMBER whose value is long enough for its layout; kNone when none.
    Ref FindTag(Ref chunk, int number) const;
    bool HasTag(Ref chunk, int number) const { return FindTag(chunk, number) != kNone; }
    int TagNumber(Ref tag) const;
    int TagLength(Ref tag) const;
    // Bytes of a tag's value; 0 beyond its length.
    std::uint32_t TagU8(Ref tag, std::size_t at = 0) const;
    std::int32_t TagS16(Ref tag, std::size_t at = 0) const;
    std::uint32_t TagId(Ref tag) const;
    // The first chunk of LIST (kNone for none), and CHUNK's successor in LIST.
    Ref NextListItem(Ref list, Ref chunk) const;
    // The chunk right after CHUNK, when both lie in the image.
    Ref NextSibling(Ref chunk) const;
    // Index 1..40 of the chunk types the importer knows, 0 for any other.
    static int ChunkTypeIndex(std::uint32_t id);
    // The entry of ID in the chunk length table (-1 when absent) and its length.
    int LookupChunkLength(std::uint32_t id, std::int32_t* length = nullptr) const;

    // ---------------------------------------------------------------- counts
    int GetPageCount() const { return int(pageCount_); }
    int GetSystemCount(int page) const;
    int GetStaffCount(int page, int system) const;
    int GetStaffLines(int page, int system, int staff) const;

    // ---------------------------------------------------------------- cursors
    // Selection arguments: an index (0 or more), or one of these.
    enum Select : int { kLast = -1, kNext = -2, kPrevious = -3, kReset = -4 };
    int OpenCursor();
    int CloseCursor(int slot);
    int CloneCursor(int slot);
    int SelectPage(int slot, int how);
    int SelectSystem(int slot, int how);
    int SelectStaff(int slot, int how);
    Ref NextObject(int slot, int how);
    Ref GetObject(int slot) const;
    Ref FindObjectTag(int slot, int number) const;
    // X and Y of the current object's absolute placement; 1 when it has one, else 0 (0, 0).
    int GetObjectPlacement(int slot, CPoint& point) const;
    CSize GetPageSize(int slot) const;
    CRect GetSystemRect(int slot) const;
    CRect GetStaffRect(int slot) const;
    int GetPageIndex(int slot) const;
    int GetSystemIndex(int slot) const;
    int GetStaffIndex(int slot) const;
    int GetStaffId(int slot) const;

private:
    struct Cursor {
        bool used = false;
        int page = -1;
        int system = -1;
        int staff = -1;
        Ref object = kNone;
    };
    // A block of records made read-only once filled.
    template <class T>
    struct Records {
        T* data = nullptr;
        std::size_t count = 0;
        bool Allocate(std::size_t n);
        void Protect();
        void Release();
    };

    // The image from the file's first bytes: HEADER (SIZE of them), the file's LENGTH and a read
    // of its first bytes into the image; then Load. 0 or an error.
    int Fill(const std::uint8_t* header, std::size_t size, std::uint64_t length,
             const std::function<bool(std::uint8_t*, std::size_t)>& read);
    int Load();
    // Keeps RESULT, reports a failure and releases what was built; 1 or 0.
    int Finish(int result);
    void Release();
    int ReadSetup();
    int CheckVersion();
    int ReadUnits();
    int IndexData();
    int ComputeGeometry();
    int EstimatePage(std::uint32_t page);
    void ComputePageSizes();
    // Whether CHUNK (a chunk header at that offset) lies wholly in [FROM, TO).
    bool FitsIn(Ref chunk, std::size_t from, std::size_t to) const;
    // The chunk after CHUNK within [.., TO); kNone when it does not fit.
    Ref NextIn(Ref chunk, std::size_t to) const;
    // Every chunk of LIST lies wholly inside it.
    bool ChildrenFit(Ref list) const;
    bool IsList(Ref chunk, std::uint32_t type) const;
    Cursor* Slot(int slot);
    const Cursor* Slot(int slot) const;
    int SelectLevel(int count, int current, int how) const;
    void EnsurePage(Cursor& c);
    void EnsureSystem(Cursor& c);
    void EnsureStaff(Cursor& c);
    const PageRecord* PageOf(const Cursor& c) const;
    const SystemRecord* SystemOf(const Cursor& c) const;
    const StaffRecord* StaffOf(const Cursor& c) const;

    std::string path_;
    std::uint8_t* image_ = nullptr;
    std::size_t imageSize_ = 0;
    std::size_t formEnd_ = 0;
    Ref info_ = kNone;
    Ref lengthTable_ = kNone;
    std::uint32_t lengthEntries_ = 0;
    // The first entry of every chunk id of the length table: its number and length.
    std::unordered_map<std::uint32_t, std::pair<int, std::int32_t>> lengths_;
    Ref infoList_ = kNone;
    std::vector<Ref> parts_;
    std::vector<Ref> fonts_;
    Ref groupList_ = kNone;
    std::uint32_t groupCount_ = 0;
    Ref strings_ = kNone;
    Ref setup_ = kNone;
    Ref data_ = kNone;
    Records<PageRecord> pages_;
    Records<SystemRecord> systems_;
    Records<StaffRecord> staves_;
    std::uint32_t pageCount_ = 0;
    std::uint32_t systemCount_ = 0;
    std::uint32_t staffCount_ = 0;
    Cursor cursors_[kCursors];
    int openCursors_ = 0;
    int version_ = -1;
    int standardUnits_ = 0;
    std::int32_t absoluteUnits_ = 0;
    bool longParts_ = false;
    bool compatibility_ = false;
    int error_ = 0;
};

#pragma once
// The big-endian record stream of the native score file, also used for in-memory copies.
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/cstring.h"
#include "platform/geometry.h"
#include "records/typetags.h"

namespace ly {
class IScoreDocument;
}
constexpr std::uint32_t kFileMagic = MakeTypeTag("ENF ");
constexpr std::uint32_t kFileMagicOld = MakeTypeTag("EMNF");
constexpr std::uint16_t kFileVersion = 530;
constexpr int kRecordHeaderSize = 10;

// Appends big-endian values to a growable memory buffer and writes it to a file.
class RecordWriter {
public:
    static constexpr std::int32_t kInitialCapacity = 102400;

    explicit RecordWriter(std::string path = {});
    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;
    ~RecordWriter();

    // An n-byte big-endian integer (n = 1, 2 or 4).
    void WriteBE(std::uint32_t value, int n);
    // A string: 2-byte length, then the bytes as given.
    void WriteBytes(const void* bytes, std::size_t length);
    // A string from UTF-8 text, stored as Windows-1252 ('?' for what it cannot hold).
    void WriteStdString(const std::string& text);
    void WriteCString(const CString& text);
    // A data block: 2-byte length, then the bytes (length taken modulo 65536).
    void WriteDataBlock(const void* bytes, std::size_t length);
    // An id list: 2-byte count, then 4-byte ids.
    void WriteIdList(const std::vector<std::uint32_t>& ids);
    // "ENF " and version 530.
    void WriteFileHeader();
    // Opens a record: tag, a length placeholder and the object id.
    void BeginRecord(TypeTag tag, std::uint32_t id);
    // Patches the open record's length (header included).
    void EndRecord();
    // Writes the buffer to the path, replacing the file atomically. False when the file could not
    // be written, something written did not fit its field or a record is still open (the old
    // file is then kept).
    bool WriteFile();

    const std::uint8_t* GetBuffer() const { return buffer_; }
    std::int32_t GetLength() const { return length_; }
    std::int32_t GetCapacity() const { return capacity_; }
    const std::string& GetPath() const { return path_; }
    void SetPath(std::string path) { path_ = std::move(path); }
    // True when a record, string, data block or id list was too long for its length field, or a
    // record began while another was open.
    bool HasOverflow() const { return overflow_; }

private:
    void Reserve(std::size_t piece);
    void Append(const void* bytes, std::size_t n);

    std::uint8_t* buffer_ = nullptr;
    std::int32_t capacity_ = kInitialCapacity;
    std::int32_t length_ = 0;
    std::int32_t openRecord_ = -1;
    std::string path_;
    bool overflow_ = false;
};

// Reads a whole file (or a copy of a writer's bytes) from memory, front to back.
//
// Every read is checked against the read limit (the end of the data, or the end of the record
// being read): a read that would pass it takes nothing, yields zeros, moves the position to the
// limit and marks the reader as failed. Callers test HasError() after a body.
class RecordReader {
public:
    RecordReader(std::string path, ly::IScoreDocument* document);
    RecordReader(const RecordWriter& writer, ly::IScoreDocument* document);
    // A reader over BYTES as they would lie in a file (no header read, path empty).
    RecordReader(std::vector<std::uint8_t> bytes, ly::IScoreDocument* document);
    RecordReader(const RecordReader&) = delete;
    RecordReader& operator=(const RecordReader&) = delete;
    ~RecordReader();

    // Reads the whole file at the path into memory; false when it cannot be read.
    bool LoadFile();
    // Reads the magic and the version; false (and failed) when fewer than 6 bytes remain.
    bool ReadFileHeader();

    // An n-byte big-endian integer into the destination (converted modulo its width).
    template <typename T>
    void ReadBE(T& destination, int n) {
        static_assert(std::is_integral_v<T>);
        destination = static_cast<T>(ReadValue(n));
    }
    // A value within the limit reads in line (a file holds hundreds of thousands); the rest (a
    // read past the limit, a bad width) fails out of line.
    std::uint32_t ReadValue(int n) {
        if (n < 1 || n > 4 || position_ < 0 || position_ > limit_ || limit_ - position_ < n)
            return ReadValueOrFail(n);
        const std::uint8_t* at = data_.data() + position_;
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i) v = (v << 8) | at[i];
        position_ += n;
        return v;
    }
    std::uint8_t ReadU8() { return std::uint8_t(ReadValue(1)); }
    std::uint16_t ReadU16() { return std::uint16_t(ReadValue(2)); }
    std::uint32_t ReadU32() { return ReadValue(4); }
    std::int16_t ReadS16() { return std::int16_t(ReadValue(2)); }
    std::int32_t ReadS32() { return std::int32_t(ReadValue(4)); }
    // One, two or four bytes of the stream as an integer (the old file reader's helpers).
    int ReadByte() { return ReadU8(); }
    int ReadWord() { return ReadU16(); }
    std::int32_t ReadLong() { return ReadS32(); }

    // n bytes unchanged.
    void ReadRaw(void* destination, int n);
    // Passes over n bytes; past the limit the reader fails there.
    void Skip(int n);
    // A string: at most capacity bytes are copied, the rest skipped; no terminator is added.
    void ReadString(void* buffer, int capacity);
    // A string, all of its bytes.
    void ReadBytes(std::vector<std::uint8_t>& bytes);
    // A string as UTF-8 text (stored as Windows-1252); it ends at the first zero byte.
    void ReadStdString(std::string& text);
    void ReadCString(CString& text);
    // An id list; the vector takes the count and the ids in order (empty when the list does not
    // fit before the limit).
    void ReadIdList(std::vector<std::uint32_t>& ids);
    // A data block.
    void ReadDataBlock(std::vector<std::uint8_t>& target);

    const std::string& GetPath() const { return path_; }
    ly::IScoreDocument* GetDocument() const { return document_; }
    const std::uint8_t* GetData() const { return data_.data(); }
    std::int32_t GetSize() const { return size_; }
    std::int32_t GetPosition() const { return position_; }
    void SetPosition(std::int32_t position);
    std::uint32_t GetHeaderTag() const { return headerTag_; }
    std::uint16_t GetHeaderVersion() const { return headerVersion_; }
    void SetHeader(std::uint32_t tag, std::uint16_t version) {
        headerTag_ = tag;
        headerVersion_ = version;
    }

    // Reads stop at the limit (clamped to the size); ClearLimit restores the end of the data.
    void SetLimit(std::int32_t end);
    void ClearLimit() { limit_ = size_; }
    std::int32_t GetLimit() const { return limit_; }
    std::int32_t Remaining() const { return limit_ - position_; }

    bool HasError() const { return error_; }
    void SetError() { error_ = true; }
    void ClearError() { error_ = false; }

private:
    // True when n bytes are available; otherwise marks the failure and moves to the limit.
    bool Take(std::int64_t n);

    std::uint32_t ReadValueOrFail(int n);

    std::vector<std::uint8_t> data_;
    std::string path_;
    std::int32_t size_ = 0;
    std::int32_t position_ = 0;
    ly::IScoreDocument* document_ = nullptr;
    std::uint32_t headerTag_ = 0;
    std::uint16_t headerVersion_ = 0;
    std::int32_t limit_ = 0;
    bool error_ = false;
};

// The place on a page image where an object was recognised.
struct ImageRegion {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    std::int32_t pageIndex = -1;

    void Init() { pageIndex = -1; }
    void Set(std::int32_t page, const RECT& rect) { Set(page, rect.left, rect.top, rect.right, rect.bottom); }
    void Set(std::int32_t page, std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
        pageIndex = page;
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    // Stream form: page index (2 bytes); unless it is -1, left, right, top, bottom (4 each).
    void Read(RecordReader& reader);
    void Write(RecordWriter& writer) const;
};

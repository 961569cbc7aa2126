/*
 * Builds and parses the score file's big-endian stream in memory. On the writing side everything
 * goes through Append into one growing buffer; BeginRecord leaves a length gap that EndRecord
 * fills, and WriteFile saves the result only if nothing overflowed. On the reading side Take
 * guards each variable-length read against the limit and records failure in a flag that stays set
 * until it is cleared or a file is loaded, so callers can read a whole body and test once.
 * ImageRegion shows the pairing: its Read and Write must keep the same field order.
 */
#include "records/recordstream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <new>
#include <span>
#include <system_error>

#include "platform/encoding.h"
#include "platform/files.h"

// ---------------------------------------------------------------- writer

RecordWriter::RecordWriter(std::string path) : path_(std::move(path)) {
    buffer_ = new std::uint8_t[capacity_];
}

RecordWriter::~RecordWriter() { delete[] buffer_; }

void RecordWriter::Reserve(std::size_t piece) {
    // Grows when the piece would reach the capacity (>=): a piece that exactly fills the buffer
    // grows it as well.
    while (std::int64_t(length_) + std::int64_t(piece) >= capacity_) {
        // Keeps the doubling within 32 bits. From 102400 the capacity can reach 1677721600; the
        // next growth throws.
        if (capacity_ > std::numeric_limits<std::int32_t>::max() / 2) throw std::bad_alloc();
        std::int32_t grown = capacity_ * 2;
        // Allocated before the old buffer is released, so a failed allocation leaves the writer
        // unchanged.
        auto* fresh = new std::uint8_t[grown];
        std::memcpy(fresh, buffer_, std::size_t(length_));
        delete[] buffer_;
        buffer_ = fresh;
        capacity_ = grown;
    }
}

void RecordWriter::Append(const void* bytes, std::size_t n) {
    Reserve(n);
    if (n) std::memcpy(buffer_ + length_, bytes, n);
    length_ += std::int32_t(n);
}

// The most significant byte goes first: 530 in two bytes is 02 12. Any other width writes nothing.
void RecordWriter::WriteBE(std::uint32_t value, int n) {
    if (n != 1 && n != 2 && n != 4) return;
    std::uint8_t b[4];
    for (int i = 0; i < n; ++i) b[i] = std::uint8_t(value >> (8 * (n - 1 - i)));
    Append(b, std::size_t(n));
}

void RecordWriter::WriteBytes(const void* bytes, std::size_t length) {
    // The length is cut to what the field can hold, so the stream stays readable in memory, but
    // overflow_ is never reset and WriteFile will refuse from then on.
    if (length > 0xFFFF) {
        overflow_ = true;
        length = 0xFFFF;
    }
    WriteBE(std::uint32_t(length), 2);
    Append(bytes, length);
}

void RecordWriter::WriteStdString(const std::string& text) {
    // The length field counts the converted bytes, not the UTF-8 ones.
    const std::string bytes = ly::Utf8ToCp1252(text);
    WriteBytes(bytes.data(), bytes.size());
}

void RecordWriter::WriteCString(const CString& text) { WriteStdString(text.str()); }

void RecordWriter::WriteDataBlock(const void* bytes, std::size_t length) {
    if (length > 0xFFFF) overflow_ = true;
    // The length wraps here instead of being cut: 70000 bytes store 4464, and 65536 store none.
    std::size_t stored = length % 65536;
    WriteBE(std::uint32_t(stored), 2);
    Append(bytes, stored);
}

void RecordWriter::WriteIdList(const std::vector<std::uint32_t>& ids) {
    std::size_t count = ids.size();
    if (count > 0xFFFF) {
        overflow_ = true;
        count = 0xFFFF;
    }
    WriteBE(std::uint32_t(count), 2);
    for (std::size_t i = 0; i < count; ++i) WriteBE(ids[i], 4);
}

void RecordWriter::WriteFileHeader() {
    WriteBE(kFileMagic, 4);
    WriteBE(kFileVersion, 2);
}

void RecordWriter::BeginRecord(TypeTag tag, std::uint32_t id) {
    // Records do not nest: the open record's length would stay 0 and the file would not read back.
    if (openRecord_ >= 0) overflow_ = true;
    // Kept as an offset, not a pointer, because Reserve may move the buffer before EndRecord.
    openRecord_ = length_;
    WriteBE(tag, 4);
    WriteBE(0, 2);
    WriteBE(id, 4);
}

void RecordWriter::EndRecord() {
    if (openRecord_ < 0) return;
    // The size includes the 10-byte header, so an empty body gives 10 and a 20-byte body gives 30,
    // stored as 00 1E.
    std::int32_t size = length_ - openRecord_;
    if (size > 0xFFFF) overflow_ = true;
    // The length field lies after the 4-byte tag, at offsets 4 and 5 of the record.
    buffer_[openRecord_ + 4] = std::uint8_t(size >> 8);
    buffer_[openRecord_ + 5] = std::uint8_t(size);
    openRecord_ = -1;
}

bool RecordWriter::WriteFile() {
    // A field that did not fit, or a record left open, would make a damaged file: keep the old
    // one instead.
    if (overflow_ || openRecord_ >= 0 || path_.empty()) return false;
    return ly::AtomicWriteFile(path_, std::span<const std::uint8_t>(buffer_, std::size_t(length_)));
}

// ---------------------------------------------------------------- reader

RecordReader::RecordReader(std::string path, ly::IScoreDocument* document)
    : path_(std::move(path)), document_(document) {}

// Copies the bytes, so the writer may change or go away afterwards. The header fields are preset
// to the current format, as a copy need not contain a file header.
RecordReader::RecordReader(const RecordWriter& writer, ly::IScoreDocument* document)
    : data_(writer.GetBuffer(), writer.GetBuffer() + writer.GetLength()),
      size_(writer.GetLength()),
      document_(document),
      headerTag_(kFileMagic),
      headerVersion_(kFileVersion),
      limit_(writer.GetLength()) {}

RecordReader::RecordReader(std::vector<std::uint8_t> bytes, ly::IScoreDocument* document)
    : data_(std::move(bytes)), document_(document) {
    // Sizes are 32-bit: a larger block is read as far as that.
    size_ = static_cast<std::int32_t>(
        std::min<std::size_t>(data_.size(), std::numeric_limits<std::int32_t>::max()));
    limit_ = size_;
}

RecordReader::~RecordReader() = default;

// The old data is replaced only after the whole file has been read, so a failure keeps the earlier
// content and position. The header fields are not touched; ReadFileHeader sets them.
bool RecordReader::LoadFile() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path p(path_);
    // Only regular files: a device or a pipe could block the reader.
    if (!fs::is_regular_file(p, ec)) return false;
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    std::streamoff length = in.tellg();
    if (length < 0 || length > std::numeric_limits<std::int32_t>::max()) return false;
    in.seekg(0, std::ios::beg);
    std::vector<std::uint8_t> bytes;
    try {
        bytes.resize(static_cast<std::size_t>(length));
    } catch (const std::bad_alloc&) {
        return false;  // too large for the memory at hand: the file cannot be read
    }
    if (length > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), length)) return false;
    data_ = std::move(bytes);
    size_ = std::int32_t(length);
    position_ = 0;
    limit_ = size_;
    error_ = false;
    return true;
}

// Reads the values without judging them: true means only that six bytes were there, and the caller
// compares the tag and version.
bool RecordReader::ReadFileHeader() {
    if (Remaining() < 6) {
        // Called for its effect: it sets the error and moves to the limit.
        Take(6);
        return false;
    }
    headerTag_ = ReadValue(4);
    headerVersion_ = std::uint16_t(ReadValue(2));
    return true;
}

// Clamped to the size, not to the limit, so the position may lie beyond the limit; reads there
// fail until the limit is raised.
void RecordReader::SetPosition(std::int32_t position) {
    position_ = std::clamp(position, std::int32_t(0), size_);
}

void RecordReader::SetLimit(std::int32_t end) { limit_ = std::clamp(end, std::int32_t(0), size_); }

// The sum is 64-bit so that a large n cannot wrap. At position 8 with limit 10, Take(4) fails and
// moves to 10. A position already past the limit is not pulled back. On success the caller
// advances the position itself.
bool RecordReader::Take(std::int64_t n) {
    if (n >= 0 && position_ <= limit_ && std::int64_t(position_) + n <= limit_) return true;
    error_ = true;
    if (position_ < limit_) position_ = limit_;
    return false;
}

// A width outside 1 to 4 returns 0 without moving or setting the error.
std::uint32_t RecordReader::ReadValueOrFail(int n) {
    if (n < 1 || n > 4 || !Take(n)) return 0;
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | data_[std::size_t(position_ + i)];
    position_ += n;
    return v;
}

void RecordReader::ReadRaw(void* destination, int n) {
    if (n <= 0) return;
    if (!Take(n)) {
        // The destination is zeroed so that a failed read leaves no stale bytes in it.
        std::memset(destination, 0, std::size_t(n));
        return;
    }
    std::memcpy(destination, data_.data() + position_, std::size_t(n));
    position_ += n;
}

void RecordReader::Skip(int n) {
    if (n > 0 && Take(n)) position_ += n;
}

void RecordReader::ReadString(void* buffer, int capacity) {
    std::uint32_t length = ReadValue(2);
    // If the length itself could not be read it is 0 and the position is at the limit, so nothing
    // is copied; the error stays set.
    if (!Take(length)) return;
    std::size_t copied = std::min<std::size_t>(length, std::size_t(std::max(capacity, 0)));
    if (copied) std::memcpy(buffer, data_.data() + position_, copied);
    // Advances by the stored length, not the copied one: a 10-byte string read with capacity 4
    // still moves on by 10.
    position_ += std::int32_t(length);
}

void RecordReader::ReadBytes(std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    std::uint32_t length = ReadValue(2);
    if (!Take(length)) return;
    bytes.assign(data_.begin() + position_, data_.begin() + position_ + length);
    position_ += std::int32_t(length);
}

void RecordReader::ReadStdString(std::string& text) {
    text.clear();
    std::uint32_t length = ReadValue(2);
    if (!Take(length)) return;
    const auto* begin = data_.data() + position_;
    // Only the text ends at the zero byte; the position still passes the whole stored length.
    const auto* end = std::find(begin, begin + length, std::uint8_t(0));
    text = ly::Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(begin), std::size_t(end - begin)));
    position_ += std::int32_t(length);
}

void RecordReader::ReadCString(CString& text) {
    std::string s;
    ReadStdString(s);
    text = std::move(s);
}

void RecordReader::ReadIdList(std::vector<std::uint32_t>& ids) {
    ids.clear();
    std::uint32_t count = ReadValue(2);
    // The whole list is checked before resizing, so a count too large for the record allocates
    // nothing.
    if (!Take(std::int64_t(count) * 4)) return;
    ids.resize(count);
    for (auto& id : ids) id = ReadValue(4);
}

void RecordReader::ReadDataBlock(std::vector<std::uint8_t>& target) { ReadBytes(target); }

// ---------------------------------------------------------------- image region

void ImageRegion::Read(RecordReader& reader) {
    pageIndex = reader.ReadS16();
    // A region without a page is just these two bytes; the rectangle keeps its earlier values.
    if (pageIndex == -1) return;
    left = reader.ReadS32();
    right = reader.ReadS32();
    top = reader.ReadS32();
    bottom = reader.ReadS32();
}

void ImageRegion::Write(RecordWriter& writer) const {
    // The test below uses the narrowed page, as Read will see it: 65535 becomes -1, and the
    // rectangle is left out on both sides.
    std::int16_t page = std::int16_t(pageIndex);
    writer.WriteBE(std::uint16_t(page), 2);
    if (page == -1) return;
    writer.WriteBE(std::uint32_t(left), 4);
    writer.WriteBE(std::uint32_t(right), 4);
    writer.WriteBE(std::uint32_t(top), 4);
    writer.WriteBE(std::uint32_t(bottom), 4);
}

#pragma once
// Big- and little-endian integers in byte buffers.
//
// Load/Store work on raw pointers and trust the caller about room. Read/Write take a span and
// an offset and return false (leaving the value or the buffer unchanged) when the value does
// not fit inside the span. ByteReader reads in sequence and stays failed after the first read
// past its end.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace ly {

enum class Endian { Big, Little };

template <class T>
constexpr T LoadBE(const std::uint8_t* p) {
    static_assert(std::is_integral_v<T>);
    std::make_unsigned_t<T> v = 0;
    for (size_t i = 0; i < sizeof(T); ++i) v = static_cast<std::make_unsigned_t<T>>((v << 8) | p[i]);
    return static_cast<T>(v);
}

template <class T>
constexpr T LoadLE(const std::uint8_t* p) {
    static_assert(std::is_integral_v<T>);
    std::make_unsigned_t<T> v = 0;
    for (size_t i = sizeof(T); i-- > 0;) v = static_cast<std::make_unsigned_t<T>>((v << 8) | p[i]);
    return static_cast<T>(v);
}

template <class T>
constexpr void StoreBE(std::uint8_t* p, T value) {
    static_assert(std::is_integral_v<T>);
    auto v = static_cast<std::make_unsigned_t<T>>(value);
    for (size_t i = sizeof(T); i-- > 0;) {
        p[i] = static_cast<std::uint8_t>(v & 0xFF);
        v = static_cast<std::make_unsigned_t<T>>(v >> 8);
    }
}

template <class T>
constexpr void StoreLE(std::uint8_t* p, T value) {
    static_assert(std::is_integral_v<T>);
    auto v = static_cast<std::make_unsigned_t<T>>(value);
    for (size_t i = 0; i < sizeof(T); ++i) {
        p[i] = static_cast<std::uint8_t>(v & 0xFF);
        v = static_cast<std::make_unsigned_t<T>>(v >> 8);
    }
}

template <class T>
constexpr T Load(const std::uint8_t* p, Endian e) {
    return e == Endian::Big ? LoadBE<T>(p) : LoadLE<T>(p);
}

template <class T>
constexpr void Store(std::uint8_t* p, T value, Endian e) {
    if (e == Endian::Big)
        StoreBE(p, value);
    else
        StoreLE(p, value);
}

// True when COUNT bytes starting at OFFSET lie inside a buffer of SIZE bytes.
constexpr bool FitsIn(size_t size, size_t offset, size_t count) {
    return offset <= size && size - offset >= count;
}

template <class T>
bool Read(std::span<const std::uint8_t> data, size_t offset, Endian e, T& out) {
    if (!FitsIn(data.size(), offset, sizeof(T))) return false;
    out = Load<T>(data.data() + offset, e);
    return true;
}

template <class T>
bool Write(std::span<std::uint8_t> data, size_t offset, Endian e, T value) {
    if (!FitsIn(data.size(), offset, sizeof(T))) return false;
    Store(data.data() + offset, value, e);
    return true;
}

template <class T>
void Append(std::vector<std::uint8_t>& out, T value, Endian e) {
    std::uint8_t bytes[sizeof(T)];
    Store(bytes, value, e);
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

inline std::uint16_t LoadU16BE(const std::uint8_t* p) { return LoadBE<std::uint16_t>(p); }
inline std::uint32_t LoadU32BE(const std::uint8_t* p) { return LoadBE<std::uint32_t>(p); }
inline std::uint64_t LoadU64BE(const std::uint8_t* p) { return LoadBE<std::uint64_t>(p); }
inline std::uint16_t LoadU16LE(const std::uint8_t* p) { return LoadLE<std::uint16_t>(p); }
inline std::uint32_t LoadU32LE(const std::uint8_t* p) { return LoadLE<std::uint32_t>(p); }
inline std::uint64_t LoadU64LE(const std::uint8_t* p) { return LoadLE<std::uint64_t>(p); }
inline void StoreU16BE(std::uint8_t* p, std::uint16_t v) { StoreBE(p, v); }
inline void StoreU32BE(std::uint8_t* p, std::uint32_t v) { StoreBE(p, v); }
inline void StoreU64BE(std::uint8_t* p, std::uint64_t v) { StoreBE(p, v); }
inline void StoreU16LE(std::uint8_t* p, std::uint16_t v) { StoreLE(p, v); }
inline void StoreU32LE(std::uint8_t* p, std::uint32_t v) { StoreLE(p, v); }
inline void StoreU64LE(std::uint8_t* p, std::uint64_t v) { StoreLE(p, v); }
inline void AppendU16BE(std::vector<std::uint8_t>& out, std::uint16_t v) { Append(out, v, Endian::Big); }
inline void AppendU32BE(std::vector<std::uint8_t>& out, std::uint32_t v) { Append(out, v, Endian::Big); }
inline void AppendU64BE(std::vector<std::uint8_t>& out, std::uint64_t v) { Append(out, v, Endian::Big); }
inline void AppendU16LE(std::vector<std::uint8_t>& out, std::uint16_t v) { Append(out, v, Endian::Little); }
inline void AppendU32LE(std::vector<std::uint8_t>& out, std::uint32_t v) { Append(out, v, Endian::Little); }
inline void AppendU64LE(std::vector<std::uint8_t>& out, std::uint64_t v) { Append(out, v, Endian::Little); }

// Reads values in sequence. A read that does not fit takes nothing, yields 0, moves to the end
// and leaves the reader failed; Ok() tells whether every read so far fitted.
class ByteReader {
public:
    ByteReader(std::span<const std::uint8_t> data, Endian endian) : data_(data), endian_(endian) {}

    template <class T>
    T Get() {
        T v{};
        if (!Take(sizeof(T))) return v;
        v = Load<T>(data_.data() + pos_, endian_);
        pos_ += sizeof(T);
        return v;
    }
    std::uint8_t U8() { return Get<std::uint8_t>(); }
    std::uint16_t U16() { return Get<std::uint16_t>(); }
    std::uint32_t U32() { return Get<std::uint32_t>(); }
    std::uint64_t U64() { return Get<std::uint64_t>(); }
    std::int8_t I8() { return Get<std::int8_t>(); }
    std::int16_t I16() { return Get<std::int16_t>(); }
    std::int32_t I32() { return Get<std::int32_t>(); }
    std::int64_t I64() { return Get<std::int64_t>(); }

    // COUNT bytes as they are (empty on failure).
    std::span<const std::uint8_t> Bytes(size_t count) {
        if (!Take(count)) return {};
        auto s = data_.subspan(pos_, count);
        pos_ += count;
        return s;
    }
    bool Skip(size_t count) {
        if (!Take(count)) return false;
        pos_ += count;
        return true;
    }
    // Moves to OFFSET; an offset past the end fails the reader.
    bool Seek(size_t offset) {
        if (offset > data_.size()) {
            Fail();
            return false;
        }
        pos_ = offset;
        return true;
    }

    bool Ok() const { return ok_; }
    size_t Position() const { return pos_; }
    size_t Remaining() const { return data_.size() - pos_; }
    size_t Size() const { return data_.size(); }
    void SetEndian(Endian e) { endian_ = e; }

private:
    bool Take(size_t count) {
        if (ok_ && FitsIn(data_.size(), pos_, count)) return true;
        Fail();
        return false;
    }
    void Fail() {
        ok_ = false;
        pos_ = data_.size();
    }

    std::span<const std::uint8_t> data_;
    size_t pos_ = 0;
    Endian endian_;
    bool ok_ = true;
};

// Appends values to a byte vector.
class ByteWriter {
public:
    explicit ByteWriter(Endian endian) : endian_(endian) {}

    template <class T>
    void Put(T value) {
        Append(bytes_, value, endian_);
    }
    void U8(std::uint8_t v) { bytes_.push_back(v); }
    void U16(std::uint16_t v) { Put(v); }
    void U32(std::uint32_t v) { Put(v); }
    void U64(std::uint64_t v) { Put(v); }
    void Bytes(std::span<const std::uint8_t> b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
    void Text(std::string_view t) { bytes_.insert(bytes_.end(), t.begin(), t.end()); }
    // Overwrites an earlier value (e.g. a length placeholder); false when it does not fit.
    template <class T>
    bool PutAt(size_t offset, T value) {
        return Write(std::span<std::uint8_t>(bytes_), offset, endian_, value);
    }

    const std::vector<std::uint8_t>& Data() const { return bytes_; }
    std::vector<std::uint8_t> Take() { return std::move(bytes_); }
    size_t Size() const { return bytes_.size(); }

private:
    std::vector<std::uint8_t> bytes_;
    Endian endian_;
};

}  // namespace ly

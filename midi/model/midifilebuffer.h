#pragma once
// The in-memory byte image of a Standard MIDI File, read and written through one position.
// Multi-byte values of the file body are big-endian; RIFF sizes are little-endian.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

class CMidiFileBuffer {
public:
    CMidiFileBuffer() = default;
    explicit CMidiFileBuffer(std::string fileName) : fileName_(std::move(fileName)) {}
    // A buffer holding a copy of COUNT bytes.
    CMidiFileBuffer(std::int32_t count, const std::uint8_t* bytes);
    virtual ~CMidiFileBuffer() = default;

    // Sets the length to N (keeping the first bytes and the position, clamped to N); N <= 0
    // frees everything. False when the memory cannot be had.
    bool Resize(std::int32_t n);
    // Makes room for N bytes after the position.
    bool Reserve(std::int32_t n);
    bool ReadBytes(std::int32_t n, std::uint8_t* dest);
    bool WriteBytes(std::int32_t n, const std::uint8_t* src);
    std::uint32_t ReadDWordLE();
    // Reads a chunk header with the expected TAG; false (position kept) on another tag.
    bool ExpectChunk(const char* tag, std::uint32_t& length);
    std::uint32_t ReadVarLen();
    std::string ReadTag(std::int32_t n);
    bool PutByte(std::uint8_t byte) {
        // Within the length, or appended where Resize would only move the length: no call.
        const auto capacity = static_cast<std::int32_t>(data_.size());
        if (position_ < length_ || (position_ < capacity && capacity / 2 <= position_ + 1)) {
            if (position_ >= length_) length_ = position_ + 1;
            data_[static_cast<std::size_t>(position_++)] = byte;
            return true;
        }
        return WriteBytes(1, &byte);
    }
    bool WriteWord(std::uint16_t value);
    bool WriteDWord(std::uint32_t value);
    bool WriteVarLen(std::int32_t value);
    bool WriteTag(const std::string& text);
    void SetError(unsigned id);
    // Reads the named file whole into the buffer; false when it is not a readable plain file.
    bool LoadFromFile();
    // Writes the valid bytes to the named file, replacing it or appended; false on failure.
    bool SaveToFile(bool replace);

    // One byte at the position (advancing); -1 at the end.
    int GetByte() {
        if (position_ >= length_) return -1;
        return data_[static_cast<std::size_t>(position_++)];
    }
    std::int32_t GetPosition() const { return position_; }
    void SetPosition(std::int32_t position) { position_ = std::clamp(position, 0, length_); }
    std::int32_t GetLength() const { return length_; }
    std::int32_t Remaining() const { return length_ - position_; }
    const std::uint8_t* GetData() const { return data_.data(); }
    std::vector<std::uint8_t> GetBytes() const { return {data_.begin(), data_.begin() + length_}; }
    const std::string& GetFileName() const { return fileName_; }
    void SetFileName(std::string name) { fileName_ = std::move(name); }
    const std::string& GetErrorText() const { return errorText_; }
    void ClearError() { errorText_.clear(); }

private:
    std::vector<std::uint8_t> data_;  // its size is the capacity
    std::int32_t position_ = 0;
    std::int32_t length_ = 0;
    std::string fileName_;
    std::string errorText_;
};

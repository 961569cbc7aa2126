#pragma once
// The bytes of an audio file for the decoders: a file on disk or a block in memory, read and
// positioned as a stream.
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

class CAudioSource {
public:
    virtual ~CAudioSource() = default;
    virtual std::int64_t Size() = 0;
    // Up to COUNT bytes into BUFFER; the count read (0 at the end, -1 on failure).
    virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
    // Moves as fseek does (SEEK_SET, SEEK_CUR, SEEK_END); the new position, or -1 when it
    // would leave the stream.
    virtual std::int64_t Seek(std::int64_t offset, int whence) = 0;
    virtual std::int64_t Tell() = 0;
    // Reads exactly COUNT bytes at OFFSET (the position moves); false when they are not there.
    bool ReadAt(std::int64_t offset, void* buffer, std::int64_t count);
};

class CMemoryAudioSource : public CAudioSource {
public:
    explicit CMemoryAudioSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::int64_t Size() override { return static_cast<std::int64_t>(bytes_.size()); }
    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, int whence) override;
    std::int64_t Tell() override { return pos_; }

private:
    std::span<const std::uint8_t> bytes_;
    std::int64_t pos_ = 0;
};

class CFileAudioSource : public CAudioSource {
public:
    explicit CFileAudioSource(const std::string& path);
    ~CFileAudioSource() override;
    CFileAudioSource(const CFileAudioSource&) = delete;
    CFileAudioSource& operator=(const CFileAudioSource&) = delete;
    // Whether the file could be opened for reading.
    bool IsOpen() const { return file_ != nullptr; }
    std::int64_t Size() override;
    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, int whence) override;
    std::int64_t Tell() override;

private:
    std::FILE* file_ = nullptr;
};

/*
 * Gives decoders one stream interface over a block of memory or a file on disk. ReadAt is built on
 * the virtual Seek and Read, so it works the same for both kinds. Each source has a single
 * position that Read, Seek and ReadAt share.
 */
#include "platform/cdkit/audio_source.h"

#include <cstring>

// Read may return fewer bytes than asked for, so this loops until COUNT is reached. On false,
// BUFFER may already be partly filled.
bool CAudioSource::ReadAt(std::int64_t offset, void* buffer, std::int64_t count) {
    if (Seek(offset, SEEK_SET) != offset) return false;
    auto* out = static_cast<std::uint8_t*>(buffer);
    while (count > 0) {
        const std::int64_t got = Read(out, count);
        if (got <= 0) return false;
        out += got;
        count -= got;
    }
    return true;
}

std::int64_t CMemoryAudioSource::Read(void* buffer, std::int64_t count) {
    if (count < 0) return -1;
    const std::int64_t left = Size() - pos_;
    const std::int64_t n = count < left ? count : left;
    if (n > 0) std::memcpy(buffer, bytes_.data() + pos_, static_cast<std::size_t>(n));
    pos_ += n;
    return n;
}

std::int64_t CMemoryAudioSource::Seek(std::int64_t offset, int whence) {
    const std::int64_t base = whence == SEEK_CUR ? pos_ : whence == SEEK_END ? Size() : 0;
    // The sum is tested before it is made, because signed overflow is undefined in C++.
    if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0) return -1;
    pos_ = base + offset;
    return pos_;
}

CFileAudioSource::CFileAudioSource(const std::string& path) : file_(std::fopen(path.c_str(), "rb")) {}

CFileAudioSource::~CFileAudioSource() {
    if (file_) std::fclose(file_);
}

// Measures by seeking to the end, then puts the position back so that a decoder can ask in the
// middle of its reading.
std::int64_t CFileAudioSource::Size() {
    if (!file_) return 0;
    const off_t at = ftello(file_);
    if (fseeko(file_, 0, SEEK_END) != 0) return 0;
    const off_t size = ftello(file_);
    fseeko(file_, at, SEEK_SET);
    return size;
}

std::int64_t CFileAudioSource::Read(void* buffer, std::int64_t count) {
    if (!file_ || count < 0) return -1;
    const std::size_t n = std::fread(buffer, 1, static_cast<std::size_t>(count), file_);
    // Bytes that arrived before an error are still returned; -1 is given only when there were
    // none.
    if (n == 0 && std::ferror(file_)) return -1;
    return static_cast<std::int64_t>(n);
}

std::int64_t CFileAudioSource::Seek(std::int64_t offset, int whence) {
    if (!file_ || fseeko(file_, offset, whence) != 0) return -1;
    return ftello(file_);
}

std::int64_t CFileAudioSource::Tell() { return file_ ? ftello(file_) : -1; }

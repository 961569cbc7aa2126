// WAVE files (RIFF and RIFX) through libsndfile, read through the CAudioSource so that a file and a
// block in memory go the same way. Other forms libsndfile knows are not taken: the CD writer adds
// WAV and MP3 files.
#include <sndfile.h>

#include <cctype>
#include <cstring>

#include "platform/cdkit/audio_file_info.h"

namespace {

sf_count_t VioSize(void* user) { return static_cast<CAudioSource*>(user)->Size(); }
sf_count_t VioSeek(sf_count_t offset, int whence, void* user) {
    return static_cast<CAudioSource*>(user)->Seek(offset, whence);
}
sf_count_t VioRead(void* ptr, sf_count_t count, void* user) {
    const std::int64_t n = static_cast<CAudioSource*>(user)->Read(ptr, count);
    return n < 0 ? 0 : n;
}
sf_count_t VioWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t VioTell(void* user) { return static_cast<CAudioSource*>(user)->Tell(); }

class SndFile {
public:
    explicit SndFile(CAudioSource& source) {
        source.Seek(0, SEEK_SET);
        SF_VIRTUAL_IO io{&VioSize, &VioSeek, &VioRead, &VioWrite, &VioTell};
        file_ = sf_open_virtual(&io, SFM_READ, &info_, &source);
        if (!file_) error_ = sf_error(nullptr);
    }
    ~SndFile() {
        if (file_) sf_close(file_);
    }
    SndFile(const SndFile&) = delete;
    SndFile& operator=(const SndFile&) = delete;
    SNDFILE* get() const { return file_; }
    const SF_INFO& info() const { return info_; }
    int error() const { return error_; }

private:
    SF_INFO info_{};
    SNDFILE* file_ = nullptr;
    int error_ = 0;
};

std::uint32_t Get32(const std::uint8_t* p, bool bigEndian) {
    return bigEndian
               ? (std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3])
               : (std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0]);
}

// What a RIFF (or RIFX) WAVE file's chunks claim, checked before libsndfile reads it: every chunk,
// and every entry of a LIST chunk, must fit in what holds it (a last chunk may lack its pad
// byte), and there must be a "fmt " and a "data" chunk. A file that claims more than it holds
// lies about its sizes (and such a claim inside an INFO list stalls libsndfile).
enum class Riff { Sound, Lies, NotWave };

Riff CheckRiff(CAudioSource& source) {
    std::uint8_t head[12];
    if (!source.ReadAt(0, head, 12)) return Riff::NotWave;
    const bool big = std::memcmp(head, "RIFX", 4) == 0;
    if ((!big && std::memcmp(head, "RIFF", 4) != 0) || std::memcmp(head + 8, "WAVE", 4) != 0)
        return Riff::NotWave;
    const std::int64_t size = source.Size();
    bool format = false, data = false;
    std::int64_t at = 12;
    for (int chunks = 0; at + 8 <= size; ++chunks) {
        std::uint8_t chunk[12];
        if (chunks > 4096 || !source.ReadAt(at, chunk, 8)) return Riff::Lies;
        const std::int64_t length = Get32(chunk + 4, big);
        const std::int64_t body = at + 8;
        if (length > size - body) return Riff::Lies;
        if (std::memcmp(chunk, "fmt ", 4) == 0) format = true;
        if (std::memcmp(chunk, "data", 4) == 0) data = true;
        if (std::memcmp(chunk, "LIST", 4) == 0 && length >= 4) {
            // type, then entries of id, length, text
            std::int64_t in = body + 4;
            for (int entries = 0; in + 8 <= body + length; ++entries) {
                if (entries > 4096 || !source.ReadAt(in, chunk, 8)) return Riff::Lies;
                const std::int64_t entry = Get32(chunk + 4, big);
                if (entry > body + length - in - 8) return Riff::Lies;
                in += 8 + entry + (entry & 1);
            }
        }
        at = body + length + (length & 1);
    }
    return format && data ? Riff::Sound : Riff::Lies;
}

int BitsOf(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_ULAW:
        case SF_FORMAT_ALAW:
            return 8;
        case SF_FORMAT_PCM_16:
            return 16;
        case SF_FORMAT_PCM_24:
            return 24;
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_FLOAT:
            return 32;
        case SF_FORMAT_DOUBLE:
            return 64;
        case SF_FORMAT_IMA_ADPCM:
        case SF_FORMAT_MS_ADPCM:
            return 4;
        default:
            return 0;
    }
}

std::string FormatName(int format, int which) {
    SF_FORMAT_INFO f{};
    f.format = format & which;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &f, sizeof f) != 0 || !f.name) return {};
    return f.name;
}

std::string Text(SNDFILE* file, int which) {
    const char* s = sf_get_string(file, which);
    return s ? s : "";
}

int LeadingYear(const std::string& text) {
    int year = 0, digits = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        if (++digits > 4) break;
        year = year * 10 + (c - '0');
    }
    return digits == 4 ? year : 0;
}

}  // namespace

AudioFileInfo ReadWaveInfo(CAudioSource& source) {
    AudioFileInfo out;
    const Riff riff = CheckRiff(source);
    if (riff != Riff::Sound) {
        out.error = riff == Riff::Lies ? kAudioCorrupted : kAudioUnsupported;
        return out;
    }
    SndFile file(source);
    if (!file.get()) {
        out.error = file.error() == SF_ERR_UNRECOGNISED_FORMAT || file.error() == SF_ERR_UNSUPPORTED_ENCODING
                        ? kAudioUnsupported
                    : file.error() == SF_ERR_SYSTEM ? kAudioReadError
                                                    : kAudioCorrupted;
        return out;
    }
    const SF_INFO& info = file.info();
    if (info.samplerate <= 0 || info.channels <= 0 || info.frames < 0) {
        out.error = kAudioCorrupted;
        return out;
    }
    out.frequency = info.samplerate;
    out.channels = info.channels;
    out.samples = info.frames;
    // Milliseconds of sound; a frame count beyond what 64 bits of milliseconds hold is a lie.
    if (info.frames > INT64_MAX / 1000) {
        out.error = kAudioCorrupted;
        return out;
    }
    out.durationMs = info.frames * 1000 / info.samplerate;
    out.bitsPerSample = BitsOf(info.format);
    out.bitRate = static_cast<std::int64_t>(info.samplerate) * info.channels * out.bitsPerSample;
    if (out.bitRate == 0 && out.durationMs > 0) out.bitRate = source.Size() * 8 * 1000 / out.durationMs;
    const std::string major = FormatName(info.format, SF_FORMAT_TYPEMASK);
    const std::string minor = FormatName(info.format, SF_FORMAT_SUBMASK);
    out.format = minor.empty() ? major : major + ", " + minor;
    return out;
}

bool ReadWaveTags(CAudioSource& source, AudioTags& tags) {
    if (CheckRiff(source) != Riff::Sound) return false;
    SndFile file(source);
    if (!file.get()) return false;
    tags.title = Text(file.get(), SF_STR_TITLE);
    tags.artist = Text(file.get(), SF_STR_ARTIST);
    tags.album = Text(file.get(), SF_STR_ALBUM);
    tags.copyright = Text(file.get(), SF_STR_COPYRIGHT);
    tags.comments = Text(file.get(), SF_STR_COMMENT);
    tags.year = LeadingYear(Text(file.get(), SF_STR_DATE));
    tags.genreText = Text(file.get(), SF_STR_GENRE);
    tags.genre = tags.genreText.empty() ? 255 : Id3GenreNumber(tags.genreText);
    return true;
}

// MPEG audio files through libmpg123, read through the CAudioSource.
#include <mpg123.h>

#include <cctype>
#include <cstring>

#include "platform/cdkit/audio_file_info.h"

namespace {

mpg123_ssize_t HandleRead(void* handle, void* buffer, size_t count) {
    const std::int64_t n = static_cast<CAudioSource*>(handle)->Read(buffer, static_cast<std::int64_t>(count));
    return n < 0 ? -1 : static_cast<mpg123_ssize_t>(n);
}
off_t HandleSeek(void* handle, off_t offset, int whence) {
    return static_cast<off_t>(static_cast<CAudioSource*>(handle)->Seek(offset, whence));
}

// Owns one libmpg123 handle that reads through the two callbacks. The source is only borrowed: it
// has to outlive this object, and as no cleanup callback is set, closing the handle leaves the
// source alone.
class Mpg123 {
public:
    explicit Mpg123(CAudioSource& source) {
        source.Seek(0, SEEK_SET);
        int error = MPG123_OK;
        handle_ = mpg123_new(nullptr, &error);
        if (!handle_) return;
        mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
        // The scan has to find ID3 tags and the frames' count however the file begins.
        if (mpg123_replace_reader_handle(handle_, &HandleRead, &HandleSeek, nullptr) != MPG123_OK ||
            mpg123_open_handle(handle_, &source) != MPG123_OK)
            return;
        open_ = true;
    }
    ~Mpg123() {
        if (handle_) {
            if (open_) mpg123_close(handle_);
            mpg123_delete(handle_);
        }
    }
    Mpg123(const Mpg123&) = delete;
    Mpg123& operator=(const Mpg123&) = delete;
    // Null when either creating or opening failed, so callers test this one result; a handle that
    // was made but not opened is still deleted by the destructor.
    mpg123_handle* get() const { return open_ ? handle_ : nullptr; }

private:
    mpg123_handle* handle_ = nullptr;
    bool open_ = false;
};

std::uint32_t Be32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// What an encoder's header frame ("Xing", "Info" or "VBRI") at the start of the stream claims:
// the number of frames after it and the bytes of the stream (-1 where it says nothing).
struct HeaderClaim {
    std::int64_t frames = -1;
    std::int64_t bytes = -1;
};

// Finds the first frame behind an ID3v2 tag and reads the encoder's counts from it without
// decoding. If 64 bytes cannot be read there, or they do not begin with a frame sync, nothing is
// claimed.
HeaderClaim ReadHeaderClaim(CAudioSource& source) {
    HeaderClaim claim;
    std::uint8_t id3[10];
    std::int64_t at = 0;
    if (source.ReadAt(0, id3, 10) && std::memcmp(id3, "ID3", 3) == 0) {
        // The tag's size has seven bits a byte: 00 00 02 01 is 2 * 128 + 1 = 257, which with the
        // 10-byte header puts the frame at 267.
        at = 10 + ((id3[6] & 0x7F) << 21 | (id3[7] & 0x7F) << 14 | (id3[8] & 0x7F) << 7 | (id3[9] & 0x7F));
        if (id3[5] & 0x10) at += 10;  // a footer
    }
    std::uint8_t frame[64];
    if (!source.ReadAt(at, frame, sizeof frame) || frame[0] != 0xFF || (frame[1] & 0xE0) != 0xE0)
        return claim;
    const bool mpeg1 = (frame[1] & 0x18) == 0x18;
    const bool mono = (frame[3] & 0xC0) == 0xC0;
    // The Xing mark follows the 4-byte frame header and the side information, whose size depends
    // on version and channels; MPEG-1 stereo puts it at 4 + 32 = 36.
    const int side = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    const std::uint8_t* xing = frame + 4 + side;
    if (std::memcmp(xing, "Xing", 4) == 0 || std::memcmp(xing, "Info", 4) == 0) {
        const std::uint32_t flags = Be32(xing + 4);
        const std::uint8_t* field = xing + 8;
        // The fields are packed: each is there only when its flag is set, so without a frame count
        // the byte count sits four bytes earlier.
        if (flags & 1) {
            claim.frames = Be32(field);
            field += 4;
        }
        if (flags & 2) claim.bytes = Be32(field);
    } else if (std::memcmp(frame + 36, "VBRI", 4) == 0) {
        claim.bytes = Be32(frame + 46);
        claim.frames = Be32(frame + 50);
    }
    return claim;
}

std::string Str(const mpg123_string* s) {
    if (!s || !s->p || s->fill == 0) return {};
    return std::string(s->p, strnlen(s->p, s->fill));
}

// ID3v1 fields have a fixed width, padded with zeros or spaces, and have no closing zero when
// full.
std::string Fixed(const char* p, std::size_t n) {
    std::string s(p, strnlen(p, n));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Takes the year from a date such as 2004-05-01; 0 means that the text does not begin with four
// digits.
int LeadingYear(const std::string& text) {
    if (text.size() < 4) return 0;
    int year = 0;
    for (int i = 0; i < 4; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return 0;
        year = year * 10 + (text[i] - '0');
    }
    return year;
}

// An ID3v2 genre: "(8)", "8", "(8)Jazz" or a name.
void ReadGenre(const std::string& text, AudioTags& tags) {
    std::size_t i = text.size() > 1 && text[0] == '(' ? 1 : 0;
    int number = 0, digits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && digits < 4) {
        number = number * 10 + (text[i++] - '0');
        ++digits;
    }
    // A number counts only when the text ends or a bracket closes right after it: "(8)Jazz" is
    // genre 8 and its suffix is dropped, while "80s" is a name. Stopping at four digits keeps the
    // sum small, and numbers above 255 become 255.
    if (digits > 0 && (i == text.size() || text[i] == ')')) {
        tags.genre = number <= 255 ? number : 255;
        tags.genreText = Id3GenreName(tags.genre);
        return;
    }
    tags.genreText = text;
    tags.genre = Id3GenreNumber(text);
}

}  // namespace

AudioFileInfo ReadMp3Info(CAudioSource& source) {
    AudioFileInfo out;
    Mpg123 mp3(source);
    long rate = 0;
    int channels = 0, encoding = 0;
    if (!mp3.get() || mpg123_getformat(mp3.get(), &rate, &channels, &encoding) != MPG123_OK || rate <= 0 ||
        channels <= 0) {
        // A stream that could not be opened is a read error; one that opened but gave no usable
        // format is unsupported.
        out.error = mp3.get() ? kAudioUnsupported : kAudioReadError;
        return out;
    }
    mpg123_frameinfo2 frame{};
    // The scan goes through the whole stream, so that the lengths below are counted rather than
    // estimated.
    if (mpg123_info2(mp3.get(), &frame) != MPG123_OK || mpg123_scan(mp3.get()) != MPG123_OK) {
        out.error = kAudioCorrupted;
        return out;
    }
    const off_t samples = mpg123_length(mp3.get());
    const off_t frames = mpg123_framelength(mp3.get());
    const HeaderClaim claim = ReadHeaderClaim(source);
    // A header that promises more than was found marks the file as corrupted. One frame of slack
    // is allowed: with 999 frames counted, a claim of 1000 passes and 1001 does not.
    if (samples < 0 || frames < 0 || (claim.frames >= 0 && claim.frames > frames + 1) ||
        (claim.bytes >= 0 && claim.bytes > source.Size())) {
        out.error = kAudioCorrupted;
        return out;
    }
    out.frequency = static_cast<int>(rate);
    out.channels = channels;
    out.samples = samples;
    out.durationMs = static_cast<std::int64_t>(samples) * 1000 / rate;
    out.bitsPerSample = 16;
    out.bitRate = static_cast<std::int64_t>(frame.bitrate) * 1000;
    // One frame's rate says little about a variable-rate file, so the mean is taken over the whole
    // file, tags included: 2000000 bytes in 100000 ms give 160000 bits a second.
    if (frame.vbr != MPG123_CBR && out.durationMs > 0)
        out.bitRate = source.Size() * 8 * 1000 / out.durationMs;
    const char* version = frame.version == MPG123_1_0 ? "1" : frame.version == MPG123_2_0 ? "2" : "2.5";
    out.format = std::string("MPEG-") + version + " Layer " + std::to_string(frame.layer);
    return out;
}

// Takes ID3v1 first and lets ID3v2 overwrite it field by field. False means that the stream could
// not be decoded or scanned; a file without tags still gives true.
bool ReadMp3Tags(CAudioSource& source, AudioTags& tags) {
    Mpg123 mp3(source);
    long rate = 0;
    int channels = 0, encoding = 0;
    if (!mp3.get() || mpg123_getformat(mp3.get(), &rate, &channels, &encoding) != MPG123_OK ||
        mpg123_scan(mp3.get()) != MPG123_OK)
        return false;
    mpg123_id3v1* v1 = nullptr;
    mpg123_id3v2* v2 = nullptr;
    if (mpg123_id3(mp3.get(), &v1, &v2) != MPG123_OK) return true;
    if (v1) {
        tags.title = Fixed(v1->title, sizeof v1->title);
        tags.artist = Fixed(v1->artist, sizeof v1->artist);
        tags.album = Fixed(v1->album, sizeof v1->album);
        tags.comments = Fixed(v1->comment, sizeof v1->comment);
        tags.year = LeadingYear(Fixed(v1->year, sizeof v1->year));
        tags.genre = v1->genre;
        tags.genreText = Id3GenreName(v1->genre);
    }
    if (v2) {
        auto take = [](std::string& field, const mpg123_string* s) {
            // An empty ID3v2 field leaves the ID3v1 value standing.
            if (std::string t = Str(s); !t.empty()) field = t;
        };
        take(tags.title, v2->title);
        take(tags.artist, v2->artist);
        take(tags.album, v2->album);
        take(tags.comments, v2->comment);
        if (int year = LeadingYear(Str(v2->year))) tags.year = year;
        if (std::string g = Str(v2->genre); !g.empty()) ReadGenre(g, tags);
        for (std::size_t i = 0; v2->text && i < v2->texts; ++i) {
            const mpg123_text& t = v2->text[i];
            if (std::memcmp(t.id, "TCOP", 4) == 0) take(tags.copyright, &t.text);
            if (std::memcmp(t.id, "TDRC", 4) == 0 && tags.year == 0) tags.year = LeadingYear(Str(&t.text));
        }
    }
    return true;
}

/*
 * Decodes a WAV file by walking its RIFF chunks. The format chunk fills in the sample layout, and
 * the first data chunk after it is converted to stereo floats and ends the walk; other chunks are
 * skipped. A data chunk that comes before any format chunk fails, because the layout is then still
 * zero.
 */
#include "platform/wave_sound.h"

#include <cstring>

namespace ly {
namespace {

constexpr int kPcm = 1;
constexpr int kFloat = 3;
constexpr int kExtensible = 0xFFFE;
constexpr std::uint32_t kMinRate = 1000;
constexpr std::uint32_t kMaxRate = 384000;

// Builds the value byte by byte from the highest, so the result does not depend on the host's byte
// order or on alignment.
std::uint32_t Le(const std::uint8_t* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

bool Tag(const std::uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

// One sample of BITS bits at P as -1..1.
float Sample(const std::uint8_t* p, int format, int bits) {
    if (format == kFloat) {
        float f = 0;
        const std::uint32_t word = Le(p, 4);
        std::memcpy(&f, &word, sizeof f);
        // A damaged file's NaNs and huge values play as silence or full scale.
        if (!(f == f)) return 0.0f;
        return f > 1.0f ? 1.0f : f < -1.0f ? -1.0f : f;
    }
    switch (bits) {
        case 8:
            // 8-bit samples are unsigned with silence at 128: 0 gives -1 and 255 gives 127/128.
            return (int(p[0]) - 128) / 128.0f;
        case 16:
            return std::int16_t(Le(p, 2)) / 32768.0f;
        case 24:
            // The shift moves the sample's sign bit to the top of the word: 0x800000 becomes
            // 0x80000000, which is -1.
            return std::int32_t(Le(p, 3) << 8) / 2147483648.0f;
        default:
            return std::int32_t(Le(p, 4)) / 2147483648.0f;
    }
}

}  // namespace

bool DecodeWave(std::span<const std::uint8_t> bytes, WaveSound& sound) {
    // Clears old contents first, so a failed decode leaves an empty sound.
    sound = WaveSound{};
    if (bytes.size() < 12 || !Tag(bytes.data(), "RIFF") || !Tag(bytes.data() + 8, "WAVE")) return false;
    int format = 0, channels = 0, bits = 0;
    std::uint32_t rate = 0;
    std::size_t at = 12;
    // The subtraction cannot wrap because at stays within the size: a chunk larger than the room
    // left ends the walk before at moves.
    while (bytes.size() - at >= 8) {
        const std::uint8_t* chunk = bytes.data() + at;
        const std::size_t length = Le(chunk + 4, 4);
        const std::size_t room = bytes.size() - at - 8;
        if (Tag(chunk, "fmt ")) {
            // The fields read below take 16 bytes, so a shorter chunk would be read past its end.
            if (length < 16 || length > room) return false;
            format = int(Le(chunk + 8, 2));
            channels = int(Le(chunk + 10, 2));
            rate = Le(chunk + 12, 4);
            bits = int(Le(chunk + 22, 2));
            // The extensible format names the real one in the first two bytes of its subformat.
            if (format == kExtensible) format = length >= 40 ? int(Le(chunk + 32, 2)) : 0;
        } else if (Tag(chunk, "data")) {
            const bool known = (format == kPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) ||
                               (format == kFloat && bits == 32);
            if (!known || channels < 1 || channels > 2 || rate < kMinRate || rate > kMaxRate) return false;
            const std::size_t frameBytes = std::size_t(channels) * std::size_t(bits / 8);
            // Whole frames that are really present: a length of 10 with 7 bytes left and frames of
            // 4 bytes gives 1. This also bounds the reserve below by the file's size, whatever
            // length the chunk claims.
            const std::size_t count = (length < room ? length : room) / frameBytes;
            sound.sampleRate = int(rate);
            sound.frames.reserve(count * 2);
            for (std::size_t i = 0; i < count; ++i) {
                const std::uint8_t* frame = chunk + 8 + i * frameBytes;
                const float left = Sample(frame, format, bits);
                const float right = channels == 2 ? Sample(frame + bits / 8, format, bits) : left;
                sound.frames.push_back(left);
                sound.frames.push_back(right);
            }
            return true;
        }
        // Chunks are padded to an even length.
        const std::size_t step = length + (length & 1);
        if (step > room) return false;
        at += 8 + step;
    }
    return false;
}

}  // namespace ly

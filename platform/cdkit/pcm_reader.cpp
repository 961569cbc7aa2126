/*
 * Turns a sound file into CD audio through two layers. A FrameDecoder, over libsndfile or
 * libmpg123, yields stereo 16-bit frames at the file's own rate; a CPcmReader passes them on
 * directly when that rate is 44100 and through libsamplerate otherwise. CPcmReader::Open picks the
 * decoder and AtCdRate the reader. The reader owns its decoder and the decoder its library handle,
 * so destroying the reader closes the file.
 */
#include "platform/cdkit/pcm_reader.h"

#include <mpg123.h>
#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <vector>

#include "platform/cdkit/audio_file_info.h"

namespace {

constexpr int kCdRate = 44100;
// Frames decoded or resampled at a time.
constexpr int kBlockFrames = 4096;

// COUNT is in frames, so 2 * COUNT samples and 4 * COUNT bytes are written. Taking the bytes by
// shifting gives the same order on any machine: -2 becomes FE FF.
void PutLittleEndian(const short* frames, long count, std::uint8_t* out) {
    for (long i = 0; i < 2 * count; ++i) {
        out[2 * i] = static_cast<std::uint8_t>(frames[i] & 0xFF);
        out[2 * i + 1] = static_cast<std::uint8_t>((frames[i] >> 8) & 0xFF);
    }
}

// A decoder's stereo 16-bit frames at the file's own rate.
class FrameDecoder {
public:
    virtual ~FrameDecoder() = default;
    // Fills up to COUNT frames (left, right) of OUT; the count filled, 0 at the end.
    virtual long Decode(short* out, long count) = 0;
};

class SndDecoder : public FrameDecoder {
public:
    SndDecoder(SNDFILE* file, int channels) : file_(file), channels_(channels) {}
    ~SndDecoder() override { sf_close(file_); }
    long Decode(short* out, long count) override {
        // libsndfile delivers whole frames with all the file's channels, so the buffer needs COUNT
        // times the channels.
        buffer_.resize(static_cast<std::size_t>(count) * channels_);
        const sf_count_t got = sf_readf_short(file_, buffer_.data(), count);
        for (sf_count_t i = 0; i < got; ++i) {
            const short* frame = buffer_.data() + static_cast<std::size_t>(i) * channels_;
            // Mono is doubled; channels past two are dropped.
            out[2 * i] = frame[0];
            out[2 * i + 1] = channels_ > 1 ? frame[1] : frame[0];
        }
        return got > 0 ? static_cast<long>(got) : 0;
    }

private:
    SNDFILE* file_;
    int channels_;
    std::vector<short> buffer_;
};

class Mp3Decoder : public FrameDecoder {
public:
    explicit Mp3Decoder(mpg123_handle* handle) : handle_(handle) {}
    ~Mp3Decoder() override {
        mpg123_close(handle_);
        mpg123_delete(handle_);
    }
    // Relies on Open having fixed the output to 16-bit stereo, 4 bytes a frame. MPG123_DONE and
    // MPG123_NEW_FORMAT can arrive together with decoded bytes, so those are counted too.
    long Decode(short* out, long count) override {
        std::size_t done = 0;
        const int rc = mpg123_read(handle_, out, static_cast<std::size_t>(count) * 4, &done);
        if (rc != MPG123_OK && rc != MPG123_DONE && rc != MPG123_NEW_FORMAT) return 0;
        return static_cast<long>(done / 4);
    }

private:
    mpg123_handle* handle_;
};

// Frames at the CD's rate as they are decoded.
class DirectPcm : public CPcmReader {
public:
    explicit DirectPcm(std::unique_ptr<FrameDecoder> decoder) : decoder_(std::move(decoder)) {}
    int Read(std::uint8_t* out, int bytes) override {
        // One call gives at most 4096 frames, or 16384 bytes, however much is asked for, so a
        // shorter answer does not mean the end; only 0 does.
        const long count = decoder_->Decode(frames_, std::min<long>(bytes / 4, kBlockFrames));
        PutLittleEndian(frames_, count, out);
        return static_cast<int>(count * 4);
    }

private:
    std::unique_ptr<FrameDecoder> decoder_;
    short frames_[2 * kBlockFrames];
};

// Frames of another rate, converted to the CD's by libsamplerate.
class ResampledPcm : public CPcmReader {
public:
    // The callback gets this object's address, so the object must stay where it is, and copying is
    // deleted. The ratio is output over input: 48000 Hz gives 0.91875.
    ResampledPcm(std::unique_ptr<FrameDecoder> decoder, int rate)
        : decoder_(std::move(decoder)), ratio_(static_cast<double>(kCdRate) / rate) {
        int error = 0;
        state_ = src_callback_new(&ResampledPcm::Feed, SRC_SINC_MEDIUM_QUALITY, 2, &error, this);
    }
    ~ResampledPcm() override {
        if (state_) src_delete(state_);
    }
    ResampledPcm(const ResampledPcm&) = delete;
    ResampledPcm& operator=(const ResampledPcm&) = delete;
    bool IsReady() const { return state_ != nullptr; }

    int Read(std::uint8_t* out, int bytes) override {
        const long wanted = std::min<long>(bytes / 4, kBlockFrames);
        const long got = wanted > 0 ? src_callback_read(state_, ratio_, wanted, output_) : 0;
        if (got <= 0) return 0;
        short frames[2 * kBlockFrames];
        src_float_to_short_array(output_, frames, static_cast<int>(2 * got));
        PutLittleEndian(frames, got, out);
        return static_cast<int>(got * 4);
    }

private:
    // libsamplerate calls this from src_callback_read whenever it needs input; 0 frames tell it
    // that the input is over.
    static long Feed(void* self, float** data) {
        auto* me = static_cast<ResampledPcm*>(self);
        short frames[2 * kBlockFrames];
        const long got = me->decoder_->Decode(frames, kBlockFrames);
        // The floats go into a member because libsamplerate still reads them after this returns.
        src_short_to_float_array(frames, me->input_, static_cast<int>(2 * got));
        *data = me->input_;
        return got;
    }

    std::unique_ptr<FrameDecoder> decoder_;
    double ratio_;
    SRC_STATE* state_ = nullptr;
    float input_[2 * kBlockFrames];
    float output_[2 * kBlockFrames];
};

// Null when the ratio is outside libsamplerate's range or the converter could not be made; the
// decoder is then freed along with its file.
std::unique_ptr<CPcmReader> AtCdRate(std::unique_ptr<FrameDecoder> decoder, int rate) {
    if (rate == kCdRate) return std::make_unique<DirectPcm>(std::move(decoder));
    if (!src_is_valid_ratio(static_cast<double>(kCdRate) / rate)) return nullptr;
    auto resampled = std::make_unique<ResampledPcm>(std::move(decoder), rate);
    if (!resampled->IsReady()) return nullptr;
    return resampled;
}

}  // namespace

std::unique_ptr<CPcmReader> CPcmReader::Open(const std::string& path) {
    CFileAudioSource probe(path);
    if (!probe.IsOpen()) return nullptr;
    if (LooksLikeMp3(probe, path)) {
        mpg123_handle* h = mpg123_new(nullptr, nullptr);
        if (!h) return nullptr;
        // Forced stereo makes a mono stream come out as two equal channels, as SndDecoder does for
        // other files.
        mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_FORCE_STEREO, 0.0);
        // Stereo 16-bit samples in the machine's order at the stream's own rate.
        mpg123_format_none(h);
        const long* rates = nullptr;
        std::size_t rateCount = 0;
        mpg123_rates(&rates, &rateCount);
        // Each rate is allowed in 16-bit stereo only, so libmpg123 can keep the stream's rate but
        // cannot choose another sample layout.
        for (std::size_t i = 0; i < rateCount; ++i)
            mpg123_format(h, rates[i], MPG123_STEREO, MPG123_ENC_SIGNED_16);
        long rate = 0;
        int channels = 0, encoding = 0;
        if (mpg123_open(h, path.c_str()) != MPG123_OK) {
            // No decoder owns the handle yet, so it is deleted by hand; once Mp3Decoder has it,
            // every return frees it or passes it on.
            mpg123_delete(h);
            return nullptr;
        }
        auto decoder = std::make_unique<Mp3Decoder>(h);
        if (mpg123_getformat(h, &rate, &channels, &encoding) != MPG123_OK || rate <= 0) return nullptr;
        return AtCdRate(std::move(decoder), static_cast<int>(rate));
    }
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return nullptr;
    if (info.samplerate <= 0 || info.channels < 1) {
        sf_close(file);
        return nullptr;
    }
    return AtCdRate(std::make_unique<SndDecoder>(file, info.channels), info.samplerate);
}

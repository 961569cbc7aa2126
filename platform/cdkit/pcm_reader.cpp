#include "platform/cdkit/pcm_reader.h"

#include <mpg123.h>
#include <sndfile.h>

#include <vector>

#include "platform/cdkit/audio_file_info.h"

namespace {

constexpr int kCdRate = 44100;

class SndPcm : public CPcmReader {
public:
    SndPcm(SNDFILE* file, int channels) : file_(file), channels_(channels) {}
    ~SndPcm() override { sf_close(file_); }
    int Read(std::uint8_t* out, int bytes) override {
        const int frames = bytes / 4;
        buffer_.resize(static_cast<std::size_t>(frames) * channels_);
        const sf_count_t got = sf_readf_short(file_, buffer_.data(), frames);
        for (sf_count_t i = 0; i < got; ++i) {
            const short l = buffer_[static_cast<std::size_t>(i) * channels_];
            const short r = channels_ > 1 ? buffer_[static_cast<std::size_t>(i) * channels_ + 1] : l;
            out[4 * i] = static_cast<std::uint8_t>(l & 0xFF);
            out[4 * i + 1] = static_cast<std::uint8_t>((l >> 8) & 0xFF);
            out[4 * i + 2] = static_cast<std::uint8_t>(r & 0xFF);
            out[4 * i + 3] = static_cast<std::uint8_t>((r >> 8) & 0xFF);
        }
        return static_cast<int>(got * 4);
    }

private:
    SNDFILE* file_;
    int channels_;
    std::vector<short> buffer_;
};

class Mp3Pcm : public CPcmReader {
public:
    explicit Mp3Pcm(mpg123_handle* handle) : handle_(handle) {}
    ~Mp3Pcm() override {
        mpg123_close(handle_);
        mpg123_delete(handle_);
    }
    int Read(std::uint8_t* out, int bytes) override {
        std::size_t done = 0;
        const int rc = mpg123_read(handle_, out, static_cast<std::size_t>(bytes), &done);
        if (rc != MPG123_OK && rc != MPG123_DONE && rc != MPG123_NEW_FORMAT) return 0;
        return static_cast<int>(done) & ~3;
    }

private:
    mpg123_handle* handle_;
};

}  // namespace

std::unique_ptr<CPcmReader> CPcmReader::Open(const std::string& path) {
    CFileAudioSource probe(path);
    if (!probe.IsOpen()) return nullptr;
    if (LooksLikeMp3(probe, path)) {
        mpg123_handle* h = mpg123_new(nullptr, nullptr);
        if (!h) return nullptr;
        mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_FORCE_STEREO, 0.0);
        mpg123_format_none(h);
        mpg123_format(h, kCdRate, MPG123_STEREO, MPG123_ENC_SIGNED_16);
        if (mpg123_open(h, path.c_str()) != MPG123_OK) {
            mpg123_delete(h);
            return nullptr;
        }
        return std::make_unique<Mp3Pcm>(h);
    }
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return nullptr;
    if (info.samplerate != kCdRate || info.channels < 1) {
        sf_close(file);
        return nullptr;
    }
    return std::make_unique<SndPcm>(file, info.channels);
}

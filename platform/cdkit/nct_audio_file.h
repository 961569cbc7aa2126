#pragma once
// The burning kit's file control: opens an audio file and tells its length and format (our kit
// reads it with libsndfile or libmpg123, see audio_file_info.h). One file at a time; Close
// forgets it. Tests derive from it to give answers of their own.
#include <string>

#include "platform/cdkit/audio_file_info.h"

class CNCTAudioFile {
public:
    virtual ~CNCTAudioFile() = default;
    // Reads PATH; the error code and the values describe it until the next Open or Close. The
    // two further arguments are the kit's (0, 1) and change nothing here.
    virtual void Open(const std::string& path, int reserved = 0, int mode = 1);
    virtual void Close();
    long GetErrorCode() const { return info_.error; }
    long GetDuration() const { return Clamp(info_.durationMs); }
    long GetBitRate() const { return Clamp(info_.bitRate); }
    long GetBitsPerSample() const { return info_.bitsPerSample; }
    long GetFrequency() const { return info_.frequency; }
    long GetChannels() const { return info_.channels; }
    long GetSamples() const { return Clamp(info_.samples); }
    std::string GetFormat() const { return info_.format; }
    // Whether a file is open (Open was called and Close was not).
    bool IsOpen() const { return open_; }

protected:
    AudioFileInfo info_;
    bool open_ = false;

private:
    // The kit's values are 32-bit.
    static long Clamp(std::int64_t v) { return v > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<long>(v); }
};

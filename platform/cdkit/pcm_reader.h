#pragma once
// An audio file decoded for burning: 44.1 kHz, 16-bit, stereo, little-endian samples (the byte
// order libburn and the drives take for audio). Other rates are converted with libsamplerate
// (up to 256 times up or down); mono is doubled, channels past two are dropped.
#include <cstdint>
#include <memory>
#include <string>

class CPcmReader {
public:
    // Null when PATH cannot be decoded so.
    static std::unique_ptr<CPcmReader> Open(const std::string& path);
    virtual ~CPcmReader() = default;
    // Fills up to BYTES bytes (a multiple of 4) of BUFFER; the count filled, 0 at the end.
    virtual int Read(std::uint8_t* buffer, int bytes) = 0;
};

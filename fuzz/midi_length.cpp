// The CD writer's reading of a MIDI file's length before rendering it, on any bytes.
#include "platform/cdkit/midi_length.h"
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    double seconds = -1.0;
    if (ReadMidiLength({data, size}, seconds))
        lyfuzz::Check(seconds >= 0.0, "a file read has no negative length");
    return 0;
}

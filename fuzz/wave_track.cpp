// The CD writer's reading of a sound file through libsndfile (length, format and tags) and its
// check of a RIFF file's sizes, on any bytes.
#include "fuzz/fuzz_target.h"
#include "platform/cdkit/audio_file_info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CMemoryAudioSource source({data, size});
    const AudioFileInfo info = ReadWaveInfo(source);
    if (info.error == 0) {
        lyfuzz::Check(info.frequency > 0 && info.channels > 0, "a file read has a rate and channels");
        lyfuzz::Check(info.durationMs >= 0 && info.samples >= 0, "a file read has no negative length");
    }
    AudioTags tags;
    ReadWaveTags(source, tags);
    return 0;
}

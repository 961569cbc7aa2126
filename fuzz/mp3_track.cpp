// The CD writer's reading of an MPEG audio file through libmpg123 (length, format, ID3 tags) and
// its check of what the encoder's header frame claims, on any bytes.
#include "fuzz/fuzz_target.h"
#include "platform/cdkit/audio_file_info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CMemoryAudioSource source({data, size});
    const AudioFileInfo info = ReadMp3Info(source);
    if (info.error == 0) {
        lyfuzz::Check(info.frequency > 0 && info.channels > 0, "a file read has a rate and channels");
        lyfuzz::Check(info.durationMs >= 0 && info.samples >= 0, "a file read has no negative length");
    }
    AudioTags tags;
    ReadMp3Tags(source, tags);
    return 0;
}

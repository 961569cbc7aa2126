#pragma once
// What the CD writer reads from an audio file: its sound (length, rate, channels, format) and
// its tags. WAV files (RIFF and RIFX WAVE) are read with libsndfile, MP3 with libmpg123; other
// files are not taken. A file whose header claims more sound or bytes than it holds is refused
// as corrupted, so the list never shows (nor burns) a length the file does not have.
#include <cstdint>
#include <string>

#include "platform/cdkit/audio_source.h"

// The file control's error codes (0: none).
inline constexpr int kAudioAccessError = -18;  // the file cannot be opened
inline constexpr int kAudioCorrupted = -13;    // broken, or it lies about its sizes
inline constexpr int kAudioUnsupported = -12;  // not a format the readers know
inline constexpr int kAudioReadError = -20;    // reading failed

struct AudioFileInfo {
    int error = 0;
    std::int64_t durationMs = 0;
    std::int64_t bitRate = 0;  // bit/s
    int bitsPerSample = 0;
    int frequency = 0;  // Hz
    int channels = 0;
    std::int64_t samples = 0;  // per channel
    std::string format;
};

struct AudioTags {
    std::string title, artist, album, copyright, comments;
    int year = 0;
    // The ID3v1 genre number, or -1 when the file names a genre the table lacks (then
    // genreText holds it); 255 (ID3's "none") when there is no genre.
    int genre = 255;
    std::string genreText;
};

// Which reader takes a file: MP3 by its first bytes (an ID3v2 tag or an MPEG frame header) or,
// when those say nothing, its extension; the rest goes to the WAVE reader.
bool LooksLikeMp3(CAudioSource& source, const std::string& path);

AudioFileInfo ReadWaveInfo(CAudioSource& source);
AudioFileInfo ReadMp3Info(CAudioSource& source);
// False when the file cannot be read as such.
bool ReadWaveTags(CAudioSource& source, AudioTags& tags);
bool ReadMp3Tags(CAudioSource& source, AudioTags& tags);

// The file at PATH by its reader.
AudioFileInfo ReadAudioFileInfo(const std::string& path);
bool ReadAudioTags(const std::string& path, AudioTags& tags);

// The ID3v1 genre names (with the common extensions, numbers 0 to 147); "" for other numbers.
std::string Id3GenreName(int number);
// The number of a genre name (ignoring case), or -1.
int Id3GenreNumber(const std::string& name);

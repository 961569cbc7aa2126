/*
 * Sorts audio files between an MP3 reader and a WAVE reader, and maps genre numbers to names and
 * back. ReadAudioFileInfo and ReadAudioTags both open the file, let LooksLikeMp3 choose from its
 * first bytes or its extension, and hand the open source to the chosen reader. Both take the same
 * path, so a file's length and its tags come from the same kind of reader.
 */
#include "platform/cdkit/audio_file_info.h"

#include <strings.h>
#include <cstring>

namespace {

// The length test comes first: without it a name shorter than the tail would be compared from
// before its start. For "song.MP3" and ".mp3" the comparison begins at index 4.
bool EndsWithNoCase(const std::string& s, const char* tail) {
    const std::size_t n = std::strlen(tail);
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, tail) == 0;
}

// ID3v1 with Winamp's extensions.
const char* const kGenres[] = {
    "Blues",
    "Classic Rock",
    "Country",
    "Dance",
    "Disco",
    "Funk",
    "Grunge",
    "Hip-Hop",
    "Jazz",
    "Metal",
    "New Age",
    "Oldies",
    "Other",
    "Pop",
    "R&B",
    "Rap",
    "Reggae",
    "Rock",
    "Techno",
    "Industrial",
    "Alternative",
    "Ska",
    "Death Metal",
    "Pranks",
    "Soundtrack",
    "Euro-Techno",
    "Ambient",
    "Trip-Hop",
    "Vocal",
    "Jazz+Funk",
    "Fusion",
    "Trance",
    "Classical",
    "Instrumental",
    "Acid",
    "House",
    "Game",
    "Sound Clip",
    "Gospel",
    "Noise",
    "AlternRock",
    "Bass",
    "Soul",
    "Punk",
    "Space",
    "Meditative",
    "Instrumental Pop",
    "Instrumental Rock",
    "Ethnic",
    "Gothic",
    "Darkwave",
    "Techno-Industrial",
    "Electronic",
    "Pop-Folk",
    "Eurodance",
    "Dream",
    "Southern Rock",
    "Comedy",
    "Cult",
    "Gangsta",
    "Top 40",
    "Christian Rap",
    "Pop/Funk",
    "Jungle",
    "Native American",
    "Cabaret",
    "New Wave",
    "Psychadelic",
    "Rave",
    "Showtunes",
    "Trailer",
    "Lo-Fi",
    "Tribal",
    "Acid Punk",
    "Acid Jazz",
    "Polka",
    "Retro",
    "Musical",
    "Rock & Roll",
    "Hard Rock",
    "Folk",
    "Folk-Rock",
    "National Folk",
    "Swing",
    "Fast Fusion",
    "Bebob",
    "Latin",
    "Revival",
    "Celtic",
    "Bluegrass",
    "Avantgarde",
    "Gothic Rock",
    "Progressive Rock",
    "Psychedelic Rock",
    "Symphonic Rock",
    "Slow Rock",
    "Big Band",
    "Chorus",
    "Easy Listening",
    "Acoustic",
    "Humour",
    "Speech",
    "Chanson",
    "Opera",
    "Chamber Music",
    "Sonata",
    "Symphony",
    "Booty Bass",
    "Primus",
    "Porn Groove",
    "Satire",
    "Slow Jam",
    "Club",
    "Tango",
    "Samba",
    "Folklore",
    "Ballad",
    "Power Ballad",
    "Rhythmic Soul",
    "Freestyle",
    "Duet",
    "Punk Rock",
    "Drum Solo",
    "A capella",
    "Euro-House",
    "Dance Hall",
    "Goa",
    "Drum & Bass",
    "Club-House",
    "Hardcore",
    "Terror",
    "Indie",
    "BritPop",
    "Negerpunk",
    "Polsk Punk",
    "Beat",
    "Christian Gangsta Rap",
    "Heavy Metal",
    "Black Metal",
    "Crossover",
    "Contemporary Christian",
    "Christian Rock",
    "Merengue",
    "Salsa",
    "Thrash Metal",
    "Anime",
    "JPop",
    "Synthpop",
};
// A genre's number is its index in the table (0 is Blues, 17 is Rock), so entries may be added at
// the end but not moved or removed.
constexpr int kGenreCount = static_cast<int>(sizeof kGenres / sizeof kGenres[0]);

}  // namespace

// Numbers outside the table, such as the 255 of a file without a genre, give an empty name.
std::string Id3GenreName(int number) { return number >= 0 && number < kGenreCount ? kGenres[number] : ""; }

// Whole names are compared, so "rock" gives 17 and does not stop at "Classic Rock", number 1.
int Id3GenreNumber(const std::string& name) {
    for (int i = 0; i < kGenreCount; ++i)
        if (strcasecmp(kGenres[i], name.c_str()) == 0) return i;
    return -1;
}

bool LooksLikeMp3(CAudioSource& source, const std::string& path) {
    std::uint8_t head[4] = {};
    if (source.ReadAt(0, head, 4)) {
        if (std::memcmp(head, "ID3", 3) == 0) return true;
        // A known container is refused before the extension is looked at, so a WAVE file named
        // .mp3 still goes to the WAVE reader.
        if (std::memcmp(head, "RIFF", 4) == 0 || std::memcmp(head, "RIFX", 4) == 0 ||
            std::memcmp(head, "RF64", 4) == 0 || std::memcmp(head, "FORM", 4) == 0)
            return false;
        // An MPEG frame starts with eleven set bits, and layer bits of 00 are reserved. FF FB
        // passes (FB & 06 is 02); FF F1 does not (F1 & 06 is 0) and is left to the extension.
        if (head[0] == 0xFF && (head[1] & 0xE0) == 0xE0 && (head[1] & 0x06) != 0) return true;
    }
    // Files shorter than four bytes also end up here.
    return EndsWithNoCase(path, ".mp3") || EndsWithNoCase(path, ".mp2") || EndsWithNoCase(path, ".mpa");
}

AudioFileInfo ReadAudioFileInfo(const std::string& path) {
    CFileAudioSource source(path);
    if (!source.IsOpen()) {
        AudioFileInfo info;
        info.error = kAudioAccessError;
        return info;
    }
    // The check has moved the source's position, so a reader cannot count on starting at byte 0.
    return LooksLikeMp3(source, path) ? ReadMp3Info(source) : ReadWaveInfo(source);
}

bool ReadAudioTags(const std::string& path, AudioTags& tags) {
    CFileAudioSource source(path);
    // TAGS keeps what the caller had in it when the file does not open.
    if (!source.IsOpen()) return false;
    return LooksLikeMp3(source, path) ? ReadMp3Tags(source, tags) : ReadWaveTags(source, tags);
}

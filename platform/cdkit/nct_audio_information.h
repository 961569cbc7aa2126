#pragma once
// The burning kit's information control: the tags of an audio file (WAV INFO chunks through
// libsndfile, ID3v1 and ID3v2 through libmpg123).
#include <string>

#include "platform/cdkit/audio_file_info.h"

class CNCTAudioInformation {
public:
    virtual ~CNCTAudioInformation() = default;
    // Whether the tags of PATH can be read: it is an audio file the kit reads.
    virtual bool CanReadTags(const std::string& path);
    // Reads the tags of PATH (empty ones when there are none).
    virtual void Open(const std::string& path);
    std::string GetTitle() const { return tags_.title; }
    std::string GetArtist() const { return tags_.artist; }
    std::string GetAlbum() const { return tags_.album; }
    std::string GetCopyright() const { return tags_.copyright; }
    std::string GetComments() const { return tags_.comments; }
    long GetYear() const { return tags_.year; }
    // The genre's number in the ID3v1 table; -1 for a genre named by the file that the table
    // lacks, which GetGenreName(-1) gives back.
    short GetGenre() const { return static_cast<short>(tags_.genre); }
    std::string GetGenreName(short number) const;

protected:
    AudioTags tags_;
};

/*
 * Reads one file's tags into a record that the getters answer from.
 */
#include "platform/cdkit/nct_audio_information.h"

bool CNCTAudioInformation::CanReadTags(const std::string& path) {
    AudioTags probe;
    return ReadAudioTags(path, probe);
}

void CNCTAudioInformation::Open(const std::string& path) {
    // Starts from empty tags, so nothing of the previous file survives a failed read.
    tags_ = AudioTags{};
    ReadAudioTags(path, tags_);
}

std::string CNCTAudioInformation::GetGenreName(short number) const {
    if (number == -1) return tags_.genreText;
    return Id3GenreName(number);
}

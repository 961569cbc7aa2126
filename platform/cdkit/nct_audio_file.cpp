/*
 * Keeps what ReadAudioFileInfo tells of one file; a failed read still counts as open.
 */
#include "platform/cdkit/nct_audio_file.h"

void CNCTAudioFile::Open(const std::string& path, int, int) {
    info_ = ReadAudioFileInfo(path);
    open_ = true;
}

void CNCTAudioFile::Close() {
    info_ = AudioFileInfo{};
    open_ = false;
}

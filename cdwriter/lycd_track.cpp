/*
 * Gathers what is known of one audio file and turns it into display texts. The constructor reads
 * the file's status, and Load goes on to the sound and then the tags. The flags exists, audioValid
 * and tagsValid record which parts were read. Apart from GetFileName, the text getters test the
 * flag of their part and return an empty text while it is 0, so they can be called before or after
 * a failed load.
 */
#include "cdwriter/lycd_track.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "cdwriter/lycd_hints.h"
#include "cdwriter/lycd_resources.h"
#include "platform/date_text.h"

namespace {

constexpr UINT IDS_CORRUPTED = 132, IDS_ACCESS = 133, IDS_READING = 134, IDS_MONO = 136, IDS_STEREO = 137,
               IDS_NOT_AUDIO = 139;

CString Num(long value) {
    CString s;
    s.Format("%d", static_cast<int>(value));
    return s;
}

std::int32_t To32(long v) { return static_cast<std::int32_t>(v); }

}  // namespace

CLYCDTrack::CLYCDTrack(const CString& file) : path(file) { ReadFileStatus(); }

BOOL CLYCDTrack::ReadFileStatus() {
    // The call follows symbolic links, so a link to a regular file counts, while a folder or a
    // device is refused. On failure the fields keep their earlier values.
    struct statx st {};
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_TYPE | STATX_SIZE | STATX_BTIME | STATX_MTIME, &st) != 0 ||
        !S_ISREG(st.stx_mode))
        return FALSE;
    exists = 1;
    // Sizes are kept as the kit's 32-bit value.
    size = static_cast<std::int32_t>(static_cast<std::uint32_t>(st.stx_size));
    // Where the file system keeps no birth time, its last change stands in.
    created = (st.stx_mask & STATX_BTIME) ? st.stx_btime.tv_sec : st.stx_mtime.tv_sec;
    return TRUE;
}

// Only the sound decides the result. A file without readable tags still loads, and no box reports
// the missing tags, even when report is set.
bool CLYCDTrack::Load(CNCTAudioFile& file, CNCTAudioInformation& info, bool report, CWnd* parent) {
    if (!exists) return false;
    if (!ReadAudioInfo(file, report, parent)) return false;
    ReadTags(info, false, parent);
    return true;
}

bool CLYCDTrack::ReadAudioInfo(CNCTAudioFile& file, bool report, CWnd* parent) {
    // Cleared first, so that values from an earlier read do not pass as valid when this one fails.
    audioValid = 0;
    file.Open(path.str(), 0, 1);
    long error = file.GetErrorCode();
    // A file that opens without an error but has no length is refused too.
    if (error == 0 && file.GetDuration() > 0) {
        audioValid = 1;
        bitRate = To32(file.GetBitRate());
        bitsPerSample = To32(file.GetBitsPerSample());
        duration = To32(file.GetDuration());
        format = file.GetFormat().c_str();
        frequency = To32(file.GetFrequency());
        channels = To32(file.GetChannels());
        samples = To32(file.GetSamples());
        file.Close();
        return true;
    }
    // Taken again after GetDuration and ahead of Close, so that it tells of the read and not of
    // the closing.
    error = file.GetErrorCode();
    // The file is let go on this path too.
    file.Close();
    // Any code not listed gets the reading message, including 0 for a file that opened but has no
    // length.
    const UINT reason = error == -18                     ? IDS_ACCESS
                        : (error == -13 || error == -12) ? IDS_CORRUPTED
                                                         : IDS_READING;
    if (report) ShowFileError(parent, path, reason);
    return false;
}

bool CLYCDTrack::ReadTags(CNCTAudioInformation& info, bool report, CWnd* parent) {
    if (!info.CanReadTags(path.str())) {
        if (report) ShowFileError(parent, path, IDS_NOT_AUDIO);
        return false;
    }
    info.Open(path.str());
    tagsValid = 1;
    album = info.GetAlbum().c_str();
    artist = info.GetArtist().c_str();
    comments = info.GetComments().c_str();
    copyright = info.GetCopyright().c_str();
    genre = info.GetGenreName(info.GetGenre()).c_str();
    title = info.GetTitle().c_str();
    year = To32(info.GetYear());
    return true;
}

CString CLYCDTrack::GetFileName() const {
    const std::string& s = path.str();
    // Both separators count: "/music/a.wav" gives "a.wav", and a path without a separator is
    // returned whole.
    const std::size_t at = s.find_last_of("/\\");
    return at == std::string::npos ? path : CString(s.substr(at + 1).c_str());
}

CString CLYCDTrack::GetDurationText() const {
    if (!audioValid) return {};
    CString s;
    // Milliseconds are cut, not rounded: 215900 gives 215900 / 60000 = 3 and 35900 / 1000 = 35, so
    // "3:35".
    s.Format("%d:%02d", duration / 60000, (duration % 60000) / 1000);
    return s;
}

CString CLYCDTrack::GetSizeText() const {
    if (!exists) return {};
    CString s;
    s.Format("%ld KB   [%ld B]", static_cast<long>(static_cast<std::uint32_t>(size) / 1024),
             static_cast<long>(size));
    return s;
}

CString CLYCDTrack::GetCreatedText() const {
    if (!exists) return {};
    CString s;
    s.Format("%s, %s", ly::LongDateText(created).c_str(), ly::TimeText(created).c_str());
    return s;
}

CString CLYCDTrack::GetBitRateText() const {
    if (!audioValid) return {};
    CString s;
    // Whole thousands of bits: 128000 shows as "128 kbit".
    s.Format("%d kbit", bitRate / 1000);
    return s;
}

CString CLYCDTrack::GetBitsPerSampleText() const { return audioValid ? Num(bitsPerSample) : CString(); }

CString CLYCDTrack::GetFrequencyText() const {
    if (!audioValid) return {};
    // Only these rates get a text, cut to whole kHz: 44100 shows as "44 kHz" and 11025 as "11
    // kHz". Any other rate leaves the text empty.
    for (int hz : {6000, 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 88200, 96000})
        if (frequency == hz) {
            CString s;
            s.Format("%d kHz", hz / 1000);
            return s;
        }
    return {};
}

CString CLYCDTrack::GetChannelsText() const {
    if (!audioValid) return {};
    // More than two channels give an empty text.
    if (channels == 1) return LycdString(IDS_MONO);
    if (channels == 2) return LycdString(IDS_STEREO);
    return {};
}

CString CLYCDTrack::GetSamplesText() const { return audioValid ? Num(samples) : CString(); }

CString CLYCDTrack::GetYearText() const { return tagsValid ? Num(year) : CString(); }

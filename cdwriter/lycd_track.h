#pragma once
// One row of the CD writer's track list: an audio file with what the file system and the
// burning kit tell of it, read once when the file is added, and the texts the list and the
// properties sheet show.
#include <cstdint>

#include "platform/cdkit/nct_audio_file.h"
#include "platform/cdkit/nct_audio_information.h"
#include "platform/cstring.h"

class CWnd;

class CLYCDTrack {
public:
    // Takes PATH and reads its status (size and creation time).
    explicit CLYCDTrack(const CString& path);

    int exists = 0;
    CString path;
    std::int32_t size = 0;
    std::int64_t created = 0;  // seconds since 1970
    int audioValid = 0;
    std::int32_t bitRate = 0;
    std::int32_t bitsPerSample = 0;
    std::int32_t duration = 0;  // ms
    CString format;
    std::int32_t frequency = 0;
    std::int32_t channels = 0;
    std::int32_t samples = 0;
    int tagsValid = 0;
    CString album, artist, comments, copyright, genre, title;
    std::int32_t year = 0;

    BOOL ReadFileStatus();
    // Whether the file can be burned: it exists and the file control reads sound from it
    // (reporting why not in a box when REPORT); the tags are read too when the information
    // control takes the file.
    bool Load(CNCTAudioFile& file, CNCTAudioInformation& info, bool report, CWnd* parent = nullptr);
    bool ReadAudioInfo(CNCTAudioFile& file, bool report, CWnd* parent = nullptr);
    bool ReadTags(CNCTAudioInformation& info, bool report, CWnd* parent = nullptr);

    CString GetFileName() const;
    CString GetDurationText() const;
    CString GetSizeText() const;
    CString GetCreatedText() const;
    CString GetBitRateText() const;
    CString GetBitsPerSampleText() const;
    CString GetFrequencyText() const;
    CString GetChannelsText() const;
    CString GetSamplesText() const;
    CString GetYearText() const;
};

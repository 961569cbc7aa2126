#pragma once
// The burning kit's burner control: writer drives, the disc in the chosen drive, the list of
// audio files to burn, the burn parameters, burning, erasing and aborting, and the events that
// report them. The real burner works through libburn (MakeAudioBurner); CFakeBurner stands in
// for a drive in tests. Every call comes on the user-interface thread and answers at once;
// events come on that thread too, one at a time.
#include <functional>
#include <memory>
#include <string>

// Error event codes.
enum : long {
    kBurnErrorBusy = -113,
    kBurnErrorUnderrun = -112,
    kBurnErrorUnderrun2 = -111,
    kBurnErrorNotFit = -110,
    kBurnErrorTimeout = -109,
    kBurnErrorNotFit2 = -108,
    kBurnErrorTimeout2 = -107,
    kBurnErrorInvalidParameter = -106,
    kBurnErrorOutOfMemory = -105,
    kBurnErrorDriveUntested = -104,
    kBurnErrorNothing = -103,
    kBurnErrorFailed = -102,
    kBurnErrorInit = -101,
};

// Current operations and write phases.
enum : long { kBurnOpNone = 0, kBurnOpErase = 1, kBurnOpWrite = 2, kBurnOpClose = 3 };
enum : long { kBurnPhaseFillBuffer = 1, kBurnPhaseWriteTrack = 2, kBurnPhaseCloseTrack = 3 };

// Bytes of one audio sector: 1/75 s of 44.1 kHz 16-bit stereo.
inline constexpr long kAudioSectorBytes = 2352;

class CNCTAudioBurner {
public:
    struct Events {
        std::function<void(short percent)> progress;                        // event 1
        std::function<void(long code)> error;                               // event 3
        std::function<void(long number, const std::string& text)> message;  // event 4
    };

    virtual ~CNCTAudioBurner() = default;
    void SetEvents(Events events) { events_ = std::move(events); }

    // Drives that can write CDs, numbered from 1.
    virtual short GetDriveCount() = 0;
    virtual void SetCurrentDrive(short number) = 0;
    // Vendor, product and revision of the current drive.
    virtual std::string GetDriveVendor() = 0;
    virtual std::string GetDriveProduct() = 0;
    virtual std::string GetDriveRevision() = 0;
    // 0 CD device, 1 CD-ROM, 2 CD-R, 3 CD-RW, 4 DVD-ROM, 5 DVD-R, 6 DVD-RW.
    virtual long GetDriveType() = 0;
    // Speeds in multiples of 1x (176.4 kB/s); 0 when unknown.
    virtual short GetReadMaxSpeed() = 0;
    virtual long GetBufferSize() = 0;
    virtual bool GetBufferUnderrunProtection() = 0;
    virtual bool GetTestedByMaker() = 0;
    virtual short GetDriveWriteSpeed() = 0;

    virtual void RereadDisc() = 0;
    virtual void Eject() = 0;
    virtual long GetUsedBytes() = 0;
    // 1 CD-ROM or write-once, 2 erasable, 3 DVD-RAM, anything else no disc.
    virtual long GetDiscType() = 0;
    // 0 blank, 1 appendable, 2 write protected (full), 3 unknown.
    virtual long GetDiscStatus() = 0;

    virtual void ClearFiles() = 0;
    virtual void AddFile(const std::string& path) = 0;
    // The bytes the listed files take on the disc (whole sectors of 44.1 kHz 16-bit stereo).
    virtual long GetTotalBytes() = 0;

    // The write speed asked for; reading it back tells what the drive took.
    virtual void SetWriteSpeed(short speed) = 0;
    virtual short GetWriteSpeed() = 0;
    virtual void SetBurnMethod(long method) = 0;
    virtual void SetTestOnly(bool testOnly) = 0;
    virtual void SetFinalize(bool finalize) = 0;

    // Operations that run on: progress events follow, and the last one is 100 (or an error).
    virtual void StartBurn() = 0;
    virtual void Erase(bool quick) = 0;
    virtual void Abort() = 0;
    virtual long GetCurrentOperation() = 0;
    virtual long GetWritePhase() = 0;

protected:
    void FireProgress(short percent) {
        if (events_.progress) events_.progress(percent);
    }
    void FireError(long code) {
        if (events_.error) events_.error(code);
    }
    void FireMessage(long number, const std::string& text) {
        if (events_.message) events_.message(number, text);
    }

private:
    Events events_;
};

// The burner over libburn.
std::unique_ptr<CNCTAudioBurner> MakeAudioBurner();

// The disc bytes of a track of SAMPLES samples per channel at RATE Hz: resampled to 44.1 kHz,
// 4 bytes a sample, rounded up to whole sectors.
long AudioTrackBytes(long long samples, int rate);

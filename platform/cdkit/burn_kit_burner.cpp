// The burner over libburn: the kit's calls mapped onto libburn's (see nct_audio_burner.h).
// libburn runs a burn or an erase on a thread of its own; a 150 ms timer on the user-interface
// thread asks it how far it got and turns the answers into the kit's events.
#include <libburn/libburn.h>

#include <dlfcn.h>
#include <unistd.h>
#include <algorithm>
#include <cmath>

#include <map>
#include <vector>

#include "platform/cdkit/audio_file_info.h"
#include "platform/cdkit/nct_audio_burner.h"
#include "platform/cdkit/pcm_reader.h"
#include "platform/messages.h"

// libburn declares its C interface inside a namespace for C++.
using namespace burn;

namespace {

// kB/s (1000 bytes) of 1x CD speed.
constexpr double kKbPerX = 176.4;

// A track's bytes for libburn: the decoded sound, then silence up to the size given.
struct PcmSource {
    // Empty once the sound has ended or failed; from then on PcmRead gives only silence.
    std::unique_ptr<CPcmReader> reader;
    // What libburn is told through PcmGetSize, in bytes.
    off_t size = 0;
};

// Returns SIZE whatever the reader delivers, so the track's length rests on PcmGetSize and not on
// an end of data seen here. A file that decodes shorter than announced still fills its track.
int PcmRead(burn_source* src, unsigned char* buffer, int size) {
    auto* pcm = static_cast<PcmSource*>(src->data);
    int filled = 0;
    while (pcm->reader && filled < size) {
        // Asks for whole frames of four bytes, two channels of 16 bits: with 10 bytes left it asks
        // for 8.
        const int got = pcm->reader->Read(buffer + filled, (size - filled) & ~3);
        // The end and a read error are treated alike: the reader is dropped, and later calls go
        // straight to the silence.
        if (got <= 0) {
            pcm->reader.reset();
            break;
        }
        filled += got;
    }
    std::fill(buffer + filled, buffer + size, 0);
    return size;
}
off_t PcmGetSize(burn_source* src) { return static_cast<PcmSource*>(src->data)->size; }
int PcmSetSize(burn_source* src, off_t size) {
    static_cast<PcmSource*>(src->data)->size = size;
    return 1;
}
// Called by libburn when the last reference to the source goes; the reader is closed along with
// it.
void PcmFree(burn_source* src) { delete static_cast<PcmSource*>(src->data); }

class BurnKitBurner;
// A timer callback gets only the timer's id, so this map leads from the id back to the burner that
// started it.
std::map<UINT_PTR, BurnKitBurner*>& Pollers() {
    static std::map<UINT_PTR, BurnKitBurner*> pollers;
    return pollers;
}

// Drives are found once by Scan, chosen with SetCurrentDrive and held through drive_, which is set
// only while the drive is grabbed. StartBurn and Erase hand the work to libburn and return at
// once; Poll then follows it from the timer, updates operation_ and phase_ and fires the events.
// Calls that need a grabbed drive test drive_ first and answer with a default or an error.
class BurnKitBurner : public CNCTAudioBurner {
public:
    BurnKitBurner() {
        // libburn stays in memory once used (its threads and handlers must outlive a plug-in
        // that is unloaded and loaded again).
        static void* const pinned = dlopen("libburn.so.4", RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        (void)pinned;
        // When this fails, Scan finds nothing and the drive count stays 0.
        initialized_ = burn_initialize() == 1;
        // Keeps libburn from queueing or printing its own messages; failures reach the kit through
        // FireError.
        if (initialized_)
            burn_msgs_set_severities(const_cast<char*>("NEVER"), const_cast<char*>("NEVER"),
                                     const_cast<char*>("lyrano: "));
    }
    // The order matters. The timer stops first so that no Poll runs on a dying object, then a
    // running operation is cancelled and waited for, since libburn's thread still uses the drive.
    // Only then can the drive be released, the drive list freed and the library shut down.
    ~BurnKitBurner() override {
        StopPolling();
        if (drive_ && operation_ != kBurnOpNone) {
            burn_drive_cancel(drive_);
            while (burn_drive_get_status(drive_, nullptr) != BURN_DRIVE_IDLE) usleep(100000);
        }
        ReleaseDrive(false);
        if (infos_) burn_drive_info_free(infos_);
        if (initialized_) burn_finish();
    }

    short GetDriveCount() override {
        Scan();
        return static_cast<short>(writers_.size());
    }

    // NUMBER counts from 1; anything outside the list leaves no drive chosen. The former drive is
    // released before the new one is grabbed. If the grab fails, current_ stays set, so the
    // drive's names can still be read and RereadDisc can try again.
    void SetCurrentDrive(short number) override {
        Scan();
        ReleaseDrive(false);
        current_ =
            number >= 1 && number <= static_cast<short>(writers_.size()) ? writers_[number - 1] : nullptr;
        if (current_ && burn_drive_grab(current_->drive, 1) == 1)
            drive_ = current_->drive;
        else if (current_)
            FireError(kBurnErrorInit);
    }

    std::string GetDriveVendor() override { return current_ ? current_->vendor : ""; }
    std::string GetDriveProduct() override { return current_ ? current_->product : ""; }
    std::string GetDriveRevision() override { return current_ ? current_->revision : ""; }

    long GetDriveType() override {
        if (!current_) return 0;
        // Tested from the most able down, because a drive often has several of these abilities:
        // one that writes both DVD-R and CD-RW gives 5, not 3.
        if (current_->write_dvdr) return 5;
        if (current_->write_cdrw) return 3;
        if (current_->write_cdr) return 2;
        return current_->read_dvdrom ? 4 : 1;
    }

    short GetReadMaxSpeed() override { return drive_ ? Speed(burn_drive_get_read_speed(drive_)) : 0; }
    // libburn counts the buffer in units of 1024 bytes: 2048 becomes 2097152.
    long GetBufferSize() override { return current_ ? static_cast<long>(current_->buffer_size) * 1024 : 0; }
    bool GetBufferUnderrunProtection() override {
        if (!drive_) return false;
        // The ability is found by trying to set it on throw-away write options; nothing is sent to
        // a disc.
        burn_write_opts* o = burn_write_opts_new(drive_);
        const bool proof = o && burn_write_opts_set_underrun_proof(o, 1) == 1;
        if (o) burn_write_opts_free(o);
        return proof;
    }
    // Our kit works with every MMC drive libburn drives.
    bool GetTestedByMaker() override { return true; }
    short GetDriveWriteSpeed() override { return drive_ ? Speed(burn_drive_get_write_speed(drive_)) : 0; }

    // A grabbed drive is examined again in place. After Eject or a failed grab there is no grabbed
    // drive, so it is grabbed anew, which also loads the tray.
    void RereadDisc() override {
        if (drive_)
            burn_drive_re_assess(drive_, 0);
        else if (current_ && burn_drive_grab(current_->drive, 1) == 1)
            drive_ = current_->drive;
    }

    // Leaves drive_ null but current_ set: the disc queries answer as for no disc until RereadDisc
    // or SetCurrentDrive grabs the drive again.
    void Eject() override { ReleaseDrive(true); }

    long GetUsedBytes() override {
        if (!drive_) return 0;
        // The disc object is ours to free; its sessions and tracks belong to it and must not be
        // used after burn_disc_free.
        burn_disc* disc = burn_drive_get_disc(drive_);
        if (!disc) return 0;
        long long sectors = 0;
        int sessionCount = 0;
        burn_session** sessions = burn_disc_get_sessions(disc, &sessionCount);
        for (int s = 0; s < sessionCount; ++s) {
            int trackCount = 0;
            burn_track** tracks = burn_session_get_tracks(sessions[s], &trackCount);
            for (int t = 0; t < trackCount; ++t) {
                burn_toc_entry entry{};
                burn_track_get_entry(tracks[t], &entry);
                // Bit 0 says that the extended fields, track_blocks among them, were filled in;
                // entries without it add nothing.
                if (entry.extensions_valid & 1) sectors += entry.track_blocks;
            }
        }
        burn_disc_free(disc);
        const long long bytes = sectors * kAudioSectorBytes;
        // Held to the largest signed 32-bit value so that a bigger sum does not wrap where long
        // has 32 bits.
        return bytes > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<long>(bytes);
    }

    // Gives 0 for no usable disc, 2 for an erasable one and 1 for any other.
    long GetDiscType() override {
        if (!drive_) return 0;
        const burn_disc_status s = burn_disc_get_status(drive_);
        if (s == BURN_DISC_EMPTY || s == BURN_DISC_UNREADY || s == BURN_DISC_UNSUITABLE) return 0;
        return burn_disc_erasable(drive_) ? 2 : 1;
    }

    long GetDiscStatus() override {
        if (!drive_) return 3;
        switch (burn_disc_get_status(drive_)) {
            case BURN_DISC_BLANK:
                return 0;
            case BURN_DISC_APPENDABLE:
                return 1;
            case BURN_DISC_FULL:
                return 2;
            default:
                return 3;
        }
    }

    void ClearFiles() override { files_.clear(); }
    void AddFile(const std::string& path) override { files_.push_back(path); }

    long GetTotalBytes() override {
        long long total = 0;
        for (const std::string& f : files_) {
            const AudioFileInfo info = ReadAudioFileInfo(f);
            // A file that cannot be read adds nothing here, while StartBurn refuses the whole list
            // because of it.
            if (info.error == 0) total += AudioTrackBytes(info.samples, info.frequency);
        }
        return total > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<long>(total);
    }

    void SetWriteSpeed(short speed) override {
        if (!drive_) return;
        // A speed of 52 is asked for as 52 * 176.4, rounded to 9173 kB/s.
        burn_drive_set_speed(drive_, 0, static_cast<int>(std::lround(speed * kKbPerX)));
        // What the drive took: the speed it offers nearest to the one asked for.
        writeSpeed_ = 0;
        // writeSpeed_ stays 0 unless an offered speed rounds to exactly the one asked for: an
        // entry of 7056 kB/s matches 40 and nothing else.
        burn_speed_descriptor* list = nullptr;
        if (burn_drive_get_speedlist(drive_, &list) == 1) {
            for (burn_speed_descriptor* d = list; d; d = d->next)
                if (d->write_speed > 0 && Speed(d->write_speed) == speed) writeSpeed_ = speed;
            burn_drive_free_speedlist(&list);
        }
    }
    short GetWriteSpeed() override { return writeSpeed_; }
    void SetBurnMethod(long method) override { method_ = method; }
    void SetTestOnly(bool testOnly) override { testOnly_ = testOnly; }
    void SetFinalize(bool finalize) override { finalize_ = finalize; }

    // Builds one session with a track for each file, in list order, then sets the write options
    // and starts libburn's thread. Success here means only that the burn has begun; its outcome
    // comes later through Poll.
    void StartBurn() override {
        if (!drive_) return FireError(kBurnErrorFailed);
        burn_disc* disc = burn_disc_create();
        burn_session* session = burn_session_create();
        burn_disc_add_session(disc, session, BURN_POS_END);
        for (const std::string& f : files_) {
            const AudioFileInfo info = ReadAudioFileInfo(f);
            std::unique_ptr<CPcmReader> reader = CPcmReader::Open(f);
            // One bad file refuses the whole disc, and does so before anything has been written.
            if (info.error != 0 || !reader) {
                burn_session_free(session);
                burn_disc_free(disc);
                return FireError(kBurnErrorInvalidParameter);
            }
            burn_track* track = burn_track_create();
            burn_track_define_data(track, 0, 0, 1, BURN_AUDIO);
            burn_track_set_byte_swap(track, 0);
            // The size comes from the same function that GetTotalBytes adds up, so the space shown
            // and the space burned agree.
            auto* pcm = new PcmSource{std::move(reader), AudioTrackBytes(info.samples, info.frequency)};
            burn_source* src = new burn_source{};
            src->refcount = 1;
            src->read = &PcmRead;
            src->get_size = &PcmGetSize;
            src->set_size = &PcmSetSize;
            src->free_data = &PcmFree;
            src->data = pcm;
            burn_track_set_source(track, src);
            // The track has taken a reference of its own, so this gives up only the one set above.
            burn_source_free(src);
            burn_session_add_track(session, track, BURN_POS_END);
            burn_track_free(track);
        }
        burn_write_opts* opts = burn_write_opts_new(drive_);
        burn_write_opts_set_perform_opc(opts, 0);
        burn_write_opts_set_simulate(opts, testOnly_ ? 1 : 0);
        burn_write_opts_set_underrun_proof(opts, 1);
        // Without finalizing, the disc stays open for further sessions.
        burn_write_opts_set_multi(opts, finalize_ ? 0 : 1);
        char reasons[BURN_REASONS_LEN] = {};
        // Method 0 leaves the write type to libburn. Otherwise a finalized disc is written session
        // at once and an open one track at once; if the drive turns that type down, the automatic
        // choice is used after all.
        if (method_ == 0 || burn_write_opts_set_write_type(opts, finalize_ ? BURN_WRITE_SAO : BURN_WRITE_TAO,
                                                           BURN_BLOCK_SAO) != 1) {
            // This choice also weighs the disc's layout against the drive and the medium; when no
            // type fits, the burn is refused here.
            if (burn_write_opts_auto_write_type(opts, disc, reasons, 0) == BURN_WRITE_NONE) {
                burn_write_opts_free(opts);
                burn_session_free(session);
                burn_disc_free(disc);
                return FireError(kBurnErrorInvalidParameter);
            }
        }
        // Set before libburn starts, so that Abort and the destructor see a running operation even
        // before the first Poll.
        operation_ = kBurnOpWrite;
        phase_ = kBurnPhaseFillBuffer;
        burn_disc_write(opts, disc);
        burn_write_opts_free(opts);
        burn_session_free(session);
        burn_disc_free(disc);
        StartPolling();
    }

    void Erase(bool quick) override {
        if (!drive_) return FireError(kBurnErrorFailed);
        operation_ = kBurnOpErase;
        burn_disc_erase(drive_, quick ? 1 : 0);
        StartPolling();
    }

    // Only asks libburn to stop. operation_ stays set until Poll finds the drive idle; a write cut
    // short then ends in kBurnErrorFailed.
    void Abort() override {
        if (drive_ && operation_ != kBurnOpNone) burn_drive_cancel(drive_);
    }

    long GetCurrentOperation() override { return operation_; }
    long GetWritePhase() override { return phase_; }

    // The timer's step: libburn's state as the kit's operation, phase and progress.
    void Poll() {
        if (!drive_) return StopPolling();
        burn_progress p{};
        const burn_drive_status s = burn_drive_get_status(drive_, &p);
        if (s == BURN_DRIVE_IDLE) {
            // The operation is remembered and the state cleared before any event, so a failure is
            // reported with nothing running.
            const long op = operation_;
            StopPolling();
            operation_ = kBurnOpNone;
            phase_ = 0;
            if (op == kBurnOpWrite && !burn_drive_wrote_well(drive_)) return FireError(kBurnErrorFailed);
            // The closing event: the operation ends at 100.
            operation_ = op == kBurnOpWrite ? kBurnOpClose : op;
            FireProgress(100);
            operation_ = kBurnOpNone;
            return;
        }
        short percent = 0;
        if (s == BURN_DRIVE_ERASING) {
            // Capped at 99, since 100 is kept for the closing event: sector 3600 of 10000 gives
            // 36.
            percent = static_cast<short>(p.sectors > 0 ? std::min(99, p.sector * 100 / p.sectors) : 0);
        } else if (s == BURN_DRIVE_CLOSING_SESSION || s == BURN_DRIVE_WRITING_LEADOUT) {
            operation_ = kBurnOpClose;
            // A fixed value: no sector count is used for closing the session or the lead-out.
            percent = 50;
        } else if (s == BURN_DRIVE_WRITING || s == BURN_DRIVE_WRITING_LEADIN ||
                   s == BURN_DRIVE_WRITING_PREGAP || s == BURN_DRIVE_CLOSING_TRACK) {
            operation_ = kBurnOpWrite;
            phase_ = s == BURN_DRIVE_CLOSING_TRACK ? kBurnPhaseCloseTrack : kBurnPhaseWriteTrack;
            // Each track counts as an equal share, whatever its length. Halfway through track
            // index 2 of 10, this is 2.5 and the result 25.
            const double done = p.sectors > 0 ? (p.track + static_cast<double>(p.sector) / p.sectors) : 0.0;
            percent = static_cast<short>(p.tracks > 0 ? std::min(99.0, 100.0 * done / p.tracks) : 0);
        } else {
            // In other states, such as libburn starting up, the last operation and phase stay as
            // they were.
            return;
        }
        // The timer ticks far more often than the percentage moves, so equal values are not sent
        // again.
        if (percent != lastPercent_) {
            lastPercent_ = percent;
            FireProgress(percent);
        }
    }

private:
    // Rounds because drives seldom report exact multiples: 8467 kB/s is 47.998x and must come out
    // as 48, not 47.
    static short Speed(int kbPerSecond) {
        return kbPerSecond > 0 ? static_cast<short>(std::lround(kbPerSecond / kKbPerX)) : 0;
    }

    // Runs once for each burner, and a failed scan is not repeated: scanned_ is set before the
    // outcome is known.
    void Scan() {
        if (scanned_ || !initialized_) return;
        scanned_ = true;
        // The scan runs in libburn's own thread, which writes INFOS_ and COUNT when it ends: it is
        // asked again until it says so.
        unsigned int count = 0;
        int scan = 0;
        while ((scan = burn_drive_scan(&infos_, &count)) == 0) usleep(1000);
        if (scan != 1) return;
        // Only CD writers are kept, so the kit's drive numbers count these and are not libburn's
        // own indexes.
        for (unsigned int i = 0; i < count; ++i)
            if (infos_[i].write_cdr || infos_[i].write_cdrw) writers_.push_back(&infos_[i]);
    }

    void ReleaseDrive(bool eject) {
        if (drive_) burn_drive_release(drive_, eject ? 1 : 0);
        drive_ = nullptr;
    }

    static void OnTimer(HWND, UINT, UINT_PTR id, DWORD) {
        // An id that StopPolling has removed is ignored, so a late tick reaches no burner.
        auto it = Pollers().find(id);
        if (it != Pollers().end()) it->second->Poll();
    }

    void StartPolling() {
        // -1 equals no percentage, so the first value of an operation is reported even when it is
        // 0.
        lastPercent_ = -1;
        if (timer_) return;
        // With no window, SetTimer picks the id itself; that id is the key in Pollers.
        timer_ = ::SetTimer(nullptr, 0, 150, &BurnKitBurner::OnTimer);
        Pollers()[timer_] = this;
    }

    void StopPolling() {
        if (!timer_) return;
        ::KillTimer(nullptr, timer_);
        Pollers().erase(timer_);
        timer_ = 0;
    }

    bool initialized_ = false;
    bool scanned_ = false;
    burn_drive_info* infos_ = nullptr;
    // Pointers into the infos_ array, as is current_, so the array must live until the burner is
    // done with them.
    std::vector<burn_drive_info*> writers_;
    burn_drive_info* current_ = nullptr;
    // Non-null only while the drive is grabbed, unlike current_, which outlasts Eject.
    burn_drive* drive_ = nullptr;
    std::vector<std::string> files_;
    // 0 when the last speed asked for was not among those the drive offers.
    short writeSpeed_ = 0;
    long method_ = 0;
    bool testOnly_ = false, finalize_ = true;
    long operation_ = kBurnOpNone, phase_ = 0;
    short lastPercent_ = -1;
    UINT_PTR timer_ = 0;
};

}  // namespace

std::unique_ptr<CNCTAudioBurner> MakeAudioBurner() { return std::make_unique<BurnKitBurner>(); }

// The size of a track at 44100 Hz in 16-bit stereo, rounded up to whole sectors, as a CD track
// cannot end inside one. With CD audio's 2352-byte sectors, 1000 samples at 44100 Hz are 4000
// bytes, which take 2 sectors or 4704 bytes. An empty length or an unknown rate gives 0.
long AudioTrackBytes(long long samples, int rate) {
    if (samples <= 0 || rate <= 0) return 0;
    // This limit keeps the multiplication by 44100 below within 64 bits.
    if (samples > (1LL << 40)) return 0x7FFFFFFF;
    const long long at44k = samples * 44100 / rate;
    const long long sectors = (at44k * 4 + kAudioSectorBytes - 1) / kAudioSectorBytes;
    const long long bytes = sectors * kAudioSectorBytes;
    return bytes > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<long>(bytes);
}

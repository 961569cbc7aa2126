/*
 * Plays a burner without any hardware: queries are answered from the Drive records and plain
 * fields, and many of the commands are logged as text in calls. StartBurn and Erase only set the
 * state; the code that owns the object then moves the operation along with Progress or ends it
 * with Fail, which fire the same events as a real burner. Audio files are the exception, as
 * GetTotalBytes really reads them.
 */
#include "platform/cdkit/fake_burner.h"

#include <algorithm>

#include "platform/cdkit/audio_file_info.h"

// Numbers count from 1, so 1 is drives[0]. Null for 0 or a number past the list, which the callers
// turn into their defaults.
CFakeBurner::Drive* CFakeBurner::Current() {
    return current >= 1 && current <= static_cast<short>(drives.size()) ? &drives[current - 1] : nullptr;
}

// Operation and phase are set before the event, so a handler that asks for them sees the values
// belonging to this percentage.
void CFakeBurner::Progress(short percent, long op, long ph) {
    operation = op;
    phase = ph;
    FireProgress(percent);
    // A write at 100 stays the current operation, because closing is still to come; only a close
    // or an erase ends at 100.
    if (percent >= 100 && (op == kBurnOpClose || op == kBurnOpErase)) operation = kBurnOpNone;
}

void CFakeBurner::Fail(long code) {
    // Cleared first, so that the error's handler finds no operation running.
    operation = kBurnOpNone;
    FireError(code);
}

short CFakeBurner::GetDriveCount() { return static_cast<short>(drives.size()); }

void CFakeBurner::SetCurrentDrive(short number) {
    calls.push_back("SetCurrentDrive " + std::to_string(number));
    current = number;
    // The drive stays chosen even when its error fires, as with a real drive that cannot be
    // grabbed.
    if (Drive* d = Current(); d && d->errorWhenTaken) FireError(d->errorWhenTaken);
}

std::string CFakeBurner::GetDriveVendor() { return Current() ? Current()->vendor : ""; }
std::string CFakeBurner::GetDriveProduct() { return Current() ? Current()->product : ""; }
std::string CFakeBurner::GetDriveRevision() { return Current() ? Current()->revision : ""; }
long CFakeBurner::GetDriveType() { return Current() ? Current()->type : 0; }
short CFakeBurner::GetReadMaxSpeed() { return Current() ? Current()->readMaxSpeed : 0; }
long CFakeBurner::GetBufferSize() { return Current() ? Current()->bufferSize : 0; }
bool CFakeBurner::GetBufferUnderrunProtection() { return Current() && Current()->underrunProtection; }
bool CFakeBurner::GetTestedByMaker() { return Current() && Current()->tested; }

short CFakeBurner::GetDriveWriteSpeed() {
    // The empty list must be caught here: max_element would return the end iterator, which cannot
    // be dereferenced.
    if (!Current() || Current()->writeSpeeds.empty()) return 0;
    return *std::max_element(Current()->writeSpeeds.begin(), Current()->writeSpeeds.end());
}

void CFakeBurner::RereadDisc() { calls.push_back("RereadDisc"); }

void CFakeBurner::Eject() {
    calls.push_back("Eject");
    // Type 0 and status 3 are also what the disc queries give when no drive is chosen.
    if (Drive* d = Current()) d->discType = 0, d->discStatus = 3, d->usedBytes = 0;
}

long CFakeBurner::GetUsedBytes() { return Current() ? Current()->usedBytes : 0; }
long CFakeBurner::GetDiscType() { return Current() ? Current()->discType : 0; }
long CFakeBurner::GetDiscStatus() { return Current() ? Current()->discStatus : 3; }

void CFakeBurner::ClearFiles() {
    calls.push_back("ClearFiles");
    files.clear();
}

void CFakeBurner::AddFile(const std::string& path) {
    calls.push_back("AddFile " + path);
    files.push_back(path);
}

long CFakeBurner::GetTotalBytes() {
    long long total = 0;
    for (const std::string& f : files) {
        const AudioFileInfo info = ReadAudioFileInfo(f);
        // Unreadable files add nothing, and each track is rounded up to whole sectors, as in the
        // libburn burner.
        if (info.error == 0) total += AudioTrackBytes(info.samples, info.frequency);
    }
    return total > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<long>(total);
}

void CFakeBurner::SetWriteSpeed(short speed) {
    calls.push_back("SetWriteSpeed " + std::to_string(speed));
    // A speed the drive does not list leaves the former writeSpeed in place, though the call is
    // logged either way.
    if (Drive* d = Current();
        d && std::find(d->writeSpeeds.begin(), d->writeSpeeds.end(), speed) != d->writeSpeeds.end())
        writeSpeed = speed;
}

short CFakeBurner::GetWriteSpeed() { return writeSpeed; }
void CFakeBurner::SetBurnMethod(long method) { burnMethod = method; }
void CFakeBurner::SetTestOnly(bool value) { testOnly = value; }
void CFakeBurner::SetFinalize(bool value) { finalize = value; }

// Fires no event and checks neither drive nor files; the burn stands at filling the buffer until
// Progress is called.
void CFakeBurner::StartBurn() {
    calls.push_back("StartBurn");
    operation = kBurnOpWrite;
    phase = kBurnPhaseFillBuffer;
}

void CFakeBurner::Erase(bool quick) {
    calls.push_back(quick ? "Erase quick" : "Erase full");
    operation = kBurnOpErase;
}

void CFakeBurner::Abort() {
    calls.push_back("Abort");
    // Ends the operation at once and silently; a test that wants the error event calls Fail.
    operation = kBurnOpNone;
}

long CFakeBurner::GetCurrentOperation() { return operation; }
long CFakeBurner::GetWritePhase() { return phase; }

#pragma once
// A burner without a drive, for tests: drives and a disc as the test describes them, speeds
// that read back only when the drive offers them, and operations that move only when the test
// says so (Progress, Fail). Every call is recorded by name.
#include <string>
#include <vector>

#include "platform/cdkit/nct_audio_burner.h"

class CFakeBurner : public CNCTAudioBurner {
public:
    struct Drive {
        std::string vendor = "LYRANO", product = "Fake Writer", revision = "1.0";
        long type = 3;
        short readMaxSpeed = 40;
        long bufferSize = 2 * 1024 * 1024;
        bool underrunProtection = true;
        bool tested = true;
        std::vector<short> writeSpeeds = {4, 8, 16, 24};
        // The disc in it.
        long discType = 2, discStatus = 0, usedBytes = 0;
        // The error event that taking the drive brings (0: none), e.g. kBurnErrorInit.
        long errorWhenTaken = 0;
    };
    std::vector<Drive> drives;
    std::vector<std::string> calls;
    std::vector<std::string> files;
    short current = 0;
    short writeSpeed = 0;
    long burnMethod = 0;
    bool testOnly = false, finalize = false;
    long operation = kBurnOpNone, phase = 0;

    // Fires a progress event of PERCENT for the running operation in OPERATION and PHASE.
    void Progress(short percent, long operation, long phase = 0);
    // Ends the running operation with error event CODE.
    void Fail(long code);

    short GetDriveCount() override;
    void SetCurrentDrive(short number) override;
    std::string GetDriveVendor() override;
    std::string GetDriveProduct() override;
    std::string GetDriveRevision() override;
    long GetDriveType() override;
    short GetReadMaxSpeed() override;
    long GetBufferSize() override;
    bool GetBufferUnderrunProtection() override;
    bool GetTestedByMaker() override;
    short GetDriveWriteSpeed() override;
    void RereadDisc() override;
    void Eject() override;
    long GetUsedBytes() override;
    long GetDiscType() override;
    long GetDiscStatus() override;
    void ClearFiles() override;
    void AddFile(const std::string& path) override;
    long GetTotalBytes() override;
    void SetWriteSpeed(short speed) override;
    short GetWriteSpeed() override;
    void SetBurnMethod(long method) override;
    void SetTestOnly(bool testOnly) override;
    void SetFinalize(bool finalize) override;
    void StartBurn() override;
    void Erase(bool quick) override;
    void Abort() override;
    long GetCurrentOperation() override;
    long GetWritePhase() override;

private:
    // The current drive, or null.
    Drive* Current();
};

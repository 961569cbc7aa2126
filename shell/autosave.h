#pragma once
// Autosave and recovery: every score document keeps a recovery copy of itself in the user's own
// autosave folder, written after a number of undoable actions or minutes (Program Preferences
// 112, 116, 118) and deleted when the document goes. A copy still there at start-up means the
// program ended abnormally: it is offered to the user and opened as an untitled, modified
// document.
#include <chrono>
#include <cstdint>
#include <string>

#include "platform/save_schedule.h"

class CLyrano4Doc;

class CAutosave {
public:
    // Takes the next recovery number: (setting 1537 + 1) modulo 10000, stored at once.
    CAutosave();
    ~CAutosave();
    CAutosave(const CAutosave&) = delete;
    CAutosave& operator=(const CAutosave&) = delete;

    void SetDocument(CLyrano4Doc* document) { m_pDocument = document; }
    std::int32_t GetNumber() const { return m_nNumber; }
    // "recover%04d.enf" with the number.
    const std::string& GetFileName() const { return m_strFileName; }
    // The autosave folder followed by the file name.
    std::string GetPath() const;
    // Writes the document's recovery file (failures are silent; the last good copy stays). Off
    // the user-interface thread it only marks the save as due.
    void Save();
    // Deletes the recovery file this object wrote (a missing one is no error) and releases the
    // name.
    void DeleteFile();
    // One undoable action; one minute. While the document is busy, or off the user-interface
    // thread, they count but a save that falls due waits for the next count.
    void OnAction();
    void OnMinute();
    // One minute tick of the document's views at NOW: counted unless one was counted less than
    // 59 seconds before.
    void OnMinuteTick(std::chrono::steady_clock::time_point now);

private:
    CLyrano4Doc* m_pDocument = nullptr;
    std::int32_t m_nNumber = 0;
    std::string m_strFileName;
    // The counts, and a save that fell due and has not been done.
    ly::SaveSchedule m_schedule;
    // This object wrote its recovery file at least once.
    bool m_bWritten = false;
};

// The user's own autosave folder with a trailing "/", made (mode 0700) when missing.
std::string GetAutosaveFolder();
// Whether NAME is a recovery file's name: "recover", four digits, ".enf".
bool IsRecoveryFileName(const std::string& name);
// The path of the recovery file being opened at start-up (read by the new-document step).
std::string& RecoveredPath();
// The document the new-document step opened from RecoveredPath(), null when it could not.
CLyrano4Doc*& RecoveredDocument();
// Offers every recovery file of the autosave folder at start-up.
void RecoverAutosavedFiles();

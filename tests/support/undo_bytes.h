#pragma once
// A score's native-file bytes around one undoable edit: saved before the edit and right after
// it, and compared with the file after undo and after redo, record by record.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "records/recordstream.h"
#include "score/score.h"
#include "tests/support/record_bytes.h"

namespace lytest {

using FileBytes = std::vector<std::uint8_t>;

// The score's native-file bytes.
inline FileBytes SaveScore(CScore& score) {
    RecordWriter writer;
    score.Save(writer);
    EXPECT_FALSE(writer.HasOverflow());
    return Written(writer);
}

// The records of a native file, each as its tag, id and body bytes in hex.
inline std::vector<std::string> Records(const FileBytes& file) {
    std::vector<std::string> records;
    std::size_t at = 6;
    static const char* hex = "0123456789abcdef";
    while (at + kRecordHeaderSize <= file.size()) {
        const std::size_t length = (std::size_t(file[at + 4]) << 8) | file[at + 5];
        if (length < std::size_t(kRecordHeaderSize) || at + length > file.size()) break;
        std::string r(file.begin() + long(at), file.begin() + long(at) + 4);
        std::uint32_t id = 0;
        for (int i = 6; i < 10; ++i) id = (id << 8) | file[at + std::size_t(i)];
        r += " " + std::to_string(id) + ":";
        for (std::size_t i = at + kRecordHeaderSize; i < at + length; ++i) {
            r += hex[file[i] >> 4];
            r += hex[file[i] & 15];
        }
        records.push_back(r);
        at += length;
    }
    return records;
}

// Empty when both lists hold the same records in the same order, else the records that differ.
inline std::string Differences(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    if (a == b) return {};
    const std::multiset<std::string> sa(a.begin(), a.end()), sb(b.begin(), b.end());
    std::string out;
    for (const std::string& r : a)
        if (!sb.count(r)) out += "- " + r + "\n";
    for (const std::string& r : b)
        if (!sa.count(r)) out += "+ " + r + "\n";
    return out.empty() ? "the same records in another order\n" : out;
}

// Empty when the files are equal, else the records that differ.
inline std::string Differences(const FileBytes& expected, const FileBytes& actual) {
    if (expected == actual) return {};
    return Differences(Records(expected), Records(actual));
}

// The file of a score before an edit and right after it:
//
//     lytest::UndoBytes bytes(score);
//     ... the edit ...
//     ASSERT_TRUE(bytes.Edited());
//     ASSERT_TRUE(undo.Undo());
//     EXPECT_TRUE(bytes.Undone());
//     ASSERT_TRUE(undo.Redo());
//     EXPECT_TRUE(bytes.Redone());
class UndoBytes {
public:
    explicit UndoBytes(CScore& score) : score_(score), before_(SaveScore(score)) {}

    // Saves the file right after the edit; fails when the edit left the file as it was.
    testing::AssertionResult Edited() {
        after_ = SaveScore(score_);
        edited_ = true;
        if (after_ == before_) return testing::AssertionFailure() << "the edit left the file as it was";
        return testing::AssertionSuccess();
    }
    // The file is the one from before the edit.
    testing::AssertionResult Undone() const { return Same(before_, "after undo"); }
    // The file is the one from right after the edit.
    testing::AssertionResult Redone() const {
        if (!edited_) return testing::AssertionFailure() << "no file was saved after the edit";
        return Same(after_, "after redo");
    }

private:
    testing::AssertionResult Same(const FileBytes& expected, const char* when) const {
        const std::string differences = Differences(expected, SaveScore(score_));
        if (differences.empty()) return testing::AssertionSuccess();
        return testing::AssertionFailure() << "the file differs " << when << ":\n" << differences;
    }

    CScore& score_;
    FileBytes before_;
    FileBytes after_;
    bool edited_ = false;
};

}  // namespace lytest

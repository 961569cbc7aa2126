#pragma once
// A score's native-file bytes around one undoable edit: saved before the edit and right after
// it, and compared with the file after undo and after redo, record by record.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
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

// Where each record of a native file lies: its offset, length and object id.
struct RecordSpan {
    std::size_t at, length;
    std::uint32_t id;
};
inline std::vector<RecordSpan> RecordSpans(const FileBytes& file) {
    std::vector<RecordSpan> spans;
    std::size_t at = 6;
    while (at + kRecordHeaderSize <= file.size()) {
        const std::size_t length = (std::size_t(file[at + 4]) << 8) | file[at + 5];
        if (length < std::size_t(kRecordHeaderSize) || at + length > file.size()) break;
        std::uint32_t id = 0;
        for (std::size_t i = 6; i < 10; ++i) id = (id << 8) | file[at + i];
        spans.push_back({at, length, id});
        at += length;
    }
    return spans;
}

// The record at SPAN as its tag, id and body bytes in hex.
inline std::string RecordText(const FileBytes& file, const RecordSpan& span) {
    static const char* hex = "0123456789abcdef";
    std::string r(file.begin() + long(span.at), file.begin() + long(span.at) + 4);
    r += " " + std::to_string(span.id) + ":";
    for (std::size_t i = span.at + kRecordHeaderSize; i < span.at + span.length; ++i) {
        r += hex[file[i] >> 4];
        r += hex[file[i] & 15];
    }
    return r;
}

// The records of a native file, each as its tag, id and body bytes in hex.
inline std::vector<std::string> Records(const FileBytes& file) {
    std::vector<std::string> records;
    for (const RecordSpan& span : RecordSpans(file)) records.push_back(RecordText(file, span));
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

// Empty when ACTUAL holds EXPECTED's records in the same order, alike but for the object ids: a
// loaded score numbers its objects afresh, so each id of EXPECTED is the id of the record at the
// same place in ACTUAL, in the record headers and wherever a body refers to it. Else the first
// record that differs.
inline std::string DifferencesBesideIds(const FileBytes& expected, const FileBytes& actual) {
    const std::vector<RecordSpan> a = RecordSpans(expected), b = RecordSpans(actual);
    if (a.size() != b.size() || !std::equal(expected.begin(), expected.begin() + 6, actual.begin()))
        return "the files hold " + std::to_string(a.size()) + " and " + std::to_string(b.size()) +
               " records\n";
    std::map<std::uint32_t, std::uint32_t> ids;
    for (std::size_t r = 0; r < a.size(); ++r) ids[a[r].id] = b[r].id;
    auto word = [](const FileBytes& file, std::size_t at) {
        return (std::uint32_t(file[at]) << 24) | (std::uint32_t(file[at + 1]) << 16) |
               (std::uint32_t(file[at + 2]) << 8) | file[at + 3];
    };
    for (std::size_t r = 0; r < a.size(); ++r) {
        auto differs = [&] {
            return "- " + RecordText(expected, a[r]) + "\n+ " + RecordText(actual, b[r]) + "\n";
        };
        if (a[r].length != b[r].length ||
            !std::equal(expected.begin() + long(a[r].at), expected.begin() + long(a[r].at) + 6,
                        actual.begin() + long(b[r].at)))
            return differs();
        // Past the header's tag and length, a byte that differs must lie in a four-byte id.
        const std::size_t end = a[r].length;
        std::size_t i = 6;
        while (i < end) {
            if (expected[a[r].at + i] == actual[b[r].at + i]) {
                ++i;
                continue;
            }
            bool mapped = false;
            for (std::size_t j = i >= 9 ? i - 3 : 6; j <= i && j + 4 <= end && !mapped; ++j) {
                const auto found = ids.find(word(expected, a[r].at + j));
                mapped = found != ids.end() && found->second == word(actual, b[r].at + j);
                if (mapped) i = j + 4;
            }
            if (!mapped) return differs();
        }
    }
    return {};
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

// Text styles: the style library file, the score file's style table and the old style map.
#include <algorithm>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "records/recordstream.h"
#include "score/textstyle.h"

// The same bytes go from their start to three independent readers; a refusal by one does not keep
// the others from running.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    std::vector<tagETextStyle> styles;
    ly::ReadTextStyleLibrary(bytes, styles);
    for (const tagETextStyle& s : styles) {
        // A style from the file encodes and decodes to itself.
        std::uint8_t record[ly::kTextStyleRecordSize];
        // The comparison is between two encodings, not with the input, so a file may hold values
        // that reading changes. Both arrays start uninitialised, so the encoder has to fill every
        // byte of a record for them to match.
        ly::EncodeTextStyle(s, record);
        tagETextStyle back = ly::DecodeTextStyle(record);
        std::uint8_t again[ly::kTextStyleRecordSize];
        ly::EncodeTextStyle(back, again);
        lyfuzz::Check(std::equal(record, record + sizeof record, again),
                      "a library style changes when stored");
    }

    CETextStyleMgr table;
    RecordReader reader(std::vector<std::uint8_t>(data, data + size), nullptr);
    // The input has no header of its own, so the version is set before the table is read.
    reader.SetHeader(kFileMagic, 530);
    if (table.Read(reader)) {
        RecordWriter writer;
        table.Write(writer);
        CETextStyleMgr back;
        RecordReader again(writer, nullptr);
        lyfuzz::Check(back.Read(again), "a written style table does not read back");
        lyfuzz::Check(back == table, "a style table changes through the score file");
    }

    std::vector<OldStyleMapEntry> map;
    RecordReader old(std::vector<std::uint8_t>(data, data + size), nullptr);
    // The result is not looked at: any bytes may be refused, but reading must end without a fault.
    ReadOldStyleMap(map, old);
    return 0;
}

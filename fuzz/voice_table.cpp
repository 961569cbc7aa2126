// The voice table: the instrument-template text file and the table's section of a score file
// (read as of the current version and of the versions before 276).
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "records/recordstream.h"
#include "score/voicetable.h"

namespace {

void CheckTable(const VoiceTable& t) {
    lyfuzz::Check(t.count >= 0 && t.count <= VoiceTable::kMaxEntries, "template count out of range");
    for (int i = 0; i < t.count; ++i) {
        lyfuzz::Check(t.entries[i].GetName().size() < sizeof t.entries[i].name, "name without its end");
        lyfuzz::Check(t.entries[i].GetAbbreviation().size() < sizeof t.entries[i].abbreviation,
                      "abbreviation without its end");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    {
        VoiceTable t{VoiceTable::Empty{}};
        std::istringstream in(text);
        t.ReadText(in);
        CheckTable(t);
    }
    for (std::uint16_t version : {530, 275}) {
        VoiceTable t{VoiceTable::Empty{}};
        RecordReader reader(std::vector<std::uint8_t>(data, data + size), nullptr);
        reader.SetHeader(kFileMagic, version);
        if (!t.Read(reader)) continue;
        CheckTable(t);
        // What was read writes and reads back the same.
        RecordWriter writer;
        t.Write(writer);
        VoiceTable back{VoiceTable::Empty{}};
        RecordReader again(writer, nullptr);
        lyfuzz::Check(back.Read(again), "a written voice table does not read back");
        RecordWriter rewritten;
        back.Write(rewritten);
        lyfuzz::Check(rewritten.GetLength() == writer.GetLength() &&
                          std::equal(writer.GetBuffer(), writer.GetBuffer() + writer.GetLength(),
                                     rewritten.GetBuffer()),
                      "a voice table writes differently after reading it back");
    }
    return 0;
}

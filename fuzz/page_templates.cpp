// Page templates: the page-layout block of a part record (as of a current file and of a file
// before version 518) and the template of files before version 512.
#include <algorithm>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "records/recordstream.h"
#include "score/page_template.h"

namespace {

bool SameBytes(const RecordWriter& a, const RecordWriter& b) {
    return a.GetLength() == b.GetLength() &&
           std::equal(a.GetBuffer(), a.GetBuffer() + a.GetLength(), b.GetBuffer());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    for (std::uint16_t version : {530, 517}) {
        RecordReader reader(bytes, nullptr);
        reader.SetHeader(kFileMagic, version);
        PageTemplateList list;
        list.Read(reader);
        if (reader.HasError()) continue;
        for (int i = 0; i < 4; ++i)
            lyfuzz::Check(list.GetTemplate(i).index == i, "a fixed template lost its index");
        // Every page gets a template whatever the mode.
        for (int page : {0, 1, 2, 7}) list.GetTemplateForPage(page);
        // What was read writes and reads back the same.
        RecordWriter writer;
        list.Write(writer);
        RecordReader again(writer, nullptr);
        again.SetHeader(kFileMagic, kFileVersion);
        PageTemplateList back;
        back.Read(again);
        lyfuzz::Check(!again.HasError(), "a written template list does not read back");
        RecordWriter rewritten;
        back.Write(rewritten);
        lyfuzz::Check(SameBytes(writer, rewritten),
                      "a template list writes differently after reading it back");
    }
    {
        RecordReader reader(bytes, nullptr);
        PageTemplate t;
        t.SetDefaults();
        std::int32_t units = 0;
        t.ReadOld(reader, units);
        t.GetDescription();
        t.GetSizeText();
    }
    return 0;
}

// The chunk and tag model of NIFF and FFIN files: sizes kept as the tree grows, pad bytes after
// odd chunks and tags, the string table's sharing and its pad, and allocation failure.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "interchange/niff/finscore.h"
#include "interchange/niff/niff_types.h"
#include "tests/interchange/niff_file.h"

namespace niff_chunks {

using nifftest::Bytes;

struct Collect : niff::OutFile {
    void Write(const void* data, std::size_t size) override {
        const auto* b = static_cast<const std::uint8_t*>(data);
        bytes.insert(bytes.end(), b, b + size);
    }
    Bytes bytes;
};

Bytes BytesOf(const niff::chunk& c) {
    Collect out;
    c.Write(out);
    return out.bytes;
}

TEST(NiffChunks, OddTagsAndOddChunksArePadded) {
    niff::finscore form(niff::kFormNiff);
    niff::finlist* page = form.NewPage();
    ASSERT_TRUE(form.NewSystem() && form.NewStaff());
    // "keys": one fixed byte, a tag of 1 byte and a tag of 3 bytes.
    auto* keys = form.New<niff::chk_KeySgn>();
    ASSERT_TRUE(keys);
    keys->SetU8(0, 10);
    auto* flags = form.NewTag<niff::tag_NumFlags>(keys);
    flags->SetU8(0, 2);
    auto* place = form.NewTag<niff::tag_LogPlace>(keys);
    place->SetU8(0, 1);
    place->SetU8(1, 2);
    place->SetU8(2, 3);
    // 1 + (2 + 1 + 1) + (2 + 3 + 1) = 11: odd, and one pad byte follows.
    EXPECT_EQ(keys->GetSize(), 11u);
    EXPECT_EQ(BytesOf(*keys),
              (Bytes{'k', 'e', 'y', 's', 0, 0, 0, 11, 10, 27, 1, 2, 0, 22, 3, 1, 2, 3, 0, 0}));
    // An even tag adds no pad: "stem" with tag_Height.
    auto* stem = form.New<niff::chk_Stem>();
    form.NewTag<niff::tag_Height>(stem)->SetU16(0, 0xFFFE);
    EXPECT_EQ(BytesOf(*stem), (Bytes{'s', 't', 'e', 'm', 0, 0, 0, 4, 17, 2, 0xFF, 0xFE}));
    // The lists hold what follows their headers, pads included.
    const Bytes whole = BytesOf(form);
    const nifftest::File file = nifftest::Parse(whole);
    EXPECT_EQ(file.error, "");
    EXPECT_EQ(page->GetSize() % 2, 0u);
    EXPECT_EQ(form.GetSize() + 8, whole.size());
}

TEST(NiffChunks, TheStringTableSharesTextsAndKeepsItsPadAccounted) {
    niff::finscore form(niff::kFormFfin);
    auto* table = form.New<niff::chk_StringTbl>(form.GetSetup());
    ASSERT_TRUE(table);
    const std::uint32_t setupBefore = form.GetSetup()->GetSize();
    EXPECT_EQ(table->AddString("Violin", false), 0);  // 7 bytes: odd
    EXPECT_EQ(form.GetSetup()->GetSize(), setupBefore + 7 + 1);
    EXPECT_EQ(table->AddString("", false), 7);  // 8: even, the pad goes
    EXPECT_EQ(form.GetSetup()->GetSize(), setupBefore + 8);
    EXPECT_EQ(table->AddString("Violin", false), 0);
    EXPECT_EQ(table->AddString("", false), 7);
    EXPECT_EQ(table->AddString("Vla", false), 8);  // 12
    EXPECT_EQ(table->GetSize(), 12u);
    EXPECT_EQ(BytesOf(*table),
              (Bytes{'s', 't', 'b', 'l', 0, 0, 0, 12, 'V', 'i', 'o', 'l', 'i', 'n', 0, 0, 'V', 'l', 'a', 0}));
}

// Strings added while the data section grows keep every size exact: the walker of the tests'
// own reads the whole form, and so does the independent one.
TEST(NiffChunks, SizesStayExactAfterInterleavedStrings) {
    niff::finscore form(niff::kFormNiff);
    ASSERT_TRUE(form.New<niff::chk_LengthTbl>(form.GetSetup()));
    auto* info = form.New<niff::chk_FFINInfo>(form.GetSetup());
    for (std::size_t i = 0; i < 2; ++i) info->SetU8(i, "6a"[i]);
    info->SetU8(8, 2);
    info->SetU8(9, 1);
    info->SetU16(10, 300);
    info->SetU16(12, 0xFFFF);
    form.NewPartsList();
    auto* table = form.New<niff::chk_StringTbl>(form.GetSetup());
    form.NewFontsList();
    form.NewInfoList();
    std::vector<std::int32_t> offsets;
    for (int p = 0; p < 3; ++p) {
        niff::finlist* page = form.NewPage();
        ASSERT_TRUE(page);
        form.New<niff::chk_PageHdr>(page);
        niff::finlist* system = form.NewSystem();
        ASSERT_TRUE(system);
        form.New<niff::chk_SystemHdr>(system);
        ASSERT_TRUE(form.NewStaff());
        form.New<niff::chk_StaffHdr>();
        for (int n = 0; n < 5; ++n) {
            auto* text = form.New<niff::chk_Text>();
            // Texts of odd and even lengths, so that the table's pad comes and goes.
            const std::int32_t offset = table->AddString(std::string(std::size_t(p * 5 + n), 'x'), false);
            offsets.push_back(offset);
            text->SetU16(0, std::uint32_t(offset));
            form.NewTag<niff::tag_AbsPlace>(text);
            form.NewTag<niff::tag_TieDir>(text);
        }
    }
    EXPECT_FALSE(form.HasFailed());
    const Bytes whole = BytesOf(form);
    const nifftest::File file = nifftest::Parse(whole);
    ASSERT_EQ(file.error, "");
    EXPECT_EQ(file.Count("text"), 15);
    for (std::size_t i = 0; i < offsets.size(); ++i) EXPECT_EQ(file.String(offsets[i]), std::string(i, 'x'));
    lytest::TempDir dir;
    const std::string path = (dir / "interleaved.nif").string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(whole.data()), std::streamsize(whole.size()));
    std::string report;
    EXPECT_TRUE(nifftest::WalksClean({path}, dir, report)) << report;
}

TEST(NiffChunks, ShortOffsetsEndBelow32768) {
    niff::finscore form(niff::kFormNiff);
    auto* table = form.New<niff::chk_StringTbl>(form.GetSetup());
    const std::string block(1001, 'a');
    // Texts of 1002 characters: 1003 bytes each with their zeros.
    for (int i = 0; i <= 32; ++i) EXPECT_EQ(table->AddString(block + char('A' + i), false), i * 1003);
    // The next would start at 33099.
    EXPECT_EQ(table->AddString(block + '~', false), -1);
    EXPECT_EQ(table->AddString(block + 'A', false), 0);
    EXPECT_EQ(table->AddString(block + '~', true), 33099);
}

TEST(NiffChunks, RiffTextsArePaddedToEvenSizes) {
    niff::finscore form(niff::kFormNiff);
    niff::finlist* info = form.NewInfoList();
    auto* name = form.New<niff::chk_INAM>(info);
    name->SetText("Song");  // 5 bytes with its zero: one pad byte
    name->SetText("ignored");
    EXPECT_EQ(BytesOf(*name), (Bytes{'I', 'N', 'A', 'M', 0, 0, 0, 5, 'S', 'o', 'n', 'g', 0, 0}));
    EXPECT_EQ(info->GetSize(), 4u + 8 + 6);
}

// A creation that fails sets the form's flag and answers null; nothing after it is made.
TEST(NiffChunks, AllocationFailureStopsTheForm) {
    niff::finscore form(niff::kFormNiff);
    form.FailAfter(2);
    EXPECT_TRUE(form.NewPage());
    EXPECT_TRUE(form.NewSystem());
    EXPECT_EQ(form.NewStaff(), nullptr);
    EXPECT_TRUE(form.HasFailed());
    EXPECT_EQ(form.New<niff::chk_Clef>(form.GetData()), nullptr);
}

}  // namespace niff_chunks

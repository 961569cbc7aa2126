#include "platform/rcdata.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

const char kImageFilters[] = "Image Files\0*.tif;*.pdf;*.bmp\0All files (*.*)\0*.*\0";  // and the final zero

TEST(RCData, ResourceBytesAndBufferCopy) {
    CRCDataResource res(67);
    ASSERT_EQ(res.GetSize(), sizeof kImageFilters);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(res.GetData()), res.GetSize()),
              std::string(kImageFilters, sizeof kImageFilters));

    char small[8];
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(res.Load(67, small, 5), sizeof kImageFilters);
    EXPECT_EQ(std::string(small, 6), "Imagex");  // SIZE bytes copied, nothing past them

    char big[64];
    std::memset(big, 'x', sizeof big);
    EXPECT_EQ(res.Load(67, big, sizeof big), sizeof kImageFilters);
    EXPECT_EQ(std::string(big, sizeof kImageFilters), std::string(kImageFilters, sizeof kImageFilters));
    EXPECT_EQ(big[63], 0);  // the rest of the buffer zeroed
}

TEST(RCData, MissingResourceIsEmpty) {
    char buffer[4] = {'a', 'b', 'c', 'd'};
    CRCDataResource res(67);
    EXPECT_EQ(res.Load(9999, buffer, sizeof buffer), 0u);
    EXPECT_EQ(res.GetData(), nullptr);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[3], 0);
}

// The score Save As filters, as the file dialog takes them; nothing for a missing resource.
TEST(RCData, FileDialogFilter) {
    EXPECT_EQ(FileDialogFilter(67), "Image Files|*.tif;*.pdf;*.bmp|All files (*.*)|*.*||");
    EXPECT_EQ(FileDialogFilter(69), "MIDI Format 0 (*.mid)|*.mid|MIDI Format 1 (*.mid)|*.mid||");
    EXPECT_EQ(FileDialogFilter(9999), "");
}

}  // namespace

#include "platform/app_utils.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(AppUtils, FontFamiliesForTextOnly) {
    std::vector<CString> list{"stale"};
    ListFontFamilies(list);
    auto has = [&](const char* face) {
        return std::find(list.begin(), list.end(), CString(face)) != list.end();
    };
    EXPECT_FALSE(has("stale"));
    EXPECT_TRUE(has("Arial"));
    EXPECT_TRUE(has("Times New Roman"));
    EXPECT_FALSE(has("Tessel11"));  // a music font is no ANSI text font
}

}  // namespace

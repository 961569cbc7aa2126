#pragma once
// A check shared by the tests of the preference sets: every item sits on a page with a main
// control, and every control fits inside its page's box (controls start 9 right of the box's
// left and 20 below its top; a list's rectangle includes its open list).
#include <gtest/gtest.h>

#include <string>

#include "operations/properties.h"
#include "operations/property_layout.h"

namespace lytest {

inline void ExpectControlsInsideTheirPages(const CPropertySet& set) {
    for (const auto& [id, item] : set.GetItems()) {
        SCOPED_TRACE("id " + std::to_string(id));
        ASSERT_NE(item->GetPage(), nullptr);
        EXPECT_NE(item->GetMainControlKind(), 0);
        const RECT& page = item->GetPage()->GetRect();
        for (const auto& c : item->GetControls()) {
            EXPECT_GE(c->rect.left, 0);
            EXPECT_GE(c->rect.top, 0);
            EXPECT_LE(c->rect.right + 9, page.right - page.left);
            if (c->kind != kPropertyCombo) {
                EXPECT_LE(c->rect.bottom + 20, page.bottom - page.top);
            }
        }
    }
}

}  // namespace lytest

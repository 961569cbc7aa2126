#include <gtest/gtest.h>

#include "platform/resources.h"

TEST(Resources, MissingNameIsNotFound) {
    EXPECT_FALSE(ly::FindResource("no/such/resource").has_value());
    EXPECT_TRUE(ly::ListResources("no/such/").empty());
}

TEST(Resources, ReadmeIsNotBuiltIn) { EXPECT_FALSE(ly::FindResource("README.md").has_value()); }

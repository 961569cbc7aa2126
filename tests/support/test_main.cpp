#include <gtest/gtest.h>

#include "platform/app.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ly::InitTestApplication(argc, argv);
    int rc = RUN_ALL_TESTS();
    ly::ShutdownApplication();
    return rc;
}

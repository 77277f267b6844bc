// Shared main of the test executables: tests find the repository and the built
// executables through EMBER_SOURCE_DIR and EMBER_BIN_DIR; when a test binary is
// run by hand these default to the folders it was built for.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("EMBER_SOURCE_DIR", EMBER_TEST_SOURCE_DIR, 0);
    setenv("EMBER_BIN_DIR", EMBER_TEST_BIN_DIR, 0);
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}

// The main of every test program: GoogleTest and GoogleMock take their flags
// from the command line, and the tests run under a scratch home.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/ScratchHome.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleMock(&argc, argv);
    const tindrel::testing::ScratchHome home;
    return RUN_ALL_TESTS();
}

// The git tests run with a private home, trash and configuration.
#include <gtest/gtest.h>

#include "test_support.hpp"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new quellorn::testing::IsolatedGitEnvironment);
    return RUN_ALL_TESTS();
}

#include <gtest/gtest.h>
TEST(header_test, placeholder) {}

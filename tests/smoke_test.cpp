/*
 * Checks that a newly built TVxDIB reports a width of one pixel.
 */
#include <gtest/gtest.h>
#include "VxDIB.h"
TEST(Smoke, NewDib) { korvel::TVxDIB d; EXPECT_EQ(d.GetWidth(), 1); }

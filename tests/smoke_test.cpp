/*
 * Builds an empty scene and checks that its root has no children.
 */
#include <gtest/gtest.h>
#include "platform/Scene.h"
TEST(Smoke, Builds) { sl::Scene s; EXPECT_EQ(s.root().childCount(), 0); }

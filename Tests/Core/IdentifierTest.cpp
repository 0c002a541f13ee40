/*
 * Checks Identifier: the empty and "Null" texts are null, case matters, a null char pointer gives
 * empty text, and equality, ordering and hashing all follow the text.
 */
#include "Core/Engine/Identifier.h"

#include <gtest/gtest.h>
#include <set>
#include <unordered_set>

namespace {

using Vl::Core::Engine::Identifier;

TEST(IdentifierTest, NullAndEmptyNameNoActor)
{
    EXPECT_TRUE(Identifier().IsNull());
    EXPECT_TRUE(Identifier("Null").IsNull());
    EXPECT_FALSE(Identifier("null").IsNull());
    EXPECT_FALSE(Identifier("Camera").IsNull());
    EXPECT_EQ(Identifier(static_cast<const char*>(nullptr)).GetText(), "");
}

TEST(IdentifierTest, ComparesAndHashesByText)
{
    EXPECT_EQ(Identifier("A"), Identifier(std::string("A")));
    EXPECT_NE(Identifier("A"), Identifier("B"));
    EXPECT_LT(Identifier("A"), Identifier("B"));
    // Three entries with one duplicate leave two in each set.
    std::set<Identifier> ordered{"B", "A", "B"};
    std::unordered_set<Identifier> hashed{"B", "A", "B"};
    EXPECT_EQ(ordered.size(), 2u);
    EXPECT_EQ(hashed.size(), 2u);
}

} // namespace

/*
 * Checks the Chunk tree node on its own, with chunks made by Chunk::Create and no document around
 * them. It covers attributes whose missing and empty values read alike, children found by name in
 * the order they were added, and a comparison that covers the whole tree.
 */
#include "Core/Data/Chunk.h"

#include <gtest/gtest.h>

using Vl::Core::Data::Chunk;
using Vl::Core::Data::ChunkPtr;

TEST(ChunkTest, MissingAttributeReadsEmptyAndPresenceTellsItApart)
{
    ChunkPtr chunk = Chunk::Create();
    chunk->SetAttribute("Empty", "");
    EXPECT_EQ(chunk->GetAttribute("Missing"), "");
    EXPECT_FALSE(chunk->HasAttribute("Missing"));
    EXPECT_EQ(chunk->GetAttribute("Empty"), "");
    EXPECT_TRUE(chunk->HasAttribute("Empty"));
    chunk->SetAttribute("Empty", "now set");
    EXPECT_EQ(chunk->GetAttribute("Empty"), "now set");
}

TEST(ChunkTest, ChildrenByNameKeepInsertionOrder)
{
    ChunkPtr root = Chunk::Create("Root");
    root->Add(Chunk::Create("Input", "1"));
    root->Add(Chunk::Create("Other", "2"));
    root->Add(Chunk::Create("Input", "3"));
    // A null child is not added, so the list keeps only the three real chunks.
    root->Add(ChunkPtr());

    ASSERT_EQ(root->GetChildrenList().size(), 3u);
    auto inputs = root->GetChildren("Input");
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[0]->GetValue(), "1");
    EXPECT_EQ(inputs[1]->GetValue(), "3");
    EXPECT_EQ(root->GetChildrenList("Input"), inputs);
    // Lookup by name is case-sensitive: 'input' matches neither 'Input' child.
    EXPECT_TRUE(root->GetChildren("input").empty());
    EXPECT_EQ(root->GetChild("Other")->GetValue(), "2");
    EXPECT_FALSE(root->GetChild("None"));
}

TEST(ChunkTest, EqualsComparesTheWholeTree)
{
    auto make = [](const std::string& leafValue) {
        ChunkPtr root = Chunk::Create("Root", "v");
        root->SetAttribute("Key", "x");
        ChunkPtr child = Chunk::Create("Child", leafValue);
        root->Add(child);
        return root;
    };
    EXPECT_TRUE(make("a")->Equals(*make("a")));
    EXPECT_FALSE(make("a")->Equals(*make("b")));
    ChunkPtr extra = make("a");
    // An extra attribute makes the trees unequal even though its value is empty.
    extra->SetAttribute("Other", "");
    EXPECT_FALSE(make("a")->Equals(*extra));
}

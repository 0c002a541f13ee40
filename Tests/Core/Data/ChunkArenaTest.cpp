#include "Core/Data/ChunkArena.h"

#include <gtest/gtest.h>

#include <boost/weak_ptr.hpp>

#include <string>
#include <thread>

using Vl::Core::Data::Chunk;
using Vl::Core::Data::ChunkArena;
using Vl::Core::Data::ChunkPtr;

namespace {

// A root with count children, each with one grandchild, made in arena.
ChunkPtr Tree(ChunkArena& arena, const std::string& name, int count)
{
    ChunkPtr root = arena.CreateChunk();
    root->SetName(name);
    for (int i = 0; i < count; ++i) {
        ChunkPtr child = arena.CreateChunk();
        child->SetName(name + std::to_string(i));
        ChunkPtr grandchild = arena.CreateChunk();
        grandchild->SetValue("a value longer than any short string kept in place");
        child->Add(grandchild);
        root->Add(child);
    }
    return root;
}

} // namespace

// Chunks of one arena live as long as any owner holds them, wherever they were added and in
// whatever order the trees go; the sanitizer build finds any chunk used after its memory went and
// any arena that is never given back.
TEST(ChunkArenaTest, ChunksLiveWhileOwnedWhateverTheOrderTreesGo)
{
    for (int order = 0; order < 4; ++order) {
        ChunkArena* first = ChunkArena::Create();
        ChunkArena* second = ChunkArena::Create();
        ChunkPtr a = Tree(*first, "A", 20);
        ChunkPtr b = Tree(*second, "B", 20);
        ChunkPtr made = Chunk::Create("Made");
        // Trees across arenas and through a chunk made in code.
        a->GetChildren()[3]->Add(b->GetChildren()[5]);
        b->Add(a->GetChildren()[7]);
        made->Add(a->GetChildren()[9]);
        a->Add(made);
        ChunkPtr kept = a->GetChildren()[1]->GetChildren()[0];
        boost::weak_ptr<Chunk> watched = b->GetChildren()[2];
        if (order % 2 == 0) {
            first->Release();
            second->Release();
        } else {
            second->Release();
            first->Release();
        }
        if (order < 2) {
            a.reset();
            EXPECT_EQ(b->GetChildren().back()->GetName(), "A7");
            b.reset();
        } else {
            b.reset();
            EXPECT_EQ(a->GetChildren()[3]->GetChildren().back()->GetName(), "B5");
            a.reset();
        }
        made.reset();
        EXPECT_TRUE(watched.expired());
        EXPECT_EQ(kept->GetValue(), "a value longer than any short string kept in place");
    }
}

// A watcher keeps a chunk's count of owners after the chunk has gone; the arena waits for it.
TEST(ChunkArenaTest, TheArenaOutlivesWatchersOfItsChunks)
{
    ChunkArena* arena = ChunkArena::Create();
    ChunkPtr root = Tree(*arena, "R", 5);
    arena->Release();
    boost::weak_ptr<Chunk> rootWatcher = root;
    boost::weak_ptr<Chunk> childWatcher = root->GetChildren()[2];
    root.reset();
    EXPECT_TRUE(rootWatcher.expired());
    EXPECT_TRUE(childWatcher.expired());
    EXPECT_FALSE(childWatcher.lock());
}

// Chunks may be let go on another thread than their maker's, while the maker makes more.
TEST(ChunkArenaTest, ChunksMayGoOnAnyThread)
{
    ChunkArena* arena = ChunkArena::Create();
    ChunkPtr given = Tree(*arena, "G", 200);
    ChunkPtr kept = given->GetChildren()[10];
    std::thread other([tree = std::move(given)]() mutable { tree.reset(); });
    ChunkPtr more = Tree(*arena, "M", 200);
    arena->Release();
    other.join();
    EXPECT_EQ(kept->GetName(), "G10");
    more.reset();
    EXPECT_EQ(kept->GetChildren()[0]->GetValue(),
              "a value longer than any short string kept in place");
}

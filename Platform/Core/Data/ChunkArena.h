#pragma once
// Memory for the chunks of one document read at once: blocks taken from the heap in turn, so that
// reading n elements costs a few dozen allocations rather than n. Each chunk keeps its own count
// of owners and is destroyed when its last owner lets it go, as any chunk is; the blocks go back
// to the heap when the arena's maker and every chunk made from it have gone, so a chunk kept from
// a document keeps that document's blocks. Chunks are made from one thread; they may be let go
// from any thread.

#include "Core/Data/Chunk.h"

#include <atomic>
#include <cstddef>
#include <vector>

namespace Vl::Core::Data {

class ChunkArena {
public:
    // A new arena, owned by its maker until the maker calls Release.
    static ChunkArena* Create();

    // A new empty chunk in the arena's memory; only the maker makes chunks.
    ChunkPtr CreateChunk();
    // The maker is done: the arena goes when every chunk made from it has gone.
    void Release();

private:
    template <class T>
    class Allocator;

    ChunkArena() = default;
    ~ChunkArena();

    struct PendingShares;

    void* Allocate(std::size_t bytes);
    void AddBlock(std::size_t bytes);
    void ReleaseShares(std::size_t count);

    static thread_local PendingShares tPending;

    // The maker's share stands for every chunk it may make, so that making a chunk touches no
    // shared count; the maker settles for those it made when it lets go.
    static constexpr std::size_t MakerShare = std::size_t(1) << (sizeof(std::size_t) * 8 - 2);
    std::atomic<std::size_t> mShares{MakerShare};
    std::size_t mMade = 0;
    std::vector<char*> mBlocks;
    std::size_t mBlockBytes = 0;
    char* mAt = nullptr;
    char* mEnd = nullptr;
    std::size_t mNextBlock = 0;
};

} // namespace Vl::Core::Data

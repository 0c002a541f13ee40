#include "Core/Data/ChunkArena.h"

#include <boost/shared_ptr.hpp>

#include <algorithm>
#include <new>

namespace Vl::Core::Data {

namespace {

// Blocks start small, for the many short documents, and double up to a size the heap hands out
// from memory it keeps, so that loading one document after another reuses it. Past some megabytes
// the document is large, and its further blocks are large so that they stay few.
constexpr std::size_t FirstBlock = 4096;
constexpr std::size_t LargestSmallBlock = 64 * 1024;
constexpr std::size_t SmallBlockBytes = std::size_t(24) << 20;
constexpr std::size_t LargeBlock = std::size_t(8) << 20;
// Chunks and their counts of owners hold pointers and sizes at most.
constexpr std::size_t Alignment = alignof(void*);

} // namespace

// A tree of chunks goes one chunk inside another: a chunk's destruction lets its children go. The
// shares of the chunks let go inside the destruction of another on this thread are summed here and
// given back to their arena at once when the outermost destruction is over, so that a document
// going costs one count of its arena, not one per chunk. A share is summed only once its chunk and
// count of owners are gone, so the arena's memory outlives them.
struct ChunkArena::PendingShares {
    ChunkArena* arena = nullptr;
    std::size_t count = 0;
    int depth = 0;

    void GiveBack()
    {
        if (count != 0) {
            arena->ReleaseShares(count);
            count = 0;
        }
    }
};

// Reached without a call: the library is loaded with the program.
thread_local ChunkArena::PendingShares ChunkArena::tPending
    __attribute__((tls_model("initial-exec")));

// Inline: it is called from this file alone, once for a chunk and once for its count of owners.
inline void* ChunkArena::Allocate(std::size_t bytes)
{
    bytes = (bytes + Alignment - 1) / Alignment * Alignment;
    if (std::size_t(mEnd - mAt) < bytes) {
        AddBlock(bytes);
    }
    void* memory = mAt;
    mAt += bytes;
    return memory;
}

void ChunkArena::ReleaseShares(std::size_t count)
{
    if (mShares.fetch_sub(count, std::memory_order_acq_rel) == count) {
        delete this;
    }
}

void ChunkArena::AddBlock(std::size_t bytes)
{
    const std::size_t size =
        std::max(mBlockBytes >= SmallBlockBytes ? LargeBlock : mNextBlock, bytes);
    if (mBlocks.size() == mBlocks.capacity()) {
        mBlocks.reserve(std::max<std::size_t>(16, mBlocks.size() * 2));
    }
    mAt = static_cast<char*>(::operator new(size));
    mBlocks.push_back(mAt);
    mEnd = mAt + size;
    mBlockBytes += size;
    mNextBlock = std::min(mNextBlock * 2, LargestSmallBlock);
}

// The allocator a chunk and its count of owners are made with: memory from the arena, and the
// chunk's share of the arena given back when the chunk goes.
template <class T>
class ChunkArena::Allocator {
public:
    using value_type = T;

    explicit Allocator(ChunkArena* arena) : mArena(arena) {}
    template <class U>
    Allocator(const Allocator<U>& other) : mArena(other.GetArena())
    {
    }

    T* allocate(std::size_t count)
    {
        static_assert(alignof(T) <= Alignment, "arena memory is aligned for pointers");
        return static_cast<T*>(mArena->Allocate(count * sizeof(T)));
    }
    // The chunk's share: summed while another chunk's destruction on this thread is under way,
    // given back at once otherwise.
    void deallocate(T*, std::size_t)
    {
        PendingShares& pending = tPending;
        if (pending.depth == 0) {
            mArena->ReleaseShares(1);
            return;
        }
        if (pending.arena != mArena) {
            pending.GiveBack();
            pending.arena = mArena;
        }
        ++pending.count;
    }

    ChunkArena* GetArena() const { return mArena; }
    template <class U>
    bool operator==(const Allocator<U>& other) const
    {
        return mArena == other.GetArena();
    }
    template <class U>
    bool operator!=(const Allocator<U>& other) const
    {
        return mArena != other.GetArena();
    }

private:
    ChunkArena* mArena;
};

ChunkArena* ChunkArena::Create()
{
    ChunkArena* arena = new ChunkArena();
    arena->mNextBlock = FirstBlock;
    return arena;
}

ChunkArena::~ChunkArena()
{
    for (char* block : mBlocks) {
        ::operator delete(block);
    }
}

ChunkPtr ChunkArena::CreateChunk()
{
    // The chunk is placed in the arena and its count of owners made apart, with the arena's
    // allocator: making them at once would have the shared pointer copy itself, costing two
    // atomic operations per chunk. The memory of both goes back with the arena.
    // Default-initialised: the members' own constructors set them, with no zero fill before.
    Chunk* const chunk = new (Allocate(sizeof(Chunk))) Chunk;
    // Destroying it lets its children go, whose shares are summed until it is gone.
    const auto destroy = [](Chunk* made) {
        PendingShares& pending = tPending;
        ++pending.depth;
        made->~Chunk();
        if (--pending.depth == 0) {
            pending.GiveBack();
        }
    };
    ChunkPtr owner(chunk, destroy, Allocator<Chunk>(this));
    // Counted once the count of owners exists, since only that gives the share back.
    ++mMade;
    return owner;
}

void ChunkArena::Release()
{
    ReleaseShares(MakerShare - mMade);
}

} // namespace Vl::Core::Data

#include "Orrel/Art/Importers/ChunkCheck.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

namespace Vl::Orrel::Art::Importers {

namespace {

constexpr std::size_t HeaderSize = 6;
constexpr int MaximumDepth = 64;
// lib3ds keeps names in 64-byte buffers, terminator included, and the keyframer's name in 13;
// a longer name fails its reading, which then leaks what it had read.
constexpr std::size_t MaximumNameLength = 63;
constexpr std::size_t MaximumKeyframerNameLength = 12;
// A box map names the maps of its six sides.
constexpr int BoxMapNames = 6;
// Flags, two unknown words and the key count that open a keyframer track.
constexpr std::size_t TrackHeaderSize = 14;
// The smallest key: its frame and its flag word.
constexpr std::size_t MinimumKeySize = 6;

enum : std::uint16_t {
    Main = 0x4D4D,
    Library = 0x3DAA,
    Project = 0xC23D,
    EditorData = 0x3D3D,
    NamedObject = 0x4000,
    TriangleObject = 0x4100,
    PointArray = 0x4110,
    PointFlags = 0x4111,
    FaceArray = 0x4120,
    MaterialGroup = 0x4130,
    TextureVertices = 0x4140,
    SmoothGroup = 0x4150,
    MeshMatrix = 0x4160,
    MaterialEntry = 0xAFFF,
    MaterialName = 0xA000,
    MapName = 0xA300,
    KeyframerData = 0xB000,
    NodeHeader = 0xB010,
    NodeId = 0xB030,
    KeyframerHeader = 0xB00A,
    InstanceName = 0xB011,
    BitmapName = 0x1100,
    ProjectorName = 0x4656,
    BoxMap = 0x4190,
    Gradient = 0x1300,
    DefaultView = 0x3000,
    ViewportLayout = 0x7001,
};

// Parent id of a keyframer node without a parent.
constexpr std::uint16_t NoParent = 0xFFFF;
// The longest parent chain accepted: lib3ds walks the hierarchy recursively.
constexpr std::size_t MaximumNodeDepth = 256;

bool IsNode(std::uint16_t id)
{
    return id >= 0xB001 && id <= 0xB007;
}

// Chunks that lib3ds reads as a fixed block of `prefix` bytes followed by sub-chunks, which it
// walks one after the other until the chunk's end. Its walk trusts every sub-chunk's length: one of
// length 0 never moves it on, so each of these is checked with the very prefix lib3ds reads.
// Every other chunk is a leaf to lib3ds: it reads the data it expects and goes to the chunk's end.
struct ContainerKind {
    std::uint16_t id;
    std::size_t prefix;
};

constexpr ContainerKind ContainerKinds[] = {
    {Main, 0}, {Library, 0}, {Project, 0}, {EditorData, 0}, {TriangleObject, 0},
    {MaterialEntry, 0}, {KeyframerData, 0},
    // Material maps and masks.
    {0xA200, 0}, {0xA204, 0}, {0xA210, 0}, {0xA220, 0}, {0xA230, 0}, {0xA33A, 0}, {0xA33C, 0},
    {0xA33D, 0}, {0xA33E, 0}, {0xA340, 0}, {0xA342, 0}, {0xA344, 0}, {0xA346, 0}, {0xA348, 0},
    {0xA34A, 0}, {0xA34C, 0},
    // Material colours and percentages, which hold colour or percentage chunks.
    {0xA010, 0}, {0xA020, 0}, {0xA030, 0}, {0xA040, 0}, {0xA041, 0}, {0xA050, 0}, {0xA052, 0},
    {0xA053, 0}, {0xA084, 0},
    // Ambient light and solid background colours.
    {0x2100, 0}, {0x1200, 0},
    {0x4600, 12},         // light: position
    {0x4610, 20},         // spotlight: target, hotspot, falloff
    {0x4700, 32},         // camera: position, target, roll, lens
    {Gradient, 4},        // gradient background: midpoint
    {0x2200, 16},         // fog: near and far planes and densities
    {0x2300, 16},         // distance cue: near and far planes and dimmings
    {0x2302, 16},         // layered fog: near and far y, density, flags
    {ViewportLayout, 14}, // viewport layout: style, active, swap words
    {DefaultView, 0},     // default view: one view chunk
};

const std::map<std::uint16_t, std::size_t>& Containers()
{
    static const std::map<std::uint16_t, std::size_t> prefixes = [] {
        std::map<std::uint16_t, std::size_t> table;
        for (const ContainerKind& kind : ContainerKinds) {
            table.emplace(kind.id, kind.prefix);
        }
        return table;
    }();
    return prefixes;
}

// lib3ds keeps the gradient's colours in arrays of three: more colour chunks of one kind would
// be written past them.
constexpr std::size_t GradientColours = 3;
constexpr std::uint16_t ColourFloat = 0x0010;
constexpr std::uint16_t LinearColourFloat = 0x0013;

bool IsTrack(std::uint16_t id)
{
    return id >= 0xB020 && id <= 0xB029;
}

class Checker {
public:
    explicit Checker(const std::string& bytes) : mBytes(bytes) {}

    std::string Check()
    {
        if (mBytes.size() < HeaderSize) {
            return "file too short";
        }
        const std::uint16_t id = Word(0);
        if (id != Main && id != Library && id != Project) {
            return "not a 3DS file";
        }
        // lib3ds reads the first chunk only; bytes after it are ignored.
        const std::uint32_t length = Dword(2);
        if (length < HeaderSize || length > mBytes.size()) {
            Fail("file truncated: the main chunk declares " + std::to_string(length) +
                     " bytes, the file has " + std::to_string(mBytes.size()),
                 0);
            return mFault;
        }
        if (Chunk(id, HeaderSize, length, 0)) {
            CheckNodes();
        }
        return mFault;
    }

private:
    std::uint16_t Word(std::size_t at) const
    {
        return std::uint16_t(std::uint8_t(mBytes[at]) | (std::uint8_t(mBytes[at + 1]) << 8));
    }

    std::uint32_t Dword(std::size_t at) const
    {
        return std::uint32_t(Word(at)) | (std::uint32_t(Word(at + 2)) << 16);
    }

    bool Fail(const std::string& fault, std::size_t at)
    {
        if (mFault.empty()) {
            mFault = fault + " at byte " + std::to_string(at);
        }
        return false;
    }

    // The chunks laid end to end in [begin, end).
    bool Chunks(std::size_t begin, std::size_t end, int depth)
    {
        if (depth > MaximumDepth) {
            return Fail("chunks nested too deeply", begin);
        }
        std::size_t at = begin;
        while (at < end) {
            if (end - at < HeaderSize) {
                return Fail("truncated chunk header", at);
            }
            const std::uint16_t id = Word(at);
            const std::uint32_t length = Dword(at + 2);
            if (length < HeaderSize || length > end - at) {
                return Fail("chunk 0x" + Hex(id) + " of length " + std::to_string(length) +
                                " does not fit in its parent",
                            at);
            }
            if (!Chunk(id, at + HeaderSize, at + length, depth)) {
                return false;
            }
            at += length;
        }
        return true;
    }

    // One chunk's payload [begin, end).
    bool Chunk(std::uint16_t id, std::size_t begin, std::size_t end, int depth)
    {
        const std::size_t size = end - begin;
        if (id == TriangleObject) {
            // lib3ds computes face normals from the points the faces name: every face must name
            // a point of the mesh's point list.
            mPointCount = 0;
            mFaceCount = 0;
            mLargestFacePoint = -1;
            if (!Chunks(begin, end, depth + 1)) {
                return false;
            }
            if (mLargestFacePoint >= long(mPointCount)) {
                return Fail("a face uses point " + std::to_string(mLargestFacePoint) +
                                ", the mesh has " + std::to_string(mPointCount),
                            begin);
            }
            return true;
        }
        if (id == KeyframerData) {
            // lib3ds numbers the nodes of each keyframer section from 0 in file order; a node id
            // chunk overrides the number.
            const int outer = mKeyframerDepth;
            mKeyframerDepth = depth + 1;
            mNodeNumber = 0;
            const bool sound = Chunks(begin, end, depth + 1);
            mKeyframerDepth = outer;
            return sound;
        }
        if (IsNode(id)) {
            if (depth != mKeyframerDepth) {
                return Chunks(begin, end, depth + 1);
            }
            // Without a header the parent id reads as 0.
            mNodes.push_back(Node{mNodeNumber++, 0, begin});
            mNodeDepth = depth + 1;
            const bool sound = Chunks(begin, end, depth + 1);
            mNodeDepth = -1;
            return sound;
        }
        if (depth == mNodeDepth && id == NodeId) {
            if (size < 2) {
                return Fail("node id truncated", begin);
            }
            mNodes.back().id = Word(begin);
            return true;
        }
        if (depth == mNodeDepth && id == NodeHeader) {
            std::size_t at = begin;
            if (!String(at, end)) {
                return false;
            }
            if (end - at < 6) {
                return Fail("node header truncated", begin);
            }
            mNodes.back().parent = Word(at + 4);
            return true;
        }
        const auto container = Containers().find(id);
        if (container != Containers().end()) {
            if (size < container->second) {
                return Fail("chunk 0x" + Hex(id) + " truncated", begin);
            }
            if (!Chunks(begin + container->second, end, depth + 1)) {
                return false;
            }
            return id != Gradient || GradientColoursFit(begin + container->second, end);
        }
        switch (id) {
        case NamedObject: {
            std::size_t at = begin;
            if (!String(at, end)) {
                return false;
            }
            return Chunks(at, end, depth + 1);
        }
        case PointArray:
            if (!Array(begin, end, 12, "point array")) {
                return false;
            }
            mPointCount = Word(begin);
            return true;
        case PointFlags:
            return Array(begin, end, 2, "point flag array");
        case TextureVertices:
            return Array(begin, end, 8, "texture coordinate array");
        case FaceArray: {
            if (!Array(begin, end, 8, "face array")) {
                return false;
            }
            mFaceCount = Word(begin);
            for (std::size_t f = 0; f < mFaceCount; ++f) {
                for (std::size_t i = 0; i < 3; ++i) {
                    mLargestFacePoint =
                        std::max(mLargestFacePoint, long(Word(begin + 2 + 8 * f + 2 * i)));
                }
            }
            return Chunks(begin + 2 + 8 * std::size_t(mFaceCount), end, depth + 1);
        }
        case MaterialGroup: {
            std::size_t at = begin;
            if (!String(at, end)) {
                return false;
            }
            if (!Array(at, end, 2, "material face list")) {
                return false;
            }
            // lib3ds writes the material name into every face the list names.
            const std::size_t count = Word(at);
            for (std::size_t i = 0; i < count; ++i) {
                const std::size_t face = Word(at + 2 + 2 * i);
                if (face >= mFaceCount) {
                    return Fail("material group names face " + std::to_string(face) +
                                    ", the mesh has " + std::to_string(mFaceCount),
                                at);
                }
            }
            return true;
        }
        case SmoothGroup:
            if (size < 4 * std::size_t(mFaceCount)) {
                return Fail("smoothing groups shorter than the face list", begin);
            }
            return true;
        case MeshMatrix:
            if (size < 48) {
                return Fail("mesh matrix truncated", begin);
            }
            return true;
        case MaterialName:
        case MapName:
        case BitmapName:
        case ProjectorName:
        case InstanceName: {
            std::size_t at = begin;
            return String(at, end);
        }
        case BoxMap: {
            std::size_t at = begin;
            for (int side = 0; side < BoxMapNames; ++side) {
                if (!String(at, end)) {
                    return false;
                }
            }
            return true;
        }
        case KeyframerHeader: {
            if (size < 2) {
                return Fail("keyframer header truncated", begin);
            }
            std::size_t at = begin + 2;
            return String(at, end, MaximumKeyframerNameLength);
        }
        default:
            break;
        }
        if (IsTrack(id)) {
            if (size < TrackHeaderSize) {
                return Fail("track header truncated", begin);
            }
            const std::uint32_t keys = Dword(begin + 10);
            if (keys > (size - TrackHeaderSize) / MinimumKeySize) {
                return Fail("track of " + std::to_string(keys) + " keys overruns its chunk", begin);
            }
        }
        return true;
    }

    // At most three colours of each kind in the sub-chunks [begin, end), already found sound.
    bool GradientColoursFit(std::size_t begin, std::size_t end)
    {
        std::size_t colours = 0;
        std::size_t linearColours = 0;
        for (std::size_t at = begin; at < end; at += Dword(at + 2)) {
            colours += Word(at) == ColourFloat ? 1 : 0;
            linearColours += Word(at) == LinearColourFloat ? 1 : 0;
        }
        if (colours > GradientColours || linearColours > GradientColours) {
            return Fail("gradient background of more than " + std::to_string(GradientColours) +
                            " colours",
                        begin);
        }
        return true;
    }

    // lib3ds links each node under the node its parent id names while it reads them, and
    // recurses along parent chains: a node that is its own parent never ends that recursion.
    // Every parent id must name one other node, chains must not loop and stay shallow.
    void CheckNodes()
    {
        std::map<std::uint16_t, std::size_t> byId;
        for (std::size_t i = 0; i < mNodes.size(); ++i) {
            if (!byId.emplace(mNodes[i].id, i).second) {
                Fail("node id " + std::to_string(mNodes[i].id) + " used twice", mNodes[i].at);
                return;
            }
        }
        // Depth of each node's chain once known (0: not yet walked).
        std::vector<std::size_t> depths(mNodes.size(), 0);
        // The walk that last passed each node, to see a chain come back on itself.
        std::vector<std::size_t> walks(mNodes.size(), mNodes.size());
        std::vector<std::size_t> chain;
        for (std::size_t first = 0; first < mNodes.size(); ++first) {
            chain.clear();
            std::size_t at = first;
            std::size_t base = 0;
            while (true) {
                if (depths[at] != 0) {
                    base = depths[at];
                    break;
                }
                if (walks[at] == first) {
                    Fail("node parent chain loops through node " +
                             std::to_string(mNodes[at].id),
                         mNodes[at].at);
                    return;
                }
                walks[at] = first;
                chain.push_back(at);
                const std::uint16_t parent = mNodes[at].parent;
                if (parent == NoParent) {
                    break;
                }
                const auto found = byId.find(parent);
                if (found == byId.end() || found->second == at) {
                    Fail("node " + std::to_string(mNodes[at].id) + " names parent " +
                             std::to_string(parent) + ", which is no other node",
                         mNodes[at].at);
                    return;
                }
                if (chain.size() > MaximumNodeDepth) {
                    Fail("node parent chain longer than " + std::to_string(MaximumNodeDepth),
                         mNodes[first].at);
                    return;
                }
                at = found->second;
            }
            for (std::size_t k = chain.size(); k-- > 0;) {
                depths[chain[k]] = ++base;
            }
            if (base > MaximumNodeDepth) {
                Fail("node parent chain longer than " + std::to_string(MaximumNodeDepth),
                     mNodes[first].at);
                return;
            }
        }
    }

    // A count word followed by count elements of elementSize bytes within [begin, end).
    bool Array(std::size_t begin, std::size_t end, std::size_t elementSize, const char* what)
    {
        if (end - begin < 2) {
            return Fail(std::string(what) + " without a count", begin);
        }
        const std::size_t count = Word(begin);
        if (count * elementSize > end - begin - 2) {
            return Fail(std::string(what) + " of " + std::to_string(count) +
                            " entries overruns its chunk",
                        begin);
        }
        return true;
    }

    // A zero-terminated name within [at, end); at moves past it.
    bool String(std::size_t& at, std::size_t end, std::size_t longest = MaximumNameLength)
    {
        const std::size_t start = at;
        while (at < end && mBytes[at] != '\0') {
            ++at;
        }
        if (at >= end) {
            return Fail("unterminated name", start);
        }
        if (at - start > longest) {
            return Fail("name longer than " + std::to_string(longest) + " characters", start);
        }
        ++at;
        return true;
    }

    static std::string Hex(std::uint16_t id)
    {
        static const char digits[] = "0123456789ABCDEF";
        std::string text(4, '0');
        for (int i = 3; i >= 0; --i) {
            text[std::size_t(i)] = digits[id & 0xF];
            id = std::uint16_t(id >> 4);
        }
        return text;
    }

    const std::string& mBytes;
    std::string mFault;
    std::uint16_t mFaceCount = 0;
    std::uint16_t mPointCount = 0;
    long mLargestFacePoint = -1;

    struct Node {
        std::uint16_t id;
        std::uint16_t parent;
        std::size_t at;
    };
    std::vector<Node> mNodes;
    std::uint16_t mNodeNumber = 0;
    int mKeyframerDepth = -1;
    int mNodeDepth = -1;
};

} // namespace

std::string CheckChunks(const std::string& bytes)
{
    return Checker(bytes).Check();
}

} // namespace Vl::Orrel::Art::Importers

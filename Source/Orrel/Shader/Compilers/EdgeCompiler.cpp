#include "Orrel/Shader/Compilers/EdgeCompiler.h"

#include "Orrel/Shader/CompileSubject.h"
#include "Orrel/Shader/Compilers/FaceNormalCompiler.h"
#include "Orrel/Shader/StandardNames.h"
#include "Orrel/Shader/TriangleMesh.h"
#include "Orrel/Shader/Variable.h"
#include "Orrel/Shader/WeldPositions.h"
#include "Orrel/Shader/VariableSet.h"

#include "Core/Debug/Log.h"
#include "Core/Math/Vector3.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>

using Vl::Core::Math::Vector3;
using Vl::Orrel::Shader::Variable;
using Vl::Orrel::Shader::VariableDesc;
using Vl::Orrel::Shader::VariableSet;

namespace {

// The edge table's spatial hash files end points by cells whose width follows the magnitude of
// the coordinate, never the mesh's extent: one far vertex leaves the cells of all others as they
// are. Below FineRange the cells are FineCell wide, above it each cell spans a 2^-19 part of the
// coordinate (its leading bits); both are wider than twice a comparison's reach (Margin), so a
// lookup spans at most two cells per axis.
constexpr double FineRange = 1.0 / 256.0;
constexpr double FineCell = 1.0 / 268435456.0; // 2^-28, 3.7e-9
// Fine cells lie in [-FineCells, FineCells]; coarse ones beyond (sharing the border cells).
constexpr std::int64_t FineCells = std::int64_t(FineRange / FineCell);
// Dropping this many of a double's bits leaves cells of 2^-19 to 2^-18 of the coordinate.
constexpr int CoarseShift = 33;
// Cell index of NaN coordinates, which never match.
constexpr std::int64_t NanCell = std::numeric_limits<std::int64_t>::min();
// Relative rounding of one float comparison, with room to spare.
constexpr double FloatRounding = 2.5e-7;

struct EdgeRecord {
    Vector3<float> a;
    Vector3<float> b;
    unsigned int ia;
    unsigned int ib;
    Vector3<float> normalSum; // face normals added in the order they were met
    std::vector<unsigned int> triangles;
};

bool SamePosition(const Vector3<float>& recorded, const Vector3<float>& side)
{
    return Vl::Core::Math::AlmostEqual(recorded, side, Vl::Core::Math::EdgeEpsilon);
}

// The records in the order they were made, with a spatial hash over both end points so that
// finding a side's record does not scan the table. A lookup answers the first matching record
// in table order, exactly as a scan from the start would.
class EdgeTable {
public:
    std::vector<EdgeRecord>& Records() { return mRecords; }

    // Index of the first record whose end points equal (p, q) in either order, or -1.
    long Find(const Vector3<float>& p, const Vector3<float>& q) const
    {
        long best = -1;
        CellRange rangeP = Candidates(p);
        CellRange rangeQ = Candidates(q);
        Cell cp;
        Cell cq;
        for (cp[0] = rangeP.low[0]; cp[0] <= rangeP.high[0]; ++cp[0])
            for (cp[1] = rangeP.low[1]; cp[1] <= rangeP.high[1]; ++cp[1])
                for (cp[2] = rangeP.low[2]; cp[2] <= rangeP.high[2]; ++cp[2])
                    for (cq[0] = rangeQ.low[0]; cq[0] <= rangeQ.high[0]; ++cq[0])
                        for (cq[1] = rangeQ.low[1]; cq[1] <= rangeQ.high[1]; ++cq[1])
                            for (cq[2] = rangeQ.low[2]; cq[2] <= rangeQ.high[2]; ++cq[2]) {
                                best = FindInBucket(MakeKey(cp, cq), p, q, best);
                            }
        return best;
    }

    void Append(EdgeRecord record)
    {
        const Key key = MakeKey(CellOf(record.a), CellOf(record.b));
        mBuckets[key].push_back(long(mRecords.size()));
        mRecords.push_back(std::move(record));
    }

private:
    using Cell = std::array<std::int64_t, 3>;
    struct CellRange {
        Cell low;
        Cell high;
    };
    struct Key {
        Cell first;
        Cell second;
        bool operator==(const Key& other) const
        {
            return first == other.first && second == other.second;
        }
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const
        {
            std::uint64_t hash = 0x9E3779B97F4A7C15ull;
            for (const Cell* cell : {&key.first, &key.second}) {
                for (std::int64_t value : *cell) {
                    hash ^= std::uint64_t(value) + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2);
                }
            }
            return std::size_t(hash);
        }
    };

    static double Margin(double magnitude)
    {
        return double(Vl::Core::Math::EdgeEpsilon) + magnitude * FloatRounding + 1e-300;
    }

    // A cell index that never decreases as the value grows.
    static std::int64_t CellIndex(double value)
    {
        if (std::isnan(value)) {
            return NanCell;
        }
        // Cells are centred on round values (0, whole numbers), which then span one cell only.
        const double magnitude = std::fabs(value);
        if (magnitude < FineRange) {
            return std::int64_t(std::floor(value / FineCell + 0.5));
        }
        std::uint64_t bits;
        std::uint64_t rangeBits;
        std::memcpy(&bits, &magnitude, sizeof bits);
        std::memcpy(&rangeBits, &FineRange, sizeof rangeBits);
        const std::uint64_t halfCell = std::uint64_t(1) << (CoarseShift - 1);
        const std::int64_t coarse =
            FineCells + std::int64_t((bits - rangeBits + halfCell) >> CoarseShift);
        return value < 0 ? -coarse : coarse;
    }

    static Cell CellOf(const Vector3<float>& p)
    {
        return {CellIndex(p.x), CellIndex(p.y), CellIndex(p.z)};
    }

    // Every cell that may hold a position matching p.
    static CellRange Candidates(const Vector3<float>& p)
    {
        CellRange range;
        for (int axis = 0; axis < 3; ++axis) {
            const double value = p[axis];
            if (!std::isfinite(value)) {
                // An infinity matches only an equal infinity, which lies in the same cell; NaN
                // matches nothing. One cell, never the span that an infinite margin would give.
                range.low[std::size_t(axis)] = range.high[std::size_t(axis)] = CellIndex(value);
                continue;
            }
            const double margin = Margin(std::fabs(value));
            range.low[std::size_t(axis)] = CellIndex(value - margin);
            range.high[std::size_t(axis)] = CellIndex(value + margin);
        }
        return range;
    }

    static Key MakeKey(const Cell& a, const Cell& b)
    {
        return a < b ? Key{a, b} : Key{b, a};
    }

    long FindInBucket(const Key& key, const Vector3<float>& p, const Vector3<float>& q,
                      long best) const
    {
        const auto bucket = mBuckets.find(key);
        if (bucket == mBuckets.end()) {
            return best;
        }
        for (long index : bucket->second) {
            if (best >= 0 && index >= best) {
                break; // buckets hold records in table order
            }
            const EdgeRecord& record = mRecords[std::size_t(index)];
            if ((SamePosition(record.a, p) && SamePosition(record.b, q)) ||
                (SamePosition(record.a, q) && SamePosition(record.b, p))) {
                return index;
            }
        }
        return best;
    }

    std::vector<EdgeRecord> mRecords;
    std::unordered_map<Key, std::vector<long>, KeyHash> mBuckets;
};

} // namespace

EdgeCompiler::EdgeCompiler()
    : mInputs{Vl::Orrel::Shader::VertexPositionDesc(), Vl::Orrel::Shader::TriangleListDesc()},
      mOutputs{Vl::Orrel::Shader::EdgeListDesc(), Vl::Orrel::Shader::EdgeNormalListDesc(),
               Vl::Orrel::Shader::EdgeTriangleListDesc()}
{
}

const Vl::Core::Reflection::IType& EdgeCompiler::GetType() const
{
    return sEdgeCompilerType;
}

const std::vector<VariableDesc>& EdgeCompiler::GetInputs() const
{
    return mInputs;
}

const std::vector<VariableDesc>& EdgeCompiler::GetOutputs() const
{
    return mOutputs;
}

boost::shared_ptr<VariableSet> EdgeCompiler::Process(boost::shared_ptr<VariableSet>& set,
                                                     const std::vector<VariableDesc>&)
{
    namespace S = Vl::Orrel::Shader;
    if (!set) {
        return set;
    }
    S::TriangleMesh mesh;
    if (!S::FindTriangleMesh(*set, mesh)) {
        return set;
    }
    const Vector3<float>* p = mesh.positions->GetElements();
    const unsigned int* index = mesh.triangles->GetElements();
    const unsigned int triangleCount = unsigned(mesh.triangleCount);

    // A seam repeats positions under other vertex numbers, a few roundings apart: edges are
    // matched between welded positions, and triangles that welding collapses (the slivers at a
    // sphere's poles) bound no volume and have no edges.
    const std::vector<unsigned int> weld =
        S::WeldPositions(p, std::size_t(std::max(mesh.positions->GetSize(), 0)));
    EdgeTable table;
    // Edges whose second triangle runs along them the same way as the first: the two windings
    // disagree, so one face's normal points into the mesh and its shadow volume is not closed.
    std::size_t sameWay = 0;
    for (unsigned int k = 0; k < triangleCount; ++k) {
        const unsigned int i[3] = {weld[index[3 * k]], weld[index[3 * k + 1]],
                                   weld[index[3 * k + 2]]};
        if (i[0] == i[1] || i[1] == i[2] || i[2] == i[0]) {
            continue;
        }
        const Vector3<float> normal = FaceNormalCompiler::FaceNormal(p[i[0]], p[i[1]], p[i[2]]);
        for (int side = 0; side < 3; ++side) {
            const unsigned int from = i[side];
            const unsigned int to = i[(side + 1) % 3];
            const long found = table.Find(p[from], p[to]);
            if (found >= 0) {
                EdgeRecord& record = table.Records()[std::size_t(found)];
                if (record.triangles.size() == 1 && SamePosition(record.a, p[from]) &&
                    SamePosition(record.b, p[to])) {
                    ++sameWay;
                }
                record.normalSum += normal;
                record.triangles.push_back(k);
            } else {
                table.Append(EdgeRecord{p[from], p[to], from, to, normal, {k}});
            }
        }
    }

    if (sameWay > 0) {
        // The pipeline sees only the set: the drawn object that compiles it names itself.
        const std::string& subject = Vl::Orrel::Shader::CompileSubject::Current();
        VL_LOG(1, "Warning: " + (subject.empty() ? std::string() : subject + ": ") +
                      std::to_string(sameWay) + " of the mesh's " +
                      std::to_string(table.Records().size()) +
                      " edges run the same way in both their triangles: their windings disagree, "
                      "so a shadow volume of the mesh is not closed; wind every triangle the same "
                      "way round seen from outside.");
    }

    std::vector<unsigned int> edgeList;
    std::vector<Vector3<float>> normalList;
    std::vector<unsigned int> triangleList;
    edgeList.reserve(table.Records().size() * 2);
    normalList.reserve(table.Records().size());
    triangleList.reserve(table.Records().size() * 2);
    for (const EdgeRecord& record : table.Records()) {
        const std::size_t count = record.triangles.size();
        if (count > 2) {
            VL_LOG(1, "More than two triangles share on edge, the mesh is not closed, correct this.");
        } else if (count == 1) {
            VL_LOG(1, "One edge for a triangle, the mesh is not closed, correct this.");
        } else if (count == 0) {
            VL_THROW("One edge was created without a triangle.");
        }
        triangleList.insert(triangleList.end(), record.triangles.begin(), record.triangles.end());
        if (count == 1) {
            triangleList.push_back(record.triangles.front());
        }
        Vector3<float> normal = record.normalSum * (1.0f / float(count));
        normal.Normalize();
        normalList.push_back(normal);
        edgeList.push_back(record.ia);
        edgeList.push_back(record.ib);
    }

    VariableDesc edgeDesc = S::EdgeListDesc();
    edgeDesc.Size = int(edgeList.size());
    boost::intrusive_ptr<Variable<unsigned int>> edges(new Variable<unsigned int>());
    edges->SetDescription(edgeDesc);
    edges->Write(edgeList.data(), edgeDesc.Size);

    VariableDesc normalDesc = S::EdgeNormalListDesc();
    normalDesc.Size = int(normalList.size());
    boost::intrusive_ptr<Variable<Vector3<float>>> normals(new Variable<Vector3<float>>());
    normals->SetDescription(normalDesc);
    normals->Write(normalList.data(), normalDesc.Size);

    VariableDesc triangleDesc = S::EdgeTriangleListDesc();
    triangleDesc.Size = int(triangleList.size());
    boost::intrusive_ptr<Variable<unsigned int>> edgeTriangles(new Variable<unsigned int>());
    edgeTriangles->SetDescription(triangleDesc);
    edgeTriangles->Write(triangleList.data(), triangleDesc.Size);

    set->Add(edges);
    set->Add(normals);
    set->Add(edgeTriangles);
    return set;
}

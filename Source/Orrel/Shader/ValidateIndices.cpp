/*
 * Implements the checks that guard index lists from art data. Each validator first checks that the
 * length makes whole triangles or edges. It then passes the elements to ValidateIndexRange, which
 * throws at the first index that is not below its limit.
 */
#include "Orrel/Shader/ValidateIndices.h"

namespace Vl::Orrel::Shader {

namespace {

std::size_t SizeOf(const Variable<unsigned int>& variable)
{
    // A negative Size counts as an empty list, so no element is read through the array.
    return variable.GetSize() > 0 ? std::size_t(variable.GetSize()) : 0;
}

} // namespace

void ValidateIndexRange(const std::string& listName, const unsigned int* indices,
                        std::size_t count, std::size_t limit, const std::string& limitName)
{
    for (std::size_t i = 0; i < count; ++i) {
        // An index equal to the limit fails as well: with 4 vertices, 0 to 3 pass and 4 throws.
        if (indices[i] >= limit) {
            VL_THROW("Index list \"" + listName + "\": entry " + std::to_string(indices[i]) +
                     " at position " + std::to_string(i) + " is not below the " + limitName +
                     " " + std::to_string(limit));
        }
    }
}

void ValidateTriangleList(const Variable<unsigned int>& triangles, std::size_t vertexCount)
{
    const std::size_t size = SizeOf(triangles);
    const std::string& name = triangles.GetDescription().Name;
    // An empty list passes, since 0 is a multiple of 3.
    if (size % 3 != 0) {
        VL_THROW("Index list \"" + name + "\": " + std::to_string(size) +
                 " indices do not make whole triangles");
    }
    ValidateIndexRange(name, triangles.GetElements(), size, vertexCount, "vertex count");
}

void ValidateEdgeLists(const Variable<unsigned int>& edges,
                       const Variable<unsigned int>& edgeTriangles, std::size_t vertexCount,
                       std::size_t triangleCount)
{
    const std::size_t edgeSize = SizeOf(edges);
    const std::size_t triangleSize = SizeOf(edgeTriangles);
    const std::string& edgeName = edges.GetDescription().Name;
    const std::string& triangleName = edgeTriangles.GetDescription().Name;
    if (edgeSize % 2 != 0) {
        VL_THROW("Index list \"" + edgeName + "\": " + std::to_string(edgeSize) +
                 " indices do not make whole edges");
    }
    ValidateIndexRange(edgeName, edges.GetElements(), edgeSize, vertexCount, "vertex count");
    // The edge-triangle list needs one entry per edge index: 6 edge indices, that is 3 edges, need
    // at least 6 triangle numbers. Extra entries are allowed and are range-checked too.
    if (triangleSize < edgeSize) {
        VL_THROW("Index list \"" + triangleName + "\": " + std::to_string(triangleSize) +
                 " triangle numbers for " + std::to_string(edgeSize / 2) +
                 " edges, two per edge are needed");
    }
    ValidateIndexRange(triangleName, edgeTriangles.GetElements(), triangleSize, triangleCount,
                       "triangle count");
}

} // namespace Vl::Orrel::Shader

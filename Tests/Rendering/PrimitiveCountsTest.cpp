/*
 * Checks, row by row, how GetIndexCount and GetPrimitiveCount convert between primitives and
 * indices for each buffer type, including empty, negative and unknown inputs.
 */
#include "Orrel/Rendering/IPrimitiveBuffer.h"

#include <gtest/gtest.h>

using namespace Vl::Orrel::Rendering;
using Type = IPrimitiveBuffer::Type;

TEST(PrimitiveCountsTest, IndicesPerPrimitiveCountFollowTheType)
{
    // A strip of 7 triangles needs 7 + 2 = 9 indices, a list 3 per triangle; zero or negative
    // counts and Type(9) give 0.
    const struct {
        Type type;
        int primitives;
        int indices;
    } rows[] = {
        {Type::PointList, 9, 9},     {Type::LineList, 4, 8},       {Type::TriangleList, 3, 9},
        {Type::TriangleStrip, 7, 9}, {Type::TriangleStrip, 1, 3},  {Type::TriangleList, 0, 0},
        {Type::TriangleStrip, 0, 0}, {Type::LineList, -2, 0},      {Type(9), 5, 0},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(GetIndexCount(row.type, row.primitives), row.indices)
            << "type " << int(row.type) << ", " << row.primitives << " primitives";
    }
}

TEST(PrimitiveCountsTest, PrimitivesOfAnIndexListTruncate)
{
    // Partial primitives are dropped: 9 strip indices give 9 - 2 = 7, and fewer than 3 strip
    // indices give 0, never negative.
    const struct {
        Type type;
        int indices;
        int primitives;
    } rows[] = {
        {Type::TriangleList, 9, 3}, {Type::TriangleStrip, 9, 7}, {Type::LineList, 9, 4},
        {Type::PointList, 9, 9},    {Type::TriangleList, 2, 0},  {Type::TriangleStrip, 2, 0},
        {Type::TriangleStrip, 1, 0}, {Type::LineList, 0, 0},     {Type(0), 9, 0},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(GetPrimitiveCount(row.type, row.indices), row.primitives)
            << "type " << int(row.type) << ", " << row.indices << " indices";
    }
}

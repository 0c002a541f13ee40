/*
 * Checks the byte size GetElementSize gives for each declaration type, VertexElement equality over
 * all six fields, and the default field values.
 */
#include "Orrel/Rendering/VertexElement.h"

#include <gtest/gtest.h>

using namespace Vl::Orrel::Rendering;

TEST(VertexElementTest, ElementSizesFollowTheDeclarationType)
{
    const struct {
        int type;
        int bytes;
    } rows[] = {{DeclType::Float1, 4}, {DeclType::Float2, 8}, {DeclType::Float3, 12},
                {DeclType::Float4, 16}, {DeclType::Color, 4}, {DeclType::Short4, 8},
                {DeclType::Float16x2, 4}, {DeclType::Float16x4, 8}, {DeclType::Unused, 0},
                {18, 0}, {-1, 0}};
    for (const auto& row : rows) {
        EXPECT_EQ(GetElementSize(row.type), row.bytes) << "type " << row.type;
    }
}

TEST(VertexElementTest, ElementsAreEqualOnlyWhenAllSixFieldsAre)
{
    VertexElement base;
    base.type = DeclType::Float3;
    EXPECT_EQ(base, base);
    EXPECT_EQ(base.type, 2);
    // Each copy differs from base in exactly one field, so != must look at every field.
    VertexElement changed[6] = {base, base, base, base, base, base};
    changed[0].stream = 1;
    changed[1].type = DeclType::Float2;
    changed[2].method = 1;
    changed[3].usage = DeclUsage::Normal;
    changed[4].usageIndex = 1;
    changed[5].dynamic = true;
    for (int i = 0; i < 6; ++i) {
        EXPECT_NE(base, changed[i]) << "field " << i;
        EXPECT_FALSE(base == changed[i]) << "field " << i;
    }
}

TEST(VertexElementTest, DefaultElementCarriesNoData)
{
    const VertexElement element;
    EXPECT_EQ(element.stream, 0);
    // The default type is 17, a type whose size is not checked here.
    EXPECT_EQ(element.type, 17);
    EXPECT_EQ(element.method, 0);
    EXPECT_EQ(element.usage, 0);
    EXPECT_EQ(element.usageIndex, 0);
    EXPECT_FALSE(element.dynamic);
}

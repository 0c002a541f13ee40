#pragma once
// Weighs the vertices' values of the pixel program's inputs for the lanes of 2 x 2 pixel blocks:
// a component's value at a lane is ((0 + w0 * a) + w1 * b) + w2 * c, summed in that order, from
// the lane's perspective-correct weights w0, w1, w2 of the vertices' values a, b, c (the first
// weights alone for lines and points). Two ways that give the same bits: a component over a run
// of lanes that share their vertices (a large primitive's blocks), or every input of a block at
// once (small triangles, whose runs are short), on the AVX-512 path (InstructionPath).

namespace D3d9::Raster {

class InputMix {
public:
    // An input the program reads through its lanes: its values at Offset of each vertex's data
    // (four floats there are read), the components it reads (1 to 4), and where component k
    // of lane l goes: Target[k * width + l].
    struct Input {
        int Offset;
        int Components;
        float* Target;
    };

    // A component for lanes [0, n): the vertices' values a, b, c weighed by w0, w1, w2[l],
    // the first vertices of them (3, 2 or 1).
    static void Lanes(const float* w0, const float* w1, const float* w2, float a, float b,
                      float c, int vertices, int n, float* out);

    // True when Blocks runs on this processor.
    static bool HasBlocks();
    // Every input for the lanes of blocks [first, end) of triangles (block b's at 4 * b):
    // weights[k] + 4 * b the weights of vertex k, vertex[3 * b + k] that vertex's data.
    static void Blocks(const float* const weights[3], const float* const* vertex, int first,
                       int end, const Input* inputs, int count, int width);

private:
    static void LanesWide(const float* w0, const float* w1, const float* w2, float a, float b,
                          float c, int vertices, int n, float* out);
};

} // namespace D3d9::Raster

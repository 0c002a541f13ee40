#pragma once
// Executable shader code as the software device runs it. The Cg layer compiles a program into a
// ShaderCode and hands it to the device through CreateVertexShader / CreatePixelShader; the device
// keeps it alive for as long as the shader object lives and runs it when drawing. Uniform values
// reach it through the device's constant registers and textures through its sampler stages, as on
// the real platform.
//
// The device runs code through a ShaderRunner: four lanes at a time (four vertices, or the 2 x 2
// pixels of a block, lane = x + 2 * y), inputs and outputs addressed by binding index, semantics
// by Direct3D declaration usage and usage index. A runner may take more lanes in one run (Width():
// a multiple of four, up to 64: sixteen blocks, or that many vertices), so that each instruction is
// decoded once for many pixels.

#include <cstdint>
#include <memory>

namespace D3d9 {

enum class TextureKind { Tex1D, Tex2D, Tex3D, Cube, Rect };

// A semantic: declaration usage (D3DDECLUSAGE_*) and usage index.
struct ShaderSemantic {
    int Usage = 0;
    int UsageIndex = 0;
};

// Texture fetches of a running program, provided by the device.
class TextureFetch {
public:
    virtual ~TextureFetch() = default;
    // Samples the sampler stage unit for the four lanes: coords[lane] holds count coordinates
    // (1 to 3). block true: the lanes are a 2 x 2 pixel block and the level of detail comes from
    // their differences; false: the most detailed level. Writes rgba[lane].
    virtual void Fetch(int unit, TextureKind kind, const float coords[4][4], int count, bool block,
                       float rgba[4][4]) = 0;
    // Samples at an explicit level of detail per lane (lod[lane], 0 = the most detailed level;
    // the sampler's own bias is added). Without mipmaps to choose from, the most detailed level.
    virtual void FetchLevel(int unit, TextureKind kind, const float coords[4][4], int count,
                            const float lod[4], float rgba[4][4])
    {
        (void)lod;
        Fetch(unit, kind, coords, count, false, rgba);
    }
    // Fetch over lanes [0, lanes) (a multiple of four, each four a 2 x 2 block when block is
    // true), laid out component by component: coordinate k of lane l at coords[k * stride + l]
    // (count components), channel k of the result at rgba[k * stride + l]. Each four lanes'
    // coordinates are read before their results are written, so the two may share slots.
    virtual void FetchLanes(int unit, TextureKind kind, const float* coords, int count, int lanes,
                            int stride, bool block, float* rgba)
    {
        for (int base = 0; base + 4 <= lanes; base += 4) {
            float in[4][4], out[4][4];
            for (int lane = 0; lane < 4; ++lane)
                for (int k = 0; k < 4; ++k)
                    in[lane][k] = k < count ? coords[k * stride + base + lane]
                                            : (k == 3 ? 1.0f : 0.0f);
            Fetch(unit, kind, in, count, block, out);
            for (int lane = 0; lane < 4; ++lane)
                for (int k = 0; k < 4; ++k)
                    rgba[k * stride + base + lane] = out[lane][k];
        }
    }
};

// One thread's instance of a program. Bindings are 0..InputCount()-1 and 0..OutputCount()-1.
class ShaderRunner {
public:
    static constexpr int Lanes = 4;

    virtual ~ShaderRunner() = default;

    virtual int InputCount() const = 0;
    virtual ShaderSemantic Input(int binding) const = 0;
    virtual int OutputCount() const = 0;
    virtual ShaderSemantic Output(int binding) const = 0;

    // Float4 constant registers [0, count); registers the program does not use are ignored.
    virtual void SetConstants(const float* registers, int count) = 0;
    // Texture fetches (null: every fetch gives (0, 0, 0, 1)); not owned.
    virtual void SetFetch(TextureFetch* fetch) = 0;
    // Writes an input of one lane; components beyond count take (0, 0, 0, 1).
    virtual void SetInput(int lane, int binding, const float* values, int count) = 0;
    // Reads an output of one lane into four floats; missing components read (0, 0, 0, 1).
    virtual void GetOutput(int lane, int binding, float out[4]) const = 0;
    // Runs the four lanes; block: they are a 2 x 2 pixel block (texture level of detail from
    // their differences). Answers the mask of lanes that finished (bit = lane); a discarded lane
    // or one cut off in an endless loop has its bit clear.
    virtual unsigned Run(bool block) = 0;

    // True when a run may answer a lane as not finished (the program discards, or has a loop
    // that may be cut off): then whether a pixel is written depends on the program. False lets
    // the device test depth and stencil before running it.
    virtual bool MayDropLanes() const { return true; }

    // Lanes one RunLanes call takes (a multiple of Lanes, at most 64); SetInput and GetOutput
    // accept lanes below it.
    virtual int Width() const { return Lanes; }
    // Runs lanes [0, count), count <= Width(); block: each four lanes from lane 0 are a 2 x 2
    // pixel block. Answers the mask of lanes that finished.
    virtual std::uint64_t RunLanes(int count, bool block)
    {
        (void)count;
        return Run(block);
    }
    // The values of an input for every lane, component k of lane l at [k * Width() + l], and
    // through components the number of components the program reads (the rest read their
    // defaults). Null when the runner does not offer them: then use SetInput.
    virtual float* InputLanes(int binding, int& components)
    {
        (void)binding;
        components = 0;
        return nullptr;
    }
    // The same for an output after a run; components the program does not write read (0, 0, 0, 1).
    virtual const float* OutputLanes(int binding, int& components) const
    {
        (void)binding;
        components = 0;
        return nullptr;
    }
};

class ShaderCode {
public:
    virtual ~ShaderCode() = default;
    // A new runner of this code; it refers to the code, which must outlive it. Null for code the
    // device cannot run (then the device draws nothing with it).
    virtual std::unique_ptr<ShaderRunner> CreateRunner() const { return nullptr; }
};

} // namespace D3d9

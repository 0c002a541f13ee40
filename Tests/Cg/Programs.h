/*
 * Each program is a raw string literal of Cg source that the runtime tests compile under a chosen
 * profile. Vertex programs pair with the fragment programs of the same prefix and hand values over
 * through shared semantics such as COLOR0 and TEXCOORD0. The RuntimeTest tables name each program
 * and list the parameters and vertex inputs the runtime is expected to reflect from it, so any
 * change to a text here must be matched there.
 */
#pragma once
// Program texts shared by the Cg tests and benchmarks: the engine's built-in programs written from
// their descriptions, and a few made for the tests.

namespace CgTestPrograms {

// Transforms the object-space position, with w set to 1, by WVPMatrix, and passes the uniform
// color through COLOR0 to BoxFragment.
inline const char* const BoxVertex = R"(
float4x4 WVPMatrix;
float4 color;
struct Out { float4 pos : POSITION; float4 col : COLOR0; };
Out main(float3 position : POSITION)
{
    Out o;
    o.pos = mul(float4(position, 1.0), WVPMatrix);
    o.col = color;
    return o;
})";

// Returns the interpolated COLOR0 unchanged.
inline const char* const BoxFragment = R"(
float4 main(float4 col : COLOR0) : COLOR { return col; })";

// Produces only a clip-space position; OccluderFragment supplies the colour.
inline const char* const OccluderVertex = R"(
float4x4 WorldViewProjectionMatrix;
float4 main(float4 position : POSITION) : POSITION
{
    return mul(position, WorldViewProjectionMatrix);
})";

// Writes zero to every channel and never reads its POSITION input, which the runtime table records
// as unused.
inline const char* const OccluderFragment = R"(
float4 main(float4 position : POSITION) : COLOR { return float4(0.0, 0.0, 0.0, 0.0); })";

// A vertex whose normal gives a negative dot product with LightDirectionIObjSpace0 is replaced by
// LightDirectionObjSpace0 scaled by 100 with w = 0. That is a homogeneous direction, which
// projects to infinity through the Inf matrix. Every other vertex keeps its position with w = 1.
inline const char* const DirectionalExtrusion = R"(
float4x4 WorldViewProjectionInfMatrix;
float4 LightDirectionIObjSpace0;
float4 LightDirectionObjSpace0;
float4 main(float4 position : POSITION, float4 normal : NORMAL) : POSITION
{
    float d = dot(LightDirectionIObjSpace0.xyz, normal.xyz);
    float4 p;
    if (d < 0) {
        p = LightDirectionObjSpace0 * 100.0;
        p.w = 0;
    } else {
        p = position;
        p.w = 1;
    }
    return mul(p, WorldViewProjectionInfMatrix);
})";

// L points from the light to the vertex. When the normal faces away from the light (dot of -L and
// normal below zero), the vertex becomes the direction L * 10 with w = 0; otherwise it keeps its
// own position with w = 1. Example: light at origin, vertex (0,0,2), normal (0,0,1) gives L =
// (0,0,1) and d = -1, so p = (0,0,10,0).
inline const char* const PointExtrusion = R"(
float4x4 WorldViewProjectionInfMatrix;
float4 LightPositionObjSpace0;
float4 main(float4 position : POSITION, float4 normal : NORMAL) : POSITION
{
    float4 L = position - LightPositionObjSpace0;
    L.xyz = normalize(L.xyz);
    L.w = 1;
    float d = dot(-L.xyz, normal.xyz);
    float4 p = d < 0 ? float4(L.xyz * 10.0, 0) : float4(position.xyz, 1);
    return mul(p, WorldViewProjectionInfMatrix);
})";

// Writes constant opaque red whatever the input.
inline const char* const VolumeFragment = R"(
float4 main(float4 position : POSITION) : COLOR { return float4(1.0, 0.0, 0.0, 1.0); })";

// The transform is a uniform parameter of main and results leave through out parameters, so
// reflection lists oPosition, oUv and skyTransform among main's parameters.
inline const char* const SkyVertex = R"(
void main(float4 position : POSITION, float2 uv : TEXCOORD0,
          out float4 oPosition : POSITION, out float2 oUv : TEXCOORD0,
          uniform float4x4 skyTransform)
{
    oPosition = mul(position, skyTransform);
    oUv = uv;
})";

// Samples diffuseTexture at the interpolated TEXCOORD0; the sampler is a parameter of main, not a
// global.
inline const char* const SkyFragment = R"(
float4 main(float2 uv : TEXCOORD0, uniform sampler2D diffuseTexture) : COLOR
{
    return tex2D(diffuseTexture, uv);
})";

// Scales position by screenSize, offsets it by screenPosition, maps the 0..1 range to clip space
// with *2-1 and flips y. Example: position (1,1), size (0.5,0.5) and offset (0.25,0.25) give
// (0.75,0.75), then (0.5,0.5), so the output is (0.5,-0.5,0.1,1).
inline const char* const ScreenVertex = R"(
float4 screenColor;
float4 screenPosition;
float4 screenSize;
float4 screenRotation;
struct VertexOut {
    float4 position : POSITION;
    float2 uv : TEXCOORD0;
    float4 color : COLOR0;
};
VertexOut main(float2 position : POSITION, float2 uv : TEXCOORD0)
{
    VertexOut o;
    float2 p = (position * screenSize.xy + screenPosition.xy) * 2 - 1;
    o.position = float4(p.x, -p.y, 0.1, 1);
    o.uv = uv;
    o.color = screenColor;
    return o;
})";

// Multiplies the sampled texel by the vertex colour that ScreenVertex passes on.
inline const char* const ScreenTexturedFragment = R"(
sampler2D diffuseTexture;
float4 main(float2 uv : TEXCOORD0, float4 color : COLOR0) : COLOR
{
    return tex2D(diffuseTexture, uv) * color;
})";

// Untextured counterpart of ScreenTexturedFragment: returns the interpolated colour.
inline const char* const ScreenFlatFragment = R"(
float4 main(float4 color : COLOR0) : COLOR { return color; })";

// Skinning with a lit output; "BoneMatrix" is declared but not used.
inline const char* const UnusedBoneSkinning = R"(
#define BONES 60
float4 BoneMatrix[BONES];
float4x4 ViewProjectionMatrix;
float4 LightDirection;
float3 Unused3;
struct VertexIn {
    float4 position : POSITION;
    float3 normal : NORMAL;
    float4 weights : BLENDWEIGHT;
    float4 indices : BLENDINDICES;
    float2 uv : TEXCOORD0;
    float4 tangent : TANGENT;
};
struct VertexOut { float4 position : POSITION; float4 color : COLOR0; float2 uv : TEXCOORD0; };
VertexOut main(VertexIn IN)
{
    VertexOut o;
    o.position = mul(IN.position, ViewProjectionMatrix);
    o.color = saturate(dot(IN.normal, LightDirection.xyz)).xxxx;
    o.uv = IN.uv;
    return o;
})";

// Skinning that really uses the palette: three float4 per bone, run-time indexed.
inline const char* const Skinning = R"(
float4 BoneMatrix[60];
float4x4 ViewProjectionMatrix;
float4 LightDirection;
float4 transformPoint(float4 p, int bone)
{
    float3x4 m = float3x4(BoneMatrix[bone * 3], BoneMatrix[bone * 3 + 1], BoneMatrix[bone * 3 + 2]);
    return float4(mul(m, p), 1.0);
}
void main(float4 position : POSITION, float3 normal : NORMAL, float4 weights : BLENDWEIGHT,
          float4 indices : BLENDINDICES,
          out float4 oPosition : POSITION, out float4 oColor : COLOR0)
{
    float4 p = float4(0, 0, 0, 0);
    for (int i = 0; i < 2; i++) {
        p += transformPoint(position, (int)indices[i]) * weights[i];
    }
    oPosition = mul(float4(p.xyz, 1), ViewProjectionMatrix);
    oColor = max(dot(normalize(normal), LightDirection.xyz), 0.0).xxxx;
})";

} // namespace CgTestPrograms

#pragma once
// The programs of the llvmpipe comparison scenes (fill and geometry), as their README gives them:
// per-pixel Blinn-Phong with one point light and one texture. The scene-rate bench draws with them;
// the program bench runs them alone.

namespace Vl::Bench {

inline const char* const LitVertexSource = R"(
float4x4 WorldViewProjection;
float4x4 World;
struct Out {
    float4 pos : POSITION;
    float2 uv : TEXCOORD0;
    float3 worldPos : TEXCOORD1;
    float3 normal : TEXCOORD2;
};
Out main(float4 p : POSITION, float3 n : NORMAL, float2 uv : TEXCOORD0)
{
    Out o;
    o.pos = mul(p, WorldViewProjection);
    o.worldPos = mul(p, World).xyz;
    o.normal = mul(float4(n, 0.0), World).xyz;
    o.uv = uv;
    return o;
})";

inline const char* const LitFragmentSource = R"(
sampler2D tex;
float3 LightPos;
float3 LightColor;
float3 Atten;
float3 EyePos;
float3 Ambient;
float Shininess;
float4 main(float2 uv : TEXCOORD0, float3 worldPos : TEXCOORD1, float3 normal : TEXCOORD2) : COLOR
{
    float3 N = normalize(normal);
    float3 Lv = LightPos - worldPos;
    float d = length(Lv);
    float3 L = Lv / d;
    float att = 1.0 / (Atten.x + Atten.y * d + Atten.z * d * d);
    float ndl = max(dot(N, L), 0.0);
    float3 V = normalize(EyePos - worldPos);
    float3 H = normalize(L + V);
    float spec = pow(max(dot(N, H), 0.0), Shininess) * step(0.0, dot(N, L));
    float4 t = tex2D(tex, uv);
    float3 c = t.rgb * (Ambient + LightColor * (ndl * att)) + LightColor * (spec * att);
    return float4(c, t.a);
})";

} // namespace Vl::Bench

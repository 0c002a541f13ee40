#pragma once
// The Cg runtime's core interface as the engine calls it: contexts, programs compiled from source,
// parameter reflection and error reporting. Handles are opaque; a handle that is not (or no longer)
// live is answered with an error (CG_INVALID_..._HANDLE_ERROR) and a null or false result.

#ifdef __cplusplus
extern "C" {
#endif

typedef int CGbool;
#define CG_FALSE 0
#define CG_TRUE 1

typedef struct CgContextHandle* CGcontext;
typedef struct CgProgramHandle* CGprogram;
typedef struct CgParameterHandle* CGparameter;

typedef enum {
    CG_UNKNOWN = 4096,
    CG_IN = 4097,
    CG_OUT = 4098,
    CG_INOUT = 4099,
    CG_MIXED = 4100,
    CG_VARYING = 4101,
    CG_UNIFORM = 4102,
    CG_CONSTANT = 4103,
    CG_PROGRAM_SOURCE = 4104,
    CG_PROGRAM_ENTRY = 4105,
    CG_COMPILED_PROGRAM = 4106,
    CG_PROGRAM_PROFILE = 4107,
    CG_GLOBAL = 4108,
    CG_PROGRAM = 4109,
    CG_DEFAULT = 4110,
    CG_ERROR = 4111,
    CG_SOURCE = 4112,
    CG_OBJECT = 4113
} CGenum;

// Type codes. Numeric families of 20 per base type: scalar, 2, 3, 4 vectors, then the matrices
// 1x1 .. 4x4 row by row (rows first, then columns).
typedef enum {
    CG_UNKNOWN_TYPE = 0,
    CG_STRUCT = 1,
    CG_ARRAY = 2,

    CG_HALF = 1025,
    CG_HALF4 = 1028,
    CG_HALF4x4 = 1044,

    CG_FLOAT = 1045,
    CG_FLOAT2 = 1046,
    CG_FLOAT3 = 1047,
    CG_FLOAT4 = 1048,
    CG_FLOAT1x1 = 1049,
    CG_FLOAT3x3 = 1059,
    CG_FLOAT3x4 = 1060,
    CG_FLOAT4x3 = 1063,
    CG_FLOAT4x4 = 1064,

    CG_SAMPLER1D = 1065,
    CG_SAMPLER2D = 1066,
    CG_SAMPLER3D = 1067,
    CG_SAMPLERRECT = 1068,
    CG_SAMPLERCUBE = 1069,

    CG_FIXED = 1070,
    CG_FIXED4 = 1073,
    CG_INT = 1090,
    CG_INT4 = 1093,
    CG_BOOL = 1110,
    CG_BOOL4 = 1113
} CGtype;

// Profiles: Direct3D 9 vertex and pixel shader versions.
typedef enum {
    CG_PROFILE_UNKNOWN = 0,
    CG_PROFILE_VS_1_1 = 6001,
    CG_PROFILE_VS_2_0 = 6002,
    CG_PROFILE_VS_2_X = 6003,
    CG_PROFILE_VS_3_0 = 6004,
    CG_PROFILE_PS_1_1 = 6101,
    CG_PROFILE_PS_1_2 = 6102,
    CG_PROFILE_PS_1_3 = 6103,
    CG_PROFILE_PS_2_0 = 6104,
    CG_PROFILE_PS_2_X = 6105,
    CG_PROFILE_PS_3_0 = 6106
} CGprofile;

typedef enum {
    CG_NO_ERROR = 0,
    CG_COMPILER_ERROR = 1,
    CG_INVALID_PARAMETER_ERROR = 2,
    CG_INVALID_PROFILE_ERROR = 3,
    CG_INVALID_VALUE_TYPE_ERROR = 4,
    CG_NOT_MATRIX_PARAM_ERROR = 5,
    CG_INVALID_ENUMERANT_ERROR = 6,
    CG_NOT_4x4_MATRIX_ERROR = 7,
    CG_FILE_READ_ERROR = 8,
    CG_INVALID_CONTEXT_HANDLE_ERROR = 16,
    CG_INVALID_PROGRAM_HANDLE_ERROR = 17,
    CG_INVALID_PARAM_HANDLE_ERROR = 18,
    CG_UNKNOWN_PROFILE_ERROR = 19,
    CG_ARRAY_PARAM_ERROR = 25,
    CG_OUT_OF_ARRAY_BOUNDS_ERROR = 27,
    CG_NULL_POINTER_ERROR = 41,
    CG_INVALID_POINTER_ERROR = 42
} CGerror;

CGcontext cgCreateContext(void);
void cgDestroyContext(CGcontext context);
CGbool cgIsContext(CGcontext context);
// Messages of the last compilation in the context, one "(line): error: ..." per line; "" if none.
const char* cgGetLastListing(CGcontext context);

// Compiles source text (programType CG_SOURCE) for profile; entry null means "main"; args is a
// null-terminated option list (may be null). Answers null and sets CG_COMPILER_ERROR on failure.
CGprogram cgCreateProgram(CGcontext context, CGenum programType, const char* program,
                          CGprofile profile, const char* entry, const char** args);
void cgDestroyProgram(CGprogram program);
CGbool cgIsProgram(CGprogram program);
CGcontext cgGetProgramContext(CGprogram program);
CGprofile cgGetProgramProfile(CGprogram program);

// Top-level parameters in declaration order: globals first, then the entry's parameters.
CGparameter cgGetFirstParameter(CGprogram program, CGenum nameSpace);
CGparameter cgGetNextParameter(CGparameter parameter);
CGparameter cgGetNamedParameter(CGprogram program, const char* name);
CGparameter cgGetFirstStructParameter(CGparameter parameter);
CGbool cgIsParameter(CGparameter parameter);
CGbool cgIsParameterReferenced(CGparameter parameter);
CGenum cgGetParameterVariability(CGparameter parameter);
CGenum cgGetParameterDirection(CGparameter parameter);
const char* cgGetParameterName(CGparameter parameter);
const char* cgGetParameterSemantic(CGparameter parameter);
CGtype cgGetParameterType(CGparameter parameter);
CGprogram cgGetParameterProgram(CGparameter parameter);
int cgGetArrayDimension(CGparameter parameter);
int cgGetArraySize(CGparameter parameter, int dimension);
// Element by flat index over all dimensions: of a multi-dimensional array, an innermost element.
CGparameter cgGetArrayParameter(CGparameter parameter, int index);

// Answers the last error and clears it.
CGerror cgGetError(void);
const char* cgGetErrorString(CGerror error);
const char* cgGetTypeString(CGtype type);
const char* cgGetProfileString(CGprofile profile);
CGprofile cgGetProfile(const char* profileString);

#ifdef __cplusplus
}
#endif

// The static type objects of the mesh preprocessors and the vertex and primitive translators.
// Objects of one translation unit are constructed in the order of their definitions, so this
// file fixes the order in which the compile pipeline finds them in the type registry:
//     EdgeCompiler, FaceNormalCompiler, MenderCompiler, StdPrimitiveCompiler, StdVertexCompiler

#include "Orrel/Shader/Compilers/EdgeCompiler.h"
#include "Orrel/Shader/Compilers/FaceNormalCompiler.h"
#include "Orrel/Shader/Compilers/MenderCompiler.h"
#include "Orrel/Shader/Compilers/StdPrimitiveCompiler.h"
#include "Orrel/Shader/Compilers/StdVertexCompiler.h"

EdgeCompiler::EdgeCompilerType EdgeCompiler::sEdgeCompilerType;
FaceNormalCompiler::FaceNormalCompilerType FaceNormalCompiler::sFaceNormalCompilerType;
MenderCompiler::MenderCompilerType MenderCompiler::sMenderCompilerType;
StdPrimitiveCompiler::StdPrimitiveCompilerType StdPrimitiveCompiler::sStdPrimitiveCompilerType;
StdVertexCompiler::StdVertexCompilerType StdVertexCompiler::sStdVertexCompilerType;

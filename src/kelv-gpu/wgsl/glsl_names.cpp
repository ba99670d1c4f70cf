/*
 * Renames WGSL identifiers so that they can be written into GLSL source. glsl_name() turns one
 * name into its GLSL spelling and asks glsl_reserved() whether the name must change at all. Both
 * work on the name alone and keep no state beyond a constant word table, so a declaration and its
 * later uses get the same spelling without a shared rename map. The prefixes "w_" and "wgsl_"
 * belong to the output, which is why the check also refuses source names that already begin with
 * them.
 */
#include "kelv-gpu/wgsl/glsl_names.hpp"

#include <string>
#include <unordered_set>

namespace gpu::wgsl {

// True when `name` has to be rewritten, which covers more than GLSL's own words: a name is also
// refused when it starts with a prefix that glsl_name() hands out. The word test is exact and
// case-sensitive, so "texture" is caught while "myTexture" passes.
bool glsl_reserved(std::string_view name) {
  // Built once, on the first call, and only read afterwards. The views point at string literals,
  // which live as long as the program, so the table must not be filled from temporary strings.
  // Listing "main" keeps a WGSL function of that name apart from GLSL's entry point: it comes out
  // as "w_main".
  static const std::unordered_set<std::string_view> words = {
      // keywords and reserved words
      "attribute", "const", "uniform", "varying", "buffer", "shared", "coherent", "volatile",
      "restrict", "readonly", "writeonly", "atomic_uint", "layout", "centroid", "flat", "smooth",
      "noperspective", "patch", "sample", "break", "continue", "do", "for", "while", "switch",
      "case", "default", "if", "else", "subroutine", "in", "out", "inout", "float", "double", "int",
      "void", "bool", "true", "false", "invariant", "precise", "discard", "return", "mat2", "mat3",
      "mat4", "dmat2", "dmat3", "dmat4", "mat2x2", "mat2x3", "mat2x4", "mat3x2", "mat3x3", "mat3x4",
      "mat4x2", "mat4x3", "mat4x4", "dmat2x2", "dmat2x3", "dmat2x4", "dmat3x2", "dmat3x3",
      "dmat3x4", "dmat4x2", "dmat4x3", "dmat4x4", "vec2", "vec3", "vec4", "ivec2", "ivec3", "ivec4",
      "bvec2", "bvec3", "bvec4", "dvec2", "dvec3", "dvec4", "uint", "uvec2", "uvec3", "uvec4",
      "lowp", "mediump", "highp", "precision", "struct", "common", "partition", "active", "asm",
      "class", "union", "enum", "typedef", "template", "this", "resource", "goto", "inline",
      "noinline", "public", "static", "extern", "external", "interface", "long", "short", "half",
      "fixed", "unsigned", "superp", "input", "output", "hvec2", "hvec3", "hvec4", "fvec2", "fvec3",
      "fvec4", "filter", "sizeof", "cast", "namespace", "using", "main", "sampler1D", "sampler2D",
      "sampler3D", "samplerCube", "sampler2DShadow", "sampler2DArray", "sampler2DArrayShadow",
      "image2D", "image3D", "texture", "textureLod", "textureSize", "texelFetch", "textureGrad",
      "textureGather", "textureOffset", "textureQueryLevels", "textureSamples", "imageLoad",
      "imageStore", "imageSize",
      // opaque types
      "sampler1DShadow", "sampler1DArray", "sampler1DArrayShadow", "isampler1D", "isampler1DArray",
      "usampler1D", "usampler1DArray", "isampler2D", "isampler2DArray", "usampler2D",
      "usampler2DArray", "sampler2DRect", "sampler2DRectShadow", "isampler2DRect", "usampler2DRect",
      "sampler2DMS", "isampler2DMS", "usampler2DMS", "sampler2DMSArray", "isampler2DMSArray",
      "usampler2DMSArray", "isampler3D", "usampler3D", "samplerCubeShadow", "isamplerCube",
      "usamplerCube", "samplerCubeArray", "samplerCubeArrayShadow", "isamplerCubeArray",
      "usamplerCubeArray", "samplerBuffer", "isamplerBuffer", "usamplerBuffer", "sampler3DRect",
      "image1D", "iimage1D", "uimage1D", "image1DArray", "iimage1DArray", "uimage1DArray",
      "iimage2D", "uimage2D", "image2DArray", "iimage2DArray", "uimage2DArray", "image2DRect",
      "iimage2DRect", "uimage2DRect", "image2DMS", "iimage2DMS", "uimage2DMS", "image2DMSArray",
      "iimage2DMSArray", "uimage2DMSArray", "iimage3D", "uimage3D", "imageCube", "iimageCube",
      "uimageCube", "imageCubeArray", "iimageCubeArray", "uimageCubeArray", "imageBuffer",
      "iimageBuffer", "uimageBuffer",
      // words older GLSL versions reserved, which Mesa still refuses
      "packed", "row_major", "column_major", "std140", "std430", "sampler",
      // texture and image functions, also those of the compatibility profile
      "textureProj", "textureProjOffset", "textureProjLod", "textureProjLodOffset",
      "textureProjGrad", "textureProjGradOffset", "textureLodOffset", "textureGradOffset",
      "texelFetchOffset", "textureGatherOffset", "textureGatherOffsets", "textureQueryLod",
      "texture1D", "texture1DProj", "texture1DLod", "texture1DProjLod", "texture2D",
      "texture2DProj", "texture2DLod", "texture2DProjLod", "texture3D", "texture3DProj",
      "texture3DLod", "texture3DProjLod", "textureCube", "textureCubeLod", "shadow1D", "shadow2D",
      "shadow1DProj", "shadow2DProj", "shadow1DLod", "shadow2DLod", "shadow1DProjLod",
      "shadow2DProjLod", "ftransform", "imageSamples", "imageAtomicAdd", "imageAtomicMin",
      "imageAtomicMax", "imageAtomicAnd", "imageAtomicOr", "imageAtomicXor", "imageAtomicExchange",
      "imageAtomicCompSwap", "atomicCounterIncrement", "atomicCounterDecrement", "atomicCounter",
      "memoryBarrierAtomicCounter", "EmitStreamVertex", "EndStreamPrimitive",
      // built-in functions
      "radians", "degrees", "sin", "cos", "tan", "asin", "acos", "atan", "sinh", "cosh", "tanh",
      "asinh", "acosh", "atanh", "pow", "exp", "log", "exp2", "log2", "sqrt", "inversesqrt", "abs",
      "sign", "floor", "trunc", "round", "roundEven", "ceil", "fract", "mod", "modf", "min", "max",
      "clamp", "mix", "step", "smoothstep", "isnan", "isinf", "floatBitsToInt", "floatBitsToUint",
      "intBitsToFloat", "uintBitsToFloat", "fma", "frexp", "ldexp", "packUnorm2x16",
      "packSnorm2x16", "packUnorm4x8", "packSnorm4x8", "unpackUnorm2x16", "unpackSnorm2x16",
      "unpackUnorm4x8", "unpackSnorm4x8", "packHalf2x16", "unpackHalf2x16", "packDouble2x32",
      "unpackDouble2x32", "length", "distance", "dot", "cross", "normalize", "faceforward",
      "reflect", "refract", "matrixCompMult", "outerProduct", "transpose", "determinant", "inverse",
      "lessThan", "lessThanEqual", "greaterThan", "greaterThanEqual", "equal", "notEqual", "any",
      "all", "not", "uaddCarry", "usubBorrow", "umulExtended", "imulExtended", "bitfieldExtract",
      "bitfieldInsert", "bitfieldReverse", "bitCount", "findLSB", "findMSB", "atomicAdd",
      "atomicMin", "atomicMax", "atomicAnd", "atomicOr", "atomicXor", "atomicExchange",
      "atomicCompSwap", "dFdx", "dFdy", "fwidth", "dFdxFine", "dFdyFine", "fwidthFine",
      "dFdxCoarse", "dFdyCoarse", "fwidthCoarse", "barrier", "memoryBarrier", "memoryBarrierShared",
      "memoryBarrierBuffer", "memoryBarrierImage", "groupMemoryBarrier", "noise1", "noise2",
      "noise3", "noise4", "interpolateAtCentroid", "interpolateAtSample", "interpolateAtOffset",
      "EmitVertex", "EndPrimitive"};
  if (words.count(name)) return true;
  // rfind with position 0 can match only at the start, so it is a prefix test. Source names under
  // "w_" and "wgsl_" are pushed out of the way of generated ones: "w_texture" becomes
  // "w_w_texture", because plain "w_texture" is what "texture" turns into.
  if (name.rfind("gl_", 0) == 0 || name.rfind("wgsl_", 0) == 0 || name.rfind("w_", 0) == 0)
    return true;
  // Catches a double underscore at any position, as in "a__b"; single ones as in "a_b" pass.
  return name.find("__") != std::string_view::npos;
}

// The leading "__" has to be tested first, since glsl_reserved() is true for those names as well
// and they would end up under "w_". For them the two underscores are cut off and replaced:
// "__modf_result_f32" gives "wgsl_modf_result_f32".
std::string glsl_name(std::string_view name) {
  // Only WGSL's own types (__modf_result_f32 ...) start with "__".
  if (name.rfind("__", 0) == 0) return "wgsl_" + std::string(name.substr(2));
  if (!glsl_reserved(name)) return std::string(name);
  std::string out = "w_";
  for (size_t i = 0; i < name.size(); ++i) {
    // "__" is reserved in GLSL; WGSL names never start with it.
    if (name[i] == '_' && i + 1 < name.size() && name[i + 1] == '_') {
      // The pair is consumed together, here and by the loop's own step, so a third underscore is
      // looked at afresh: "a___b" gives "w_a_0_b" and "a____b" gives "w_a_0_0b".
      out += "_0";
      ++i;
      continue;
    }
    out += name[i];
  }
  return out;
}

}  // namespace gpu::wgsl

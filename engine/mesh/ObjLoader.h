#pragma once
// Wavefront OBJ reading for designers' own models: positions, UVs, normals, polygon faces and
// material groups (each "usemtl" name becomes a submesh).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Errors.h"
#include "engine/mesh/Mesh.h"

namespace Engine {

/// A malformed OBJ file; the message names the source and line.
class ObjError : public EngineError {
public:
    using EngineError::EngineError;
};

struct ObjModel {
    Mesh mesh;
    /// The material name of each submesh, in submesh order ("" for faces before any usemtl).
    std::vector<std::string> materialNames;
};

/// Parses OBJ text; `sourceName` appears in error messages. Faces are fan-triangulated; missing
/// normals are computed (smooth over faces sharing a position), missing UVs are zero.
ObjModel ParseObj(std::string_view text, const std::string& sourceName = "obj");
/// Largest OBJ file LoadObj reads.
inline constexpr std::uintmax_t kMaxObjBytes = 32u * 1024 * 1024;
/// Reads and parses a regular file of at most kMaxObjBytes; throws ObjError when it cannot be read.
ObjModel LoadObj(const std::string& path);

}  // namespace Engine

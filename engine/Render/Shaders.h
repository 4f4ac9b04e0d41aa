// The renderer's GLSL programs, written once for both OpenGL 3.3 core and OpenGL ES 3.0: the bodies
// use the common subset (in/out, layout locations, texture()), and the #version line (plus ES's default
// precision) is chosen at run time from the context the window got.
// Programs: lit instanced meshes, soft blob shadows, sprites, soft particles and the UI quads (rounded
// corners by a signed distance, clip rectangles).
// Needs a current GL context (libepoxy) for Compile; the sources themselves are plain text.
#pragma once

#include <string>
#include <string_view>

namespace Engine::Shaders {

enum class Dialect { Desktop33, Es30 };

// The dialect of the current context.
Dialect CurrentDialect();
// "#version 330 core" or "#version 300 es" with default precisions, then `body`.
std::string Assemble(Dialect dialect, std::string_view body);

struct Program {
    const char* Name;
    const char* Vertex;
    const char* Fragment;
};

// Instanced lit meshes. Attributes: 0 position, 1 normal, 2 tint, 3..6 model matrix, 7 colour, 8 params.
const Program& Mesh();
// Soft rounded shadows on the ground. Attributes: 0 corner, 1 centre, 2 half axis x, 3 half axis z, 4 shape.
const Program& Shadow();
// Textured world quads. Attributes: 0 corner, 1..4 model matrix, 5 colour, 6 uv rectangle.
const Program& Sprite();
// Camera-facing soft particles. Attributes: 0 corner, 1 position and size, 2 colour.
const Program& Particle();
// Screen quads. Attributes: 0 corner, 1 rectangle, 2 uv rectangle, 3 colour, 4 clip rectangle, 5 radius.
const Program& Ui();

// Compiles and links; 0 with `log` filled on failure.
unsigned Compile(Dialect dialect, const Program& program, std::string* log);

}  // namespace Engine::Shaders

#include "engine/Render/Meshes.h"

#include <array>
#include <cmath>
#include <numbers>

namespace Engine {
namespace {

constexpr float Pi = std::numbers::pi_v<float>;

// Adds a triangle wound so that its face normal agrees with the vertices' normals; builders then never
// have to reason about winding, and a wrongly wound face cannot be culled away by mistake.
void AddTriangle(MeshData& m, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const Vector3& pa = m.Vertices[a].Position;
    const Vector3 face = glm::cross(m.Vertices[b].Position - pa, m.Vertices[c].Position - pa);
    const Vector3 normal = m.Vertices[a].Normal + m.Vertices[b].Normal + m.Vertices[c].Normal;
    if (glm::dot(face, normal) < 0.f) std::swap(b, c);
    m.Indices.insert(m.Indices.end(), {a, b, c});
}

void AddQuad(MeshData& m, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    AddTriangle(m, a, b, c);
    AddTriangle(m, a, c, d);
}

std::uint32_t AddVertex(MeshData& m, const Vector3& p, const Vector3& n, const Vector4& tint = {1.f, 1.f, 1.f, 0.f}) {
    m.Vertices.push_back({p, n, tint});
    return static_cast<std::uint32_t>(m.Vertices.size() - 1);
}

// The three axes of each cube face: normal, then two tangents.
constexpr std::array<std::array<Vector3, 3>, 6> kFaces{{
    {Vector3{1, 0, 0}, Vector3{0, 1, 0}, Vector3{0, 0, 1}},
    {Vector3{-1, 0, 0}, Vector3{0, 1, 0}, Vector3{0, 0, 1}},
    {Vector3{0, 1, 0}, Vector3{1, 0, 0}, Vector3{0, 0, 1}},
    {Vector3{0, -1, 0}, Vector3{1, 0, 0}, Vector3{0, 0, 1}},
    {Vector3{0, 0, 1}, Vector3{1, 0, 0}, Vector3{0, 1, 0}},
    {Vector3{0, 0, -1}, Vector3{1, 0, 0}, Vector3{0, 1, 0}},
}};

MeshData Box() {
    MeshData m;
    for (const auto& f : kFaces) {
        const auto base = static_cast<std::uint32_t>(m.Vertices.size());
        for (const auto& [su, sv] : std::array<std::array<float, 2>, 4>{{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}})
            AddVertex(m, 0.5f * (f[0] + su * f[1] + sv * f[2]), f[0]);
        AddQuad(m, base, base + 1, base + 2, base + 3);
    }
    return m;
}

// A cube whose edges and corners are rounded with radius `r`: each face is a grid; a grid point p of the
// plain cube moves to inner + r * normalize(p - inner), with inner = p clamped to the cube shrunk by r.
// Grid lines in the bevel are spaced by equal angles so the curve stays smooth with few vertices.
MeshData RoundedBox(float r = 0.12f) {
    MeshData m;
    const float h = 0.5f - r;
    const float step = r * std::tan(22.5f * Deg2Rad);
    const std::vector<float> coords{-0.5f, -h - step, -h, h, h + step, 0.5f};
    const auto n = static_cast<std::uint32_t>(coords.size());
    for (const auto& f : kFaces) {
        const auto base = static_cast<std::uint32_t>(m.Vertices.size());
        for (std::uint32_t j = 0; j < n; ++j)
            for (std::uint32_t i = 0; i < n; ++i) {
                const Vector3 p = 0.5f * f[0] + coords[i] * f[1] + coords[j] * f[2];
                const Vector3 inner = glm::clamp(p, Vector3{-h}, Vector3{h});
                const Vector3 normal = glm::normalize(p - inner);
                AddVertex(m, inner + r * normal, normal);
            }
        for (std::uint32_t j = 0; j + 1 < n; ++j)
            for (std::uint32_t i = 0; i + 1 < n; ++i) {
                const std::uint32_t a = base + j * n + i;
                AddQuad(m, a, a + 1, a + 1 + n, a + n);
            }
    }
    return m;
}

// A profile in (radius, height) revolved about an axis; consecutive profile points become a band.
struct ProfilePoint {
    float Radius, Height;
    float NormalRadius, NormalHeight;
    Vector4 Tint{1.f, 1.f, 1.f, 0.f};
};

// axis 1 = y (cylinder), axis 0 = x (wheel).
void Lathe(MeshData& m, const std::vector<ProfilePoint>& profile, int axis, int segments) {
    const auto ring = static_cast<std::uint32_t>(segments + 1);
    const auto base = static_cast<std::uint32_t>(m.Vertices.size());
    for (const ProfilePoint& p : profile)
        for (int s = 0; s <= segments; ++s) {
            const float a = 2.f * Pi * static_cast<float>(s) / static_cast<float>(segments);
            const float c = std::cos(a), sn = std::sin(a);
            Vector3 pos, nrm;
            if (axis == 1) {
                pos = {p.Radius * c, p.Height, p.Radius * sn};
                nrm = {p.NormalRadius * c, p.NormalHeight, p.NormalRadius * sn};
            } else {
                pos = {p.Height, p.Radius * c, p.Radius * sn};
                nrm = {p.NormalHeight, p.NormalRadius * c, p.NormalRadius * sn};
            }
            AddVertex(m, pos, glm::normalize(nrm), p.Tint);
        }
    for (std::uint32_t k = 0; k + 1 < profile.size(); ++k)
        for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(segments); ++s) {
            const std::uint32_t a = base + k * ring + s;
            const std::uint32_t b = a + ring;
            // Skip the bands that collapse at the axis to a line (zero area).
            if (profile[k].Radius == 0.f && profile[k + 1].Radius == 0.f) continue;
            if (profile[k].Radius == 0.f) AddTriangle(m, a, b, b + 1);
            else if (profile[k + 1].Radius == 0.f) AddTriangle(m, a, a + 1, b);
            else AddQuad(m, a, a + 1, b + 1, b);
        }
}

MeshData Cylinder() {
    MeshData m;
    Lathe(m, {{0.f, 0.5f, 0.f, 1.f}, {0.5f, 0.5f, 0.f, 1.f}}, 1, 32);
    Lathe(m, {{0.5f, 0.5f, 1.f, 0.f}, {0.5f, -0.5f, 1.f, 0.f}}, 1, 32);
    Lathe(m, {{0.5f, -0.5f, 0.f, -1.f}, {0.f, -0.5f, 0.f, -1.f}}, 1, 32);
    return m;
}

// A chunky tyre (the material's colour) with a rounded shoulder and a light hub cap, axis x.
MeshData Wheel() {
    MeshData m;
    const Vector4 hub{0.86f, 0.87f, 0.9f, 1.f};
    const float shoulder = 0.14f, rim = 0.5f - shoulder, hubRadius = 0.24f;
    for (const float side : {-1.f, 1.f}) {
        Lathe(m, {{0.f, side * 0.5f, 0.f, side, hub}, {hubRadius, side * 0.5f, 0.f, side, hub}}, 0, 14);
        std::vector<ProfilePoint> tyre{{hubRadius, side * 0.5f, 0.f, side}, {rim, side * 0.5f, 0.f, side}};
        for (int i = 1; i <= 2; ++i) {
            const float phi = 0.5f * Pi * static_cast<float>(i) / 2.f;
            tyre.push_back({rim + shoulder * std::sin(phi), side * (rim + shoulder * std::cos(phi)), std::sin(phi),
                            side * std::cos(phi)});
        }
        Lathe(m, tyre, 0, 14);
    }
    Lathe(m, {{0.5f, -rim, 1.f, 0.f}, {0.5f, rim, 1.f, 0.f}}, 0, 14);
    return m;
}

MeshData Quad() {
    MeshData m;
    const Vector3 n{0.f, 0.f, -1.f};
    AddVertex(m, {-0.5f, -0.5f, 0.f}, n);
    AddVertex(m, {0.5f, -0.5f, 0.f}, n);
    AddVertex(m, {0.5f, 0.5f, 0.f}, n);
    AddVertex(m, {-0.5f, 0.5f, 0.f}, n);
    AddQuad(m, 0, 1, 2, 3);
    m.BoundsMin = {-0.5f, -0.5f, 0.f};
    m.BoundsMax = {0.5f, 0.5f, 0.f};
    return m;
}

MeshData Disc() {
    MeshData m;
    Lathe(m, {{0.f, 0.f, 0.f, 1.f}, {0.5f, 0.f, 0.f, 1.f}}, 1, 48);
    m.BoundsMin = {-0.5f, 0.f, -0.5f};
    m.BoundsMax = {0.5f, 0.f, 0.5f};
    return m;
}

// A flat arrow pointing +z: a short shaft and a wide head, extruded over the unit height.
MeshData Arrow() {
    MeshData m;
    const std::vector<glm::vec2> outline{{-0.2f, -0.5f}, {0.2f, -0.5f}, {0.2f, 0.02f}, {0.5f, 0.02f},
                                         {0.f, 0.5f},    {-0.5f, 0.02f}, {-0.2f, 0.02f}};
    for (const float y : {0.5f, -0.5f}) {
        const Vector3 n{0.f, y * 2.f, 0.f};
        const auto base = static_cast<std::uint32_t>(m.Vertices.size());
        for (const auto& p : outline) AddVertex(m, {p.x, y, p.y}, n);
        AddQuad(m, base + 0, base + 1, base + 2, base + 6);  // shaft
        AddTriangle(m, base + 3, base + 4, base + 5);        // head
    }
    for (size_t i = 0; i < outline.size(); ++i) {
        const glm::vec2 a = outline[i], b = outline[(i + 1) % outline.size()];
        const glm::vec2 e = glm::normalize(b - a);
        // The outline runs counter-clockwise seen from +y in x-z, so the outward side is (e.y, -e.x).
        const Vector3 n{e.y, 0.f, -e.x};
        const auto base = static_cast<std::uint32_t>(m.Vertices.size());
        AddVertex(m, {a.x, 0.5f, a.y}, n);
        AddVertex(m, {b.x, 0.5f, b.y}, n);
        AddVertex(m, {b.x, -0.5f, b.y}, n);
        AddVertex(m, {a.x, -0.5f, a.y}, n);
        AddQuad(m, base, base + 1, base + 2, base + 3);
    }
    return m;
}

}  // namespace

const std::vector<std::string>& Meshes::Names() {
    static const std::vector<std::string> names{"Box", "RoundedBox", "Cylinder", "Quad", "Wheel", "Arrow", "Disc"};
    return names;
}

MeshData Meshes::Build(std::string_view name) {
    MeshData m;
    if (name == "Box") m = Box();
    else if (name == "RoundedBox") m = RoundedBox();
    else if (name == "Cylinder") m = Cylinder();
    else if (name == "Quad") m = Quad();
    else if (name == "Wheel") m = Wheel();
    else if (name == "Arrow") m = Arrow();
    else if (name == "Disc") m = Disc();
    m.Name = std::string(name);
    return m;
}

}  // namespace Engine

// The building blocks the screen and popup templates share: the game's palette, the anchors, and small
// makers for the elements every screen is built from (a placed group, a panel, a picture that falls
// back to a block of colour, an auto-sized label, the chunky button, the dimmed backdrop and its card).
// Sizes are canvas units of the 1080 x 1920 reference. Depends on the UI kit only.
#pragma once

#include <string>

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Ui/RectTransform.h"

namespace Engine {
class Button;
class Text;
class Transform;
class UiImage;
}  // namespace Engine

namespace Pemmel::GUI::TemplateKit {

using Engine::Vector2;
using Engine::Vector4;

// Saturated and friendly; white text stays readable on every button colour.
inline constexpr Vector4 White{1.f, 1.f, 1.f, 1.f};
inline constexpr Vector4 Navy{0.11f, 0.15f, 0.30f, 1.f};
inline constexpr Vector4 NavySoft{0.11f, 0.15f, 0.30f, 0.86f};
inline constexpr Vector4 Cream{0.99f, 0.97f, 0.92f, 1.f};
inline constexpr Vector4 Ink{0.20f, 0.22f, 0.35f, 1.f};
inline constexpr Vector4 Gold{0.99f, 0.76f, 0.16f, 1.f};
inline constexpr Vector4 Green{0.20f, 0.66f, 0.27f, 1.f};
inline constexpr Vector4 Blue{0.13f, 0.50f, 0.90f, 1.f};
// The lighter green and blue of the interim end panel.
inline constexpr Vector4 BrightGreen{0.30f, 0.78f, 0.36f, 1.f};
inline constexpr Vector4 BrightBlue{0.16f, 0.63f, 0.98f, 1.f};
inline constexpr Vector4 Orange{1.f, 0.58f, 0.20f, 1.f};
inline constexpr Vector4 Purple{0.62f, 0.42f, 0.95f, 1.f};
inline constexpr Vector4 Coral{0.96f, 0.40f, 0.42f, 1.f};
inline constexpr Vector4 Red{0.86f, 0.18f, 0.22f, 1.f};
inline constexpr Vector4 Grey{0.80f, 0.82f, 0.88f, 1.f};
inline constexpr Vector4 Sky{0.35f, 0.64f, 0.98f, 1.f};

inline constexpr Vector2 Bottom{0.5f, 0.f};
inline constexpr Vector2 Middle{0.5f, 0.5f};
inline constexpr Vector2 Top{0.5f, 1.f};
inline constexpr Vector2 TopLeft{0.f, 1.f};
inline constexpr Vector2 TopRight{1.f, 1.f};
inline constexpr Vector2 BottomLeft{0.f, 0.f};
inline constexpr Vector2 BottomRight{1.f, 0.f};

// The root's rectangle (added when missing), on the UI layer.
Engine::RectTransform& RootRect(Engine::GameObject& root);

// Anchors an element at one point of its parent and places it there (engine/Ui/RectTransform.h).
using Engine::Place;

// An empty rectangle on the UI layer, placed.
Engine::RectTransform* Group(Engine::Transform& parent, const std::string& name, const Vector2& size,
                             const Vector2& anchor, const Vector2& position);

// A rounded block of colour that takes no presses.
Engine::UiImage* Panel(Engine::Transform& parent, const std::string& name, const Vector4& color, const Vector2& size,
                       float radius);

// A picture by name. Coloured pictures are drawn untinted; when the picture is not there, the element
// still shows as a block of its own colour.
Engine::UiImage* Picture(Engine::Transform& parent, const std::string& name, const std::string& sprite,
                         const Vector2& size, const Vector4& fallback);

// A label that shrinks to fit its area, down to `smallestSize`.
Engine::Text* Label(Engine::Transform& parent, const std::string& name, std::string text, float size,
                    const Vector2& area, const Vector4& color, bool bold = true, float smallestSize = 28.f);

// How a chunky button draws its edge and fits its caption.
struct ButtonLook {
    float BottomEdge = 16.f;
    bool FitCaption = true;  // the caption fills the face (less the inset) and shrinks to fit it
    float SmallestCaption = 28.f;
    Vector2 CaptionInset{-40.f, -24.f};
    bool SingleLine = false;
};

// A rounded button with a bottom edge, its corners 0.3 of its height.
Engine::Button* ChunkyButton(Engine::Transform& parent, const std::string& name, std::string text, const Vector4& face,
                             const Vector2& size, float fontSize = 64.f, const ButtonLook& look = {});

// The caption of a button built by the UI kit, if it has one.
Engine::Text* ButtonLabel(Engine::Button& button);

// A full-screen dimmed backdrop that keeps presses from the board, and the card on it.
Engine::UiImage* Backdrop(Engine::GameObject& root);
Engine::UiImage* Card(Engine::Transform& parent, const std::string& name, const Vector2& size, const Vector2& position);

}  // namespace Pemmel::GUI::TemplateKit

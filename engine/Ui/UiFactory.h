// Builders for the kit's standard widgets in the game's look, for screens, popups and tests: a canvas,
// plain rectangles, images, labels, chunky rounded buttons with a darker bottom edge, bars and
// switches. Each returns the main component; the objects are named so screens can find their parts
// ("Label", "Fill", "Handle", "Checkmark") and sit on the UI layer.
//
// Sizes are canvas units of the 1080 x 1920 reference: the default button (520 x 150) is about 57 dp
// high on a typical phone, above the 48 dp minimum for a thumb.
// Depends on World, Canvas, RectTransform, UiImage, Text, Button, Slider, Toggle.
#pragma once

#include "engine/Math.h"

#include <string>

namespace Engine {

class World;
class GameObject;
class Transform;
class Canvas;
class RectTransform;
class UiImage;
class Text;
class Button;
class Slider;
class Toggle;

namespace UiFactory {

struct ButtonStyle {
    Vector2 Size{520.f, 150.f};
    Vector4 Face{0.16f, 0.63f, 0.98f, 1.f};  // friendly blue; the bottom band is a darker shade of it
    Vector4 LabelColor{1.f, 1.f, 1.f, 1.f};
    float CornerRadius = 40.f;
    float BottomEdge = 14.f;
    float FontSize = 56.f;
    bool Bold = true;
};

// A root canvas object (with its RectTransform) on the UI layer.
Canvas* CreateCanvas(World& world, const std::string& name, int sortingOrder = 0);
// A world-space canvas that follows `target` (see Canvas.h): `size` canvas units, one unit being
// `worldUnitsPerCanvasUnit` world units, never fewer than `minPixelsPerUnit` window pixels.
Canvas* CreateWorldCanvas(World& world, const std::string& name, GameObject& target, const Vector3& offset,
                          const Vector2& size, float worldUnitsPerCanvasUnit, float minPixelsPerUnit,
                          int sortingOrder = -100);
// A child rectangle, centred, of the given size.
RectTransform* CreateRect(Transform& parent, const std::string& name, const Vector2& size = {100.f, 100.f});
UiImage* CreateImage(Transform& parent, const std::string& name, const Vector4& color, const Vector2& size);
Text* CreateText(Transform& parent, const std::string& name, std::string text, float fontSize, const Vector2& size);
// Face image, Button, and a centred "Label" child.
Button* CreateButton(Transform& parent, const std::string& name, std::string label, const ButtonStyle& style = {});
// Background, "Fill Area"/"Fill", and with a handle "Handle Slide Area"/"Handle". Not interactable
// without a handle: a progress bar.
Slider* CreateSlider(Transform& parent, const std::string& name, const Vector2& size, bool withHandle);
// Background box and a "Checkmark" child shown while on.
Toggle* CreateToggle(Transform& parent, const std::string& name, const Vector2& size);

}  // namespace UiFactory

}  // namespace Engine

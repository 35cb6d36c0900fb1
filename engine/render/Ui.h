#pragma once
// Interface elements. Screen pixels have their origin at the bottom-left, y up.
//   RectTransform  anchors (fractions of the parent rectangle) and pixel offsets from them; a scale
//                  about its centre and an alpha, both passed on to its children (for motion)
//   Canvas         the root of an interface tree; scales offsets and font sizes with the screen
//   Image          a coloured (optionally textured) rectangle with a horizontal fill amount, rounded
//                  corners and a soft shadow
//   Text, RichText labels; RichText understands <color=#rrggbb>, <size=n> and <b>
//   Button         fires when a finger pressed on it is lifted on it (see ButtonPresses.h)
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/reflect/CallbackList.h"
#include "engine/render/RichTextParser.h"

namespace Engine {

class Entity;
class SceneManager;
class Texture;
class TypeRegistry;

/// What the rectangles above an element hand down to it as the layout goes down the hierarchy.
struct RectLayout {
    Rect parent;            ///< the nearest rectangle above, or the screen
    float inherited = 1;    ///< the product of their scales
    float canvasScale = 1;  ///< pixels per canvas unit of the nearest canvas above
    /// Pixels per canvas unit for an element on `entity` laid out in this: its own canvas's, else the one above.
    float CanvasScaleAt(const Entity& entity) const;
};

/// What `entity` and the rectangles above it hand down to its children; the screen for null.
RectLayout LayoutBelow(const Entity* entity);

class RectTransform final : public Component {
public:
    /// Lower-left and upper-right anchors as fractions of the parent rectangle.
    Vector2 anchorMin{0, 0};
    Vector2 anchorMax{1, 1};
    /// Pixel offsets (in canvas units) of the lower-left and upper-right corners from their anchors.
    Vector2 offsetMin{0, 0};
    Vector2 offsetMax{0, 0};
    /// Size about the rectangle's centre, passed on to the children (1: as laid out).
    float scale = 1;
    /// Opacity multiplied into this element and its children.
    float alpha = 1;

    void SetAnchorMin(const Vector2& v) { anchorMin = v; }
    void SetAnchorMax(const Vector2& v) { anchorMax = v; }

    /// This rectangle inside `parent`, with offsets multiplied by `scale`.
    Rect ComputeRect(const Rect& parent, float scale = 1.0f) const;
    /// The rectangle on screen: the nearest ancestor rectangle (or the screen) as parent, with the
    /// scales of this element and its ancestors applied; then moved by the entity's local position
    /// (canvas units) and scaled about its centre by its local scale (these two for itself alone).
    Rect ScreenRect() const;
    /// ScreenRect, laid out in `above`: what the parent entity hands down (LayoutBelow). One walk up
    /// the hierarchy then serves any number of siblings.
    Rect ScreenRectIn(const RectLayout& above) const;
    /// The product of the scales of this element (a pressed button's dip too) and its ancestors.
    float InheritedScale() const;
    /// The product of the alphas of this element and its ancestors.
    float InheritedAlpha() const;
    /// Names its fields and operations for content (engine/render/RenderTypes.h).
    static void Register(TypeRegistry& registry);
};

class Canvas final : public Component {
public:
    /// Screen height at which one canvas unit is one pixel; 0 turns scaling off.
    float referenceHeight = 960;
    /// With a positive value, a screen narrower than this many canvas units scales down instead, so
    /// the canvas is always at least this wide.
    float referenceWidth = 0;
    /// Pixels per canvas unit on the current screen.
    float ScaleFactor() const;
    /// Names its fields and operations for content (engine/render/RenderTypes.h).
    static void Register(TypeRegistry& registry);
};

/// Pixels per canvas unit for an element on this entity (1 without a canvas above it).
float CanvasScaleOf(const Entity& entity);

/// Something an interface draws. Drawn in scene order: later elements lie on top.
class Graphic : public Component {
public:
    Color color = Color::White();
    /// Names its fields and operations for content (engine/render/RenderTypes.h).
    static void Register(TypeRegistry& registry);
};

enum class FillMethod { None, Horizontal };

class Image : public Graphic {
public:
    std::shared_ptr<Texture> texture;  // optional; white when absent
    FillMethod fillMethod = FillMethod::None;
    /// Corner radius in canvas units (clamped to half the shorter side); 0: square corners.
    float cornerRadius = 0;
    /// Draws a soft shadow below the shape.
    bool shadow = false;

    float FillAmount() const { return fillAmount_; }
    /// Sets the horizontal fill, clamped to 0..1 (NaN counts as 0).
    void SetFillAmount(float amount);
    /// The part of `rect` that is drawn: filled from the left edge by the fill amount.
    Rect FilledRect(const Rect& rect) const;
    /// Names its fields and operations for content (engine/render/RenderTypes.h).
    static void Register(TypeRegistry& registry);

private:
    float fillAmount_ = 1.0f;
};

enum class TextAlignment { Left, Center, Right };

/// Base of the labels: the text, its base style and alignment (centred vertically).
class Label : public Graphic {
public:
    /// Font size in canvas units.
    float fontSize = 32;
    bool bold = false;
    TextAlignment alignment = TextAlignment::Center;
    /// Break lines between words to stay within the rectangle's width.
    bool wrap = true;
    /// Drawn in the display face (titles, buttons).
    bool display = false;
    /// Shrinks the text (never grows it) until its widest line fits the rectangle's width.
    bool shrinkToFit = false;

    const std::string& GetText() const { return text_; }
    void SetText(std::string text) { text_ = std::move(text); }
    /// The text as styled runs, starting from this label's colour, size and weight.
    virtual std::vector<TextRun> Runs() const = 0;
    /// Names its fields and operations for content (engine/render/RenderTypes.h).
    static void Register(TypeRegistry& registry);

protected:
    TextStyle BaseStyle() const { return {color, fontSize, bold, display}; }

private:
    std::string text_;
};

/// A plain label: its text is drawn as written.
class Text : public Label {
public:
    std::vector<TextRun> Runs() const override;
    /// Names its fields and operations for content (engine/render/RenderTypes.h).
    static void Register(TypeRegistry& registry);
};

/// A label whose text carries rich-text markup.
class RichText : public Label {
public:
    std::vector<TextRun> Runs() const override { return ParseRichText(GetText(), BaseStyle()); }
    /// Names its fields and operations for content (engine/render/RenderTypes.h).
    static void Register(TypeRegistry& registry);
};

class Button final : public Component {
public:
    /// Leaves the index of active buttons if it is still in it.
    ~Button() override;

    bool interactable = true;
    /// Size while a finger holds the button down.
    float pressedScale = 0.94f;
    /// What a press does: content-wired calls, then listeners added at run time.
    CallbackList<> onClick;

    /// Adds a run-time listener called on every press; returns an id for removal.
    std::uint64_t AddListener(std::function<void()> listener) { return onClick.AddListener(std::move(listener)); }
    void RemoveListener(std::uint64_t id) { onClick.RemoveListener(id); }
    /// Invokes onClick (nothing while not interactable), then the OnPointerPress moment of the
    /// entity's behaviours. Destructions and synchronous scene loads they ask for wait until the press
    /// is over (inside a frame, until its end), so the button outlives its own press.
    void Press();
    /// Whether a finger holds the button down now (it is drawn at pressedScale).
    bool IsHeldDown() const { return heldDown_; }
    void SetHeldDown(bool down) { heldDown_ = down; }
    /// Names its fields and operations for content (engine/render/RenderTypes.h).
    static void Register(TypeRegistry& registry);

private:
    bool heldDown_ = false;
    // Keep the index of active buttons that hit tests walk instead of every component.
    void AfterActivated() override;
    void AfterDeactivated() override;
};

/// The topmost active, interactable and visible (alpha at least a half) button whose screen rectangle
/// contains `point`; null if none.
Button* HitTestButtons(const SceneManager& scenes, const Vector2& point);
/// Presses the button under `point`; false when there is none.
bool PressButtonAt(const SceneManager& scenes, const Vector2& point);

}  // namespace Engine

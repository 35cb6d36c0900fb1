#pragma once
// Interface elements. Screen pixels have their origin at the bottom-left, y up.
//   RectTransform  anchors (fractions of the parent rectangle) and pixel offsets from them
//   Canvas         the root of an interface tree; scales offsets and font sizes with the screen
//   Image          a coloured (optionally textured) rectangle with a horizontal fill amount
//   Text, RichText labels; RichText understands <color=#rrggbb>, <size=n> and <b>
//   Button         takes pointer presses inside its rectangle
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

class RectTransform : public Component {
public:
    /// Lower-left and upper-right anchors as fractions of the parent rectangle.
    Vector2 anchorMin{0, 0};
    Vector2 anchorMax{1, 1};
    /// Pixel offsets (in canvas units) of the lower-left and upper-right corners from their anchors.
    Vector2 offsetMin{0, 0};
    Vector2 offsetMax{0, 0};

    void SetAnchorMin(const Vector2& v) { anchorMin = v; }
    void SetAnchorMax(const Vector2& v) { anchorMax = v; }

    /// This rectangle inside `parent`, with offsets multiplied by `scale`.
    Rect ComputeRect(const Rect& parent, float scale = 1.0f) const;
    /// The rectangle on screen: the nearest ancestor rectangle (or the screen) as parent, then moved by
    /// the entity's local position (canvas units) and scaled about its centre by its local scale.
    Rect ScreenRect() const;
    /// Names its fields and operations for content (engine/render/RenderTypes.h).
    static void Register(TypeRegistry& registry);
};

class Canvas : public Component {
public:
    /// Screen height at which one canvas unit is one pixel; 0 turns scaling off.
    float referenceHeight = 960;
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

    const std::string& GetText() const { return text_; }
    void SetText(std::string text) { text_ = std::move(text); }
    /// The text as styled runs, starting from this label's colour, size and weight.
    virtual std::vector<TextRun> Runs() const = 0;
    /// Names its fields and operations for content (engine/render/RenderTypes.h).
    static void Register(TypeRegistry& registry);

protected:
    TextStyle BaseStyle() const { return {color, fontSize, bold}; }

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

class Button : public Component {
public:
    /// Leaves the index of active buttons if it is still in it.
    ~Button() override;

    bool interactable = true;
    /// What a press does: content-wired calls, then listeners added at run time.
    CallbackList<> onClick;

    /// Adds a run-time listener called on every press; returns an id for removal.
    std::uint64_t AddListener(std::function<void()> listener) { return onClick.AddListener(std::move(listener)); }
    void RemoveListener(std::uint64_t id) { onClick.RemoveListener(id); }
    /// Invokes onClick (nothing while not interactable), then the OnPointerPress moment of the
    /// entity's behaviours. Destructions and synchronous scene loads they ask for wait until the press
    /// is over (inside a frame, until its end), so the button outlives its own press.
    void Press();
    /// Names its fields and operations for content (engine/render/RenderTypes.h).
    static void Register(TypeRegistry& registry);

private:
    // Keep the index of active buttons that hit tests walk instead of every component.
    void AfterActivated() override;
    void AfterDeactivated() override;
};

/// The topmost active, interactable button whose screen rectangle contains `point`; null if none.
Button* HitTestButtons(const SceneManager& scenes, const Vector2& point);
/// Presses the button under `point`; false when there is none.
bool PressButtonAt(const SceneManager& scenes, const Vector2& point);

}  // namespace Engine

/*
 * Describes the renderer's components to a TypeRegistry, so that content can refer to their fields
 * and operations by name. RegisterRenderTypes is the entry point: it describes the enums itself,
 * then calls each class's static Register. Those functions chain calls that pair a text name with
 * a member pointer, some with a range for the value. The text names are what content uses, so
 * renaming one affects content even when the C++ member keeps its name.
 */
#include "engine/render/RenderTypes.h"

#include "engine/reflect/TypeRegistry.h"
#include "engine/render/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/JoystickPad.h"
#include "engine/render/Light.h"
#include "engine/render/MaterialAsset.h"
#include "engine/render/ImageFlash.h"
#include "engine/render/PanelMotion.h"
#include "engine/render/Particles.h"
#include "engine/render/Ui.h"

namespace Engine {

void Camera::Register(TypeRegistry& r) {
    // The ranges are given one field at a time, so nothing here relates nearClip to farClip.
    r.Component<Camera>("Engine.Camera")
        .Field("fieldOfView", &Camera::fieldOfView, FieldRange::Inside(0, 180))
        .Field("nearClip", &Camera::nearClip, FieldRange::Positive())
        .Field("farClip", &Camera::farClip, FieldRange::Positive())
        .Field("backgroundColor", &Camera::backgroundColor)
        .Operation("SetAspect", &Camera::SetAspect)
        .Operation("ResetAspect", &Camera::ResetAspect);
}

// Intensity is the one field here with a range, and it may be zero.
void Light::Register(TypeRegistry& r) {
    r.Component<Light>("Engine.Light")
        .Field("color", &Light::color)
        .Field("intensity", &Light::intensity, FieldRange::NonNegative())
        .Field("ambient", &Light::ambient)
        .Field("shadows", &Light::shadows)
        .Field("shadowAreaMin", &Light::shadowAreaMin)
        .Field("shadowAreaMax", &Light::shadowAreaMax);
}

void ParticleBurst::Register(TypeRegistry& r) {
    // Shared by the speeds, lifetimes, size and drag. Gravity and direction are signed vectors and
    // carry no range.
    constexpr FieldRange kNonNegative = FieldRange::NonNegative();
    // Every particle of a burst is kept and drawn each frame; more than this is no longer a burst.
    constexpr int kMaxParticles = 4096;
    // The upper bound of 1 on sizeJitter keeps sizes from going negative: a size of 0.12 with
    // jitter 1 varies between 0 and 0.24. Emit is registered by member pointer, and a pointer's
    // type does not carry the default argument of -1, which stands for the configured count.
    r.Component<ParticleBurst>("Engine.ParticleBurst")
        .Field("shape", &ParticleBurst::shape)
        .Field("count", &ParticleBurst::count, FieldRange::Between(0, kMaxParticles))
        .Field("speedMin", &ParticleBurst::speedMin, kNonNegative)
        .Field("speedMax", &ParticleBurst::speedMax, kNonNegative)
        .Field("lifetimeMin", &ParticleBurst::lifetimeMin, kNonNegative)
        .Field("lifetimeMax", &ParticleBurst::lifetimeMax, kNonNegative)
        .Field("size", &ParticleBurst::size, kNonNegative)
        .Field("gravity", &ParticleBurst::gravity)
        .Field("colorA", &ParticleBurst::colorA)
        .Field("colorB", &ParticleBurst::colorB)
        .Field("palette", &ParticleBurst::palette)
        .Field("drag", &ParticleBurst::drag, kNonNegative)
        .Field("sizeJitter", &ParticleBurst::sizeJitter, FieldRange::Between(0, 1))
        .Field("direction", &ParticleBurst::direction)
        .Field("playOnActivate", &ParticleBurst::playOnActivate)
        .Field("deactivateWhenDone", &ParticleBurst::deactivateWhenDone)
        .Operation("Emit", &ParticleBurst::Emit);
}

// None of these fields has a range, so anchors, offsets, scale and alpha are registered without
// limits.
void RectTransform::Register(TypeRegistry& r) {
    r.Component<RectTransform>("Engine.RectTransform")
        .Field("anchorMin", &RectTransform::anchorMin)
        .Field("anchorMax", &RectTransform::anchorMax)
        .Field("offsetMin", &RectTransform::offsetMin)
        .Field("offsetMax", &RectTransform::offsetMax)
        .Field("scale", &RectTransform::scale)
        .Field("alpha", &RectTransform::alpha);
}

void Canvas::Register(TypeRegistry& r) {
    // The two ranges differ on purpose of use: referenceWidth may be zero, while referenceHeight
    // must be above it.
    r.Component<Canvas>("Engine.Canvas")
        .Field("referenceHeight", &Canvas::referenceHeight, FieldRange::Positive())
        .Field("referenceWidth", &Canvas::referenceWidth, FieldRange::NonNegative());
}

void Graphic::Register(TypeRegistry& r) {
    // Registered as abstract, as it serves as the base of Image and Label. Its colour is described
    // once here and is not repeated in their own registrations.
    r.Abstract<Graphic>("Engine.Graphic").Base<Component>().Field("color", &Graphic::color);
}

void Image::Register(TypeRegistry& r) {
    // The fill is set through its operation so that it is always clamped.
    r.Component<Image>("Engine.Image")
        .Base<Graphic>()
        .Field("fillMethod", &Image::fillMethod)
        .Field("cornerRadius", &Image::cornerRadius)
        .Field("shadow", &Image::shadow)
        .Field("texture", &Image::texture)
        .Operation("SetFillAmount", &Image::SetFillAmount);
}

void Label::Register(TypeRegistry& r) {
    // Text and RichText share this description through their Base calls, so a field added here
    // belongs to both. The text is offered both as a field, bound directly to text_, and through
    // the SetText operation. Register can name text_ because it is a member of the class.
    r.Abstract<Label>("Engine.Label")
        .Base<Graphic>()
        .Field("text", &Label::text_)
        .Field("fontSize", &Label::fontSize, FieldRange::Positive())
        .Field("bold", &Label::bold)
        .Field("alignment", &Label::alignment)
        .Field("wrap", &Label::wrap)
        .Field("display", &Label::display)
        .Field("shrinkToFit", &Label::shrinkToFit)
        .Operation("SetText", &Label::SetText);
}

// Adds no fields of its own; what content can set comes from Label and, through it, Graphic.
void Text::Register(TypeRegistry& r) { r.Component<Text>("Engine.Text").Base<Label>(); }

void RichText::Register(TypeRegistry& r) { r.Component<RichText>("Engine.RichText").Base<Label>(); }

// No Base call is made here, so Graphic's colour is not part of this description.
void Button::Register(TypeRegistry& r) {
    r.Component<Button>("Engine.Button")
        .Field("interactable", &Button::interactable)
        .Field("pressedScale", &Button::pressedScale)
        .Field("onClick", &Button::onClick)
        .Operation("Press", &Button::Press);
}

void RegisterRenderTypes(TypeRegistry& r) {
    // Enums come first, ahead of the components whose fields use them, such as the shape of
    // ParticleBurst and the fillMethod of Image. A new enumerator needs its own Value call here to
    // get a name.
    r.Enum<ParticleShape>("Engine.ParticleShape").Value("Square", ParticleShape::Square).Value("Round", ParticleShape::Round);
    r.Enum<FillMethod>("Engine.FillMethod").Value("None", FillMethod::None).Value("Horizontal", FillMethod::Horizontal);
    r.Enum<TextAlignment>("Engine.TextAlignment")
        .Value("Left", TextAlignment::Left)
        .Value("Center", TextAlignment::Center)
        .Value("Right", TextAlignment::Right);
    Camera::Register(r);
    Light::Register(r);
    ParticleBurst::Register(r);
    ImageFlash::Register(r);
    RectTransform::Register(r);
    Canvas::Register(r);
    // Bases are registered before the types that name them: Graphic before Image and Label, and
    // Label before Text and RichText. Keep this order when adding a type.
    Graphic::Register(r);
    Image::Register(r);
    Label::Register(r);
    Text::Register(r);
    RichText::Register(r);
    Button::Register(r);
    MaterialAsset::Register(r);
    MeshMaterials::Register(r);
    Animator::Register(r);
    JoystickPad::Register(r);
    PanelMotion::Register(r);
}

}  // namespace Engine

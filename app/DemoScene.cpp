/*
 * Builds a small playable scene in code, without content files. BuildDemoScene creates the camera,
 * light, food, knife and interface, then links them through handles: the knife knows its pieces
 * and sparks, and the progress bar knows the knife. While the scene runs, the knife falls in
 * physics steps and switches off the pieces it reaches, and the bar reads the knife's height every
 * frame. The start and finish heights are shared by layout, movement and progress, which keeps the
 * three in step.
 */
#include "app/DemoScene.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/InputModule.h"
#include "engine/mesh/Material.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/mesh/Primitives.h"
#include "engine/mesh/Texture.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Particles.h"
#include "engine/render/ProceduralTextures.h"
#include "engine/render/Screen.h"
#include "engine/render/Ui.h"
#include "engine/services/Haptics.h"

namespace Slicefall {
namespace {

using namespace Engine;

// These heights are the two ends of the knife's travel. Progress divides by their difference, so
// they must not be equal.
constexpr float kKnifeStart = 14.0f;
constexpr float kFinishHeight = 0.25f;

// Returns null for a name the definition lacks, where operator[] could not be used on a const map.
std::shared_ptr<AudioClip> ClipOf(const DemoDef& def, const char* name) {
    auto it = def.clips.find(name);
    return it == def.clips.end() ? nullptr : it->second;
}

class DemoKnife : public Behaviour {
public:
    // Copies the shared pointers and the flag out of the definition, so the definition need not
    // live on after the scene is built.
    DemoKnife(const DemoDef& def) : report_(def.report), slice_(ClipOf(def, "slice")),
                                    chop_(ClipOf(def, "chop")), tap_(ClipOf(def, "tap")), win_(ClipOf(def, "win")) {}

    struct Piece {
        Handle<Entity> entity;
        // World height at which the piece counts as reached; it is fixed when the scene is built
        // and does not follow the entity.
        float top;
    };
    std::vector<Piece> pieces;
    // One entity serves every cut: it is moved and switched on again each time.
    Handle<Entity> sparks;

    void OnFirstFrame() override {
        if (report_) std::printf("[%s] first frame at y=%.2f\n", GetEntity().Name().c_str(), Y());
    }

    void OnActivated() override {
        // The handler captures this, so the id is kept for OnDeactivated to remove it. The tap
        // sounds on every finger press, even after the knife has finished.
        pressHandler_ = Input::AddFingerDown(*this, [this](const Input::Finger&) { Play(tap_); });
    }

    // Moves the knife by hand instead of through a physics body. Letting go clears the speed but
    // not the height, so the next press falls from rest at the same place.
    void OnPhysicsStep() override {
        if (!Input::PointerHeld() || finished_) {
            velocity_ = 0;
            return;
        }
        const float dt = Time::DeltaTime();
        // Speed is updated before position and capped at 8 units per second. With a step of 0.02 s
        // the first step gives -0.196, and the cap is reached on the 41st step, after about 0.8 s
        // of holding.
        velocity_ = std::max(velocity_ - 9.81f * dt, -8.0f);
        Vector3 p = GetTransform().Position();
        // The clamp makes the last position exactly kFinishHeight, which the finish test below
        // relies on.
        p.y = std::max(kFinishHeight, p.y + velocity_ * dt);
        GetTransform().SetPosition(p);
        for (Piece& piece : pieces) {
            Entity* e = piece.entity.Get();
            // Skips pieces that are gone, already cut or still below the edge. The 0.45 is half
            // the blade's height of 0.9: the first piece has its top at 12.0, so it is cut once
            // the knife's centre is at 12.45 or lower.
            if (!e || !e->ActiveSelf() || p.y - 0.45f > piece.top) continue;
            // Being inactive is also the mark for "already cut"; without it the piece would sound
            // and spark again on every later step.
            e->SetActive(false);
            Play(slice_);
            Haptics::Play(HapticKind::LightImpact);
            if (Entity* s = sparks.Get()) {
                // The burst is moved before it is switched on, so that it starts at this cut. The
                // negative z brings it to the camera's side of the column.
                s->GetTransform().SetPosition({0, piece.top, -0.6f});
                s->SetActive(false);
                s->SetActive(true);  // re-activation emits a fresh burst
            }
        }
        if (p.y <= kFinishHeight) {
            // Makes the early return above take over from the next step, so the final sounds and
            // haptics play once. Nothing in this class clears it again.
            finished_ = true;
            Haptics::Play(HapticKind::MediumImpact);
            Play(chop_);
            Play(win_);
        }
    }

    void OnFrame() override {
        // The cast makes the argument match %llu whatever integer type the frame count has.
        if (report_ && Time::FrameCount() % 30 == 0)
            std::printf("frame %3llu  t=%.2fs  y=%.2f\n", static_cast<unsigned long long>(Time::FrameCount()),
                        Time::GameTime(), Y());
    }

    void OnDeactivated() override {
        Input::RemoveFingerDown(pressHandler_);
        if (report_) std::printf("[%s] deactivated\n", GetEntity().Name().c_str());
    }

    // Runs from 0 at the start to 1 at the finish: at height 7.125 it is 1 - 6.875 / 13.75 = 0.5.
    float Progress() const { return 1 - (Y() - kFinishHeight) / (kKnifeStart - kFinishHeight); }

private:
    float Y() const { return GetTransform().Position().y; }
    void Play(const std::shared_ptr<AudioClip>& clip) {
        // The source is looked up for each sound, so a knife without an AudioSource is silent
        // rather than an error.
        if (auto* source = GetEntity().GetComponent<AudioSource>()) source->PlayOneShot(clip.get());
    }

    bool report_;
    std::shared_ptr<AudioClip> slice_, chop_, tap_, win_;
    float velocity_ = 0;
    bool finished_ = false;
    Input::InputModule::HandlerId pressHandler_ = 0;
};

// Keeps the interface inside the screen's safe area.
class DemoSafeArea : public Behaviour {
public:
    // Applied again every frame, because the safe area and the screen size can change when the
    // window is resized or the device is turned.
    void OnFrame() override { Apply(); }
    void OnFirstFrame() override { Apply(); }

private:
    void Apply() {
        auto* rt = GetEntity().GetComponent<RectTransform>();
        if (!rt) return;
        const Rect r = Screen::SafeArea();
        const float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
        // Turns pixels into fractions of the screen. On a screen 2000 high, a safe area from 100
        // with height 1800 gives anchors 0.05 and 0.95.
        rt->SetAnchorMin({r.x / w, r.y / h});
        rt->SetAnchorMax({(r.x + r.width) / w, (r.y + r.height) / h});
    }
};

class DemoProgress : public Behaviour {
public:
    Handle<DemoKnife> knife;
    void OnFrame() override {
        // If the knife is gone the handle gives null and the bar keeps its last fill.
        if (DemoKnife* k = knife.Get())
            if (auto* image = GetEntity().GetComponent<Image>()) image->SetFillAmount(k->Progress());
    }
};

std::shared_ptr<Material> MakeMaterial(const std::string& name, ShaderKind shader, const Color& color) {
    auto m = std::make_shared<Material>(name, shader);
    m->SetMainColor(color);
    return m;
}

// The position is in world space even with a parent, as the blade and grip show: both are given
// heights near kKnifeStart under a knife that already stands there. Each call makes its own mesh,
// while the material may be shared.
Entity& AddMesh(Scene& scene, const std::string& name, Mesh mesh, const std::shared_ptr<Material>& material,
                const Vector3& position, const Vector3& euler = {0, 0, 0}, Entity* parent = nullptr) {
    Entity& e = scene.CreateEntity(name, parent);
    e.GetTransform().SetPosition(position);
    e.GetTransform().SetEulerAngles(euler);
    e.AddComponent<MeshFilter>(std::make_shared<Mesh>(std::move(mesh)));
    e.AddComponent<MeshRenderer>().materials = {material};
    return e;
}

RectTransform& AddRect(Scene& scene, const std::string& name, Entity& parent, Vector2 anchorMin, Vector2 anchorMax) {
    Entity& e = scene.CreateEntity(name, &parent);
    auto& rt = e.AddComponent<RectTransform>();
    rt.anchorMin = anchorMin;
    rt.anchorMax = anchorMax;
    return rt;
}

}  // namespace

void BuildDemoScene(Scene& scene, const DemoDef& def) {
    Entity& cameraEntity = scene.CreateEntity("Main Camera");
    cameraEntity.SetTag(Camera::kMainCameraTag);
    const Vector3 eye{0, 8.0f, -18.0f};
    // The eye looks almost level, aiming 0.2 lower over 18 units, at a point near the middle of
    // the knife's travel.
    cameraEntity.GetTransform().SetPositionAndRotation(eye, LookRotation(Vector3(0, 7.8f, 0) - eye));
    cameraEntity.AddComponent<Camera>().backgroundColor = {0.10f, 0.12f, 0.18f, 1};

    Entity& sun = scene.CreateEntity("Sun");
    sun.GetTransform().SetRotation(LookRotation(glm::normalize(Vector3(0.45f, -0.8f, 0.55f))));
    sun.AddComponent<Light>();

    // Shared materials: every entity drawn with one changes when it changes.
    auto wood = MakeMaterial("Board", ShaderKind::Lit, Color::White());
    wood->SetTexture("Texture2D_7500B967", MakeWoodGrainTexture());
    auto wall = MakeMaterial("Backdrop", ShaderKind::Lit, {0.55f, 0.75f, 0.8f, 1});
    wall->SetTexture("_MainTex", MakeCheckerTexture({.cells = 8, .a = {0.9f, 0.95f, 1, 1}, .b = {0.75f, 0.82f, 0.9f, 1}}));
    wall->SetFloat("_Tiling", 3);
    auto steel = MakeMaterial("Knife", ShaderKind::Metal, {0.78f, 0.8f, 0.85f, 1});
    auto handle = MakeMaterial("Handle", ShaderKind::Lit, {0.25f, 0.14f, 0.08f, 1});
    auto tomato = MakeMaterial("Tomato", ShaderKind::Lit, {0.88f, 0.22f, 0.2f, 1});
    auto cucumber = MakeMaterial("Cucumber", ShaderKind::Lit, {0.3f, 0.65f, 0.3f, 1});
    tomato->SetTexture("_MainTex", MakeNoiseTexture({.frequency = 6, .low = {0.8f, 0.8f, 0.8f, 1}, .high = Color::White()}));
    auto carrot = MakeMaterial("Carrot", ShaderKind::Lit, {0.95f, 0.45f, 0.12f, 1});
    auto dough = MakeMaterial("Dough", ShaderKind::Lit, {0.92f, 0.84f, 0.7f, 1});

    AddMesh(scene, "Backdrop", MakeBox({20, 34, 0.2f}), wall, {0, 6, 3.5f});
    // A thickness of 0.4 centred at -0.2 puts the board's upper face at height 0.
    AddMesh(scene, "Board", MakeBox({6, 0.4f, 3}), wood, {0, -0.2f, 0});
    // Turning it 90 degrees about z lays the cylinder on its side. Its radius of 0.25 equals
    // kFinishHeight, so it rests on the board.
    AddMesh(scene, "Finish", MakeCylinder(0.25f, 3.5f), dough, {0.8f, kFinishHeight, 0}, {0, 0, 90});

    // The column of food the knife cuts through, top to bottom.
    struct Food {
        float y;
        bool cylinder;
        std::shared_ptr<Material> material;
    };
    // Centres are at least 1.8 apart and pieces about 1 high, which leaves gaps so the knife meets
    // them one at a time.
    const Food column[] = {{11.5f, false, tomato}, {9.6f, true, cucumber}, {7.8f, false, carrot},
                           {6.0f, true, tomato},   {4.2f, false, cucumber}, {2.4f, true, carrot}};
    std::vector<DemoKnife::Piece> pieces;
    int index = 0;
    for (const Food& f : column) {
        const std::string name = "Piece" + std::to_string(index++);
        Entity& e = f.cylinder ? AddMesh(scene, name, MakeCylinder(0.55f, 1.8f), f.material, {0, f.y, 0}, {0, 0, 90})
                               : AddMesh(scene, name, MakeBox({1.4f, 1.0f, 1.2f}), f.material, {0, f.y, 0}, {0, 15, 0});
        e.SetTag("Piece");
        // Half the box height of 1.0 above the centre; the same offset serves the cylinders, whose
        // radius is 0.55.
        pieces.push_back({Handle<Entity>(e), f.y + 0.5f});
    }

    Entity& knifeEntity = scene.CreateEntity("Knife");
    // Placed before the blade and grip are added, since moving the parent afterwards would carry
    // them away from their world positions.
    knifeEntity.GetTransform().SetPosition({0, kKnifeStart, 0});
    AddMesh(scene, "Blade", MakeBox({2.6f, 0.9f, 0.06f}), steel, {0.3f, kKnifeStart, -0.1f}, {35, 0, 0}, &knifeEntity);
    AddMesh(scene, "Grip", MakeBox({1.2f, 0.35f, 0.3f}), handle, {-1.6f, kKnifeStart + 0.2f, -0.1f}, {0, 0, 0}, &knifeEntity);
    knifeEntity.AddComponent<AudioSource>();
    auto& knife = knifeEntity.AddComponent<DemoKnife>(def);
    // Pieces and sparks can be filled in after the component exists, because neither the
    // constructor nor OnActivated reads them.
    knife.pieces = std::move(pieces);

    Entity& sparks = scene.CreateEntity("SliceSparks");
    auto& burst = sparks.AddComponent<ParticleBurst>();
    burst.count = 24;
    // Starts switched off so that nothing bursts before the first cut.
    sparks.SetActive(false);
    knife.sparks = Handle<Entity>(sparks);

    // Interface.
    Entity& canvas = scene.CreateEntity("Canvas");
    canvas.AddComponent<RectTransform>();
    canvas.AddComponent<Canvas>();
    // The labels and the bar hang below this entity, so their anchors are fractions of the safe
    // area, not of the whole screen.
    Entity& safe = AddRect(scene, "SafeArea", canvas, {0, 0}, {1, 1}).GetEntity();
    safe.AddComponent<DemoSafeArea>();

    auto& title = AddRect(scene, "Title", safe, {0, kTitleAnchorBottom}, {1, kTitleAnchorTop}).GetEntity().AddComponent<RichText>();
    title.fontSize = 72;
    title.color = kTitleColor;
    title.SetText("<b>Slicefall</b>");

    auto& level = AddRect(scene, "LevelCaption", safe, {0, 0.80f}, {1, 0.86f}).GetEntity().AddComponent<RichText>();
    level.fontSize = 34;
    level.color = Color::White();
    level.SetText("Level <color=#7fe0ff><b>1</b></color>");

    Entity& barBack = AddRect(scene, "ProgressBack", safe, {0.15f, 0.765f}, {0.85f, 0.785f}).GetEntity();
    barBack.AddComponent<Image>().color = {0, 0, 0, 0.45f};
    Entity& barFill = AddRect(scene, "ProgressFill", barBack, {0, 0}, {1, 1}).GetEntity();
    auto& fill = barFill.AddComponent<Image>();
    fill.color = {0.35f, 0.9f, 0.45f, 1};
    fill.fillMethod = FillMethod::Horizontal;
    // Begins empty, so no full bar shows before DemoProgress first runs.
    fill.SetFillAmount(0);
    barFill.AddComponent<DemoProgress>().knife = Handle<DemoKnife>(knife);

    auto& hint = AddRect(scene, "Hint", safe, {0, 0.03f}, {1, 0.09f}).GetEntity().AddComponent<Text>();
    hint.fontSize = 30;
    hint.color = {1, 1, 1, 0.85f};
    hint.SetText("Hold to slice");
}

}  // namespace Slicefall

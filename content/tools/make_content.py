#!/usr/bin/env python3
"""Writes the game's content files: shared assets, the Game scene and the level scenes.

Levels are described below as short lists of column items; run this script after changing them
(python3 content/tools/make_content.py) and commit the regenerated JSON."""
import argparse
import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# Where files are written; --out points it at a scratch folder (make check-content compares the two).
OUT = ROOT

# Physics layers: the knife and the finish cylinder sit on two layers that never collide.
KNIFE_LAYER = 6
FINISH_LAYER = 7
# Rigidbody constraint bits (world axes), as the engine defines them.
FREEZE_POSITION_X, FREEZE_POSITION_Y, FREEZE_POSITION_Z = 1, 2, 4
FREEZE_ROTATION = 8 | 16 | 32
# The knife only moves up and down.
KNIFE_CONSTRAINTS = FREEZE_POSITION_X | FREEZE_POSITION_Z | FREEZE_ROTATION
# The knife falls under eight times the world's gravity: from a press it visibly moves within two
# frames (6.5 cm, about 4 pixels) and reaches its top speed, KNIFE_MAX_SPEED m/s, in about 0.12 s.
KNIFE_GRAVITY_SCALE = 8
KNIFE_MAX_SPEED = 9
# The sound player's clips, in its list order; calls name a clip by its index here.
SOUNDS = ["slice", "chop", "coin", "tap", "win", "lose"]


def sound(name):
    return SOUNDS.index(name)


def write(rel, data):
    path = os.path.join(OUT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


def asset(path):
    return {"asset": path}


def ref(i, component=None):
    r = {"ref": i}
    if component:
        r["component"] = component
    return r


def call(target, op, args=None):
    c = {"target": target, "operation": op}
    if args is not None:
        c["args"] = args
    return c


# ---------------------------------------------------------------- shared assets
EVENTS = ["GameStarted", "GameWon", "GameLost", "GameEnded", "NextLevelLoaded", "LevelsReset", "ChapterReset",
          "CurrencyReset", "FirstTutorialShowed"]
INT_EVENTS = ["LevelPassed", "ChapterPassed", "CurrencyChanged", "CurrencyChangedBy"]

def hex_color(h, a=1.0):
    """An sRGB colour written as in the art direction ("#E8362B") as 0..1 channels and an alpha."""
    return [int(h[i:i + 2], 16) / 255 for i in (1, 3, 5)] + [a]


def textured(shader, texture, gloss=None, color=(1, 1, 1)):
    m = {"shader": shader, "color": list(color), "textures": [{"name": "_MainTex", "texture": texture}]}
    if gloss is not None:
        m["floats"] = [{"name": "_Glossiness", "value": gloss}]
    return m


def noise(a, b, detail=8, size=64, seed=1):
    return {"kind": "Noise", "width": size, "height": size, "colorA": hex_color(a), "colorB": hex_color(b),
            "detail": detail, "seed": seed}


def speckles(ground, speck, cells=8, share=0.2, stretch=1.0, seed=1):
    return {"kind": "Speckles", "width": 128, "height": 128, "colorA": hex_color(speck), "colorB": hex_color(ground),
            "detail": cells, "share": share, "stretch": stretch, "seed": seed}


def stripes(ground, stripe, count, share, slant=0, size=64):
    return {"kind": "Stripes", "width": size, "height": size, "colorA": hex_color(stripe), "colorB": hex_color(ground),
            "detail": count, "share": share, "slant": slant}


# Skins, then the inside of every food that can be cut (its cut faces take it), from the art direction's palette.
MATERIALS = {
    "Board": {"shader": "Lit", "color": [1, 1, 1], "textures": [{"name": "Texture2D_7500B967", "texture": {
        "kind": "WoodGrain", "width": 128, "height": 64, "colorA": [0.72, 0.5, 0.3], "colorB": [0.55, 0.35, 0.2]}}]},
    # A kitchen wall: the zone's colour over a soft gradient with faint tiles; unlit, so it never shows a
    # light edge, and far larger than any window shape can frame.
    "Backdrop": {"shader": "Unlit", "color": [1, 1, 1], "textures": [{"name": "_MainTex", "texture": {
        "kind": "Tiles", "width": 512, "height": 256, "colorA": hex_color("#FFF1DC"), "colorB": hex_color("#EFC99A"),
        "detail": 40, "stretch": 2, "share": 0.05}}]},
    "Steel": textured("Metal", noise("#F4F7FA", "#C4CBD3", detail=4), gloss=0.95),
    "Edge": {"shader": "Metal", "color": hex_color("#F4F7FA"), "floats": [{"name": "_Glossiness", "value": 1.0}]},
    "Handle": textured("Lit", {"kind": "WoodGrain", "width": 64, "height": 64, "colorA": hex_color("#5C3824"),
                               "colorB": hex_color("#3A2116"), "detail": 5}, gloss=0.3),
    "Rivet": {"shader": "Metal", "color": hex_color("#C9CED4"), "floats": [{"name": "_Glossiness", "value": 0.9}]},
    "Obstacle": textured("Metal", stripes("#2B2F36", "#F2C200", 10, 0.45, slant=1, size=128), gloss=0.6),
    "Tomato": textured("Lit", noise("#EE4030", "#D42A22", detail=6), gloss=0.75),
    "TomatoCalyx": textured("Lit", noise("#4CAE46", "#2F7F2C", detail=8)),
    "TomatoInside": textured("Lit", speckles("#F25C45", "#F7D26A", cells=6, share=0.16, stretch=1.7), gloss=0.5),
    "Cucumber": textured("Lit", stripes("#2F7D32", "#5FA84A", 6, 0.35), gloss=0.45),
    "CucumberInside": textured("Lit", speckles("#CDE8A4", "#EAF3C9", cells=7, share=0.15, stretch=1.8), gloss=0.4),
    "Carrot": textured("Lit", noise("#F48424", "#D9660F", detail=12), gloss=0.2),
    "CarrotTop": textured("Lit", noise("#5DAE3A", "#3E8A26", detail=8)),
    "CarrotInside": textured("Lit", noise("#F9B860", "#F59A3A", detail=5, seed=3), gloss=0.3),
    # The rind a little deeper and the inside a little paler than the palette, so a cut face reads.
    "Cheese": textured("Lit", noise("#F0C040", "#D9A52E", detail=6), gloss=0.05),
    "CheeseInside": textured("Lit", speckles("#FAE08A", "#EAC85A", cells=5, share=0.12), gloss=0.05),
    "Bread": textured("Lit", noise("#C47A34", "#A9652A", detail=10), gloss=0.0),
    "BreadTop": textured("Lit", noise("#9A5522", "#B86F30", detail=10, seed=5), gloss=0.05),
    "BreadInside": textured("Lit", speckles("#F3DDB0", "#DDBE86", cells=10, share=0.14, stretch=1.3), gloss=0.0),
    "Sausage": textured("Lit", noise("#B5452E", "#9C3826", detail=8), gloss=0.85),
    "SausageInside": textured("Lit", speckles("#E58A86", "#F6D3CF", cells=9, share=0.13), gloss=0.35),
    "Dough": textured("Lit", stripes("#E2AE62", "#F4DCA6", 1, 0.14, slant=9, size=128), gloss=0.15),
    "Gold": textured("Metal", noise("#FFD95A", "#E8B530", detail=4), gloss=0.95),
    "GoldInside": {"shader": "Metal", "color": hex_color("#F5C542"), "floats": [{"name": "_Glossiness", "value": 0.8}]},
    "ChefWhite": {"shader": "Lit", "color": hex_color("#F7F7F4")},
    "Apron": {"shader": "Lit", "color": hex_color("#3C6FB6")},
    "Skin": {"shader": "Lit", "color": hex_color("#F2C6A0")},
    "Dark": {"shader": "Lit", "color": hex_color("#222222")},
    "Marker": {"shader": "Unlit", "color": [1.0, 1.0, 1.0, 0.8]},
    # An obstacle's track, faint behind it, and the glow it shows just before it moves into the knife's way.
    "ObstaclePath": {"shader": "Unlit", "color": [0.25, 0.22, 0.2, 0.35]},
    "ObstacleGlow": {"shader": "Unlit", "color": [1.0, 0.45, 0.1, 0.55]},
}

# The coin of the interface: a round gold face with a rim.
COIN_TEXTURE = {"kind": "Coin", "width": 64, "height": 64, "colorA": hex_color("#F5C542"), "colorB": hex_color("#C98A1E")}

# How each food is modelled: the generated model, its size, its materials (one per region of the
# model), and the box that stands in for it in physics.
FOOD_MODELS = {
    "Tomato": ({"kind": "Tomato", "size": [1.15, 0.9, 0]}, ["Tomato", "TomatoCalyx"], [1.15, 0.9, 1.15]),
    "Cucumber": ({"kind": "Cucumber", "size": [1.8, 0.6, 0]}, ["Cucumber"], [1.8, 0.6, 0.6]),
    "Carrot": ({"kind": "Carrot", "size": [1.8, 0.64, 0]}, ["Carrot", "CarrotTop"], [1.8, 0.64, 0.64]),
    "Cheese": ({"kind": "Cheese", "size": [1.4, 0.8, 1.1]}, ["Cheese"], [1.4, 0.8, 1.1]),
    "Bread": ({"kind": "Bread", "size": [1.5, 0.8, 1.0]}, ["Bread", "BreadTop"], [1.5, 0.8, 1.0]),
    "Sausage": ({"kind": "Bar", "size": [1.6, 0.6, 0.6], "squareness": 3}, ["Sausage"], [1.6, 0.6, 0.6]),
    "Gold": ({"kind": "Bar", "size": [1.3, 0.6, 0.9], "taper": 0.3, "squareness": 10}, ["Gold"], [1.3, 0.6, 0.9]),
}

FOODS = ["Tomato", "Cucumber", "Carrot", "Cheese", "Bread", "Sausage"]
# The insides a sliceable's random-colour switch picks from.
FOOD_INSIDES = FOODS


# ---------------------------------------------------------------- feel: particles, shakes, sounds
# Particle kinds: what a cut throws.
FX = {
    # Juice drops: quick, heavy, straight down.
    "Juice": {"count": 20, "speedMin": 3.0, "speedMax": 6.5, "lifetimeMin": 0.4, "lifetimeMax": 0.8, "size": 0.32,
              "sizeJitter": 0.4, "gravity": [0, -14, 0], "shape": "Round"},
    # Crumbs: many small bits that fall soon.
    "Crumbs": {"count": 24, "speedMin": 1.5, "speedMax": 3.5, "lifetimeMin": 0.4, "lifetimeMax": 0.7, "size": 0.2,
               "sizeJitter": 0.5, "gravity": [0, -11, 0]},
    # Flakes: light pieces that drift.
    "Flakes": {"count": 16, "speedMin": 2.5, "speedMax": 5.0, "lifetimeMin": 0.5, "lifetimeMax": 0.9, "size": 0.3,
               "sizeJitter": 0.4, "gravity": [0, -5, 0], "drag": 2.5},
    # Sparkle: gold glints hanging in the air.
    "Sparkle": {"count": 30, "speedMin": 1.5, "speedMax": 4.5, "lifetimeMin": 0.5, "lifetimeMax": 1.0, "size": 0.26,
                "sizeJitter": 0.6, "gravity": [0, -1, 0], "drag": 3, "shape": "Round"},
}

# Each food's answer to the blade: particle kind, its two colours (the inside), sound, shake.
FOOD_FEEL = {
    "Tomato": ("Juice", "#F25C45", "#F59A80", "cutWet", 0.06),
    "Cucumber": ("Juice", "#CDE8A4", "#4C9A3C", "cutWet", 0.06),
    "Carrot": ("Flakes", "#F59A3A", "#F9B860", "cutCrunch", 0.07),
    "Cheese": ("Flakes", "#F7D96B", "#E0B23C", "cutSoft", 0.06),
    "Bread": ("Crumbs", "#F3DDB0", "#C47A34", "cutSoft", 0.05),
    "Sausage": ("Juice", "#E58A86", "#F6D3CF", "cutSoft", 0.07),
    "Gold": ("Sparkle", "#F5C542", "#FFF6D0", "sparkle", 0.1),
}
FEEL_SOUNDS = ["cutWet", "cutCrunch", "cutSoft", "clang", "sparkle"]
CONFETTI = ["#FF4D6D", "#FFD23F", "#3BCEAC", "#4D96FF", "#B983FF", "#FF8C42"]


def write_feel_assets():
    for name, settings in FX.items():
        write(f"assets/fx/{name}.json", {"type": "EntityTemplate", "entity": {"name": name, "components": [
            {"type": "Engine.ParticleBurst", **settings}]}})


def slice_feedback(food, piece=False):
    fx, a, b, sound, shake = FOOD_FEEL[food]
    feel = {"type": "SliceFeedback", "fx": asset(f"fx/{fx}"), "colorA": hex_color(a), "colorB": hex_color(b),
            "sound": asset(f"sounds/{sound}"), "shake": shake, "hitPause": 0.04}
    if piece:
        # A knocked-off piece tumbles away and shrinks once it has fallen.
        feel.update({"tumble": 7, "fadeAfter": 1.6, "fadeSeconds": 0.3, "hitPause": 0.03})
    return feel


def write_assets(level_count_by_chapter):
    write("assets/Relay_Settings.json", {"type": "Relay.Relay_Settings"})
    for e in EVENTS:
        write(f"assets/events/{e}.json", {"type": "Relay.GameEvent"})
    for e in INT_EVENTS:
        write(f"assets/events/{e}.json", {"type": "Relay.IntGameEvent"})
    for name, m in MATERIALS.items():
        write(f"assets/materials/{name}.json", {"type": "Engine.MaterialAsset", **m})
    write("assets/game/GameManager.json", {
        "type": "TarnGame.GameManager", "onGameStarted": asset("events/GameStarted"),
        "onGameWon": asset("events/GameWon"), "onGameLost": asset("events/GameLost"),
        "onGameEnded": asset("events/GameEnded")})
    write("assets/game/GameConfigs.json", {
        "type": "GameAssets.Scripts.GameConfigs", "maxVelocity": KNIFE_MAX_SPEED, "finishCylinderMoveSpeed": 1.6,
        "finishCutKnifeSpeed": 600, "finishPeaceCutForce": 60, "sliceForce": 200,
        "colorMaterials": [asset(f"materials/{food}Inside") for food in FOOD_INSIDES]})
    chapters = []
    number = 1
    for count in level_count_by_chapter:
        levels = []
        for _ in range(count):
            levels.append(asset(f"levels/Level{number}"))
            number += 1
        chapters.append({"levels": levels})
    write("assets/levels/GameLevels.json", {
        "type": "GameAssets.Scripts.Level.GameLevelSystem", "levels": chapters,
        "onLevelsReset": asset("events/LevelsReset"), "onChapterReset": asset("events/ChapterReset"),
        "onLevelPassed": asset("events/LevelPassed"), "onChapterPassed": asset("events/ChapterPassed"),
        # After the last level, play continues at the start of the second chapter.
        "restartChapterIndex": 1, "restartLevelIndex": 0})
    write("assets/levels/LevelLoader.json", {
        "type": "GameAssets.Scripts.Level.LevelLoader", "levelSystem": asset("levels/GameLevels"),
        "onNextLevelLoaded": asset("events/NextLevelLoaded"), "zoning": asset("levels/Zoning")})
    # One zone per chapter: the board's wood and the backdrop's colour change with it.
    wood = [([0.72, 0.5, 0.3], [0.55, 0.35, 0.2]), ([0.85, 0.7, 0.5], [0.66, 0.5, 0.32]),
            ([0.55, 0.36, 0.24], [0.38, 0.24, 0.15])]
    write("assets/levels/Zoning.json", {"type": "TarnFramework.Game.Level.Zoning", "selectedZoningIndex": 0,
        "elements": [
            {"material": asset("materials/Board"), "materialProps": {
                "textureChangeIsActive": True, "colorChangeIsActive": False,
                "textures": [{"kind": "WoodGrain", "width": 128, "height": 64, "colorA": a, "colorB": b}
                             for a, b in wood]}},
            {"material": asset("materials/Backdrop"), "materialProps": {
                "textureChangeIsActive": False, "colorChangeIsActive": True,
                "colors": [[1, 1, 1], [0.8, 0.92, 1.05], [1.05, 0.85, 0.85]]}}]})
    write("assets/wallet/Wallet.json", {
        "type": "Framework.Game.Currency.Currency", "multiplier": 1,
        "onCurrencyChanged": asset("events/CurrencyChanged"), "onCurrencyReset": asset("events/CurrencyReset"),
        "onCurrencyChangedBy": asset("events/CurrencyChangedBy")})
    write("assets/wallet/Coin.json", {"type": "EntityTemplate", "entity": {"name": "Coin", "components": [
        {"type": "Engine.RectTransform", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5],
         "offsetMin": [-14, -14], "offsetMax": [14, 14]},
        {"type": "Engine.Image", "color": [1, 1, 1, 1], "texture": COIN_TEXTURE}]}})
    write("assets/analytics/Reporter.json", {"type": "MallowReporter", "currency": asset("wallet/Wallet"),
                                              "levels": asset("levels/GameLevels")})
    write("assets/settings/CameraAspect.json", {"type": "Relay.FloatVariable", "_value": 0.5625})
    write("assets/fx/SliceFx.json", {"type": "EntityTemplate", "entity": {"name": "SliceFx", "components": [
        {"type": "Engine.ParticleBurst", "count": 18, "colorA": [1, 0.9, 0.6, 1], "colorB": [1, 0.5, 0.3, 1],
         "size": 0.12}]}})
    for clip in SOUNDS + FEEL_SOUNDS:
        write(f"assets/sounds/{clip}.json", {"type": "Engine.AudioClip", "synth": clip})
    write_feel_assets()


# ---------------------------------------------------------------- the Game scene
# Interface units: the canvas is at least 480 wide and 960 tall (it scales with the screen's height,
# or with its width on a screen narrower than 1:2). Bands of the safe area: the top bar (gear, level,
# coins) is the top TOP_BAND units, the ready screen, tutorials and hints use the bottom BOTTOM_BAND;
# the camera frames the level in what lies between, so at a level's start nothing covers food.
TOP_BAND = 112
BOTTOM_BAND = 164
FINISH_HINT_BAND = 96             # the hints at the finish: this tall, centred at FINISH_HINT_AT of the
FINISH_HINT_AT = 0.42             # safe area's height, above the board
INK = (0.35, 0.17, 0.06, 1)       # dark brown text on the warm backdrop
CARD = (0.99, 0.95, 0.87, 1)      # panel cards
HINT = (0.16, 0.38, 0.72, 1)      # tutorial and hint text



def count_up(element, label_id, text, to):
    """Makes a label tick up to its number each time it is shown."""
    element["components"].append({"type": "CountUpText", "label": ref(label_id), "format": text, "from": 0, "to": to,
                                  "seconds": 0.5, "delay": 0.05})
    return element


def edge_flash():
    """A red glow around the screen's rim that flares up when the knife hits steel."""
    return {"name": "EdgeFlash", "id": "edgeFlash", "components": [
        rect((0, 0), (1, 1)),
        {"type": "Engine.Image", "color": [0.95, 0.08, 0.05, 0],
         "texture": {"kind": "Vignette", "width": 128, "height": 128, "share": 0.3}},
        {"type": "Engine.ImageFlash", "peakAlpha": 0.9, "seconds": 0.4}]}


def rect(amin, amax, omin=(0, 0), omax=(0, 0)):
    return {"type": "Engine.RectTransform", "anchorMin": list(amin), "anchorMax": list(amax),
            "offsetMin": list(omin), "offsetMax": list(omax)}


def image(color, radius=0, shadow=False, i=None):
    c = {"type": "Engine.Image", "color": list(color), "cornerRadius": radius, "shadow": shadow}
    if i:
        c["id"] = i
    return c


def motion(**fields):
    """Panels come in with an overshoot and leave with an ease-in instead of popping."""
    return {"type": "Engine.PanelMotion", **fields}


def label(name, text, amin, amax, size=40, i=None, color=(1, 1, 1, 1), rich=False, bold=False, display=False,
          omin=(0, 0), omax=(0, 0), align="Center", fit=True, wrap=True):
    c = {"type": "Engine.RichText" if rich else "Engine.Text", "text": text, "fontSize": size,
         "alignment": align, "color": list(color), "bold": bold, "display": display, "shrinkToFit": fit,
         "wrap": wrap}
    if i:
        c["id"] = i
    return {"name": name, "components": [rect(amin, amax, omin, omax), c]}


def button(name, text, amin, amax, on_click, color=(0.2, 0.65, 0.3, 1), i=None, omin=(0, 0), omax=(0, 0), size=40):
    e = {"name": name, "components": [rect(amin, amax, omin, omax), image(color, radius=22, shadow=True),
                                      {"type": "Engine.Button", "onClick": on_click}],
         "children": [label(name + "Label", text, (0, 0), (1, 1), size=size, display=True, wrap=False,
                            omin=(12, 0), omax=(-12, 0))]}
    if i:
        e["id"] = i
    return e


def with_motion(entity, i, active=False):
    """An entity (a label, say) that comes and goes with motion, hidden at first."""
    return dict(entity, id=i, active=active, components=entity["components"] + [motion(slide=20)])


def card(name, size, children, i=None):
    """A rounded card of `size` canvas units in the middle of the safe area; a tap on the card itself
    does nothing (it does not reach what lies under it)."""
    w, h = size
    e = {"name": name, "components": [rect((0.5, 0.5), (0.5, 0.5), (-w / 2, -h / 2), (w / 2, h / 2)),
                                      image(CARD, radius=28, shadow=True),
                                      {"type": "Engine.Button", "onClick": [], "pressedScale": 1},
                                      motion(fromScale=0.8)],
         "children": children}
    if i:
        e["id"] = i
    return e


def safe(name, children, i=None):
    e = {"name": name, "components": [rect((0, 0), (1, 1)), {"type": "AppAssets.Scripts.SafeArea"}],
         "children": children}
    if i:
        e["id"] = i
    return e


def setting_switch(name, caption, key, y, on_calls, off_calls):
    # One button per setting; its label shows the stored state ("Vibration: on") and a press turns it over.
    i = name[0].lower() + name[1:]
    return {"name": name, "id": i, "components": [
        rect((0, 0), (1, 0), (28, y), (-28, y + 72)), image((0.25, 0.55, 0.85, 1), radius=22, shadow=True),
        {"type": "Engine.Button", "onClick": [call(ref(i, "SettingSwitch"), "Toggle")]},
        {"type": "GameAssets.Scripts.UI.SettingSwitch", "key": key, "caption": caption, "label": ref(i + "Label"),
         "onTurnOn": on_calls, "onTurnOff": off_calls}],
        "children": [label(name + "Label", caption + ": on", (0, 0), (1, 1), size=34, i=i + "Label", display=True,
                           wrap=False, omin=(12, 0), omax=(-12, 0))]}


def settings():
    """The switches' panel, opened by the gear of the top bar: a card over a dimmed screen, closed by
    its close button or by a tap beside the card."""
    haptics, sound = ref("services", "HapticController"), ref("services", "PlaySound")
    close = [call(ref("settingsPanel", "PanelMotion"), "Hide")]
    return {"name": "SettingsPanel", "id": "settingsPanel", "active": False, "components": [
        # The dimmed screen around the card takes every press: a tap beside the card closes the panel
        # instead of starting the game.
        rect((0, 0), (1, 1)), image((0, 0, 0, 0.45)), {"type": "Engine.Button", "onClick": close, "pressedScale": 1},
        motion(fromScale=1.0)], "children": [safe("SettingsSafe", [
        card("SettingsCard", (400, 330), [
            label("SettingsTitle", "Settings", (0, 1), (1, 1), size=46, display=True, color=INK,
                  omin=(86, -84), omax=(-86, -20)),
            button("SettingsClose", "\u00d7", (1, 1), (1, 1), close, color=(0.55, 0.3, 0.2, 1),
                   omin=(-76, -76), omax=(-16, -16), size=44),
            setting_switch("VibrationSwitch", "Vibration", "vibrate-enabled", 126,
                           [call(haptics, "EnableHaptic")], [call(haptics, "DisableHaptic")]),
            setting_switch("SoundSwitch", "Sound", "sound-enabled", 34,
                           [call(sound, "EnableSound")], [call(sound, "DisableSound")])])])]}


# ---------------------------------------------------------------- tutorials
# Each new thing is taught once, in the first level that has it: (name, the column item that brings it,
# or None for the first level, the text, the hand's gesture: "press" or "drag").
TUTORIALS = [
    ("hold", None, "Hold anywhere: the knife drops.\nLet go: it stops.", "press"),
    ("roll", ("roll",), "Rolls curl apart.\nKeep holding through them!", "press"),
    ("obstacle", ("slide",), "Let go above the steel,\ngo when it is clear.", "press"),
    ("swing", ("swing",), "The steel swings across:\ngo just after it passes.", "press"),
    ("bar", ("rotate",), "The bar turns:\ngo while its arm is away.", "press"),
    ("gold", ("finishfood",), "Cut the gold block\nto win at once!", "press"),
    ("cook", ("walker",), "Drag to walk the cook\nout of the knife's way.", "drag"),
]


def tutorial_levels():
    """The zero-based level of each tutorial: the first level whose column has one of its items."""
    levels = {}
    for name, kinds, _, _ in TUTORIALS:
        found = [i for i, (_, items) in enumerate(LEVELS) if kinds is None or any(item[0] in kinds for item in items)]
        if found:
            levels[name] = 0 if kinds is None else found[0]
    clashes = [n for n in levels if list(levels.values()).count(levels[n]) > 1]
    if clashes:
        raise SystemExit(f"make_content: tutorials {clashes} would share a level; their texts would overlap")
    return levels


def write_tutorials():
    levels = tutorial_levels()
    for name in levels:
        write(f"assets/events/Tutorial_{name}.json", {"type": "Relay.GameEvent"})
    write("assets/levels/Tutorials.json", {
        "type": "TarnFramework.Game.Level.TutorialManager", "levelSystem": asset("levels/GameLevels"),
        "tutorialData": [{"level": level, "tutorialName": name, "onTutorialShowed": [
            call(asset(f"events/Tutorial_{name}"), "Raise")]} for name, level in levels.items()]})


def tutorial_panels():
    """One panel per tutorial: after the game starts on its level, a pointing hand and the text in the
    bottom band (where no food is) for a few seconds."""
    panels = []
    for name, _, text, gesture in TUTORIALS:
        if name not in tutorial_levels():
            continue
        content = f"tutorial_{name}"
        drag = 24 if gesture == "drag" else 0
        hand = {"name": f"Hand_{name}", "components": [
            rect((0.5, 0.5), (0.5, 0.5), (-30, -34), (30, 34)),
            {"type": "Engine.Text", "text": "\u261d", "fontSize": 54, "alignment": "Center",
             "color": [1, 1, 1, 1], "shrinkToFit": False, "wrap": False},
            {"type": "GameAssets.Scripts.UI.PointerHand", "dragDistance": drag}]}
        # A round backing (a pill when the hand drags) keeps the white hand readable on any backdrop.
        backing = {"name": f"HandBacking_{name}", "components": [
            rect((0, 0), (0, 0), (16, 46), (92 + 2 * drag, 122)), image((*HINT[:3], 0.9), radius=38, shadow=True)],
            "children": [hand]}
        panels.append({"name": f"TutorialPanel_{name}", "components": [
            rect((0, 0), (1, 1)),
            {"type": "GameAssets.Scripts.UI.TutorialPanel", "skipTutorialDuration": 4, "content": ref(content),
             "onGameStart": asset("events/GameStarted"), "onFirstTutorialShowed": asset(f"events/Tutorial_{name}")}],
            # A group as wide as the narrowest canvas, in the middle of the band: the hand stays by its text.
            "children": [{"name": f"Tutorial_{name}", "id": content, "active": False, "components": [
                rect((0.5, 0), (0.5, 0), (-240, 0), (240, BOTTOM_BAND)), motion(slide=30)], "children": [
                backing,
                label(f"TutorialText_{name}", text, (0, 0), (1, 0), size=28, bold=True, color=HINT,
                      omin=(104 + 2 * drag, 30), omax=(-12, 136))]}]})
    return panels


def knife_model():
    """A kitchen knife hanging edge down: the blade lies in the cut plane, its tip towards the camera and
    its handle behind, turned a little towards the camera so its side reads (the cut stays the plane
    through the blade's middle)."""
    def part(name, position, components, rotation=None):
        t = {"position": position}
        if rotation:
            t["rotation"] = rotation
        return {"name": name, "layer": KNIFE_LAYER, "transform": t, "components": components}
    rivets = [part(f"Rivet{i}{'L' if side < 0 else 'R'}", [0.075 * side, 0.62, 0.95 + 0.3 * i],
                   mesh("Sphere", None, "Rivet", radius=0.04, segments=10, rings=6)) for i in range(3) for side in (-1, 1)]
    return {"name": "Shape", "layer": KNIFE_LAYER, "transform": {"rotation": [0, -35, 0]}, "children": [
        part("Blade", [0, 0.48, -0.35], model({"kind": "Bar", "size": [0.05, 0.78, 1.9], "tip": 0.35,
                                               "squareness": 5}, ["Steel"])),
        part("EdgeBevel", [0, 0.1, -0.4], mesh("Box", [0.03, 0.06, 1.6], "Edge")),
        part("Bolster", [0, 0.62, 0.68], model({"kind": "Bar", "size": [0.12, 0.3, 0.14], "squareness": 6}, ["Steel"])),
        part("Handle", [0, 0.62, 1.25], model({"kind": "Bar", "size": [0.13, 0.26, 1.05], "squareness": 4}, ["Handle"])),
        *rivets]}


def game_scene():
    loader = asset("levels/LevelLoader")
    knife = {
        "name": "Knife", "id": "knife", "tag": "Player", "layer": KNIFE_LAYER,
        "transform": {"position": [0, 14, 0]},
        "components": [
            {"type": "Engine.Rigidbody", "id": "knifeBody",
             "settings": {"mass": 1, "useGravity": True, "isKinematic": True, "constraints": KNIFE_CONSTRAINTS}},
            {"type": "PlayerMovement", "rigidbody": ref("knifeBody"), "gameConfigs": asset("game/GameConfigs"),
             "onGameEnded": asset("events/GameEnded"), "knifeModel": ref("knifeModel"),
             "gameManager": asset("game/GameManager")},
            # After the descent, which makes the body dynamic in the same step.
            {"type": "GameAssets.Scripts.LevelContent.GravityScale", "scale": KNIFE_GRAVITY_SCALE},
            {"type": "Player", "gameLevelSystem": asset("levels/GameLevels"), "gameManager": asset("game/GameManager"),
             "gameConfigs": asset("game/GameConfigs"), "knifeRigidbody": ref("knifeBody"),
             "knifeModel": ref("knifeModel")},
            {"type": "SliceKnife", "_origin": [0, 0, 0]}],
        "children": [
            # The chop looks for the level's finish when activated, so it waits for the level scene.
            {"name": "FinishCutter", "id": "finishCutter", "layer": KNIFE_LAYER, "active": False, "components": [
                {"type": "FinishCut", "playerMovement": ref("knife", "PlayerMovement"), "knifeRoot": ref("knifePivot"),
                 "gameConfigs": asset("game/GameConfigs")}]},
            {"name": "Blade", "tag": "Slicer", "layer": KNIFE_LAYER, "components": [
                {"type": "Engine.BoxCollider", "isTrigger": True, "center": [0, 0.5, 0], "size": [0.06, 1.0, 0.9]}]},
            {"name": "Pivot", "id": "knifePivot", "layer": KNIFE_LAYER, "children": [
                {"name": "Model", "id": "knifeModel", "layer": KNIFE_LAYER, "children": [knife_model()]}]}]}

    # The top bar, on every screen: the gear (not while playing), the level with its progress bar,
    # and the coins. The level caption is written when the level is ready.
    gear = {"name": "SettingsGear", "id": "settingsGear", "components": [
        rect((0, 1), (0, 1), (16, -88), (88, -16)), image((0.35, 0.17, 0.06, 0.9), radius=20, shadow=True),
        {"type": "Engine.Button", "onClick": [call(ref("settingsPanel", "PanelMotion"), "Show")]},
        motion(fromScale=0.6)],
        # U+2699 is in DejaVu Sans but not in its bold face.
        "children": [label("GearGlyph", "\u2699", (0, 0), (1, 1), size=54, color=(1, 0.95, 0.85, 1), fit=False)]}
    level_info = {"name": "HUD", "id": "hud", "active": False, "components": [
        rect((0.5, 1), (0.5, 1), (-100, -100), (100, -12)),
        {"type": "GameAssets.Scripts.UI.InGamePanel", "levelText": ref("hudLevel"),
         "gameLevelSystem": asset("levels/GameLevels"), "fillImage": ref("hudFill")}, motion(fromScale=0.7)],
        "children": [
            label("LevelCaption", "Level", (0, 1), (1, 1), size=44, i="hudLevel", rich=True, display=True, color=INK,
                  omin=(0, -64), omax=(0, -4), wrap=False),
            {"name": "Bar", "components": [rect((0, 0), (1, 0), (10, 4), (-10, 18)),
                                           image((0, 0, 0, 0.3), radius=7)], "children": [
                {"name": "Fill", "components": [rect((0, 0), (1, 1)),
                                                image((1, 0.75, 0.15, 1), radius=7, i="hudFill") |
                                                {"fillMethod": "Horizontal"}]}]}]}
    coins = {"name": "CoinCounter", "components": [
        rect((1, 1), (1, 1), (-132, -76), (-16, -20)), image((0.35, 0.17, 0.06, 0.85), radius=28, shadow=True)],
        "children": [
            {"name": "CoinIcon", "id": "coinIcon", "components": [
                rect((0, 0.5), (0, 0.5), (8, -17), (42, 17)),
                {"type": "Engine.Image", "color": [1, 1, 1, 1], "texture": COIN_TEXTURE}]},
            {"name": "Coins", "components": [
                rect((0, 0), (1, 1), (48, 0), (-14, 0)),
                {"type": "Engine.RichText", "id": "coinLabel", "text": "0", "fontSize": 32, "alignment": "Right",
                 "color": [1, 0.95, 0.85, 1], "display": True, "shrinkToFit": True, "wrap": False},
                {"type": "GameAssets.Scripts.UI.CurrencyPopup", "currency": asset("wallet/Wallet"),
                 "currencyText": ref("coinLabel")}]}]}
    top_bar = {"name": "TopBar", "components": [rect((0, 1), (1, 1), (0, -TOP_BAND), (0, 0))],
               "children": [gear, level_info, coins]}
    # Where the camera frames the level: the safe area between the two bands.
    level_view = {"name": "LevelView", "id": "levelView", "components": [
        rect((0, 0), (1, 1), (0, BOTTOM_BAND), (0, -TOP_BAND))]}

    def bottom_band(name, children, i=None, active=True, components=()):
        e = {"name": name, "active": active, "components": [
            rect((0, 0), (1, 0), (0, 0), (0, BOTTOM_BAND)), *components], "children": children}
        if i:
            e["id"] = i
        return e

    # The ready screen: the level is on screen with its number and the coins; the first press plays.
    # Its input leaves at once when the game starts, its picture moves out.
    menu = bottom_band("Menu", [
        {"name": "StartInput", "id": "startInput", "components": [
            {"type": "MainMenuInput", "gameManager": asset("game/GameManager")}]},
        label("Title", "SLICEFALL", (0, 0), (1, 0), size=64, display=True, color=(0.62, 0.24, 0.08, 1),
              omin=(16, 86), omax=(-16, 156), wrap=False),
        label("TapToPlay", "Hold to play", (0, 0), (1, 0), size=40, display=True, color=INK,
              omin=(16, 20), omax=(-16, 80), wrap=False)], i="menu", components=[motion(slide=40, fromScale=0.95)])

    def result_panel(name, i, tint, extra, action):
        return {"name": name, "id": i, "active": False, "components": [
            rect((0, 0), (1, 1)), image(tint), motion(fromScale=1.0)], "children": [safe(name + "Safe", [
                card(name + "Card", (400, 300), [*extra, action])])]}

    def title(name, text):
        return label(name, text, (0, 1), (1, 1), size=50, display=True, color=INK, omin=(20, -100), omax=(-20, -24),
                     wrap=False)

    def group(name, children, active=True):
        return {"name": name, "id": name[0].lower() + name[1:], "active": active,
                "components": [rect((0, 0), (1, 1))], "children": children}

    next_button = button("NextButton", "Next", (0.5, 0), (0.5, 0), [call(loader, "LoadNextLevel")],
                         i="nextButton", omin=(-120, 28), omax=(120, 108))
    retry_button = button("RetryButton", "Retry", (0.5, 0), (0.5, 0), [call(loader, "RestartLevel")],
                          color=(0.85, 0.32, 0.2, 1), i="retryButton", omin=(-120, 28), omax=(120, 108))
    # After the last level the win says so; play then goes on from the restart point.
    finale = {"name": "FinaleSwitch", "components": [
        {"type": "GameAssets.Scripts.UI.LastLevelSwitch", "gameLevelSystem": asset("levels/GameLevels"),
         "onLastLevel": ref("winFinale"), "otherwise": ref("winNormal")}]}
    win = result_panel("WinPanel", "winPanel", (0.1, 0.35, 0.15, 0.45), [
        finale,
        group("WinNormal", [
            title("WinPanelTitle", "Level complete!"),
            count_up(label("WinCoins", "+10 coins", (0, 1), (1, 1), size=36, display=True, color=(0.85, 0.55, 0.05, 1),
                           omin=(20, -160), omax=(-20, -108), wrap=False, i="winCoins"), "winCoins", "+{0} coins", 10)]),
        group("WinFinale", [
            title("WinFinaleTitle", "You did it!"),
            label("WinFinaleText", "You finished every level!\nPlay goes on from chapter 2.", (0, 1), (1, 1), size=24,
                  bold=True, color=HINT, omin=(20, -176), omax=(-20, -104))], active=False)],
        next_button)
    lose = result_panel("LosePanel", "losePanel", (0.4, 0.08, 0.08, 0.45), [
        title("LosePanelTitle", "The knife broke!"),
        label("LoseHint", "Let go above the steel.", (0, 1), (1, 1), size=28, bold=True, color=INK,
              omin=(20, -160), omax=(-20, -108), wrap=False)], retry_button)

    tutorials = tutorial_panels()

    # Shown when the knife rests at the finish and no fresh press has come: the chop needs one.
    # At the finish the column above the board is cut away: the finish hints (and the chop's own hint of
    # the level scene, never shown with them) sit there, near the knife, clear of a tutorial still in
    # the bottom band.
    finish_hint = {"name": "FinishHint", "components": [
        rect((0, FINISH_HINT_AT), (1, FINISH_HINT_AT), (0, -FINISH_HINT_BAND / 2), (0, FINISH_HINT_BAND / 2)),
        {"type": "GameAssets.Scripts.UI.FinishHint", "delay": 1.0,
         "playerMovement": ref("knife", "PlayerMovement"), "gameManager": asset("game/GameManager"),
         "content": ref("finishHintLifted"), "heldContent": ref("finishHintHeld")}], "children": [
        with_motion(label("PressToChop", "Press and hold to chop!", (0, 0), (1, 1), size=34, bold=True, color=HINT,
                          omin=(16, 0), omax=(-16, 0)), "finishHintLifted"),
        with_motion(label("LiftThenPress", "Lift your finger, then\npress and hold to chop!", (0, 0), (1, 1), size=32,
                          bold=True, color=HINT, omin=(16, 0), omax=(-16, 0)), "finishHintHeld")]}

    # Shown while progress cannot be saved (a full disk, a store held elsewhere); play goes on. Under the
    # top bar, in the safe area.
    save_notice = {"name": "SaveNotice", "components": [
        rect((0, 1), (1, 1), (16, -TOP_BAND - 56), (-16, -TOP_BAND - 8)),
        {"type": "GameAssets.Scripts.UI.SaveNotice", "label": ref("saveNoticeText")}],
        "children": [dict(label("SaveNoticeText", "", (0, 0), (1, 1), size=24, bold=True, color=(0.7, 0.1, 0.05, 1),
                                i="saveNoticeText"), active=False)]}

    screen = safe("Screen", [level_view, menu, *tutorials, finish_hint, top_bar, save_notice])
    # Over everything at each load of the Game scene (the first level, Next, Retry), fading away once
    # the level is there: a level change is a short fade, not a cut.
    curtain = {"name": "Curtain", "id": "curtain", "components": [
        rect((0, 0), (1, 1)), image((0.98, 0.86, 0.68, 1)), motion(fromScale=1.0, inDuration=0.0, outDuration=0.25)]}
    canvas = {"name": "Canvas", "components": [
        rect((0, 0), (1, 1)), {"type": "Engine.Canvas", "referenceHeight": 960, "referenceWidth": 480}],
              "children": [screen, win, lose, settings(), edge_flash(), curtain,
                           {"name": "CoinFlights", "id": "coinFlights", "components": [
                               rect((0, 0), (1, 1)),
                               {"type": "AppAssets.Scripts.CurrencyMovementHandler",
                                "animatedCoinTemplate": asset("wallet/Coin"), "target": ref("coinIcon"),
                                "maxCoins": 10, "minAnimDuration": 0.35, "maxAnimDuration": 0.6, "spread": 90,
                                "stagger": 0.04, "arc": 0.12, "bump": 0.2, "bumpSeconds": 0.1,
                                "onCoinArrived": [call(ref("services", "PlaySound"), "PlaySoundAtIndex", [sound("coin")])]}]}]}

    def listener(name, event, response, delay=0.0):
        return {"name": name, "components": [{"type": "Relay.GameEventListener", "_event": asset(event),
                                              "startDuration": delay, "_response": response}]}

    reporter = asset("analytics/Reporter")
    feel = ref("services", "GameFeel")
    wiring = {"name": "Wiring", "children": [
        {"name": "OnStart", "components": [{"type": "TarnFramework.EventRaisers.StartRaiser",
                                            "onHappened": [call(loader, "LoadFirstLevel")]}]},
        listener("ShowLevelWhenReady", "events/NextLevelLoaded", [
            # First: the chop takes its physics step from the time scale as it wakes.
            call(feel, "RestoreTime"),
            call(ref("finishCutter"), "SetActive", [True]), call(ref("hud"), "SetActive", [True]),
            call(ref("curtain", "PanelMotion"), "Hide"),
            call(asset("levels/Tutorials"), "Show")]),
        # Settings are for the ready screen and the result panels; playing needs no gear.
        listener("HideMenuOnStart", "events/GameStarted", [
            call(ref("startInput"), "SetActive", [False]), call(ref("menu", "PanelMotion"), "Hide"),
            call(ref("settingsPanel", "PanelMotion"), "Hide"), call(ref("settingsGear", "PanelMotion"), "Hide"),
            call(reporter, "OnGameStart")]),
        # A press after the end would chop on and win again (coins, reports): the chop is over. A
        # tutorial still showing leaves before the result panels come.
        listener("StopChopOnEnd", "events/GameEnded", [call(ref("finishCutter"), "SetActive", [False])] + [
            call(ref(f"tutorial_{name}", "PanelMotion"), "Hide") for name in tutorial_levels()]),
        # The win is stored whole: its level and its coins are written in the same frame, together.
        listener("CreditCoinsOnWin", "events/GameWon", [
            call(asset("levels/GameLevels"), "StoreWin"),
            call(asset("wallet/Wallet"), "AddCurrency", [10]),
            # From about where the finish food is on screen (canvas units from the middle) to the counter.
            call(ref("coinFlights", "CurrencyMovementHandler"), "AddCoins", [[0, -250, 0], 10]),
            call(reporter, "OnGameWon"),
            call(ref("services", "PlaySound"), "PlaySoundAtIndex", [sound("win")])]),
        listener("ReportLoss", "events/GameLost", [
            call(reporter, "OnGameLost"), call(ref("services", "PlaySound"), "PlaySoundAtIndex", [sound("lose")])]),
        # The knife on steel: a hard shake, a red edge, the clang, and a moment of slow motion.
        listener("FeelLoss", "events/GameLost", [
            call(feel, "Shake", [0.25, 0.35]), call(feel, "SlowMotion", [0.3, 0.6]),
            call(ref("services", "PlaySound"), "PlaySoundByClip", [asset("sounds/clang")])] +
            [call(ref("edgeFlash", "ImageFlash"), "Flash")]),
        # The last chop: slow motion and confetti.
        listener("FeelWin", "events/GameWon", [
            call(feel, "SlowMotion", [0.5, 0.4]), call(ref("confetti", "ParticleBurst"), "Emit", [-1])]),
        listener("ShowWinPanel", "events/GameWon", [call(ref("winPanel", "PanelMotion"), "Show"),
                                                    call(ref("settingsGear", "PanelMotion"), "Show")], delay=1.0),
        listener("ShowLosePanel", "events/GameLost", [call(ref("losePanel", "PanelMotion"), "Show"),
                                                      call(ref("settingsGear", "PanelMotion"), "Show")], delay=1.0),
        # As the win's panel shows, the next level's scene file is read (and its food models built) off
        # the main thread; not earlier, so none of it shares a frame with play.
        listener("ReadNextLevelOnWin", "events/GameWon", [call(loader, "PrepareNextLevel")], delay=1.0)]}

    services = {"name": "Services", "id": "services", "components": [
        {"type": "GameAssets.Scripts.HapticController"},
        {"type": "GameAssets.Scripts.PoolingSystem", "defaultPoolAmount": 6, "poolExpand": True,
         "poolingItems": [{"template": asset("fx/SliceFx"), "amount": 10}] +
                         [{"template": asset(f"fx/{fx}"), "amount": 4} for fx in FX]},
        {"type": "GameFeel", "hapticController": ref("services", "HapticController")},
        {"type": "VFXSpawner", "sliceFx": asset("fx/SliceFx")},
        {"type": "Engine.AudioSource", "id": "audio"},
        {"type": "TarnFramework.Game.Sound.PlaySound", "source": ref("audio"),
         "sounds": [asset(f"sounds/{c}") for c in SOUNDS]}]}

    entities = [
        # Framed to the level's column in the free part of the screen, at the screen's own aspect.
        {"name": "Main Camera", "tag": "MainCamera", "transform": {"position": [-8, 9, -20], "rotation": [9, 16, 0]},
         "components": [{"type": "Engine.Camera", "fieldOfView": 40, "backgroundColor": [0.98, 0.86, 0.68, 1]},
                        {"type": "GameAssets.Scripts.UI.LevelFraming", "gameLevelSystem": asset("levels/GameLevels"),
                         "view": ref("levelView", "RectTransform")}]},
        # The key light, warm, from the upper left and in front; the sky/ground fill at about a third.
        {"name": "Sun", "transform": {"rotation": [62, 30, 0]},
         "components": [{"type": "Engine.Light", "intensity": 0.95, "color": hex_color("#FFF4E0"),
                         "ambient": [0.5, 0.48, 0.46]}]},
        knife, services,
        {"name": "Explosion", "components": [{"type": "Engine.MeshExploder"}]},
        # Thrown over the finish when the level is won.
        {"name": "Confetti", "id": "confetti", "transform": {"position": [0, 2.2, -1.2]}, "components": [
            {"type": "Engine.ParticleBurst", "count": 120, "speedMin": 7, "speedMax": 14, "lifetimeMin": 1.3,
             "lifetimeMax": 2.0, "size": 0.4, "sizeJitter": 0.3, "gravity": [0, -4, 0], "drag": 1.4,
             "direction": [0, 1, 0], "palette": [hex_color(c) for c in CONFETTI], "playOnActivate": False,
             "deactivateWhenDone": False}]},
        {"name": "KillZone", "transform": {"position": [0, -8, 0]}, "components": [
            {"type": "Engine.BoxCollider", "isTrigger": True, "size": [60, 2, 60]}, {"type": "DestroyEverything"}]},
        canvas, wiring]
    write("scenes/Game.json", {"entities": entities})


# ---------------------------------------------------------------- level scenes
def mesh(kind, size, material, **extra):
    m = {"type": "Engine.PrimitiveMesh", "kind": kind}
    if kind == "Box":
        m["size"] = size
    else:
        m.update(extra)
    return [m, {"type": "Engine.MeshMaterials", "materials": [asset(f"materials/{material}")]}]


def model(shape, materials):
    """A generated food or prop model (Engine.FoodMesh) with one material per region."""
    return [{"type": "Engine.FoodMesh", **shape},
            {"type": "Engine.MeshMaterials", "materials": [asset(f"materials/{m}") for m in materials]}]


def food_model(food):
    shape, materials, box = FOOD_MODELS[food]
    return model(shape, materials), box


def piece(n, y, food):
    shape, box = food_model(food)
    return {"name": f"Piece{n}", "tag": "Piece", "transform": {"position": [0, y, 0]}, "components": [
        *shape,
        {"type": "Engine.BoxCollider", "size": box},
        {"type": "Engine.Rigidbody", "settings": {"mass": 0.5, "isKinematic": True}},
        slice_feedback(food, piece=True)]}


def block(n, y, food, finish=False):
    shape, box = food_model("Gold" if finish else food)
    # The cut faces show the food's inside: the default cut material, not a random colour.
    inside = "GoldInside" if finish else f"{food}Inside"
    return {"name": f"Block{n}", "tag": "Cutable", "transform": {"position": [0, y, 0]}, "components": [
        *shape,
        {"type": "Engine.BoxCollider", "size": box},
        {"type": "Engine.Rigidbody", "settings": {"mass": 1, "isKinematic": True}},
        {"type": "Engine.SliceableAsync", "settings": {
            "randomColor": False, "gameConfigs": asset("game/GameConfigs"),
            "defaultCapMaterial": asset(f"materials/{inside}"), "capUvScale": 0.9}},
        {"type": "KnifeSliceableAsync", "isFinish": finish, "gameManager": asset("game/GameManager"),
         "nullParentAfterCut": True},
        slice_feedback("Gold" if finish else food)]}


def obstacle(n, y, period, phase, distance=1.7, width=1.2):
    return {"name": f"Obstacle{n}", "tag": "Obstacle", "transform": {"position": [0, y, 0]}, "components": [
        *model({"kind": "Bar", "size": [width, 0.4, 1.0], "squareness": 10}, ["Obstacle"]),
        {"type": "Engine.BoxCollider", "size": [width, 0.4, 1.0]},
        {"type": "Engine.Rigidbody", "settings": {"isKinematic": True, "useGravity": False}},
        {"type": "GameAssets.Scripts.LevelContent.MovingObstacle", "axis": [1, 0, 0], "distance": distance,
         "period": period, "phase": phase}],
        # Rivets on the face towards the camera: bolted steel, not food.
        "children": [{"name": f"Rivet{i}", "transform": {"position": [sx * (width / 2 - 0.12), sy * 0.11, -0.5]},
                      "components": mesh("Sphere", None, "Rivet", radius=0.05, segments=10, rings=6)}
                     for i, (sx, sy) in enumerate([(-1, -1), (-1, 1), (1, -1), (1, 1)])]}


def roll(n, y, food, length=10.0):
    # A tall baguette split by the knife: the roll hangs the knife under itself and bends both halves
    # after its height. The deformers bend along their X axis, turned here to the loaf's length, and
    # curl each half outwards; their centre starts at the top, so the loaf stands whole until the
    # blade comes in, and only the part above the blade curls open. The released half is light, so
    # the push sends it off the board.
    def half(side):
        return {"name": "Right" if side > 0 else "Left", "id": f"roll{n}{'Right' if side > 0 else 'Left'}",
                "components": [
                    *model({"kind": "BaguetteHalf", "size": [0.42, length, 0], "side": side}, ["Dough"]),
                    {"type": "Engine.BendDeformer", "settings": {
                        "angle": -300 * side, "regionMin": 0, "regionMax": length, "centerOffset": [length / 2, 0, 0],
                        "frame": [0, 0, 90]}},
                    *([{"type": "Engine.Rigidbody", "settings": {"mass": 0.15, "isKinematic": True}},
                       {"type": "Engine.BoxCollider", "center": [0.21, 0, 0], "size": [0.42, length, 0.84]}]
                      if side > 0 else [])]}
    return {"name": f"Roll{n}", "id": f"roll{n}", "transform": {"position": [0, y, 0]}, "components": [
        {"type": "Engine.BoxCollider", "isTrigger": True, "size": [0.3, length + 0.4, 1.0]},
        {"type": "Roll", "bendRight": ref(f"roll{n}Right", "BendDeformer"), "bendLeft": ref(f"roll{n}Left", "BendDeformer"),
         "bendRightRigidbody": ref(f"roll{n}Right", "Rigidbody"), "gameConfigs": asset("game/GameConfigs")}],
        "children": [half(1), half(-1)]}


def cook():
    """A chef from primitives, facing the camera (-Z): white coat, blue apron, head, toque and arms."""
    def part(name, position, components, rotation=None):
        t = {"position": position}
        if rotation:
            t["rotation"] = rotation
        return {"name": name, "transform": t, "components": components}
    return [
        part("Coat", [0, -0.05, 0], mesh("Capsule", None, "ChefWhite", radius=0.3, height=1.1)),
        part("Apron", [0, -0.2, -0.27], mesh("Box", [0.42, 0.55, 0.06], "Apron")),
        part("Head", [0, 0.66, 0], mesh("Sphere", None, "Skin", radius=0.21, segments=20, rings=12)),
        part("EyeLeft", [-0.07, 0.7, -0.19], mesh("Sphere", None, "Dark", radius=0.03, segments=8, rings=6)),
        part("EyeRight", [0.07, 0.7, -0.19], mesh("Sphere", None, "Dark", radius=0.03, segments=8, rings=6)),
        part("HatBand", [0, 0.9, 0], mesh("Cylinder", None, "ChefWhite", radius=0.19, height=0.16, segments=20)),
        part("HatPuff", [0, 1.05, 0], mesh("Sphere", None, "ChefWhite", radius=0.25, segments=20, rings=12)),
        part("ArmLeft", [-0.36, 0.05, -0.05], mesh("Capsule", None, "ChefWhite", radius=0.09, height=0.6), [0, 0, -15]),
        part("ArmRight", [0.36, 0.05, -0.05], mesh("Capsule", None, "ChefWhite", radius=0.09, height=0.6), [0, 0, 15]),
        part("HandLeft", [-0.43, -0.27, -0.05], mesh("Sphere", None, "Skin", radius=0.08, segments=10, rings=6)),
        part("HandRight", [0.43, -0.27, -0.05], mesh("Sphere", None, "Skin", radius=0.08, segments=10, rings=6))]


def walker(n, y):
    # A cook standing in the knife's path: the knife must not touch it, so the player walks it away
    # with the stick (whose finger also drops the knife).
    return [
        {"name": "Cook", "id": "cook", "tag": "Obstacle", "transform": {"position": [0, y, 0]}, "components": [
            {"type": "Engine.CharacterController", "id": "cookMover", "shape": {"radius": 0.3, "height": 1.2}},
            {"type": "GameAssets.Scripts.CharacterInputHandler", "movementSpeed": 3, "controller": ref("cookMover"),
             "joystick": ref("stick"), "onGameStart": asset("events/GameStarted"),
             "onGameEnded": asset("events/GameEnded")}],
         "children": cook()},
        *board_edges(),
        joystick()]


def board_edges():
    """Low invisible walls along the board's rim: the walking cook stops at the edge instead of
    falling off out of sight."""
    walls = [("EdgeLeft", [-3.6, 0.6, 0], [0.2, 1.2, 3.6]), ("EdgeRight", [3.6, 0.6, 0], [0.2, 1.2, 3.6]),
             ("EdgeFront", [0, 0.6, -1.7], [7.4, 1.2, 0.2]), ("EdgeBack", [0, 0.6, 1.7], [7.4, 1.2, 0.2])]
    return [{"name": n, "transform": {"position": p}, "components": [{"type": "Engine.BoxCollider", "size": size}]}
            for n, p, size in walls]


def joystick():
    """The cook's stick: a round base and knob where the finger went down, shown only while a finger
    holds it during play (the game's end takes it away, so it never lies over a result panel)."""
    return {"name": "StickCanvas", "id": "stickCanvas", "components": [
        rect((0, 0), (1, 1)), {"type": "Engine.Canvas", "referenceHeight": 960, "referenceWidth": 480},
        {"type": "Relay.GameEventListener", "_event": asset("events/GameEnded"),
         "_response": [call(ref("stickCanvas"), "SetActive", [False])]}], "children": [
        {"name": "StickSafe", "components": [rect((0, 0), (1, 1)), {"type": "AppAssets.Scripts.SafeArea"}], "children": [
            {"name": "Stick", "components": [
                # The ring stays in the safe area's middle, clear of the bars above and below.
                rect((0, 0), (1, 1), (0, BOTTOM_BAND), (0, -TOP_BAND)),
                {"type": "Engine.JoystickPad", "id": "stick", "radius": 80, "restAnchor": [0.5, 0.3],
                 "hideWhenIdle": True, "base": ref("stickBase"), "knob": ref("stickKnob")}], "children": [
                {"name": "Base", "components": [
                    {"type": "Engine.RectTransform", "id": "stickBase", "anchorMin": [0, 0], "anchorMax": [0, 0],
                     "offsetMin": [-80, -80], "offsetMax": [80, 80]},
                    {"type": "Engine.Image", "color": [0.16, 0.2, 0.3, 0.3], "cornerRadius": 999},
                    {"type": "Engine.PanelMotion", "fromScale": 0.6, "inDuration": 0.15}], "children": [
                    {"name": "Knob", "components": [
                        {"type": "Engine.RectTransform", "id": "stickKnob", "anchorMin": [0, 0], "anchorMax": [0, 0],
                         "offsetMin": [-36, -36], "offsetMax": [36, 36]},
                        {"type": "Engine.Image", "color": [1, 0.97, 0.92, 0.9], "cornerRadius": 999,
                         "shadow": True}]}]}]}]}]}


def level_scene(number, items):
    children = [
        # Each level applies its chapter's zone as it starts.
        {"name": "Zone", "components": [{"type": "TarnFramework.EventRaisers.StartRaiser", "onHappened": [
            call(asset("levels/Zoning"), "SetZoningByIndex", [chapter_of(number)])]}]},
        {"name": "Board", "transform": {"position": [0, -0.2, 0]}, "components": [
            *mesh("Box", [7, 0.4, 3.2], "Board"), {"type": "Engine.BoxCollider", "size": [7, 0.4, 3.2]}]},
        {"name": "Backdrop", "transform": {"position": [0, 7, 3]}, "components": [
            {"type": "Engine.PrimitiveMesh", "kind": "Box", "size": [240, 120, 0.2]},
            {"type": "Engine.MeshMaterials", "castShadows": False, "materials": [asset("materials/Backdrop")]}]},
        {"name": "FinishCylinder", "id": "cylinder", "layer": FINISH_LAYER,
         "transform": {"position": [1.65, 0.32, 0], "rotation": [0, 0, 90]},
         "components": model({"kind": "Sausage", "size": [0.6, 3.4, 0]}, ["Sausage"])},
        # Where the Game scene's finish hints are (above the board), which it never shows with them.
        {"name": "HoldTutorial", "id": "holdTutorial", "active": False, "components": [
            rect((0, 0), (1, 1)), {"type": "Engine.Canvas", "referenceHeight": 960, "referenceWidth": 480},
            motion(slide=20)], "children": [safe("HoldTutorialSafe", [
                label("HoldToChop", "Keep holding to chop!", (0, FINISH_HINT_AT), (1, FINISH_HINT_AT), size=36, bold=True,
                      color=HINT, omin=(16, -FINISH_HINT_BAND / 2), omax=(-16, FINISH_HINT_BAND / 2))])]},
        # The chop hint must not stay over the result panels.
        {"name": "HoldTutorialHider", "components": [
            {"type": "Relay.GameEventListener", "_event": asset(f"events/{event}"),
             "_response": [call(ref("holdTutorial", "PanelMotion"), "Hide")]} for event in ("GameWon", "GameLost")]},
        # Tagged for the HUD's progress bar, which measures the knife's way down to it.
        {"name": "Finish", "tag": "Finish", "id": "finish", "transform": {"position": [0, 0.25, 0]}, "components": [
            {"type": "Finish", "finishCylinder": ref("cylinder"), "gameConfigs": asset("game/GameConfigs"),
             "gameManager": asset("game/GameManager"), "holdTutorial": ref("holdTutorial")},
            # Each chop stroke cuts a slice off at the blade.
            {"type": "FinishChop", "finish": ref("finish", "Finish"), "insideMaterial": asset("materials/SausageInside"),
             "sound": asset("sounds/chop")}]}]
    n = 0
    for item in items:
        n += 1
        kind = item[0]
        if kind == "piece":
            children.append(piece(n, item[1], item[2]))
        elif kind == "block":
            children.append(block(n, item[1], item[2]))
        elif kind == "walker":
            children.extend(walker(n, item[1]))
        elif kind == "roll":
            children.append(roll(n, item[1], item[2], *item[3:]))
        elif kind == "finishfood":
            children.append(block(n, item[1], item[2], finish=True))
        elif kind in OBSTACLE_MOTIONS:
            children.extend(moving_obstacle(n, kind, *item[1:]))
        else:
            raise SystemExit(f"make_content.py: Level{number}: item {n}: unknown kind {kind!r}")
    root = {"name": f"Level{number}", "components": [{"type": "GameAssets.Scripts.Level.EnvironmentRoot"}],
            "children": children}
    write(f"scenes/Level{number}.json", {"entities": [root]})


# Obstacle patterns: column item kind -> MovingObstacle motion.
OBSTACLE_MOTIONS = {"slide": "Slide", "swing": "Swing", "rotate": "Rotate"}
# Seconds an obstacle glows before it moves into the knife's way.
OBSTACLE_WARNING = 0.5
OBSTACLE_WIDTH = 1.2
# Half a gate's track (it rests in the knife's way and twice this beside it) and a swing's reach either side.
SLIDE_DISTANCE, SWING_DISTANCE = 0.7, 1.7
# A turning bar: its length and how far its middle sits beside the knife.
BAR_LENGTH, BAR_OFFSET = 2.2, 0.9


def moving_obstacle(n, kind, y, period, phase, pause=0.0, distance=None):
    """An obstacle moving in one pattern, with its track drawn behind it and a glow that shows while it
    is about to move into the knife's way.
    slide: rests in the knife's way, then beside it (`distance` + its half width away), `pause` s each;
    swing: back and forth through the knife's way, `distance` either side;
    rotate: a bar turning about its middle, which sits beside the knife, one turn per period."""
    x, width = 0.0, OBSTACLE_WIDTH
    if distance is None:
        distance = SLIDE_DISTANCE if kind == "slide" else SWING_DISTANCE
    if kind == "slide":
        x = distance
    if kind == "rotate":
        x, width = BAR_OFFSET, BAR_LENGTH
    o = obstacle(n, y, period, phase, distance=distance, width=width)
    o["transform"]["position"][0] = x
    behaviour = next(c for c in o["components"] if c["type"] == "GameAssets.Scripts.LevelContent.MovingObstacle")
    behaviour.update({"motion": OBSTACLE_MOTIONS[kind], "pause": pause, "warning": OBSTACLE_WARNING,
                      "glow": ref(f"obstacle{n}Glow")})
    if kind == "rotate":
        behaviour["distance"] = 0
    o.setdefault("children", []).append(
        {"name": "Glow", "id": f"obstacle{n}Glow", "active": False,
         "components": mesh("Box", [width + 0.16, 0.56, 1.06], "ObstacleGlow")})
    if kind == "rotate":
        path = {"name": f"Obstacle{n}Path", "transform": {"position": [x, y, 0.6], "rotation": [90, 0, 0]},
                "components": mesh("Cylinder", None, "ObstaclePath", radius=width / 2 + 0.1, height=0.02, segments=32)}
    else:
        low, high = x - distance - width / 2, x + distance + width / 2
        path = {"name": f"Obstacle{n}Path", "transform": {"position": [(low + high) / 2, y, 0.6]},
                "components": mesh("Box", [high - low, 0.12, 0.04], "ObstaclePath")}
    return [path, o]


# Each level: knife height, then the column from top to bottom.
# ("piece"|"block"|"finishfood", y, food), ("roll", y, food[, length]), ("walker", y),
# ("slide"|"swing"|"rotate", y, period, phase[, pause[, distance]]).
LEVELS = [
    # Chapter 1: hold to slice. Pieces, a roll, sliceable blocks, then the first obstacle: a gate that
    # slides out of the way and back, slowly, with long rests.
    (12, [("piece", 9, "Tomato"), ("piece", 6.5, "Cucumber"), ("piece", 4, "Carrot")]),
    (14, [("piece", 12.8, "Cheese"), ("roll", 6.6, "Bread")]),
    (14, [("piece", 11, "Tomato"), ("block", 8, "Cheese"), ("piece", 5.5, "Cucumber"), ("block", 3, "Bread")]),
    (14, [("block", 11.5, "Bread"), ("piece", 9, "Carrot"), ("roll", 4.4, "Cucumber", 6.0), ("piece", 1, "Tomato")]),
    (14, [("piece", 11.5, "Carrot"), ("slide", 7.5, 6.0, 0.5, 2.2), ("block", 4, "Cheese")]),
    # Chapter 2: timing. Two gates, then the swing, then the gold block, then a longer roll.
    (14, [("block", 11.5, "Bread"), ("slide", 9, 5.0, 0.5, 1.7), ("piece", 6.5, "Tomato"),
          ("slide", 4, 5.0, 0.0, 1.7)]),
    (14, [("piece", 12, "Cucumber"), ("swing", 8.5, 4.0, 0.85), ("block", 5, "Cheese")]),
    (15, [("piece", 12.5, "Tomato"), ("slide", 10.5, 4.6, 0.5, 1.5), ("block", 8, "Sausage"),
          ("swing", 5, 4.0, 0.25), ("piece", 2.5, "Cheese")]),
    (14, [("piece", 12, "Carrot"), ("swing", 9.5, 3.8, 0.9), ("block", 7, "Cheese"), ("finishfood", 3.5, "Gold")]),
    (17, [("piece", 15.5, "Bread"), ("roll", 8.6, "Cucumber", 13.0), ("slide", 1.5, 4.6, 0.5, 1.5)]),
    (17, [("slide", 12, 5.0, 0.5, 1.7), ("piece", 10, "Tomato"), ("swing", 7.5, 4.0, 0.5), ("block", 5, "Carrot"),
          ("slide", 2.5, 5.0, 0.0, 1.7)]),
    # Chapter 3: the turning bar, then the cook to walk aside with the stick, then both with the rest.
    (14, [("piece", 11.5, "Cheese"), ("rotate", 7.5, 6.0, 0.25), ("block", 3.5, "Bread")]),
    (14, [("piece", 11, "Tomato"), ("piece", 8, "Cucumber"), ("walker", 0.95)]),
    (15, [("block", 12.5, "Sausage"), ("rotate", 9.5, 5.5, 0.0), ("piece", 6.5, "Carrot"),
          ("slide", 4, 4.4, 0.5, 1.4)]),
    (17, [("rotate", 12.5, 7.5, 0.5), ("piece", 9.5, "Tomato"), ("rotate", 6.5, 7.5, 0.0), ("block", 3, "Cheese")]),
    (18, [("slide", 13, 5.0, 0.5, 1.7), ("block", 11, "Sausage"), ("rotate", 8.5, 6.5, 0.0), ("piece", 5.5, "Tomato"),
          ("slide", 3, 5.0, 0.0, 1.7)]),
    (15, [("piece", 12.5, "Bread"), ("swing", 10, 3.6, 0.0), ("block", 7.5, "Cheese"), ("piece", 5, "Carrot"),
          ("walker", 0.95)]),
    # Chapter 4: everything, stacked, three and four obstacles at a time; a tall roll over a swing to end.
    (18, [("swing", 12, 4.4, 0.0), ("piece", 10, "Tomato"), ("slide", 7.5, 5.0, 0.5, 1.7), ("block", 5, "Carrot"),
          ("slide", 2.5, 5.0, 0.0, 1.7)]),
    (16, [("piece", 13.5, "Bread"), ("rotate", 11, 6.5, 0.45), ("block", 8, "Cheese"), ("slide", 5.5, 5.0, 0.0, 1.7),
          ("finishfood", 2.5, "Gold")]),
    (19, [("swing", 14, 4.4, 0.5), ("piece", 12, "Cucumber"), ("rotate", 9.5, 6.5, 0.25), ("block", 7, "Cheese"),
          ("slide", 4.5, 5.0, 0.5, 1.7), ("block", 2.5, "Bread")]),
    (18, [("slide", 13, 5.0, 0.5, 1.7), ("block", 11, "Sausage"), ("swing", 8.5, 4.8, 0.25), ("piece", 6.5, "Tomato"),
          ("rotate", 4.5, 6.5, 0.0), ("walker", 0.95)]),
    (17, [("roll", 11.6, "Bread", 10.0), ("swing", 5, 3.4, 0.6), ("block", 2.6, "Cheese")]),
]
CHAPTERS = [5, 6, 6, 5]


def chapter_of(number):
    """The zero-based chapter of a one-based level number."""
    first = 1
    for chapter, count in enumerate(CHAPTERS):
        if number < first + count:
            return chapter
        first += count
    return len(CHAPTERS) - 1


def check_chapters():
    if any(count < 1 for count in CHAPTERS) or sum(CHAPTERS) != len(LEVELS):
        raise SystemExit(f"make_content.py: CHAPTERS {CHAPTERS} hold {sum(CHAPTERS)} levels, "
                         f"LEVELS has {len(LEVELS)} (every chapter needs at least one)")


def main():
    global OUT
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=ROOT, help="folder to write the content into (default: content/)")
    OUT = parser.parse_args().out
    check_chapters()
    write_assets(CHAPTERS)
    for i, (height, items) in enumerate(LEVELS, start=1):
        write(f"assets/levels/Level{i}.json", {"type": "GameAssets.Scripts.Level.GameLevel",
                                               "sceneNameToLoad": f"Level{i}", "knifeYValue": height})
        level_scene(i, items)
    write_tutorials()
    game_scene()
    write("build.json", {"scenes": ["Game"] + [f"Level{i}" for i in range(1, len(LEVELS) + 1)]})


if __name__ == "__main__":
    main()

/*
 * Checks the small pieces the event types are built on: stack trace entries, description texts,
 * the settings lookup, vector conversions and the texts of values. Most cases need no scene or
 * content; a runtime is made only where an entry has to read a frame count. The settings lookup is
 * static state shared by the whole process, so the tests that touch it install the lookup they
 * need first, and one that points at a local object clears it before ending.
 */
#include <gtest/gtest.h>

#include <limits>

#include "engine/core/Errors.h"
#include "engine/core/Runtime.h"
#include "game/events/RelayBase.h"
#include "game/events/Settings.h"
#include "game/events/Values.h"

using namespace Relay;

TEST(StackTraceEntry, TextFormsWithAndWithoutAValue) {
    Engine::Runtime runtime;
    // Twelve frames of zero length move the frame count to 12 without any time passing; that count
    // opens each text below.
    runtime.RunFrames(12, 0.0f);
    // An absent value is still a value given, so it prints as [null]; the entry made from the text
    // alone has no brackets at all.
    const StackTraceEntry withAbsent("at Raise", std::nullopt);
    EXPECT_EQ(withAbsent.ToString(), "12   [null] at Raise");
    const StackTraceEntry withValue("at Raise", std::string("7"));
    EXPECT_EQ(withValue.ToString(), "12   [7] at Raise");
    const StackTraceEntry without("at Raise");
    EXPECT_EQ(without.ToString(), "12 at Raise");
}

TEST(StackTraceEntry, OutsideARunTheFrameIsZeroAndEqualityIsByIdentity) {
    const StackTraceEntry a("x");
    EXPECT_EQ(a._frameCount, 0);
    // The copy takes over the identity along with the text, which is why it stays equal after its
    // text is changed below.
    StackTraceEntry copy = a;
    EXPECT_EQ(copy, a);
    EXPECT_EQ(copy.Hash(), a.Hash());
    copy._stackTrace = "changed";
    EXPECT_EQ(copy, a);  // only the identity counts
    const StackTraceEntry b("x");
    EXPECT_FALSE(a == b);  // same text, different identity
    EXPECT_FALSE(StackTraceEntry::Create()._constructedWithValue);
    EXPECT_TRUE(StackTraceEntry::Create(std::nullopt)._constructedWithValue);
}

TEST(DeveloperDescription, ComparesAsItsText) {
    const DeveloperDescription empty;
    EXPECT_EQ(empty.ToString(), "");
    const DeveloperDescription note(std::string("wired to the HUD"));
    EXPECT_EQ(note, std::string("wired to the HUD"));
    EXPECT_EQ(note, DeveloperDescription(std::string("wired to the HUD")));
    EXPECT_FALSE(note == DeveloperDescription(std::string("wired to the hud")));
    EXPECT_FALSE(empty == std::optional<std::string>{});  // an absent text never equals
    // The hash is that of the plain text, so a description and its string agree in hash as they do
    // in equality.
    EXPECT_EQ(note.Hash(), std::hash<std::string>{}("wired to the HUD"));
    const std::string& asText = note;
    EXPECT_EQ(asText, "wired to the HUD");
}

TEST(RelaySettings, InstanceWithoutASettingsAssetIsAClearError) {
    Relay_Settings::SetResourceLookup(nullptr);
    EXPECT_THROW(Relay_Settings::Instance(), Engine::MissingReferenceError);
    // Here a lookup exists but finds nothing, which has to end in the same error as having no
    // lookup.
    Relay_Settings::SetResourceLookup([](std::string_view) { return nullptr; });
    try {
        Relay_Settings::Instance();
        FAIL() << "expected an error";
    } catch (const Engine::MissingReferenceError& e) {
        // The message has to name the settings type, so that whoever reads it knows which asset is
        // absent.
        EXPECT_NE(std::string(e.what()).find("Relay_Settings"), std::string::npos);
    }
}

TEST(RelaySettings, InstanceLoadsTheNamedResourceOnceWithItsDefaults) {
    Relay_Settings settings;
    int lookups = 0;
    // Only the exact resource name yields the settings, and the counter shows that the second
    // Instance call reuses the first result.
    Relay_Settings::SetResourceLookup([&](std::string_view name) -> Relay_Settings* {
        ++lookups;
        return name == "Relay_Settings" ? &settings : nullptr;
    });
    EXPECT_EQ(&Relay_Settings::Instance(), &settings);
    EXPECT_EQ(&Relay_Settings::Instance(), &settings);
    EXPECT_EQ(lookups, 1);
    EXPECT_TRUE(settings.DrawEventGizmos());
    EXPECT_EQ(settings.CodeGenerationTargetDirectory(), "CODE_GENERATION");
    EXPECT_FALSE(settings.CodeGenerationAllowOverwrite());
    EXPECT_EQ(settings.DefaultCreateAssetMenuOrder(), 120);
    EXPECT_TRUE(settings.EnableDebug());
    // The lookup captures locals by reference and the instance found is a local too, so neither
    // may outlive this test.
    Relay_Settings::SetResourceLookup(nullptr);
}

TEST(Conversions, QuaternionAndVector4CopyComponentForComponent) {
    // The constructor takes w first while the vector has it last, so (4, 1, 2, 3) becomes (1, 2,
    // 3, 4). Four different numbers make any swapped component show.
    const Engine::Quaternion q(4, 1, 2, 3);  // w, x, y, z
    EXPECT_EQ(QuaternionExtensions::ToVector4(q), Engine::Vector4(1, 2, 3, 4));
    const Engine::Quaternion back = Vector4Extensions::ToQuaternion(Engine::Vector4(2, 0, 0, 0));
    EXPECT_EQ(back.x, 2);  // not normalised
    EXPECT_EQ(back.w, 0);
}

TEST(ValueText, EachValueTypeHasAReadableText) {
    Engine::Object named("Knife");
    // The 8-bit integers must read as numbers, not characters. A char16_t is written as UTF-8:
    // U+00E9 takes two bytes, U+20AC three, and a surrogate without its partner becomes the
    // replacement character U+FFFD.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {ToText(true), "True"},
        {ToText(std::uint8_t{200}), "200"},
        {ToText(std::int8_t{-5}), "-5"},
        {ToText(u'A'), "A"},
        {ToText(u'\u00e9'), "\xc3\xa9"},
        {ToText(u'\u20ac'), "\xe2\x82\xac"},
        {ToText(static_cast<char16_t>(0xD800)), "\xef\xbf\xbd"},  // a lone surrogate
        {ToText(std::int64_t{-9000000000}), "-9000000000"},
        {ToText(0.1f), "0.1"},
        {ToText(std::numeric_limits<double>::quiet_NaN()), "NaN"},
        {ToText(Text{}), "null"},
        {ToText(Text{"x"}), "x"},
        {ToText(Engine::Vector2(1, 2.5f)), "(1, 2.5)"},
        {ToText(Color32{1, 2, 3, 4}), "RGBA(1, 2, 3, 4)"},
        {ToText(EntityHandle{}), "null"},
        {ToText(ObjectHandle(&named)), "Knife"},
        {ToText(TransformHandle{}), "null"},
    };
    for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

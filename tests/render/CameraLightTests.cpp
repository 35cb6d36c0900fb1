#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "RenderFixture.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraShake.h"
#include "engine/render/Light.h"

using namespace Engine;
using RenderTest::RenderFixture;

TEST_F(RenderFixture, AspectFollowsScreenUntilSetAndIgnoresBadValues) {
    Camera& cam = Make("Cam").AddComponent<Camera>();
    EXPECT_FLOAT_EQ(cam.Aspect(), 1080.0f / 2200.0f);
    Screen::SetSize(2000, 1000);
    EXPECT_FLOAT_EQ(cam.Aspect(), 2.0f);

    cam.SetAspect(9.0f / 16.0f);
    EXPECT_TRUE(cam.HasFixedAspect());
    Screen::SetSize(500, 500);
    EXPECT_FLOAT_EQ(cam.Aspect(), 9.0f / 16.0f);
    for (float bad : {0.0f, -1.0f, NAN, INFINITY}) {
        cam.SetAspect(bad);
        EXPECT_FLOAT_EQ(cam.Aspect(), 9.0f / 16.0f);
    }
    cam.ResetAspect();
    EXPECT_FLOAT_EQ(cam.Aspect(), 1.0f);
}

TEST_F(RenderFixture, ProjectionUsesAspectAndFieldOfView) {
    Camera& cam = Make("Cam").AddComponent<Camera>();
    cam.fieldOfView = 90;
    cam.SetAspect(0.5f);
    const Matrix4 p = cam.ProjectionMatrix();
    // For a 90-degree vertical field, y scale is 1; x scale is y scale divided by the aspect.
    EXPECT_NEAR(p[1][1], 1.0f, 1e-5f);
    EXPECT_NEAR(p[0][0], 2.0f, 1e-5f);
}

TEST_F(RenderFixture, ViewLooksAlongTheEntityForward) {
    Entity& e = Make("Cam");
    Camera& cam = e.AddComponent<Camera>();
    e.GetTransform().SetPosition({0, 5, -10});
    // Identity rotation looks along +Z: a point ahead lands on the view's -Z axis.
    const Vector4 ahead = cam.ViewMatrix() * Vector4(0, 5, 0, 1);
    EXPECT_NEAR(ahead.x, 0, 1e-5f);
    EXPECT_NEAR(ahead.y, 0, 1e-5f);
    EXPECT_NEAR(ahead.z, -10, 1e-5f);
    // A point to the camera's right lands on the view's +X.
    const Vector4 side = cam.ViewMatrix() * Vector4(3, 5, -10, 1);
    EXPECT_NEAR(side.x, 3, 1e-5f);
    // Turned 90 degrees about Y it looks along +X.
    e.GetTransform().SetEulerAngles({0, 90, 0});
    const Vector4 right = cam.ViewMatrix() * Vector4(4, 5, -10, 1);
    EXPECT_NEAR(right.z, -4, 1e-4f);
}

TEST_F(RenderFixture, MainCameraPrefersTaggedThenFirstActive) {
    EXPECT_EQ(Camera::Main(), nullptr);
    Camera& first = Make("A").AddComponent<Camera>();
    Camera& second = Make("B").AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(), &first);

    second.GetEntity().SetTag(Camera::kMainCameraTag);
    EXPECT_EQ(Camera::Main(), &second);
    second.GetEntity().SetActive(false);  // an inactive tagged camera does not count
    EXPECT_EQ(Camera::Main(), &first);
    first.SetEnabled(false);
    EXPECT_EQ(Camera::Main(), nullptr);
}

TEST_F(RenderFixture, LightShinesAlongItsForward) {
    Entity& e = Make("Sun");
    Light& light = e.AddComponent<Light>();
    e.GetTransform().SetEulerAngles({90, 0, 0});  // pitched straight down
    const Vector3 d = light.Direction();
    EXPECT_NEAR(d.y, -1, 1e-5f);
    EXPECT_EQ(Light::FirstIn(runtime.Scenes()), &light);
}

TEST_F(RenderFixture, CameraShakeFadesOutAndIsAPureFunctionOfTime) {
    CameraShake::Clear();
    EXPECT_EQ(CameraShake::OffsetAt(0.01), Vector2(0, 0));
    CameraShake::Add(0.2f, 0.5f);  // at unscaled time 0: the runtime has run no frame
    float early = 0, late = 0;
    for (double t = 0.01; t < 0.1; t += 0.005) early = std::max(early, glm::length(CameraShake::OffsetAt(t)));
    for (double t = 0.4; t < 0.5; t += 0.005) late = std::max(late, glm::length(CameraShake::OffsetAt(t)));
    EXPECT_GT(early, 0.05f);
    EXPECT_LE(early, 0.2f * 1.5f);  // never beyond the amplitude on both axes
    EXPECT_LT(late, early);
    EXPECT_EQ(CameraShake::OffsetAt(0.6), Vector2(0, 0));
    EXPECT_EQ(CameraShake::OffsetAt(0.05), CameraShake::OffsetAt(0.05));

    CameraShake::Add(0.01f, 2.0f);  // weaker than the running one: ignored
    EXPECT_EQ(CameraShake::OffsetAt(1.0), Vector2(0, 0));
    for (float bad : {0.0f, -1.0f, NAN}) CameraShake::Add(bad, 1.0f);
    EXPECT_EQ(CameraShake::OffsetAt(1.0), Vector2(0, 0));
    CameraShake::Clear();
}

TEST_F(RenderFixture, ScreenPointRaysStartAtTheNearPlaneAndFanOut) {
    Entity& e = Make("Cam");
    e.GetTransform().SetPosition({0, 5, -10});
    Camera& cam = e.AddComponent<Camera>();
    cam.fieldOfView = 90;
    cam.SetAspect(1);
    Screen::SetSize(1000, 1000);

    const Ray centre = cam.ScreenPointToRay({500, 500});
    EXPECT_NEAR(centre.direction.z, 1, 1e-4f);
    EXPECT_NEAR(centre.origin.z, -10 + cam.nearClip, 1e-3f);
    EXPECT_NEAR(centre.origin.y, 5, 1e-4f);

    // With a 90-degree field, the top edge of the screen is 45 degrees up; y grows upwards on screen.
    const Ray top = cam.ScreenPointToRay({500, 1000});
    EXPECT_NEAR(top.direction.y, std::sqrt(0.5f), 1e-3f);
    EXPECT_NEAR(glm::length(top.direction), 1, 1e-5f);
    // The camera's own right (+X for an unrotated camera) is the screen's right.
    EXPECT_GT(cam.ScreenPointToRay({1000, 500}).direction.x, 0.5f);
    e.GetTransform().SetEulerAngles({0, 90, 0});  // now looking along +X, its right is -Z
    EXPECT_LT(cam.ScreenPointToRay({1000, 500}).direction.z, -0.5f);
}

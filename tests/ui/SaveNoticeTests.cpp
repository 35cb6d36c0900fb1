// A save that fails while playing is shown to the player, and the game goes on; a later save that
// succeeds takes the notice away. The frame's writes are flushed at its end, a refused flush retried
// a second later rather than every frame.
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/core/PreferencesModule.h"
#include "engine/render/Ui.h"
#include "game/ui/SaveNotice.h"

namespace {

// A store whose flush fails while `refusal` is set, counting the attempts.
class RefusingStore final : public Engine::PreferencesStore {
public:
    std::optional<std::int32_t> Find(std::string_view key) override { return memory_.Find(key); }
    void Set(std::string_view key, std::int32_t value) override { memory_.Set(key, value); }
    void Delete(std::string_view key) override { memory_.Delete(key); }
    void DeleteAll() override { memory_.DeleteAll(); }
    void Flush() override {
        ++flushes;
        problem_ = refusal;
    }
    std::string Problem() const override { return problem_; }

    std::string refusal;
    int flushes = 0;

private:
    Engine::MemoryPreferencesStore memory_;
    std::string problem_;
};

class SaveNoticeFixture : public UiTest::UiFixture {
protected:
    SaveNoticeFixture() {
        runtime.AddModule(std::make_unique<Engine::PreferencesModule>());
        Engine::Preferences::UseStore(store);
        Engine::Entity& root = MakeInactive("SaveNotice");
        Engine::Entity& shown = scene->CreateEntity("SaveNoticeText", &root);
        shown.SetActive(false);
        text = &shown.AddComponent<Engine::Text>();
        root.AddComponent<GameAssets::Scripts::UI::SaveNotice>().label = text;
        root.SetActive(true);
    }
    std::shared_ptr<RefusingStore> store = std::make_shared<RefusingStore>();
    Engine::Text* text = nullptr;
};

}  // namespace

TEST_F(SaveNoticeFixture, AFailedSaveIsShownUntilASaveSucceedsAndIsRetriedOnceASecond) {
    Frames(10);
    EXPECT_EQ(store->flushes, 10);  // every frame's end while all is well
    EXPECT_FALSE(text->GetEntity().ActiveSelf());

    store->refusal = "preferences store /data/preferences.sqlite3: cannot write 'level': database or disk is full";
    Frames(1);
    Frames(1);  // the notice reads the problem in the frame after the failed flush
    EXPECT_TRUE(text->GetEntity().ActiveSelf());
    EXPECT_EQ(text->GetText(), "progress could not be saved: preferences store /data/preferences.sqlite3: cannot "
                               "write 'level': database or disk is full");
    const int failedAt = store->flushes;
    Frames(49);  // under a second of frames of 0.02 s: no new attempt
    EXPECT_EQ(store->flushes, failedAt);
    Frames(1);
    EXPECT_EQ(store->flushes, failedAt + 1);

    store->refusal.clear();
    Frames(60);  // the next attempt a second on succeeds
    EXPECT_FALSE(text->GetEntity().ActiveSelf());
    EXPECT_TRUE(errors.empty());
}

#pragma once
// KeptList: lets a delayed invocation reach a behaviour's callback list even after the behaviour is gone.
// While the owner lives, a token reaches the owner's own list; when the owner is destroyed, the list's
// contents move into state the tokens share, so pending invocations still run on them and never touch
// freed memory. Declare it right after the list it keeps, so it is destroyed while the list still exists.
#include <memory>
#include <optional>
#include <utility>

namespace TarnFramework::EventRaisers::detail {

template <class List>
class KeptList {
    struct State {
        List* live = nullptr;
        std::optional<List> kept;
    };

public:
    /// What a pending invocation holds on to.
    class Token {
    public:
        /// The owner's list while it lives, afterwards the contents it had when it was destroyed.
        List& Get() const { return state_->live ? *state_->live : *state_->kept; }

    private:
        friend class KeptList;
        explicit Token(std::shared_ptr<State> state) : state_(std::move(state)) {}
        std::shared_ptr<State> state_;
    };

    explicit KeptList(List& live) : state_(std::make_shared<State>()) { state_->live = &live; }
    ~KeptList() {
        state_->kept.emplace(std::move(*state_->live));
        state_->live = nullptr;
    }
    KeptList(const KeptList&) = delete;
    KeptList& operator=(const KeptList&) = delete;

    /// A token for one pending invocation.
    Token Share() const { return Token(state_); }

private:
    std::shared_ptr<State> state_;
};

}  // namespace TarnFramework::EventRaisers::detail

#include "engine/core/Routine.h"

#include <new>
#include <utility>

#include "engine/core/Time.h"

namespace Engine {

namespace {

// Frames are grouped by size in steps of 64 bytes; a few of each size are kept after their routine
// ends, so starting routines in play (a cut, a roll's release) does not allocate each time. Frames
// larger than the largest class come and go through the heap as usual.
constexpr std::size_t kFrameStep = 64;
constexpr std::size_t kFrameClasses = 16;
constexpr int kFramesPerClass = 8;

struct FreeFrame {
    FreeFrame* next;
};

// Set when the thread's pool is gone: frames freed later in the thread's end go straight back to the
// heap. A plain flag, so it can still be read after the pool's destructor has run.
thread_local bool framePoolClosed = false;

// A couple of frames of each size are made with the pool (see PrepareFrames), so that the first
// routine of a size started in play does not allocate either.
constexpr int kFramesMadeAhead = 2;

struct FramePool {
    FreeFrame* heads[kFrameClasses] = {};
    int counts[kFrameClasses] = {};
    FramePool() {
        for (std::size_t c = 0; c < kFrameClasses; ++c)
            for (; counts[c] < kFramesMadeAhead; ++counts[c]) heads[c] = ::new (::operator new((c + 1) * kFrameStep)) FreeFrame{heads[c]};
    }
    ~FramePool() {
        framePoolClosed = true;
        for (FreeFrame*& head : heads)
            while (head) ::operator delete(std::exchange(head, head->next));
    }
};

thread_local FramePool framePool;

std::size_t FrameClass(std::size_t size) { return (size + kFrameStep - 1) / kFrameStep - 1; }

}  // namespace

void Routine::PrepareFrames() {
    if (!framePoolClosed) (void)framePool.counts[0];
}

void* Routine::promise_type::operator new(std::size_t size) {
    const std::size_t c = FrameClass(size);
    if (c >= kFrameClasses || framePoolClosed) return ::operator new(size);
    if (FreeFrame* f = framePool.heads[c]) {
        framePool.heads[c] = f->next;
        --framePool.counts[c];
        return f;
    }
    return ::operator new((c + 1) * kFrameStep);
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
    const std::size_t c = FrameClass(size);
    if (c >= kFrameClasses || framePoolClosed || framePool.counts[c] >= kFramesPerClass) {
        ::operator delete(frame);
        return;
    }
    framePool.heads[c] = ::new (frame) FreeFrame{framePool.heads[c]};
    ++framePool.counts[c];
}

std::suspend_always Routine::promise_type::await_transform(WaitSeconds w) {
    resumeAt = Time::GameTime() + w.seconds;
    waitTime = true;
    return {};
}

void Routine::Resume(double now) {
    if (Done()) return;
    promise_type& p = handle_.promise();
    if (p.waitTime && now + 1e-9 < p.resumeAt) return;
    p.waitTime = false;
    handle_.resume();
    if (p.error) std::rethrow_exception(std::exchange(p.error, nullptr));
}

}  // namespace Engine

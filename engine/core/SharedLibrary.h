#pragma once
// A shared library opened at run time, for back ends that a run without them must never map (their
// libraries cost every start loading and relocation). Once opened it stays open for the rest of the
// run: objects made from it may live until exit.
#include <initializer_list>
#include <string>

namespace Engine {

class SharedLibrary {
public:
    /// Opens the first of `files` that loads. Throws EngineError "<owner>: cannot open <label> (<why>)".
    SharedLibrary(std::string owner, const char* label, std::initializer_list<const char*> files);

    /// The function `symbol` into `into`; throws EngineError "<owner>: <file> has no <symbol>".
    template <class F>
    void Take(const char* symbol, F& into) const {
        into = reinterpret_cast<F>(Symbol(symbol));
    }

private:
    void* Symbol(const char* symbol) const;

    std::string owner_;
    const char* file_ = nullptr;
    void* handle_ = nullptr;
};

}  // namespace Engine

/*
 * Tries the candidate files in order with dlopen and looks up symbols in the first that loads,
 * turning failures into EngineError.
 */
#include "engine/core/SharedLibrary.h"

#include <dlfcn.h>

#include "engine/core/Errors.h"

namespace Engine {

SharedLibrary::SharedLibrary(std::string owner, const char* label, std::initializer_list<const char*> files)
    : owner_(std::move(owner)) {
    std::string why;
    for (const char* file : files) {
        handle_ = dlopen(file, RTLD_NOW | RTLD_LOCAL);
        if (handle_) {
            // Only the pointer is kept, so the names passed in must outlive this object, as string
            // literals do.
            file_ = file;
            return;
        }
        if (const char* error = dlerror()) why += std::string(why.empty() ? "" : "; ") + error;
    }
    throw EngineError(owner_ + ": cannot open " + label + (why.empty() ? "" : " (" + why + ")"));
}

void* SharedLibrary::Symbol(const char* symbol) const {
    void* found = dlsym(handle_, symbol);
    if (!found) throw EngineError(owner_ + ": " + file_ + " has no " + symbol);
    return found;
}

}  // namespace Engine

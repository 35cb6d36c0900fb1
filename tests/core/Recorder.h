/*
 * Gives tests two observers of a runtime: Recorder turns lifecycle callbacks into text entries in
 * the order they arrive, and QuietRuntime gathers unhandled errors as strings a test can assert
 * on. Several recorders may share one journal, where their labels tell the entries apart.
 */
#pragma once
// A behaviour that writes every lifecycle moment it receives into a shared journal.
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Entity.h"
#include "engine/core/Runtime.h"

namespace TestSupport {

using Journal = std::vector<std::string>;

class Recorder : public Engine::Behaviour {
public:
    Recorder(Journal& journal, std::string label) : journal_(journal), label_(std::move(label)) {}

    void OnCreated() override { Write("created"); }
    void OnActivated() override { Write("activated"); }
    void OnFirstFrame() override { Write("first frame"); }
    void OnFrame() override { Write("frame"); }
    void OnPhysicsStep() override { Write("physics step"); }
    void OnDeactivated() override { Write("deactivated"); }
    void OnDestroyed() override { Write("destroyed"); }

    // Label "A" and moment "created" give "A: created".
    void Write(const std::string& moment) { journal_.push_back(label_ + ": " + moment); }

private:
    // Held by reference, so the journal must outlive the recorder, including its final "destroyed"
    // entry.
    Journal& journal_;
    std::string label_;
};

/// A runtime whose unhandled errors are collected instead of printed.
struct QuietRuntime {
    Engine::Runtime runtime;
    std::vector<std::string> errors;
    QuietRuntime() {
        // The handler captures this object's address, so a QuietRuntime must stay in place.
        runtime.SetErrorHandler([this](std::exception_ptr e, const std::string& where) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& ex) {
                errors.push_back(where + ": " + ex.what());
            }
        });
    }
};

}  // namespace TestSupport

#pragma once
// The reactive-streams layer in one include: subjects, observers, disposables, operators, timers,
// per-frame and value-change streams, trigger-begin contacts and binding to an entity's lifetime.
#include "engine/rx/Disposable.h"
#include "engine/rx/Lifetime.h"
#include "engine/rx/Observable.h"
#include "engine/rx/Observer.h"
#include "engine/rx/Streams.h"
#include "engine/rx/Subject.h"
#include "engine/rx/Triggers.h"

/*
 * Runs a stopwatch off the frame-event lists. The constructor adds an action to the list that
 * matches the clock and the destructor removes it from there; both look the list up through
 * Subscription, which works because the type stays the same. The action leads to Tick, which adds
 * the clock's current duration while the timer runs.
 */
#include "util/timer.h"

#include <stdexcept>

#include "platform/engine.h"
#include "util/message_events.h"

namespace pursuit {

Timer::Timer(Engine& engine, TimeType type)
    : engine_(engine), timeType(type), self_(std::make_shared<Timer*>(this)) {
  ActionList* list = Subscription();
  if (!list)
    return;
  tick_ = MakeAction([weak = std::weak_ptr<Timer*>(self_)] {
    if (auto self = weak.lock())
      (*self)->Tick();
  });
  list->Add(tick_);
}

Timer::~Timer() {
  if (ActionList* list = Subscription())
    list->Remove(tick_);
}

ActionList* Timer::Subscription() const {
  switch (timeType) {
    case TimeType::DeltaTime:
    case TimeType::UnscaledDeltaTime:
      return &MessageEvents::Lists(engine_).UpdateEvent;
    case TimeType::FixedDeltaTime:
    case TimeType::FixedUnscaledDeltaTime:
      return &MessageEvents::Lists(engine_).FixedUpdateEvent;
  }
  return nullptr;
}

float Timer::TimeChange(const Engine& engine, TimeType type) {
  // A pointer to a member of Time, left null by a type outside the four, so a single check after
  // the switch covers that case.
  double Time::*clock = nullptr;
  switch (type) {
    case TimeType::DeltaTime:
      clock = &Time::deltaTime;
      break;
    case TimeType::UnscaledDeltaTime:
      clock = &Time::unscaledDeltaTime;
      break;
    case TimeType::FixedDeltaTime:
      clock = &Time::fixedDeltaTime;
      break;
    case TimeType::FixedUnscaledDeltaTime:
      clock = &Time::fixedUnscaledDeltaTime;
      break;
  }
  if (!clock)
    throw std::invalid_argument("Unimplemented TimeType");
  return static_cast<float>(engine.time().*clock);
}

void Timer::Tick() {
  if (running)
    elapsedSeconds = elapsedSeconds + TimeChange(engine_, timeType);
}

}  // namespace pursuit

#include "util/timer.h"

#include <stdexcept>

#include "platform/engine.h"
#include "util/message_events.h"

namespace pursuit {

Timer::Timer(TimeType type) : timeType(type), self_(std::make_shared<Timer*>(this)) {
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
      return &MessageEvents::UpdateEvent;
    case TimeType::FixedDeltaTime:
    case TimeType::FixedUnscaledDeltaTime:
      return &MessageEvents::FixedUpdateEvent;
  }
  return nullptr;
}

float Timer::TimeChange(TimeType type) {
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
  return static_cast<float>(Engine::Current().time().*clock);
}

void Timer::Tick() {
  if (running)
    elapsedSeconds = elapsedSeconds + TimeChange(timeType);
}

}  // namespace pursuit

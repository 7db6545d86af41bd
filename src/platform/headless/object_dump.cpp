/*
 * Turns the engine's state into JSON, one object to a line. WriteDump drives the work: it writes
 * the device line, built from the engine and the effects handed in, and then a line for each game
 * object, found by its own recursion under a given root or by the engine's walk. An object's
 * components all fill one shared ObjectDescription, and what they filled decides which optional
 * keys its line has. ShownText reads the same descriptions, but searches downwards for the first
 * text.
 */
#include "platform/headless/object_dump.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/engine.h"
#include "platform/headless/headless_device.h"
#include "platform/type_name.h"

namespace pursuit {
namespace {

// Floats printed with the digits they really hold (0.1, not 0.10000000149).
double Rounded(float v) {
  // The limit is seven significant digits, so large values are rounded too: 16777216 comes out as
  // 16777220.
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.7g", static_cast<double>(v));
  return std::strtod(buffer, nullptr);
}

nlohmann::ordered_json Triple(Vec3 v) {
  return {Rounded(v.x), Rounded(v.y), Rounded(v.z)};
}

std::string IsoUtc(UtcInstant instant) {
  // std::tm holds nothing finer than a second, so the whole seconds are split off and the
  // remainder is printed as the fraction.
  const auto seconds = std::chrono::time_point_cast<std::chrono::seconds>(instant);
  const auto micros = (instant - seconds).count();
  const std::time_t t = std::chrono::system_clock::to_time_t(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buffer[64];
  // tm_year counts from 1900 and tm_mon from 0: March 2024 is held as 124 and 2.
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                static_cast<int>(micros / 1000));
  return buffer;
}

// A text that is no UTF-8 is written with U+FFFD rather than stopping the dump.
std::string DumpLine(const nlohmann::ordered_json& line) {
  // An indent of -1 adds no line breaks, which keeps each record on one line.
  return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

// The values are matched by position, so their order must follow the fields of DeviceEffects.
DeviceEffects EffectsOf(const HeadlessDevice& device) {
  return {device.GetPlatform(), device.vibrations(), device.keepScreenOn(), device.openedUrls()};
}

nlohmann::ordered_json DescribeDevice(const Engine& engine, const DeviceEffects& device) {
  const Time& time = engine.time();
  nlohmann::ordered_json scenes = nlohmann::ordered_json::array();
  for (const Scene* s : engine.scenes().LoadedScenes())
    scenes.push_back(s->name());
  const Scene* active = engine.scenes().GetActiveScene();
  // The services the engine runs on: the headless device's own, or a track replayed instead.
  const LocationService& service = engine.location();
  nlohmann::ordered_json location = {{"status", LocationStatusName(service.Status())}};
  // Without a running service the coordinates are left out, so a reader must treat both keys as
  // optional.
  if (service.Status() == LocationStatus::Running) {
    location["latitude"] = Rounded(service.LastFix().latitude);
    location["longitude"] = Rounded(service.LastFix().longitude);
  }
  nlohmann::ordered_json d;
  // Rounds to millionths, so that summed steps print cleanly: 0.30000000000000004 becomes 0.3.
  auto micro = [](double seconds) { return std::round(seconds * 1e6) / 1e6; };
  d["clock"] = {
      {"game", micro(time.time)}, {"real", micro(time.unscaledTime)}, {"utc", IsoUtc(time.utcNow)}};
  d["frame"] = time.frameCount;
  d["scene"] = active ? active->name() : "";
  d["scenes"] = scenes;
  d["platform"] = PlatformName(device.platform);
  d["location"] = location;
  d["compass"] = Rounded(engine.compass().TrueHeading());
  d["vibrations"] = device.vibrations;
  d["keepScreenOn"] = device.keepScreenOn;
  d["openedUrls"] = device.openedUrls;
  return {{"device", d}};
}

nlohmann::ordered_json DescribeObject(const GameObject& object) {
  ObjectDescription description;
  nlohmann::ordered_json components = nlohmann::ordered_json::array();
  for (const auto& c : object.components()) {
    // typeid on a reference to a polymorphic class gives the object's own class, so the derived
    // names are listed.
    const Component& component = *c;
    components.push_back(ReadableTypeName(typeid(component)));
    component.Describe(description);
  }
  const Transform& t = object.transform();
  // An ordered_json keeps keys as they were inserted, so the order of the statements below is the
  // order in the output.
  nlohmann::ordered_json line;
  line["path"] = object.Path();
  line["active"] = object.activeInHierarchy();
  line["components"] = components;
  line["position"] = Triple(t.position());
  line["rotation"] = Rounded(t.rotation());
  line["scale"] = Triple(t.localScale);
  if (description.text)
    line["text"] = *description.text;
  if (description.color) {
    const Color c = *description.color;
    line["color"] = {Rounded(c.r), Rounded(c.g), Rounded(c.b), Rounded(c.a)};
  }
  if (description.sprite)
    line["sprite"] = *description.sprite;
  if (description.value)
    line["value"] = Rounded(*description.value);
  if (description.fill)
    line["fill"] = Rounded(*description.fill);
  if (description.isOn)
    line["isOn"] = *description.isOn;
  if (description.interactable)
    line["interactable"] = *description.interactable;
  if (description.rect) {
    const Rect r = *description.rect;
    line["rect"] = {Rounded(r.x), Rounded(r.y), Rounded(r.width), Rounded(r.height)};
  }
  return line;
}

// The object's own text wins; otherwise the children are searched depth first, in order. Inactive
// children are skipped with all below them, but the starting object is not tested, so a caller
// that cares must check it. A text that is present but empty still ends the search.
std::optional<std::string> ShownText(const GameObject& object) {
  ObjectDescription description;
  for (const auto& c : object.components())
    c->Describe(description);
  if (description.text)
    return description.text;
  for (const auto& child : object.children()) {
    if (!child->activeInHierarchy())
      continue;
    if (auto text = ShownText(*child))
      return text;
  }
  return std::nullopt;
}

void WriteDump(std::ostream& out, const Engine& engine, const DeviceEffects& device,
               const GameObject* subtree) {
  out << DumpLine(DescribeDevice(engine, device)) << '\n';
  // A lambda cannot name itself, so it gets itself as an argument; the recursive call needs the
  // return type spelled out. Unlike ShownText, this walk includes inactive children.
  auto walk = [&](auto& self, const GameObject& o) -> void {
    out << DumpLine(DescribeObject(o)) << '\n';
    for (const auto& child : o.children())
      self(self, *child);
  };
  if (subtree) {
    walk(walk, *subtree);
  } else {
    engine.ForEachObject([&](GameObject& o) { out << DumpLine(DescribeObject(o)) << '\n'; });
  }
  // Lets a reader at the other end of a pipe see the whole dump while the script goes on.
  out.flush();
}

}  // namespace pursuit

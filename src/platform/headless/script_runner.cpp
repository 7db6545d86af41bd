/*
 * Runs a text script against the engine, one command to a line. Parse checks every line before the
 * first one executes, using a table that maps each command name to a validator and an action. The
 * actions rely on that check: they convert words to numbers without testing the result again. They
 * act on the device, the engine and the frame driver, and throw ScriptFailure when the engine's
 * state does not allow the command; Run reports that and stops. Extra commands must be added
 * before Run, because Parse refuses names it does not find in the table.
 */
#include "platform/headless/script_runner.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <sstream>

#include "platform/engine.h"
#include "platform/headless/frame_driver.h"
#include "platform/headless/headless_device.h"
#include "platform/headless/object_dump.h"
#include "platform/input_field.h"
#include "platform/rect_transform.h"

namespace pursuit {
namespace {

// Real seconds, used by until and ready when the line gives no time-out.
constexpr double kDefaultUntilTimeout = 10;
// Beyond these a run could never finish: a year of waiting, a billion frames.
constexpr double kMaxSeconds = 365.0 * 24 * 3600;
// A double holds whole numbers of this size exactly, so the frames command loses nothing when it
// converts the count to an integer.
constexpr double kMaxFrames = 1e9;
// The bounds of touch arguments.
constexpr int kMaxFinger = 99;
constexpr double kMaxPixel = 1e6;

// Accepts a word only if all of it is a finite number. For "12px" std::stod stops after two
// characters, and 2 is not the word's length of 4, so it is refused. "inf" and "nan" parse but
// fail the finite test.
std::optional<double> Number(const std::string& word) {
  if (word.empty())
    return std::nullopt;
  std::size_t used = 0;
  try {
    const double v = std::stod(word, &used);
    if (used != word.size() || !std::isfinite(v))
      return std::nullopt;
    return v;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The stream's default of six significant digits applies: 10 prints as "10", and the year's limit
// of 31536000 as "3.1536e+07".
std::string FormatSeconds(double seconds) {
  std::ostringstream text;
  text << seconds;
  return text.str();
}

std::string Trim(const std::string& s) {
  // The carriage return is among the blanks because std::getline leaves it at the end of each line
  // of a script with CRLF endings.
  const auto begin = s.find_first_not_of(" \t\r");
  if (begin == std::string::npos)
    return "";
  const auto end = s.find_last_not_of(" \t\r");
  return s.substr(begin, end - begin + 1);
}

// This and the other Need functions return the problem to report, so an empty optional means the
// line is fine. Validators follow the same convention.
std::optional<std::string> NeedWords(const ScriptLine& line, std::size_t min, std::size_t max,
                                     const char* usage) {
  if (line.words.size() < min || line.words.size() > max)
    return std::string("usage: ") + usage;
  return std::nullopt;
}

// Checking starts at word `from`, so a leading keyword can be passed over, as touch does with its
// action.
std::optional<std::string> NeedNumbers(const ScriptLine& line, std::size_t from,
                                       const char* usage) {
  for (std::size_t i = from; i < line.words.size(); ++i) {
    if (!Number(line.words[i]))
      return "'" + line.words[i] + "' is not a number; usage: " + usage;
  }
  return std::nullopt;
}

// Seconds the runner can wait: from 0 to a year.
std::optional<std::string> NeedSeconds(const std::string& word, const char* usage) {
  const auto v = Number(word);
  if (!v || *v < 0 || *v > kMaxSeconds)
    return "'" + word + "' is not a number of seconds from 0 to " + FormatSeconds(kMaxSeconds) +
           "; usage: " + usage;
  return std::nullopt;
}

// The text after a line's first word (the name), as written; quotes stay where they are, but
// a quoted name is skipped whole.
std::string AfterFirstWord(const std::string& rest) {
  std::size_t i = 0;
  if (!rest.empty() && rest[0] == '"') {
    for (i = 1; i < rest.size() && rest[i] != '"'; ++i) {
      // An escaped quote does not end the name.
      if (rest[i] == '\\')
        ++i;
    }
    ++i;
  } else {
    i = rest.find_first_of(" \t");
  }
  // For a lone word i is npos, and substr would throw on a start beyond the end.
  return i >= rest.size() ? "" : Trim(rest.substr(i));
}

// The until command's words: NAME, then optional TEXT and TIMEOUT. A last unquoted word that is
// a number is the time-out; quote a text that looks like a number.
struct UntilArgs {
  std::string name;
  std::optional<std::string> text;
  double timeout = kDefaultUntilTimeout;
};

// `Score 5` waits up to 5 s for the object alone; `Score "5"` waits the default time for the text
// 5; `Score hello 3` has both. An unquoted number last that is out of range makes the line invalid
// rather than becoming the text. `quoted` is read only when there are two or more words, because
// Parse has already taken the quotes off the rest of a line with a lone quoted name.
std::optional<UntilArgs> ParseUntil(const ScriptLine& line, const std::vector<bool>& quoted) {
  const auto& w = line.words;
  if (w.empty() || w.size() > 3)
    return std::nullopt;
  UntilArgs args{w[0], std::nullopt, kDefaultUntilTimeout};
  // One past the last word that is not the time-out: 1 means a name only, 2 a name and a text.
  std::size_t textEnd = w.size();
  if (w.size() >= 2 && !quoted[w.size() - 1]) {
    if (auto t = Number(w.back())) {
      if (*t < 0 || *t > kMaxSeconds)
        return std::nullopt;
      args.timeout = *t;
      textEnd = w.size() - 1;
    }
  }
  if (textEnd == 3)
    return std::nullopt;  // three words need a numeric time-out last
  if (textEnd == 2)
    args.text = w[1];
  return args;
}

// Which words of a line were written in quotes.
std::vector<bool> QuotedWords(const std::string& text) {
  std::vector<bool> quoted;
  bool inWord = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ' || c == '\t') {
      inWord = false;
      continue;
    }
    if (!inWord) {
      // Only a quote that opens the word counts; in `a"b` it is an ordinary character.
      quoted.push_back(c == '"');
      inWord = true;
      if (c == '"') {
        // Jumps over the quoted text, so that blanks inside it start no new word. It stops on the
        // closing quote, which the outer loop then steps past.
        for (++i; i < text.size() && text[i] != '"'; ++i) {
          if (text[i] == '\\')
            ++i;
        }
      }
    }
  }
  return quoted;
}

}  // namespace

// Splits at blanks and tabs, with double quotes holding a word together. The result is empty as an
// optional when a quote is never closed, which differs from an empty list for a blank text.
std::optional<std::vector<std::string>> SplitWords(const std::string& text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
      ++i;
    if (i >= text.size())
      break;
    std::string word;
    if (text[i] == '"') {
      ++i;
      bool closed = false;
      while (i < text.size()) {
        // Inside quotes a backslash makes the next character literal, whatever it is: `"a\"b"`
        // gives a"b, and `\n` gives a plain n. Outside quotes a backslash has no special meaning.
        if (text[i] == '\\' && i + 1 < text.size()) {
          word += text[i + 1];
          i += 2;
        } else if (text[i] == '"') {
          ++i;
          closed = true;
          break;
        } else {
          word += text[i++];
        }
      }
      if (!closed)
        return std::nullopt;
    } else {
      while (i < text.size() && text[i] != ' ' && text[i] != '\t')
        word += text[i++];
    }
    // Reached for `""` too, so a script can pass an empty word.
    words.push_back(word);
  }
  return words;
}

ScriptRunner::ScriptRunner(Engine& engine, HeadlessDevice& device, FrameDriver& frames,
                           std::ostream& out, std::ostream& err)
    : engine_(engine), device_(device), frames_(frames), out_(out), err_(err) {
  // The built-in commands are in the table from the start, so a later AddCommand with one of their
  // names replaces that entry.
  AddBuiltins();
}

void ScriptRunner::AddCommand(const std::string& name, Validate validate, Execute execute) {
  commands_[name] = {std::move(validate), std::move(execute)};
}

GameObject* ScriptRunner::Lookup(const std::string& name) const {
  return engine_.Find(name);
}

// Returns 0 when the script ends or quits, 1 when a command fails, and 2 when a line is malformed,
// in which case nothing has been executed.
int ScriptRunner::Run(std::istream& script) {
  const auto lines = Parse(script);
  if (!lines)
    return 2;
  for (const ScriptLine& line : *lines) {
    // Ends the run here, though the lines after it have already been checked and must be valid as
    // well.
    if (line.command == "quit")
      return 0;
    try {
      // The name is in the table, since Parse drops unknown commands and then refuses the whole
      // script.
      commands_.at(line.command).execute(line);
    } catch (const ScriptFailure& failure) {
      // Sends out earlier dumps first, so that they come before the message when both streams go
      // to the same place.
      out_.flush();
      err_ << "script line " << line.number << " (" << line.command << "): " << failure.what()
           << '\n';
      return 1;
    }
  }
  return 0;
}

// Goes on after a bad line, so one run reports the problems of all lines; a single one is enough
// to refuse the script.
std::optional<std::vector<ScriptLine>> ScriptRunner::Parse(std::istream& script) {
  std::vector<ScriptLine> lines;
  std::string raw;
  int number = 0;
  bool malformed = false;
  while (std::getline(script, raw)) {
    // Blank and comment lines count too, so the number matches what an editor shows.
    ++number;
    std::string text = Trim(raw);
    if (text.empty() || text[0] == '#')
      continue;
    ScriptLine line;
    line.number = number;
    const auto space = text.find_first_of(" \t");
    line.command = text.substr(0, space);
    const std::string after = space == std::string::npos ? "" : Trim(text.substr(space));
    auto words = SplitWords(after);
    auto it = commands_.find(line.command);
    std::optional<std::string> problem;
    if (!words) {
      problem = "a quote is not closed";
    } else if (it == commands_.end()) {
      problem = "unknown command '" + line.command + "'";
    } else {
      line.words = *words;
      line.rest = after;
      // A lone quoted argument loses its quotes in rest as well. The word count matters: `"a" "b"`
      // also begins and ends with a quote, but must stay as written.
      if (line.rest.size() >= 2 && line.rest.front() == '"' && line.rest.back() == '"' &&
          line.words.size() == 1) {
        line.rest = line.words[0];
      }
      // Words and rest must be set by now, because the until validator reads both.
      problem = it->second.validate(line);
    }
    if (problem) {
      err_ << "script line " << number << ": " << *problem << '\n';
      malformed = true;
      continue;
    }
    lines.push_back(std::move(line));
  }
  if (malformed)
    return std::nullopt;
  return lines;
}

void ScriptRunner::Until(const ScriptLine& line) {
  // Can be dereferenced because the validator has accepted the same words and rest.
  const auto args = *ParseUntil(line, QuotedWords(line.rest));
  // The time-out runs on the real clock even if the engine's clock is simulated, where frames do
  // not sleep and game time can run far ahead.
  const auto start = std::chrono::steady_clock::now();
  // Leaves in `shown` the reason for the latest miss, which ends up in the failure message.
  auto satisfied = [&](std::string& shown) {
    // Looked up afresh on each try, since a frame may create, remove or deactivate the object.
    GameObject* o = Lookup(args.name);
    if (!o || !o->activeInHierarchy()) {
      shown = o ? "it is inactive" : "there is no such object";
      return false;
    }
    if (!args.text)
      return true;
    const auto text = ShownText(*o);
    shown = text ? "it shows \"" + *text + "\"" : "it shows no text";
    // Part of the text is enough here, whereas expect compares the whole.
    return text && text->find(*args.text) != std::string::npos;
  };
  std::string shown;
  // The test comes before the first frame, so a condition already met costs no frame and a
  // time-out of 0 makes a single check.
  while (!satisfied(shown)) {
    const double waited =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (waited >= args.timeout) {
      throw ScriptFailure("'" + args.name + "'" +
                          (args.text ? " never showed \"" + *args.text + "\"" : " never came up") +
                          " within " + FormatSeconds(args.timeout) + " s; " + shown);
    }
    frames_.RunFrame();
  }
}

// An empty result means a tap would reach the control; otherwise it is the reason for the failure
// message.
std::string ScriptRunner::WhyNotTappable(const std::string& name) const {
  GameObject* o = Lookup(name);
  if (!o || !o->activeInHierarchy())
    return "no active control named '" + name + "'";
  auto* rect = o->GetComponent<RectTransform>();
  if (!rect)
    return "'" + name + "' is not a user-interface control";
  GameObject* top = engine_.pointers().TopMostAt(rect->ScreenRect().Center());
  // Climbs from whatever lies on top at the control's centre. A hit on a descendant, such as a
  // label inside a button, therefore counts as a hit on the control.
  for (GameObject* p = top; p; p = p->parent()) {
    if (p == o)
      return "";
  }
  return "'" + name + "' cannot be tapped: " +
         (top ? "'" + top->Path() + "' covers it" : "nothing there takes touches");
}

// Waits as Until does, on the real clock with the test first, but for the control to be reachable
// by touch and not merely active. It does not tap.
void ScriptRunner::Ready(const std::string& name, double timeout) {
  const auto start = std::chrono::steady_clock::now();
  std::string why;
  while (!(why = WhyNotTappable(name)).empty()) {
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= timeout)
      throw ScriptFailure("'" + name + "' never took a tap within " + FormatSeconds(timeout) +
                          " s; " + why);
    frames_.RunFrame();
  }
}

void ScriptRunner::Tap(const std::string& name) {
  if (const std::string why = WhyNotTappable(name); !why.empty())
    throw ScriptFailure(why);
  // Neither the object nor its rectangle can be null: WhyNotTappable has just ruled out both, and
  // no frame has run since.
  const Vec2 at = Lookup(name)->GetComponent<RectTransform>()->ScreenRect().Center();
  // Takes the lowest free finger, so a touch the script is holding stays undisturbed: with finger
  // 0 down, the tap uses 1.
  int finger = 0;
  while (device_.FingerDown(finger))
    ++finger;
  device_.TouchDown(finger, at);
  // The engine gets one frame with the finger down and another after it lifts, so press and
  // release are not squeezed into the same frame. Both use the position measured before the press,
  // even if the control moves.
  frames_.RunFrame();
  device_.TouchUp(finger, at);
  frames_.RunFrame();
}

// The validators here capture nothing and judge only the words of the line, because they run
// before any command has changed the engine. Whether an object exists is tested by the actions,
// when their turn comes.
void ScriptRunner::AddBuiltins() {
  AddCommand(
      "frames",
      [](const ScriptLine& l) {
        if (auto p = NeedWords(l, 1, 1, "frames N"))
          return p;
        const auto n = Number(l.words[0]);
        if (!n || *n < 0 || std::floor(*n) != *n || *n > kMaxFrames)
          return std::optional<std::string>("usage: frames N, a whole number from 0 to 1e9");
        return std::optional<std::string>();
      },
      [this](const ScriptLine& l) {
        const auto n = static_cast<std::int64_t>(*Number(l.words[0]));
        for (std::int64_t i = 0; i < n; ++i)
          frames_.RunFrame();
      });
  // Measured on the engine's unscaled time, unlike the time-outs of until and ready.
  AddCommand(
      "wait",
      [](const ScriptLine& l) {
        if (auto p = NeedWords(l, 1, 1, "wait SECONDS"))
          return p;
        return NeedSeconds(l.words[0], "wait SECONDS");
      },
      [this](const ScriptLine& l) { frames_.RunFor(*Number(l.words[0])); });
  AddCommand(
      "until",
      [](const ScriptLine& l) -> std::optional<std::string> {
        if (!ParseUntil(l, QuotedWords(l.rest)))
          return "usage: until NAME [TEXT] [TIMEOUT]";
        return std::nullopt;
      },
      [this](const ScriptLine& l) { Until(l); });
  // The second word is always taken as the time-out, so unlike until a word that is no number is
  // an error.
  AddCommand(
      "ready",
      [](const ScriptLine& l) {
        if (auto p = NeedWords(l, 1, 2, "ready NAME [TIMEOUT]"))
          return p;
        // The same bound as until's, or a control that never comes up would hold the run.
        return l.words.size() > 1 ? NeedSeconds(l.words[1], "ready NAME [TIMEOUT]") : std::nullopt;
      },
      [this](const ScriptLine& l) {
        Ready(l.words[0], l.words.size() > 1 ? *Number(l.words[1]) : kDefaultUntilTimeout);
      });
  AddCommand(
      "tap", [](const ScriptLine& l) { return NeedWords(l, 1, 1, "tap NAME"); },
      [this](const ScriptLine& l) { Tap(l.words[0]); });
  AddCommand(
      "type", [](const ScriptLine& l) { return NeedWords(l, 1, 1000, "type NAME TEXT"); },
      [this](const ScriptLine& l) {
        const std::string& name = l.words[0];
        GameObject* o = Lookup(name);
        InputField* field = o && o->activeInHierarchy() ? o->GetComponent<InputField>() : nullptr;
        if (!field)
          throw ScriptFailure("no active input field named '" + name + "'");
        if (!field->interactable)
          throw ScriptFailure("'" + name + "' takes no typing");
        // The text is the rest of the line after the name; one quoted word loses its quotes.
        std::string text = AfterFirstWord(l.rest);
        // With exactly two words the split word is used, so quotes and escapes are resolved. With
        // more, the raw text stands: `type Name a "b"` types the quotes too.
        if (l.words.size() == 2)
          text = l.words[1];
        field->Type(text);
      });
  AddCommand(
      "gps",
      [](const ScriptLine& l) -> std::optional<std::string> {
        if (l.words.size() == 1 && (l.words[0] == "off" || l.words[0] == "failed"))
          return std::nullopt;
        if (auto p = NeedWords(l, 2, 2, "gps LAT LON | gps off | gps failed"))
          return p;
        if (auto p = NeedNumbers(l, 0, "gps LAT LON | gps off | gps failed"))
          return p;
        // Dereferencing is fine only after the two checks above have made sure of exactly two
        // words, both numbers.
        if (std::fabs(*Number(l.words[0])) > 90 || std::fabs(*Number(l.words[1])) > 180) {
          return "latitude must be within ±90 and longitude within ±180";
        }
        return std::nullopt;
      },
      [this](const ScriptLine& l) {
        if (l.words[0] == "off") {
          device_.SetLocationOff();
          return;
        }
        if (l.words[0] == "failed") {
          device_.SetLocationFailed();
          return;
        }
        LocationFix fix;
        fix.latitude = static_cast<float>(*Number(l.words[0]));
        fix.longitude = static_cast<float>(*Number(l.words[1]));
        // Taken from the engine's UTC time, the one the dump prints, so fix and dump agree.
        fix.timestamp =
            std::chrono::duration<double>(engine_.time().utcNow.time_since_epoch()).count();
        fix.horizontalAccuracy = 5;
        device_.SetFix(fix);
      });
  AddCommand(
      "permission",
      [](const ScriptLine& l) -> std::optional<std::string> {
        if (l.words.size() == 1 && (l.words[0] == "granted" || l.words[0] == "denied"))
          return std::nullopt;
        return "usage: permission granted|denied";
      },
      [this](const ScriptLine& l) { device_.AnswerPermissions(l.words[0] == "granted"); });
  AddCommand(
      "compass",
      [](const ScriptLine& l) {
        if (auto p = NeedWords(l, 1, 1, "compass DEGREES"))
          return p;
        return NeedNumbers(l, 0, "compass DEGREES");
      },
      [this](const ScriptLine& l) {
        // std::fmod keeps the sign of its first argument, hence the full turn added first: -90
        // becomes 270, and 450 becomes 90.
        device_.SetHeading(static_cast<float>(std::fmod(*Number(l.words[0]) + 360.0, 360.0)));
      });
  AddCommand(
      "touch",
      [](const ScriptLine& l) -> std::optional<std::string> {
        const char* usage = "touch down|move|up FINGER X Y";
        if (auto p = NeedWords(l, 4, 4, usage))
          return p;
        if (l.words[0] != "down" && l.words[0] != "move" && l.words[0] != "up") {
          return std::string("usage: ") + usage;
        }
        // Starts at word 1, because word 0 is the action.
        if (auto p = NeedNumbers(l, 1, usage))
          return p;
        // Converted to an int and to floats below: out of range would be undefined.
        const double finger = *Number(l.words[1]);
        if (finger < 0 || finger > kMaxFinger || std::floor(finger) != finger)
          return "'" + l.words[1] + "' is not a finger (0 to " + std::to_string(kMaxFinger) +
                 "); usage: " + usage;
        for (std::size_t i = 2; i < 4; ++i) {
          if (std::fabs(*Number(l.words[i])) > kMaxPixel)
            return "'" + l.words[i] + "' is off every screen; usage: " + usage;
        }
        return std::nullopt;
      },
      [this](const ScriptLine& l) {
        const int finger = static_cast<int>(*Number(l.words[1]));
        const Vec2 at{static_cast<float>(*Number(l.words[2])),
                      static_cast<float>(*Number(l.words[3]))};
        // The validator admits just these three actions. No frame runs here, unlike in tap, so the
        // script's own frames or wait lines decide how long a finger stays down.
        if (l.words[0] == "down")
          device_.TouchDown(finger, at);
        if (l.words[0] == "move")
          device_.TouchMove(finger, at);
        if (l.words[0] == "up")
          device_.TouchUp(finger, at);
      });
  AddCommand(
      "dump", [](const ScriptLine& l) { return NeedWords(l, 0, 1, "dump [NAME]"); },
      [this](const ScriptLine& l) {
        // Stays null when no name is given, which makes WriteDump cover all loaded scenes.
        const GameObject* subtree = nullptr;
        if (!l.words.empty()) {
          subtree = Lookup(l.words[0]);
          if (!subtree)
            throw ScriptFailure("no object named '" + l.words[0] + "' to dump");
        }
        WriteDump(out_, engine_, EffectsOf(device_), subtree);
      });
  AddCommand(
      "expect", [](const ScriptLine& l) { return NeedWords(l, 1, 1000, "expect NAME TEXT"); },
      [this](const ScriptLine& l) {
        const std::string& name = l.words[0];
        std::string expected = AfterFirstWord(l.rest);
        if (l.words.size() == 2)
          expected = l.words[1];
        // Checks once and runs no frames, so a script puts until first if the text may come later.
        // The object only has to exist; it may be inactive.
        GameObject* o = Lookup(name);
        if (!o)
          throw ScriptFailure("no object named '" + name + "'");
        const auto shown = ShownText(*o);
        if (!shown || *shown != expected) {
          throw ScriptFailure("'" + name + "' shows " + (shown ? "\"" + *shown + "\"" : "no text") +
                              ", expected \"" + expected + "\"");
        }
      });
  AddCommand(
      "log", [](const ScriptLine& l) { return NeedWords(l, 0, 0, "log"); },
      [this](const ScriptLine&) {
        for (const auto& e : engine_.log().Entries()) {
          out_ << '[' << LogLevelName(e.level) << "] " << e.text << '\n';
        }
        out_.flush();
      });
  // The action is empty because Run stops on the name before executing it. The entry is still
  // needed for Parse to know the command and refuse arguments.
  AddCommand(
      "quit", [](const ScriptLine& l) { return NeedWords(l, 0, 0, "quit"); },
      [](const ScriptLine&) {});
}

}  // namespace pursuit

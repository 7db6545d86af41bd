// Reads a headless script (one command a line) and runs it against the engine.
#pragma once

#include <functional>
#include <istream>
#include <map>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace pursuit {

class Engine;
class FrameDriver;
class GameObject;
class HeadlessDevice;

struct ScriptLine {
  int number = 0;
  std::string command;
  // Words after the command; a word in double quotes may hold spaces (\" and \\ escape).
  std::vector<std::string> words;
  // Everything after the command, trimmed, one surrounding pair of quotes removed.
  std::string rest;
};

// A check of the script failed (exit status 1).
class ScriptFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ScriptRunner {
 public:
  // Returns the reason a line is malformed, or nothing when it is fine.
  using Validate = std::function<std::optional<std::string>(const ScriptLine&)>;
  // Throws ScriptFailure when a check fails.
  using Execute = std::function<void(const ScriptLine&)>;

  ScriptRunner(Engine& engine, HeadlessDevice& device, FrameDriver& frames, std::ostream& out,
               std::ostream& err);

  // Adds (or replaces) a command; the entry point adds the game's own this way.
  void AddCommand(const std::string& name, Validate validate, Execute execute);

  // Exit status: 0 ran through (or quit), 1 a check failed, 2 the script is malformed (nothing
  // of it runs then).
  int Run(std::istream& script);
  // Reads and checks every line without running any; the problems go to the error stream, one
  // line each. Nothing when the script is malformed.
  std::optional<std::vector<ScriptLine>> Parse(std::istream& script);

  // The active object with this name or path, else an inactive one, else nullptr.
  GameObject* Lookup(const std::string& name) const;
  Engine& engine() { return engine_; }
  FrameDriver& frames() { return frames_; }

 private:
  struct Command {
    Validate validate;
    Execute execute;
  };
  void AddBuiltins();
  void Until(const ScriptLine& line);
  void Tap(const std::string& name);

  Engine& engine_;
  HeadlessDevice& device_;
  FrameDriver& frames_;
  std::ostream& out_;
  std::ostream& err_;
  std::map<std::string, Command> commands_;
};

// Splits a line into words, honouring double quotes. Returns nothing for an unclosed quote.
std::optional<std::vector<std::string>> SplitWords(const std::string& text);

}  // namespace pursuit

/*
 * Encodes drawing commands into one stream of numbers and one buffer of strings. Each public
 * drawing method appends its command code, then its operands in the order the DrawOp table gives,
 * so reordering the pushes here breaks whoever reads the stream. Texts, paths and addresses go
 * through Intern, which leaves only an index among the numbers.
 */
#include "platform/web/draw_list.h"

namespace pursuit {

// All three are emptied together: an index_ kept past strings_ would hand out numbers of strings
// that are gone.
void DrawList::Reset() {
  numbers_.clear();
  strings_.clear();
  index_.clear();
}

void DrawList::Push(Color c) {
  numbers_.insert(numbers_.end(), {c.r, c.g, c.b, c.a});
}

void DrawList::Push(const Rect& r) {
  numbers_.insert(numbers_.end(), {r.x, r.y, r.width, r.height});
}

// Numbers strings by first use: "a", "b", "a" yields 0, 1, 0 and stores two strings. The size is
// read before the insertion, so a new index equals the string's place in strings_.
float DrawList::Intern(const std::string& text) {
  auto [it, added] = index_.try_emplace(text, static_cast<int>(index_.size()));
  if (added) {
    strings_ += text;
    strings_.push_back('\0');
  }
  return static_cast<float>(it->second);
}

void DrawList::Clear(Color c) {
  Push(DrawOp::Clear);
  Push(c);
}

void DrawList::FillRect(const Rect& r, Color c) {
  Push(DrawOp::Rect);
  Push(r);
  Push(c);
}

void DrawList::Picture(const std::string& path, const Rect& r, Color tint, float fill) {
  Push(DrawOp::Image);
  numbers_.push_back(Intern(path));
  Push(r);
  Push(tint);
  numbers_.push_back(fill);
}

void DrawList::Label(const std::string& text, const Rect& r, float size, Color c, bool fromLeft,
                     Color outline) {
  Push(DrawOp::Text);
  numbers_.push_back(Intern(text));
  Push(r);
  numbers_.push_back(size);
  Push(c);
  numbers_.push_back(fromLeft ? 1.0f : 0.0f);
  Push(outline);
}

void DrawList::Sprite(const std::string& path, Vec2 centre, Vec2 size, float turn, Color tint) {
  Push(DrawOp::Sprite);
  numbers_.push_back(Intern(path));
  numbers_.insert(numbers_.end(), {centre.x, centre.y, size.x, size.y, turn});
  Push(tint);
}

void DrawList::Line(const std::vector<Vec2>& points, float width, Color start, Color end) {
  Push(DrawOp::Line);
  numbers_.push_back(static_cast<float>(points.size()));
  numbers_.push_back(width);
  Push(start);
  Push(end);
  for (const Vec2 p : points)
    numbers_.insert(numbers_.end(), {p.x, p.y});
}

void DrawList::Tile(const std::string& url, Vec2 northWest, Vec2 east, Vec2 south) {
  Push(DrawOp::Tile);
  numbers_.push_back(Intern(url));
  numbers_.insert(numbers_.end(), {northWest.x, northWest.y, east.x, east.y, south.x, south.y});
}

void DrawList::Cells(const Rect& r, Color dark, int columns, const std::vector<bool>& cells) {
  if (columns <= 0)
    return;
  // Integer division drops an unfinished last row: 10 cells in 4 columns send 2 rows and 8 flags.
  const int rows = static_cast<int>(cells.size()) / columns;
  Push(DrawOp::Cells);
  Push(r);
  Push(dark);
  numbers_.insert(numbers_.end(), {static_cast<float>(columns), static_cast<float>(rows)});
  for (std::size_t i = 0; i < static_cast<std::size_t>(rows * columns); ++i)
    numbers_.push_back(cells[i] ? 1.0f : 0.0f);
}

}  // namespace pursuit

// One frame's drawing as a flat list of numbers and a table of strings, so the page's canvas
// code gets the whole frame in one crossing instead of one call per object.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/vector_math.h"

namespace pursuit {

// Coordinates are the engine's screen pixels (origin bottom-left, y up); strings are indexes
// into the string table. Each command is its code followed by its numbers:
//   Clear   r g b a
//   Rect    x y w h r g b a
//   Image   picture x y w h r g b a fill          (fill: the part drawn, from the left)
//   Text    text x y w h size r g b a align       (align: 0 centred, 1 from the left;
//           or og ob oa                           o: the outline round the letters, alpha 0
//                                                 for none)
//   Sprite  picture cx cy w h turn r g b a       (w h: one world unit at the object's scale;
//                                                 the page sizes the picture in units;
//                                                 turn: degrees anticlockwise)
//   Line    count width r0 g0 b0 a0 r1 g1 b1 a1 x y ...
//   Tile    address x y ux uy vx vy              (north-west corner, east and south edges)
//   Cells   x y w h r g b a columns rows c ...   (one 0 or 1 a cell, row by row from the top)
enum class DrawOp { Clear = 1, Rect, Image, Text, Sprite, Line, Tile, Cells };

class DrawList {
 public:
  void Clear(Color c);
  void FillRect(const Rect& r, Color c);
  void Picture(const std::string& path, const Rect& r, Color tint, float fill);
  static constexpr Color kNoOutline{0, 0, 0, 0};
  void Label(const std::string& text, const Rect& r, float size, Color c, bool fromLeft,
             Color outline = kNoOutline);
  void Sprite(const std::string& path, Vec2 centre, Vec2 size, float turn, Color tint);
  void Line(const std::vector<Vec2>& points, float width, Color start, Color end);
  void Tile(const std::string& url, Vec2 northWest, Vec2 east, Vec2 south);
  void Cells(const Rect& r, Color dark, int columns, const std::vector<bool>& cells);

  void Reset();
  const std::vector<float>& numbers() const { return numbers_; }
  // The strings joined, each ended by a zero byte.
  const std::string& strings() const { return strings_; }
  int stringCount() const { return static_cast<int>(index_.size()); }

 private:
  void Push(DrawOp op) { numbers_.push_back(static_cast<float>(op)); }
  void Push(Color c);
  void Push(const Rect& r);
  float Intern(const std::string& text);

  std::vector<float> numbers_;
  std::string strings_;
  std::unordered_map<std::string, int> index_;
};

}  // namespace pursuit

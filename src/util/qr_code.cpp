/*
 * Turns text into a grid of QR modules. EncodeQrCode picks the smallest version with room, packs
 * the text into data codewords, adds Reed-Solomon codewords per block and interleaves the blocks.
 * The function patterns must be drawn on the Matrix before the data, because PlaceData and
 * ApplyMask skip the modules marked there. Each mask is then tried on that same matrix, scored by
 * Penalty and taken off again, and the best one is applied last.
 */
#include "util/qr_code.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace pursuit {
namespace {

// Error correction level L, versions 1 to 6: data codewords, error correction codewords per
// block, and blocks (all of one length in these versions).
struct VersionSpec {
  int dataCodewords;
  int eccPerBlock;
  int blocks;
};
// Indexed by version minus 1. Data codewords count all blocks together, correction codewords one
// block: version 6 holds 136 + 2 * 18 = 172 in all.
constexpr std::array<VersionSpec, 6> kVersions{
    {{19, 7, 1}, {34, 10, 1}, {55, 15, 1}, {80, 20, 1}, {108, 26, 1}, {136, 18, 2}}};

// GF(256) with the QR polynomial x^8 + x^4 + x^3 + x^2 + 1.
std::uint8_t Multiply(std::uint8_t a, std::uint8_t b) {
  // Works from the top bit of b down: each round doubles r, folds a bit pushed out of the byte
  // back in with 0x11D, then adds a if b has that bit. 0x80 times 2 gives 0x100 ^ 0x11D = 0x1D.
  int r = 0;
  for (int i = 7; i >= 0; --i) {
    r = (r << 1) ^ ((r >> 7) * 0x11D);
    r ^= ((b >> i) & 1) * a;
  }
  return static_cast<std::uint8_t>(r);
}

// The Reed-Solomon generator of this degree, highest power first (its leading 1 left out).
std::vector<std::uint8_t> Generator(int degree) {
  std::vector<std::uint8_t> g(static_cast<std::size_t>(degree), 0);
  // Starts from the polynomial 1 and multiplies it by (x + root) for the roots 1, 2, 4 and so on.
  // Degree 2 ends as x^2 + 3x + 2, stored as {3, 2}.
  g.back() = 1;
  std::uint8_t root = 1;
  for (int i = 0; i < degree; ++i) {
    // Must run upwards: g[j + 1] has to be the coefficient from before this round.
    for (std::size_t j = 0; j < g.size(); ++j) {
      g[j] = Multiply(g[j], root);
      if (j + 1 < g.size())
        g[j] ^= g[j + 1];
    }
    root = Multiply(root, 0x02);
  }
  return g;
}

// Polynomial long division, one data byte at a time. The remainder has as many bytes as the
// generator and serves as the block's error correction.
std::vector<std::uint8_t> Remainder(const std::vector<std::uint8_t>& data,
                                    const std::vector<std::uint8_t>& generator) {
  std::vector<std::uint8_t> r(generator.size(), 0);
  for (const std::uint8_t b : data) {
    // The generator's omitted leading 1 would cancel this front byte exactly, so the byte is
    // dropped below rather than computed to zero.
    const std::uint8_t factor = b ^ r.front();
    r.erase(r.begin());
    r.push_back(0);
    for (std::size_t i = 0; i < r.size(); ++i)
      r[i] ^= Multiply(generator[i], factor);
  }
  return r;
}

// The grid being built, row by row, with x as the column and y as the row. A second grid marks the
// function modules. Coordinates are not checked, so callers must keep them within 0 to size - 1.
class Matrix {
 public:
  explicit Matrix(int size)
      : size_(size),
        dark_(static_cast<std::size_t>(size * size)),
        function_(static_cast<std::size_t>(size * size)) {}

  int size() const { return size_; }
  bool Dark(int x, int y) const { return dark_[Index(x, y)]; }
  bool Function(int x, int y) const { return function_[Index(x, y)]; }
  // May be called again on the same module: finders overwrite the timing lines, and the format
  // bits are redrawn for each mask.
  void SetFunction(int x, int y, bool dark) {
    dark_[Index(x, y)] = dark;
    function_[Index(x, y)] = true;
  }
  void Set(int x, int y, bool dark) { dark_[Index(x, y)] = dark; }
  void Flip(int x, int y) { dark_[Index(x, y)] = !dark_[Index(x, y)]; }
  const std::vector<bool>& modules() const { return dark_; }

 private:
  std::size_t Index(int x, int y) const { return static_cast<std::size_t>(y * size_ + x); }
  int size_;
  std::vector<bool> dark_;
  std::vector<bool> function_;
};

void DrawFinder(Matrix& m, int cx, int cy) {
  for (int dy = -4; dy <= 4; ++dy) {
    for (int dx = -4; dx <= 4; ++dx) {
      const int x = cx + dx;
      const int y = cy + dy;
      if (x < 0 || y < 0 || x >= m.size() || y >= m.size())
        continue;
      // The ring around the centre: 0, 1 and 3 are dark, 2 and 4 light. Ring 4 is the separator,
      // and the part of it outside the grid is skipped above.
      const int d = std::max(std::abs(dx), std::abs(dy));
      m.SetFunction(x, y, d != 2 && d != 4);
    }
  }
}

// Needs no edge test, as its one centre, n - 7, leaves four modules between the pattern and the
// edge.
void DrawAlignment(Matrix& m, int cx, int cy) {
  for (int dy = -2; dy <= 2; ++dy) {
    for (int dx = -2; dx <= 2; ++dx)
      m.SetFunction(cx + dx, cy + dy, std::max(std::abs(dx), std::abs(dy)) != 1);
  }
}

// Level L (bits 01) and the mask, with their BCH check bits, in both copies.
void DrawFormat(Matrix& m, int mask) {
  const int data = (0b01 << 3) | mask;
  int rem = data;
  // Division by the BCH generator 0x537, a bit per round, leaves ten check bits. For mask 0, data
  // is 8, rem becomes 0x3D6 and bits 0x77C4.
  for (int i = 0; i < 10; ++i)
    rem = (rem << 1) ^ ((rem >> 9) * 0x537);
  const int bits = ((data << 10) | rem) ^ 0x5412;
  auto bit = [bits](int i) { return ((bits >> i) & 1) != 0; };
  const int n = m.size();
  // The first copy bends around the top left finder. It jumps from row 5 to 7 and from column 7 to
  // 5 to spare the timing lines at index 6.
  for (int i = 0; i <= 5; ++i)
    m.SetFunction(8, i, bit(i));
  m.SetFunction(8, 7, bit(6));
  m.SetFunction(8, 8, bit(7));
  m.SetFunction(7, 8, bit(8));
  for (int i = 9; i < 15; ++i)
    m.SetFunction(14 - i, 8, bit(i));
  // The second copy is split: bits 0 to 7 run left from the right edge, bits 8 to 14 run down to
  // the bottom edge.
  for (int i = 0; i < 8; ++i)
    m.SetFunction(n - 1 - i, 8, bit(i));
  for (int i = 8; i < 15; ++i)
    m.SetFunction(8, n - 15 + i, bit(i));
  m.SetFunction(8, n - 8, true);  // the dark module
}

void DrawFunctionPatterns(Matrix& m, int version) {
  const int n = m.size();
  // The timing lines cross the whole grid, so they go first and the finders then cover their ends.
  for (int i = 0; i < n; ++i) {
    m.SetFunction(6, i, i % 2 == 0);
    m.SetFunction(i, 6, i % 2 == 0);
  }
  DrawFinder(m, 3, 3);
  DrawFinder(m, n - 4, 3);
  DrawFinder(m, 3, n - 4);
  if (version >= 2)
    DrawAlignment(m, n - 7, n - 7);
  DrawFormat(m, 0);  // reserves the format areas; redrawn with the chosen mask
}

// Fills strips two columns wide from the right edge, alternately up and down, the highest bit of
// each codeword first. Modules left over once the bits run out stay light until masked.
void PlaceData(Matrix& m, const std::vector<std::uint8_t>& codewords) {
  const int n = m.size();
  std::size_t i = 0;
  for (int right = n - 1; right >= 1; right -= 2) {
    // Column 6 is the vertical timing line. Stepping to 5 keeps the remaining strips whole: 5-4,
    // 3-2, 1-0.
    if (right == 6)
      right = 5;
    for (int vert = 0; vert < n; ++vert) {
      for (int j = 0; j < 2; ++j) {
        const int x = right - j;
        // The side is 17 + 4 * version, so the first strip goes up: right = 20 gives 21 & 2 = 0,
        // then right = 18 gives 19 & 2 = 2, downwards.
        const bool upward = ((right + 1) & 2) == 0;
        const int y = upward ? n - 1 - vert : vert;
        if (m.Function(x, y) || i >= codewords.size() * 8)
          continue;
        m.Set(x, y, ((codewords[i >> 3] >> (7 - (i & 7))) & 1) != 0);
        ++i;
      }
    }
  }
}

// Tells whether a mask flips the module in column x, row y. Mask 5 hits (2, 3), since 6 % 2 + 6 %
// 3 is 0; mask 7 takes the default branch.
bool MaskHits(int mask, int x, int y) {
  switch (mask) {
    case 0:
      return (x + y) % 2 == 0;
    case 1:
      return y % 2 == 0;
    case 2:
      return x % 3 == 0;
    case 3:
      return (x + y) % 3 == 0;
    case 4:
      return (x / 3 + y / 2) % 2 == 0;
    case 5:
      return x * y % 2 + x * y % 3 == 0;
    case 6:
      return (x * y % 2 + x * y % 3) % 2 == 0;
    default:
      return ((x + y) % 2 + x * y % 3) % 2 == 0;
  }
}

void ApplyMask(Matrix& m, int mask) {
  for (int y = 0; y < m.size(); ++y) {
    for (int x = 0; x < m.size(); ++x) {
      if (!m.Function(x, y) && MaskHits(mask, x, y))
        m.Flip(x, y);
    }
  }
}

// The standard's four penalty rules: long runs, 2x2 blocks, finder look-alikes, dark balance.
long Penalty(const Matrix& m) {
  const int n = m.size();
  long score = 0;
  // Pass 0 reads along the rows, pass 1 down the columns.
  for (int pass = 0; pass < 2; ++pass) {
    for (int a = 0; a < n; ++a) {
      int run = 0;
      bool last = false;
      int pattern = 0;
      for (int b = 0; b < n; ++b) {
        const bool d = pass == 0 ? m.Dark(b, a) : m.Dark(a, b);
        if (b > 0 && d == last) {
          ++run;
          // Five alike cost 3 and each further one 1, so a run of seven costs 5.
          if (run == 5)
            score += 3;
          else if (run > 5)
            ++score;
        } else {
          run = 1;
          last = d;
        }
        // Keeps the last 11 modules, compared only once that many have been read. The two patterns
        // are 1011101 with four light modules after or before it.
        pattern = ((pattern << 1) | (d ? 1 : 0)) & 0x7FF;
        if (b >= 10 && (pattern == 0b10111010000 || pattern == 0b00001011101))
          score += 40;
      }
    }
  }
  int darkCount = 0;
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      darkCount += m.Dark(x, y) ? 1 : 0;
      // Overlapping blocks count separately: a 3x3 area of one colour holds four and costs 12.
      if (x + 1 < n && y + 1 < n && m.Dark(x, y) == m.Dark(x + 1, y) &&
          m.Dark(x, y) == m.Dark(x, y + 1) && m.Dark(x, y) == m.Dark(x + 1, y + 1))
        score += 3;
    }
  }
  const int percent = darkCount * 100 / (n * n);
  // Ten points per full 5 percent away from half: 43 percent dark gives 7 / 5 = 1, so 10.
  score += 10 * (std::abs(percent - 50) / 5);
  return score;
}

}  // namespace

std::optional<QrCode> EncodeQrCode(std::string_view text) {
  // Text beyond ASCII says it is UTF-8 (ECI 26), or scanners guess another character set.
  bool ascii = true;
  for (const char c : text)
    ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  const int header = ascii ? 2 : 4;  // whole bytes the mode, count and ECI take at most
  int version = 0;
  // With the header taken off, 17 ASCII bytes still fit version 1 (19 - 2), while 18 need version
  // 2.
  while (version < static_cast<int>(kVersions.size()) &&
         static_cast<int>(text.size()) >
             kVersions[static_cast<std::size_t>(version)].dataCodewords - header)
    ++version;
  if (version == static_cast<int>(kVersions.size()))
    return std::nullopt;
  const VersionSpec spec = kVersions[static_cast<std::size_t>(version)];
  ++version;  // 1-based from here

  // Byte mode, an 8-bit count, the bytes, a terminator, then the pad bytes.
  std::vector<bool> bits;
  auto put = [&bits](unsigned value, int count) {
    for (int i = count - 1; i >= 0; --i)
      bits.push_back(((value >> i) & 1) != 0);
  };
  if (!ascii) {
    put(0b0111, 4);
    put(26, 8);
  }
  put(0b0100, 4);
  // Fits in 8 bits, as the version search lets at most 136 - 2 = 134 bytes through.
  put(static_cast<unsigned>(text.size()), 8);
  for (const char c : text)
    put(static_cast<unsigned char>(c), 8);
  const std::size_t capacity = static_cast<std::size_t>(spec.dataCodewords) * 8;
  for (int i = 0; i < 4 && bits.size() < capacity; ++i)
    bits.push_back(false);
  while (bits.size() % 8 != 0)
    bits.push_back(false);
  std::vector<std::uint8_t> data;
  for (std::size_t i = 0; i < bits.size(); i += 8) {
    std::uint8_t b = 0;
    for (std::size_t j = 0; j < 8; ++j)
      b = static_cast<std::uint8_t>((b << 1) | (bits[i + j] ? 1 : 0));
    data.push_back(b);
  }
  // The XOR switches pad between 0xEC and 0x11, the standard's alternating filler.
  for (std::uint8_t pad = 0xEC; data.size() < static_cast<std::size_t>(spec.dataCodewords);
       pad ^= 0xEC ^ 0x11)
    data.push_back(pad);

  // Split into blocks, add each block's error correction, interleave.
  const std::vector<std::uint8_t> generator = Generator(spec.eccPerBlock);
  // Divides evenly: version 6 gives 136 / 2 = 68, and the smaller versions have a single block.
  const std::size_t perBlock = data.size() / static_cast<std::size_t>(spec.blocks);
  std::vector<std::vector<std::uint8_t>> blocks;
  std::vector<std::vector<std::uint8_t>> eccs;
  for (int b = 0; b < spec.blocks; ++b) {
    const auto first =
        data.begin() + static_cast<std::ptrdiff_t>(perBlock * static_cast<std::size_t>(b));
    blocks.emplace_back(first, first + static_cast<std::ptrdiff_t>(perBlock));
    eccs.push_back(Remainder(blocks.back(), generator));
  }
  std::vector<std::uint8_t> codewords;
  // Takes the first byte of every block, then the second, and so on; the correction bytes follow
  // in the same order.
  for (std::size_t i = 0; i < perBlock; ++i) {
    for (const auto& block : blocks)
      codewords.push_back(block[i]);
  }
  for (std::size_t i = 0; i < generator.size(); ++i) {
    for (const auto& ecc : eccs)
      codewords.push_back(ecc[i]);
  }

  Matrix m(17 + 4 * version);
  DrawFunctionPatterns(m, version);
  PlaceData(m, codewords);
  int best = 0;
  long bestScore = std::numeric_limits<long>::max();
  for (int mask = 0; mask < 8; ++mask) {
    ApplyMask(m, mask);
    // Drawn before scoring because the format modules count in the penalty too.
    DrawFormat(m, mask);
    const long score = Penalty(m);
    // On a tie the lower mask number stays.
    if (score < bestScore) {
      bestScore = score;
      best = mask;
    }
    ApplyMask(m, mask);  // masking twice undoes it
  }
  ApplyMask(m, best);
  // The matrix still carries the format bits of mask 7 from the last trial.
  DrawFormat(m, best);
  return QrCode{m.size(), m.modules()};
}

}  // namespace pursuit

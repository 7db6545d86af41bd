/*
 * Encodes texts with EncodeQrCode and lets the zbar library read them back, so the check does not
 * depend on the encoder's own idea of the format. Scan draws the modules as a grey picture and
 * returns the text of each symbol found. The tests also pin the chosen size and the longest text
 * accepted.
 */
#include "util/qr_code.h"

#include <gtest/gtest.h>
#include <zbar.h>

#include <string>
#include <vector>

namespace pursuit {
namespace {

// Reads the code back with zbar, as a phone's camera app would, from a grey picture with the
// quiet zone round it.
std::vector<std::string> Scan(const QrCode& code) {
  constexpr int kScale = 4;
  constexpr int kQuiet = 4;
  // The quiet zone counts on both sides: a code of 21 modules gives (21 + 8) × 4 = 116 pixels.
  const int side = (code.size + 2 * kQuiet) * kScale;
  std::vector<unsigned char> grey(static_cast<std::size_t>(side * side), 255);
  for (int r = 0; r < code.size; ++r) {
    for (int c = 0; c < code.size; ++c) {
      if (!code.At(r, c))
        continue;
      for (int dy = 0; dy < kScale; ++dy) {
        for (int dx = 0; dx < kScale; ++dx)
          grey[static_cast<std::size_t>(((r + kQuiet) * kScale + dy) * side +
                                        (c + kQuiet) * kScale + dx)] = 0;
      }
    }
  }
  zbar::ImageScanner scanner;
  // Turns every symbology off first, then only QR on; the other order would disable QR too.
  scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
  scanner.set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
  // Y800 is one grey byte per pixel. The image refers to grey's memory, which has to stay alive
  // through the scan.
  zbar::Image image(static_cast<unsigned>(side), static_cast<unsigned>(side), "Y800", grey.data(),
                    grey.size());
  scanner.scan(image);
  std::vector<std::string> found;
  for (auto s = image.symbol_begin(); s != image.symbol_end(); ++s)
    found.push_back(s->get_data());
  return found;
}

TEST(QrCode, AScannerReadsBackEveryVersion) {
  struct Case {
    std::string text;
    int size;
  };
  const std::string longest(134, 'x');
  // A side is 17 + 4 × version modules. Length counts in UTF-8 bytes: the last text has 15
  // characters but 21 bytes, so it needs 25 modules, not 21.
  for (const Case& c :
       {Case{"https://pursuit.example/?join=K1", 25},  // 32 bytes: version 2 is full
        Case{"K1", 21}, Case{std::string(17, 'a'), 21}, Case{std::string(18, 'a'), 25},
        Case{"https://192.168.1.20:8443/?join=AB12CD", 29},
        Case{"https://a-rather-long-host-name.pursuit.example:8443/?join=ABCDEF", 33},
        Case{std::string(100, 'q'), 37}, Case{longest, 41}, Case{"Bjørn & Zoë, 東京", 25}}) {
    SCOPED_TRACE(c.text);
    const auto code = EncodeQrCode(c.text);
    ASSERT_TRUE(code);
    EXPECT_EQ(code->size, c.size);
    EXPECT_EQ(code->dark.size(), static_cast<std::size_t>(c.size * c.size));
    EXPECT_EQ(Scan(*code), std::vector<std::string>{c.text});
  }
}

TEST(QrCode, TooLongForVersionSixIsRefused) {
  EXPECT_FALSE(EncodeQrCode(std::string(135, 'x')));
}

}  // namespace
}  // namespace pursuit

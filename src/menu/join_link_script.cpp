/*
 * Keeps the lobby's links and QR code in step with the code label. Each frame the label's text is
 * read back into a code, and the links, cells and panel are rewritten when that code differs from
 * the last one.
 */
#include "menu/join_link_script.h"

#include "platform/game_object.h"
#include "protocol/query_encoding.h"
#include "util/qr_code.h"

namespace pursuit {
namespace {

constexpr std::string_view kCodePrefix = "Code: ";

bool CodeCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

}  // namespace

std::string JoinLinkScript::JoinLink(const std::string& host, const std::string& code) {
  return "https://" + host + "/?join=" + PercentEncode(code);
}

std::string JoinLinkScript::WatchLink(const std::string& host, const std::string& key) {
  return "https://" + host + "/?watch=" + PercentEncode(key);
}

std::string JoinLinkScript::CodeShown(const std::string& label) {
  if (label.rfind(kCodePrefix, 0) != 0)
    return "";
  const std::string code = label.substr(kCodePrefix.size());
  // The dots in "loading..." fail this test, which keeps the placeholder from becoming a link.
  for (const char c : code) {
    if (!CodeCharacter(c))
      return "";
  }
  return code;
}

void JoinLinkScript::Update() {
  const std::string code = codeLabel ? CodeShown(codeLabel->text) : "";
  // Without started_, an empty first code would equal the empty shownCode_ and the initial
  // clearing of the texts and panel would be skipped.
  if (started_ && code == shownCode_)
    return;
  started_ = true;
  shownCode_ = code;
  const std::string link = code.empty() || host.empty() ? "" : JoinLink(host, code);
  const auto qr = link.empty() ? std::nullopt : EncodeQrCode(link);
  if (linkText)
    linkText->text = link;
  if (watchLinkText)
    watchLinkText->text = link.empty() ? "" : "Watch: " + WatchLink(host, code);
  if (qrCode) {
    qrCode->columns = qr ? qr->size : 0;
    qrCode->cells = qr ? qr->dark : std::vector<bool>{};
  }
  // The panel follows the QR code, not the link, so it stays hidden when encoding gives no result.
  if (panel)
    panel->SetActive(qr.has_value());
}

}  // namespace pursuit

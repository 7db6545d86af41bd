// A request turned down: the HTTP status it answers and a one-line reason. 400 for a request
// no client sends, 404 for an unknown game, 403/409 for a rule that forbids it.
#pragma once

#include <stdexcept>
#include <string>

namespace pursuit {

class RequestRefused : public std::runtime_error {
 public:
  RequestRefused(int status, const std::string& reason)
      : std::runtime_error(reason), status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

inline RequestRefused BadRequest(const std::string& reason) {
  return {400, reason};
}

}  // namespace pursuit

// A Beast body for an HttpAnswer's bytes: its own text or bytes shared with other answers,
// sent from where they lie, so that a poll's kept answer is written without a copy.
#pragma once

#include <boost/asio/buffer.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/optional.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace pursuit {

struct AnswerBody {
  struct value_type {
    std::string owned;
    std::shared_ptr<const std::string> shared;  // when set, the bytes sent

    std::string_view bytes() const { return shared ? std::string_view(*shared) : owned; }
    void clear() {
      owned.clear();
      shared.reset();
    }
  };

  static std::uint64_t size(const value_type& body) { return body.bytes().size(); }

  class writer {
   public:
    using const_buffers_type = boost::asio::const_buffer;

    template <bool isRequest, class Fields>
    writer(const boost::beast::http::header<isRequest, Fields>&, const value_type& body)
        : body_(body) {}

    void init(boost::beast::error_code& ec) { ec = {}; }

    boost::optional<std::pair<const_buffers_type, bool>> get(boost::beast::error_code& ec) {
      ec = {};
      const std::string_view bytes = body_.bytes();
      return std::make_pair(const_buffers_type(bytes.data(), bytes.size()), false);
    }

   private:
    const value_type& body_;
  };
};

}  // namespace pursuit

/*
 * Puts the API behind an httplib server: each HTTP request is turned into a plain Request, handed
 * to Api::handle, and its Response is written back. The constructor sets up all limits, headers
 * and handlers; bind must then succeed before run, which serves until stop is called. Requests
 * take one of two paths: the two POST routes wait for httplib to read their body, and all others
 * are answered in the pre-routing handler. Errors that httplib raises itself are given the same
 * JSON form as the API's own.
 */
#include "http_front.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>

namespace srv {
namespace {

// With an empty contentType the body is not sent, only the status and headers.
void answer(const Response& out, httplib::Response& res) {
  res.status = out.status;
  if (out.retryAfter > 0) res.set_header("Retry-After", std::to_string(out.retryAfter));
  if (!out.contentType.empty()) res.set_content(out.body, out.contentType.c_str());
}

}  // namespace

Front::Front(Api& api, const Limits& limits, FrontOptions opt)
    : api_(api), limits_(limits), opt_(std::move(opt)), svr_(std::make_unique<httplib::Server>()) {
  httplib::Server& s = *svr_;
  // httplib refuses a longer body with 413 before reading it; the API checks the rest.
  s.set_payload_max_length(limits_.maxBody);
  // A connection holds a pool thread while it is open, so these limits, in seconds, keep slow or
  // idle clients from using up the pool.
  s.set_read_timeout(10);
  s.set_write_timeout(10);
  s.set_keep_alive_timeout(5);
  s.set_keep_alive_max_count(1000);
  const int threads = std::max(1, opt_.threads);
  // httplib calls this when it starts to listen and deletes the pool itself, hence the plain new.
  // The count is captured by value because the constructor has returned by then.
  s.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
  s.set_default_headers({{"Access-Control-Allow-Origin", opt_.allowOrigin},
                         {"Access-Control-Allow-Methods", "GET, POST, OPTIONS"},
                         {"Access-Control-Allow-Headers", "Authorization, Content-Type"},
                         {"Access-Control-Max-Age", "600"},
                         {"X-Content-Type-Options", "nosniff"},
                         {"Cache-Control", "no-store"}});
  auto toRequest = [](const httplib::Request& req) {
    Request r;
    r.method = req.method;
    r.path = req.path;
    // emplace keeps the first value of a repeated key: ?a=1&a=2 gives 1.
    for (const auto& [k, v] : req.params) r.query.emplace(k, v);
    r.authorization = req.get_header_value("Authorization");
    r.contentType = req.get_header_value("Content-Type");
    r.contentEncoding = req.get_header_value("Content-Encoding");
    r.address = req.remote_addr;
    return r;
  };
  auto log = [this](const Request& r, const Response& out, double ms) {
    // Method, path and status only: never a header (the token) nor a body.
    if (opt_.logRequests)
      std::fprintf(stderr, "herorun-server: %s %s %d %.1f ms\n", r.method.c_str(),
                   r.path.substr(0, 200).c_str(), out.status, ms);
  };
  // Everything without a body is answered here, before httplib reads one or matches a route:
  // its routes are regular expressions, and nothing of ours needs them.
  s.set_pre_routing_handler([this, toRequest, log](const httplib::Request& req,
                                                   httplib::Response& res) {
    // Refused before the body is read, so no compressed body can unpack to more than the size
    // limit. "identity" means no encoding.
    const std::string enc = req.get_header_value("Content-Encoding");
    if (!enc.empty() && enc != "identity") {
      answer(errorResponse(415, "send the body uncompressed"), res);
      return httplib::Server::HandlerResponse::Handled;
    }
    // These two need their body, so httplib goes on to read it and calls post. A new route with a
    // body must be added both here and to the s.Post calls, or the API would get it with an empty
    // body.
    if (req.method == "POST" && (req.path == "/v1/players" || req.path == "/v1/submissions"))
      return httplib::Server::HandlerResponse::Unhandled;
    const auto t0 = std::chrono::steady_clock::now();
    const Request r = toRequest(req);
    const Response out = api_.handle(r);
    answer(out, res);
    log(r, out,
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    return httplib::Server::HandlerResponse::Handled;
  });
  auto post = [this, toRequest, log](const httplib::Request& req, httplib::Response& res) {
    const auto t0 = std::chrono::steady_clock::now();
    Request r = toRequest(req);
    r.body = req.body;
    const Response out = api_.handle(r);
    answer(out, res);
    log(r, out,
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  };
  s.Post("/v1/players", post);
  s.Post("/v1/submissions", post);
  // What httplib answers itself (a malformed request, a body over the limit) gets a body too.
  s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    // httplib also calls this for error statuses set by the API; those already have a body, which
    // must not be replaced.
    if (!res.body.empty()) return;
    std::string why = "this request cannot be answered";
    if (res.status == 400) why = "malformed request";
    if (res.status == 413) why = "the body is over the limit";
    if (res.status == 414) why = "the path is too long";
    if (res.status == 404) why = "no such path";
    res.set_content(errorResponse(res.status, why).body, "application/json");
  });
  s.set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, const std::exception_ptr&) {
        // The text is fixed, so nothing of the exception reaches the client.
        answer(errorResponse(500, "the server could not answer this request"), res);
      });
}

Front::~Front() = default;

// Port 0 lets the system choose a free port, and port_ then holds the real one. *why is written
// only on failure and must not be null.
bool Front::bind(std::string* why) {
  if (opt_.port == 0) {
    port_ = svr_->bind_to_any_port(opt_.bind);
    if (port_ > 0) return true;
  } else if (svr_->bind_to_port(opt_.bind, opt_.port)) {
    port_ = opt_.port;
    return true;
  }
  *why = "cannot listen on " + opt_.bind + ":" + std::to_string(opt_.port);
  return false;
}

// Blocks the calling thread until stop is called from another one.
void Front::run() {
  svr_->listen_after_bind();
}

void Front::stop() {
  svr_->stop();
}

}  // namespace srv

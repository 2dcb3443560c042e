/*
 * Runs HTTP exchanges through the page's fetch and delivers the answers from poll(). send() gives
 * each exchange a number that keys both the page's job table and the callback in open_. poll()
 * asks the page about each number, copies a finished answer into C++ strings, drops the page's
 * copy and then runs the callbacks. No callback runs from send() itself, so nothing is delivered
 * unless poll() keeps being called.
 */
#include "platform/web/web_http.h"

#include <emscripten.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <vector>

// clang-format off
// Starts a fetch kept under `id` in Module.herorunHttp: {state: 0 running, 1 done}, status (0
// when no answer came), body, error, retryAfter. A timeout aborts it.
EM_JS(void, hr_js_http_send, (int id, const char* method, const char* url, const char* headers,
                              const char* body, int bodyLength, int timeoutMs), {
  const all = Module.herorunHttp || (Module.herorunHttp = {});
  const job = all[id] = { state: 0, status: 0, body: "", error: "", retryAfter: 0 };
  const init = { method: UTF8ToString(method), headers: JSON.parse(UTF8ToString(headers)),
                 cache: "no-store", credentials: "omit" };
  if (bodyLength > 0) init.body = UTF8ToString(body, bodyLength);
  const abort = typeof AbortController !== "undefined" ? new AbortController() : null;
  if (abort) init.signal = abort.signal;
  const timer = setTimeout(() => { if (abort) abort.abort(); }, timeoutMs);
  fetch(UTF8ToString(url), init)
    .then((res) => {
      const retry = parseFloat(res.headers.get("Retry-After") || "0");
      return res.text().then((text) => {
        job.status = res.status;
        job.body = text;
        job.retryAfter = retry > 0 ? retry : 0;
      });
    })
    .catch((e) => {
      job.status = 0;
      job.error = e && e.name === "AbortError" ? "timed out" : String((e && e.message) || e);
    })
    .finally(() => { clearTimeout(timer); job.state = 1; });
});
// -1 while it runs, else its status (0: no answer).
EM_JS(int, hr_js_http_state, (int id), {
  const job = Module.herorunHttp && Module.herorunHttp[id];
  return !job || job.state === 0 ? -1 : job.status;
});
// The bytes a part of a finished exchange needs as UTF-8, with its final zero.
EM_JS(int, hr_js_http_length, (int id, int part), {
  const job = Module.herorunHttp[id];
  return lengthBytesUTF8(part === 0 ? job.body : part === 1 ? job.error : String(job.retryAfter)) + 1;
});
// The size must count the final zero, as hr_js_http_length does, or the text is cut short.
EM_JS(void, hr_js_http_copy, (int id, int part, char* out, int size), {
  const job = Module.herorunHttp[id];
  stringToUTF8(part === 0 ? job.body : part === 1 ? job.error : String(job.retryAfter), out, size);
});
// A forgotten id reads as still running in hr_js_http_state, so everything needed must be copied
// out first.
EM_JS(void, hr_js_http_forget, (int id), {
  if (Module.herorunHttp) delete Module.herorunHttp[id];
});
// clang-format on

namespace plat {

namespace {
// Part 0 is the body, 1 the error, and any other number the retry delay as text.
std::string part(int id, int which) {
  const int n = hr_js_http_length(id, which);
  std::vector<char> buf(static_cast<size_t>(n > 0 ? n : 1), '\0');
  hr_js_http_copy(id, which, buf.data(), static_cast<int>(buf.size()));
  return std::string(buf.data());
}
}  // namespace

void WebHttp::send(HttpRequest request, Done done) {
  const int id = next_++;
  nlohmann::json headers = nlohmann::json::object();
  for (const auto& [k, v] : request.headers) headers[k] = v;
  const std::string h = headers.dump();
  // The timeout goes over in milliseconds: 2.5 seconds becomes 2500.
  hr_js_http_send(id, request.method.c_str(), request.url.c_str(), h.c_str(), request.body.c_str(),
                  static_cast<int>(request.body.size()),
                  static_cast<int>(request.timeoutSeconds * 1000));
  open_[id] = std::move(done);
}

void WebHttp::poll() {
  std::vector<std::pair<Done, HttpResponse>> finished;
  for (auto it = open_.begin(); it != open_.end();) {
    const int status = hr_js_http_state(it->first);
    // Only a negative status means still running; 0 is a finished exchange that got no answer.
    if (status < 0) {
      ++it;
      continue;
    }
    HttpResponse r;
    r.status = status;
    r.body = part(it->first, 0);
    r.error = part(it->first, 1);
    // Stays 0 when the header is missing or does not begin with a positive number, as with a date.
    r.retryAfter = std::atof(part(it->first, 2).c_str());
    // An oversized body becomes a failure with status 0, so the callback never gets part of it.
    // The shift by 20 turns bytes into MiB: 4194304 gives 4.
    if (r.body.size() > HttpResponse::kMaxBody) {
      r.status = 0;
      r.body.clear();
      r.error =
          "the answer is longer than " + std::to_string(HttpResponse::kMaxBody >> 20) + " MiB";
    }
    if (r.status == 0 && r.error.empty()) r.error = "no answer";
    hr_js_http_forget(it->first);
    finished.emplace_back(std::move(it->second), std::move(r));
    it = open_.erase(it);
  }
  // Callbacks wait until the walk over open_ is done, since one may call send() and add to the
  // map. By now pending() no longer counts these exchanges.
  for (auto& [done, r] : finished)
    if (done) done(std::move(r));
}

WebHttp& webHttp() {
  static WebHttp h;
  return h;
}

}  // namespace plat

/*
 * Sends HTTP requests through a libcurl loaded at run time, either directly with perform() or in
 * the background with send(). send() queues a job for a single worker thread, which runs the jobs
 * one by one in order and puts the results in finished_; poll() then runs the callbacks on its
 * caller's thread, so no answer is delivered until it is called. mu_ guards the queues and
 * inFlight_ and is not held during an exchange or a callback.
 */
#include "platform/net/curl_http.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace plat {

namespace {

// libcurl and the TLS, LDAP and Kerberos libraries it pulls in are two dozen shared libraries
// and 5 MB: linked in, every start paid for loading and binding them, though most sessions send
// nothing. They are loaded with the first exchange instead.
struct Curl {
  // These types must match libcurl's C signatures: dlsym returns a bare address, so the compiler
  // cannot check them.
  CURLcode (*global_init)(long);
  CURL* (*easy_init)();
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_perform)(CURL*);
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
  const char* (*easy_strerror)(CURLcode);
  void (*easy_cleanup)(CURL*);
  curl_slist* (*slist_append)(curl_slist*, const char*);
  void (*slist_free_all)(curl_slist*);
  bool ready = false;
  std::string why;  // what went wrong when not ready
};

template <typename F>
bool bind(void* lib, const char* name, F* out) {
  *out = reinterpret_cast<F>(::dlsym(lib, name));
  return *out != nullptr;
}

// Thread-safe (a function-local static); libcurl's own global init follows in initOnce().
const Curl& curl() {
  // A failed load is kept as well, so later requests report the same reason without trying again.
  // The library is not closed, which keeps the pointers valid.
  static const Curl c = [] {
    Curl k{};
    void* lib = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
      const char* e = ::dlerror();
      k.why = "the HTTP client could not start: " + std::string(e ? e : "no libcurl.so.4");
      return k;
    }
    // Stops at the first missing symbol and leaves the later pointers null, so they may be called
    // only when ready is true.
    k.ready = bind(lib, "curl_global_init", &k.global_init) &&
              bind(lib, "curl_easy_init", &k.easy_init) &&
              bind(lib, "curl_easy_setopt", &k.easy_setopt) &&
              bind(lib, "curl_easy_perform", &k.easy_perform) &&
              bind(lib, "curl_easy_getinfo", &k.easy_getinfo) &&
              bind(lib, "curl_easy_strerror", &k.easy_strerror) &&
              bind(lib, "curl_easy_cleanup", &k.easy_cleanup) &&
              bind(lib, "curl_slist_append", &k.slist_append) &&
              bind(lib, "curl_slist_free_all", &k.slist_free_all);
    if (!k.ready) k.why = "the HTTP client could not start: libcurl.so.4 lacks what it needs";
    return k;
  }();
  return c;
}

// Lives on perform()'s stack for one exchange; libcurl hands it to the callbacks as user.
struct Transfer {
  HttpResponse* response;
  const std::atomic<bool>* stop;
  bool tooLong = false;
};

size_t onBody(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t bytes = size * n;
  // Checked before appending, so the body cannot grow past the limit; tooLong lets perform() tell
  // this abort from other failures.
  if (t->response->body.size() + bytes > HttpResponse::kMaxBody) {
    t->tooLong = true;
    return 0;  // ends the transfer
  }
  t->response->body.append(data, bytes);
  return bytes;
}

size_t onHeader(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t bytes = size * n;
  static const char kRetry[] = "retry-after:";
  // libcurl passes one header line without a terminating zero, hence the length check and the copy
  // for strtod. "Retry-After: 30" gives 30; a date parses as 0 and is ignored, as is a day or
  // more.
  if (bytes > sizeof kRetry && strncasecmp(data, kRetry, sizeof kRetry - 1) == 0) {
    const std::string v(data + sizeof kRetry - 1, bytes - (sizeof kRetry - 1));
    const double s = std::strtod(v.c_str(), nullptr);
    if (s > 0 && s < 86400) t->response->retryAfter = s;
  }
  return bytes;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* t = static_cast<Transfer*>(user);
  // stop may be null when perform() is called directly.
  return t->stop && *t->stop ? 1 : 0;  // non-zero aborts
}

void initOnce() {
  static const bool done = [] {
    // ready is tested first because global_init is null after a failed load.
    return curl().ready && curl().global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  }();
  (void)done;
}

}  // namespace

HttpResponse CurlHttp::perform(const HttpRequest& req, const std::atomic<bool>* stop) {
  initOnce();
  HttpResponse res;
  if (req.url.rfind("http://", 0) != 0 && req.url.rfind("https://", 0) != 0) {
    res.error = "not an http:// or https:// address";
    return res;
  }
  const Curl& k = curl();
  if (!k.ready) {
    res.error = k.why;
    return res;
  }
  CURL* c = k.easy_init();
  if (!c) {
    res.error = "the HTTP client could not start";
    return res;
  }
  Transfer t{&res, stop};
  // Zeroed so that errors[0] shows whether libcurl wrote a message; if not, the text for the code
  // is used.
  char errors[CURL_ERROR_SIZE] = {0};
  curl_slist* headers = nullptr;
  for (const auto& [name, value] : req.headers)
    headers = k.slist_append(headers, (name + ": " + value).c_str());
  // No "Expect: 100-continue" pause before a large body.
  headers = k.slist_append(headers, "Expect:");
  k.easy_setopt(c, CURLOPT_URL, req.url.c_str());
  k.easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  k.easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // A redirect is not followed; its 3xx status is returned as the answer.
  k.easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  // Keeps libcurl from using signals for timeouts, which do not suit a threaded program.
  k.easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  k.easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, 5000L);
  // Covers the whole exchange, connecting included: 2.5 s becomes 2500.
  k.easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(req.timeoutSeconds * 1000));
  k.easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  k.easy_setopt(c, CURLOPT_ERRORBUFFER, errors);
  k.easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
  k.easy_setopt(c, CURLOPT_WRITEDATA, &t);
  k.easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
  k.easy_setopt(c, CURLOPT_HEADERDATA, &t);
  // Without this libcurl would not call onProgress, and stop would go unnoticed.
  k.easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  k.easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
  k.easy_setopt(c, CURLOPT_XFERINFODATA, &t);
  k.easy_setopt(c, CURLOPT_USERAGENT, "herorun/" HERORUN_VERSION);
  if (req.method == "GET") {
    k.easy_setopt(c, CURLOPT_HTTPGET, 1L);
  } else {
    k.easy_setopt(c, CURLOPT_CUSTOMREQUEST, req.method.c_str());
    // libcurl does not copy the body, so req must outlive easy_perform; the explicit size lets it
    // hold zero bytes.
    k.easy_setopt(c, CURLOPT_POSTFIELDS, req.body.data());
    k.easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
  }
  const CURLcode rc = k.easy_perform(c);
  // Means the exchange completed, not that the server agreed: a 404 comes here too, with error
  // left empty.
  if (rc == CURLE_OK) {
    long status = 0;
    k.easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    res.status = static_cast<int>(status);
  } else {
    // Drops what arrived before the failure, so a partial body is not taken for an answer.
    res.body.clear();
    res.error = t.tooLong ? "the answer is longer than " +
                                std::to_string(HttpResponse::kMaxBody >> 20) + " MiB"
                : errors[0] ? std::string(errors)
                            : std::string(k.easy_strerror(rc));
    res.retryAfter = 0;
  }
  // Freed only now, since libcurl reads the list during the exchange.
  k.slist_free_all(headers);
  k.easy_cleanup(c);
  return res;
}

CurlHttp::~CurlHttp() {
  {
    // Set under the lock so the worker cannot miss the wake-up between testing stop_ and going to
    // sleep. A running exchange ends through onProgress; callbacks not yet run by poll() are
    // dropped.
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void CurlHttp::send(HttpRequest request, Done done) {
  initOnce();  // not thread-safe in libcurl: done here, on the caller's thread, first
  std::lock_guard<std::mutex> lock(mu_);
  waiting_.push_back({std::move(request), std::move(done), {}});
  ++inFlight_;
  // The first send starts the thread; later ones reuse it.
  if (!worker_.joinable()) worker_ = std::thread([this] { work(); });
  wake_.notify_one();
}

void CurlHttp::work() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !waiting_.empty(); });
    // Comes before the queue is read, so jobs still waiting are not started.
    if (stop_) return;
    Job job = std::move(waiting_.front());
    waiting_.pop_front();
    // Released so that send(), poll() and pending() do not block for the length of an exchange.
    lock.unlock();
    job.response = perform(job.request, &stop_);
    lock.lock();
    finished_.push_back(std::move(job));
  }
}

void CurlHttp::poll() {
  std::deque<Job> done;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Taking the whole batch here lets the callbacks run unlocked, so one may call send() without
    // a deadlock.
    done.swap(finished_);
    inFlight_ -= done.size();
  }
  for (Job& j : done)
    if (j.done) j.done(std::move(j.response));
}

size_t CurlHttp::pending() const {
  std::lock_guard<std::mutex> lock(mu_);
  // Counts jobs waiting, running, and finished but not yet taken by poll().
  return inFlight_;
}

CurlHttp& curlHttp() {
  static CurlHttp h;
  return h;
}

}  // namespace plat

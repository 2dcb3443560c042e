#include "platform/net/curl_http.h"

#include <curl/curl.h>

#include <cstdlib>
#include <cstring>

namespace plat {

namespace {

struct Transfer {
  HttpResponse* response;
  const std::atomic<bool>* stop;
  bool tooLong = false;
};

size_t onBody(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t bytes = size * n;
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
  if (bytes > sizeof kRetry && strncasecmp(data, kRetry, sizeof kRetry - 1) == 0) {
    const std::string v(data + sizeof kRetry - 1, bytes - (sizeof kRetry - 1));
    const double s = std::strtod(v.c_str(), nullptr);
    if (s > 0 && s < 86400) t->response->retryAfter = s;
  }
  return bytes;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* t = static_cast<Transfer*>(user);
  return t->stop && *t->stop ? 1 : 0;  // non-zero aborts
}

void initOnce() {
  static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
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
  CURL* c = curl_easy_init();
  if (!c) {
    res.error = "the HTTP client could not start";
    return res;
  }
  Transfer t{&res, stop};
  char errors[CURL_ERROR_SIZE] = {0};
  curl_slist* headers = nullptr;
  for (const auto& [k, v] : req.headers)
    headers = curl_slist_append(headers, (k + ": " + v).c_str());
  // No "Expect: 100-continue" pause before a large body.
  headers = curl_slist_append(headers, "Expect:");
  curl_easy_setopt(c, CURLOPT_URL, req.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, 5000L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(req.timeoutSeconds * 1000));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errors);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
  curl_easy_setopt(c, CURLOPT_USERAGENT, "herorun/" HERORUN_VERSION);
  if (req.method == "GET") {
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, req.method.c_str());
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, req.body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
  }
  const CURLcode rc = curl_easy_perform(c);
  if (rc == CURLE_OK) {
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    res.status = static_cast<int>(status);
  } else {
    res.body.clear();
    res.error = t.tooLong ? "the answer is longer than " +
                                std::to_string(HttpResponse::kMaxBody >> 20) + " MiB"
                : errors[0] ? std::string(errors)
                            : std::string(curl_easy_strerror(rc));
    res.retryAfter = 0;
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(c);
  return res;
}

CurlHttp::~CurlHttp() {
  {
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
  if (!worker_.joinable()) worker_ = std::thread([this] { work(); });
  wake_.notify_one();
}

void CurlHttp::work() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !waiting_.empty(); });
    if (stop_) return;
    Job job = std::move(waiting_.front());
    waiting_.pop_front();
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
    done.swap(finished_);
    inFlight_ -= done.size();
  }
  for (Job& j : done)
    if (j.done) j.done(std::move(j.response));
}

size_t CurlHttp::pending() const {
  std::lock_guard<std::mutex> lock(mu_);
  return inFlight_;
}

CurlHttp& curlHttp() {
  static CurlHttp h;
  return h;
}

}  // namespace plat

// libFuzzer: random requests through the server's whole request layer (routing, tokens, the
// submission's JSON and the replay's header), on a store that answers without a database (see
// tools/fuzz.sh). Nothing may crash, hang, or answer without a status and a JSON body.
#include <sodium.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

#include "api.h"

namespace {

class FakeStore : public srv::Store {
 public:
  long long addPlayer(const std::string&) override { return 7; }
  std::optional<std::string> tokenHash(long long player) override {
    if (player != 7) return std::nullopt;
    return srv::hashSecret(std::string(64, 'a'));
  }
  long long submit(const srv::NewSubmission& s, bool* repeat) override {
    *repeat = s.run == 3;
    return 11;
  }
  std::optional<srv::SubmissionView> submission(long long id) override {
    if (id != 11) return std::nullopt;
    srv::SubmissionView v;
    v.id = 11;
    v.player = 7;
    v.status = "accepted";
    v.board = "daily";
    v.day = "2027-01-02";
    return v;
  }
  bool hasBuild(const std::string& v) override { return v == "1.0.0"; }
  std::vector<std::string> builds() override { return {"1.0.0"}; }
  long long queued() override { return 0; }
  srv::BoardPage top(const std::string&, int limit) override {
    srv::BoardPage p;
    p.entries.resize(static_cast<size_t>(limit % 3));
    return p;
  }
  std::optional<srv::BoardPage> around(const std::string&, long long player, int) override {
    if (player % 2) return std::nullopt;
    return srv::BoardPage{};
  }
  std::optional<std::string> entryReplay(long long entry) override {
    if (entry != 1) return std::nullopt;
    return std::string("herorun-replay 2\n");
  }
};

// Splits off the next line of the input.
std::string_view line(std::string_view& in) {
  const size_t nl = in.find('\n');
  const std::string_view l = in.substr(0, nl);
  in = nl == std::string_view::npos ? std::string_view() : in.substr(nl + 1);
  return l;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  return sodium_init() < 0 ? 1 : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FakeStore store;
  static srv::Api api(store, [] {
    srv::Limits l;
    l.registerPerAddress = l.submitPerPlayer = l.submitPerAddress = l.readPerAddress = 0;
    return l;
  }());
  std::string_view in(reinterpret_cast<const char*>(data), size);
  // METHOD, PATH, then KEY=VALUE query lines up to an empty line, AUTHORIZATION, CONTENT-TYPE,
  // and the rest is the body.
  static const char* const kMethods[] = {"GET", "POST", "OPTIONS", "HEAD", "DELETE", "PUT"};
  srv::Request r;
  r.method = size ? kMethods[data[0] % 6] : "GET";
  if (size) in.remove_prefix(1);
  r.path = std::string(line(in));
  for (std::string_view q; !(q = line(in)).empty();) {
    const size_t eq = q.find('=');
    r.query[std::string(q.substr(0, eq))] =
        eq == std::string_view::npos ? "" : std::string(q.substr(eq + 1));
  }
  r.authorization = std::string(line(in));
  r.contentType = std::string(line(in));
  r.body = std::string(in);
  r.address = "127.0.0.1";
  const srv::Response out = api.handle(r);
  if (out.status < 200 || out.status > 599) std::abort();
  if (out.contentType == "application/json" &&
      nlohmann::json::parse(out.body, nullptr, false).is_discarded())
    std::abort();
  // The pieces on their own, on the raw bytes.
  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  std::string version;
  srv::checkReplayText(raw, srv::Limits{}, &version);
  srv::jsonDepth(raw, 64);
  long long player = 0;
  std::string secret;
  srv::parseToken(raw, &player, &secret);
  return 0;
}

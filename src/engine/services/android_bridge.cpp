/*
 * Stands in for Android's Java classes on a machine without them. A JavaObject or JavaClass call
 * runs no Java: it turns the arguments into text, picks a result from the class and method names,
 * appends a BridgeCall to a recorder and hands the result back for the next call. Handle numbers
 * and the call list live in the recorder, either the one given or the current one, looked up at
 * each use. UrlOpener works apart from this: it checks an address, lists it and, unless headless,
 * passes it to a platform that can open it.
 */
#include "engine/services/android_bridge.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "platform/platform.h"

namespace eng {
namespace {

// The Android constants the game reads, with the values the phone would give.
struct StaticValue {
  const char* className;  // class of the value: java.lang.String or int
  const char* text;
};
// Keyed by field name alone: getStatic finds ACTION_VIEW here whatever class it is asked of.
const std::map<std::string, StaticValue>& knownStatics() {
  static const std::map<std::string, StaticValue> table = {
      {"ACTION_SEND", {"java.lang.String", "android.intent.action.SEND"}},
      {"ACTION_SEND_MULTIPLE", {"java.lang.String", "android.intent.action.SEND_MULTIPLE"}},
      {"ACTION_VIEW", {"java.lang.String", "android.intent.action.VIEW"}},
      {"EXTRA_STREAM", {"java.lang.String", "android.intent.extra.STREAM"}},
      {"EXTRA_TEXT", {"java.lang.String", "android.intent.extra.TEXT"}},
      {"EXTRA_SUBJECT", {"java.lang.String", "android.intent.extra.SUBJECT"}},
      {"EXTRA_TITLE", {"java.lang.String", "android.intent.extra.TITLE"}},
      {"FLAG_GRANT_READ_URI_PERMISSION", {"int", "1"}},
      {"FLAG_ACTIVITY_NEW_TASK", {"int", "268435456"}},
  };
  return table;
}

bool startsWith(const std::string& s, const char* prefix) {
  return s.rfind(prefix, 0) == 0;
}

// Intent's setters return the intent itself so calls can be chained; mirror that.
bool returnsSelf(const std::string& className, const std::string& method) {
  // The class must match exactly, so a setter called on a plain java.lang.Object handle gives a
  // fresh handle instead of the same one.
  if (className != "android.content.Intent") return false;
  return startsWith(method, "set") || startsWith(method, "put") || startsWith(method, "add");
}

bool returnsVoid(const std::string& method) {
  static const char* const kVoid[] = {"startActivity", "startActivityForResult", "sendBroadcast",
                                      "runOnUiThread", "finish"};
  return std::any_of(std::begin(kVoid), std::end(kVoid),
                     [&](const char* m) { return method == m; });
}

std::vector<std::string> texts(const std::vector<JavaArg>& args) {
  std::vector<std::string> out;
  out.reserve(args.size());
  for (const JavaArg& a : args) out.push_back(a.text());
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

namespace {
// The recorder of the engine this thread is in (each engine entry sets it), one a thread.
// (The browser build has one thread, and its linker takes no thread-local storage once bulk
// memory instructions are on.)
#ifdef __EMSCRIPTEN__
BridgeRecorder* gCurrentRecorder = nullptr;
#else
thread_local BridgeRecorder* gCurrentRecorder = nullptr;
#endif

// A null recorder stays null inside the objects and is resolved here at each use, so their calls
// follow makeCurrent() instead of sticking to the recorder that was current at creation.
BridgeRecorder& resolve(BridgeRecorder* r) {
  return r ? *r : BridgeRecorder::current();
}
}  // namespace

BridgeRecorder::BridgeRecorder() {
  gCurrentRecorder = this;
}

BridgeRecorder::~BridgeRecorder() {
  // Destroying an older recorder must not unseat a newer one. The one that was current before is
  // not restored; the next current() falls back to the spare.
  if (gCurrentRecorder == this) gCurrentRecorder = nullptr;
}

BridgeRecorder& BridgeRecorder::current() {
  if (!gCurrentRecorder) {
    // Kept for the whole run on purpose, so a late call after the engine is gone has a home.
    // One a thread, like the recorder it stands in for.
#ifdef __EMSCRIPTEN__
    static BridgeRecorder* spare = nullptr;
#else
    thread_local BridgeRecorder* spare = nullptr;
#endif
    if (!spare) spare = new BridgeRecorder();
    // The constructor has already done this for a new spare; the line matters on later calls, when
    // the spare exists but a destroyed recorder has left the pointer null.
    gCurrentRecorder = spare;
  }
  return *gCurrentRecorder;
}

void BridgeRecorder::makeCurrent() {
  gCurrentRecorder = this;
}

nlohmann::json BridgeRecorder::toJson() const {
  nlohmann::json out = nlohmann::json::array();
  for (const BridgeCall& c : calls_) {
    nlohmann::json j;
    j["op"] = c.op;
    j["class"] = c.className;
    if (!c.target.empty()) j["target"] = c.target;
    j["method"] = c.method;
    j["args"] = c.args;
    j["result"] = c.result;
    if (!c.error.empty()) j["error"] = c.error;
    out.push_back(std::move(j));
  }
  return out;
}

void BridgeRecorder::clear() {
  // Handles given out before this keep their old numbers, so an object still held as #1 prints the
  // same number as the next new one.
  calls_.clear();
  nextHandle_ = 1;
}

// ---------------------------------------------------------------------------------------------

std::string JavaArg::floatText(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";  // as Java prints them
  char buf[32];
  // Nine significant digits are enough to tell any two floats apart, at the price of showing their
  // rounding: 0.5f gives 0.5, but 0.1f gives 0.100000001.
  std::snprintf(buf, sizeof buf, "%.9g", v);
  return buf;
}

JavaArg::JavaArg(const JavaObject& o) : text_(o.describe()) {}

// ---------------------------------------------------------------------------------------------

JavaObject JavaObject::object(BridgeRecorder* r, std::string className, std::string text) {
  JavaObject o;
  o.recorder_ = r;
  o.kind_ = Kind::Object;
  o.handle_ = resolve(r).nextHandle_++;
  o.className_ = std::move(className);
  o.text_ = std::move(text);
  return o;
}

// Takes no handle number, so reading a constant does not shift the numbers of the objects made
// after it.
JavaObject JavaObject::value(BridgeRecorder* r, std::string className, std::string text) {
  JavaObject o;
  o.recorder_ = r;
  o.kind_ = Kind::Value;
  o.className_ = std::move(className);
  o.text_ = std::move(text);
  return o;
}

JavaObject::JavaObject(BridgeRecorder* recorder, const std::string& className,
                       const std::vector<JavaArg>& args) {
  *this = object(recorder, className);
  // The object already has its number by now, so describe() can serve as the result: the first
  // Intent in a fresh recorder is logged as android.content.Intent#1. An empty class name still
  // yields a usable handle, with the error noted beside it.
  BridgeCall c{"new", className, {}, "<init>", texts(args), describe(), {}};
  if (className.empty()) c.error = "no class name";
  resolve(recorder).calls_.push_back(std::move(c));
}

std::string JavaObject::describe() const {
  switch (kind_) {
    case Kind::Null:
      return "null";
    case Kind::Value:
      return text_;
    case Kind::Object:
      break;
  }
  std::string s = className_ + "#" + std::to_string(handle_);
  if (!text_.empty()) s += "(" + text_ + ")";
  return s;
}

JavaObject JavaObject::callWith(const std::string& method, const std::vector<JavaArg>& args) const {
  BridgeRecorder* r = recorder_;
  BridgeCall c{"call", className_, describe(), method, texts(args), {}, {}};
  JavaObject result;
  if (kind_ != Kind::Object) {
    // The phone would throw here; on desktop we note it and hand back null.
    c.error = isNull() ? "call on a null object" : "call on a plain value";
  } else if (returnsSelf(className_, method)) {
    // The copy keeps the handle, so the log shows the same number as target and result all along a
    // chain of setters.
    result = *this;
  } else if (!returnsVoid(method)) {
    result = object(r, "java.lang.Object");
  }
  // A void method and a failed call both leave the result empty; the error field tells them apart.
  if (!result.isNull()) c.result = result.describe();
  resolve(r).calls_.push_back(std::move(c));
  return result;
}

// ---------------------------------------------------------------------------------------------

JavaClass::JavaClass(std::string className)
    : recorder_(nullptr), className_(std::move(className)) {}

JavaClass::JavaClass(BridgeRecorder& recorder, std::string className)
    : recorder_(&recorder), className_(std::move(className)) {}

JavaObject JavaClass::callStaticWith(const std::string& method, std::vector<JavaArg> args) const {
  BridgeRecorder* r = recorder_;
  BridgeCall c{"callStatic", className_, {}, method, texts(args), {}, {}};
  JavaObject result;
  if (className_ == "android.net.Uri" && method == "parse") {
    if (args.empty()) {
      c.error = "Uri.parse needs the address";
    } else {
      result = JavaObject::object(r, "android.net.Uri", args.front().text());
    }
  } else if (className_ == "android.content.Intent" && method == "createChooser") {
    result = JavaObject::object(r, "android.content.Intent");
  } else if (!returnsVoid(method)) {
    result = JavaObject::object(r, "java.lang.Object");
  }
  if (!result.isNull()) c.result = result.describe();
  resolve(r).calls_.push_back(std::move(c));
  return result;
}

JavaObject JavaClass::getStatic(const std::string& field) const {
  BridgeRecorder* r = recorder_;
  JavaObject result;
  const auto& table = knownStatics();
  if (auto it = table.find(field); it != table.end()) {
    result = JavaObject::value(r, it->second.className, it->second.text);
  } else if (field == "currentActivity") {
    // Each read takes a new handle: two reads in a fresh recorder give #1 and #2, though both mean
    // the activity.
    result = JavaObject::object(r, "android.app.Activity");
  } else {
    result = JavaObject::object(r, "java.lang.Object");
  }
  resolve(r).calls_.push_back({"getStatic", className_, {}, field, {}, result.describe(), {}});
  return result;
}

// ---------------------------------------------------------------------------------------------

namespace {

// scheme ":" rest, with a scheme as URLs define it and no spaces or control characters anywhere.
bool looksLikeUrl(const std::string& url) {
  const size_t colon = url.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= url.size()) return false;
  if (!std::isalpha(static_cast<unsigned char>(url[0]))) return false;
  for (size_t i = 1; i < colon; ++i) {
    const unsigned char ch = static_cast<unsigned char>(url[i]);
    if (!std::isalnum(ch) && ch != '+' && ch != '-' && ch != '.') return false;
  }
  return std::none_of(url.begin(), url.end(), [](char ch) {
    // Without the cast, bytes of UTF-8 text would be negative where char is signed and count as
    // control characters.
    const unsigned char u = static_cast<unsigned char>(ch);
    return u <= 0x20 || u == 0x7f;
  });
}

// The bad address goes into a one-line message: no control characters, and not a whole page of it.
std::string printable(const std::string& url) {
  std::string out;
  for (char ch : url.substr(0, 80)) {
    const unsigned char u = static_cast<unsigned char>(ch);
    out += (u < 0x20 || u == 0x7f) ? '?' : ch;
  }
  if (url.size() > 80) out += "...";
  return out;
}

}  // namespace

bool UrlOpener::open(const std::string& url, std::string* problem) {
  if (problem) problem->clear();
  if (!looksLikeUrl(url)) {
    if (problem) {
      *problem =
          "url: '" + printable(url) + "' is not an address (expected something like https://...)";
    }
    return false;
  }
  // Listed before the platform is asked, so an address the system then refuses stays in urls()
  // although open() returns false.
  urls_.push_back(url);
  // True here means accepted and listed; no browser was started.
  if (headless_ || !platform_ || !platform_->canOpenUrls()) return true;
  std::string why;
  if (!platform_->openUrl(url, &why)) {
    if (problem) *problem = "url: could not open '" + printable(url) + "' (" + why + ")";
    return false;
  }
  return true;
}

}  // namespace eng

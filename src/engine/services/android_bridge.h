#pragma once
// The game talks to Android's Java classes (share sheets, intents) through JavaObject and
// JavaClass. This is the desktop back-end: nothing runs, every call is written down in a
// BridgeRecorder so the run report can show exactly what the phone would have been asked to do, and
// the values handed back are stand-in handles that can be passed on to the next call, as on the
// phone.
//
// UrlOpener lives here too because on the phone opening a store page is the same kind of hand-off.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace plat {
class Platform;
}

namespace eng {

struct BridgeCall {
  std::string op;         // "new", "call", "callStatic" or "getStatic"
  std::string className;  // class of the object or of the static member
  std::string target;     // "call" only: the object called, e.g. "android.content.Intent#1"
  std::string method;     // method or field name; "<init>" for "new"
  std::vector<std::string> args;
  std::string result;  // what came back, written as it would print as an argument ("" = void)
  std::string error;   // e.g. "call on a null object" (the call did nothing)
};

class BridgeRecorder {
 public:
  // The newest recorder becomes current() (one a thread, that of the engine this thread last
  // entered); it is where JavaObject and JavaClass record unless they were given a recorder.
  // With none alive, current() is a spare that lives for the whole run.
  BridgeRecorder();
  ~BridgeRecorder();
  BridgeRecorder(const BridgeRecorder&) = delete;
  BridgeRecorder& operator=(const BridgeRecorder&) = delete;
  static BridgeRecorder& current();
  void makeCurrent();

  const std::vector<BridgeCall>& calls() const { return calls_; }
  // [{"op":"call","class":"android.content.Intent","target":"android.content.Intent#1",
  //   "method":"setType","args":["image/png"],"result":"android.content.Intent#1"}, ...]
  nlohmann::json toJson() const;
  // Forgets the calls and starts handle numbers at #1 again.
  void clear();

 private:
  friend class JavaObject;
  friend class JavaClass;
  int nextHandle_ = 1;
  std::vector<BridgeCall> calls_;
};

class JavaObject;

// One call argument, reduced to the text the recorder keeps: strings as they are, numbers in
// decimal, booleans as true/false, objects as JavaObject::describe() gives them.
class JavaArg {
 public:
  JavaArg(const char* s) : text_(s ? s : "null") {}
  JavaArg(std::string s) : text_(std::move(s)) {}
  JavaArg(std::string_view s) : text_(s) {}
  JavaArg(bool b) : text_(b ? "true" : "false") {}
  template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) JavaArg(T v)
      : text_(std::to_string(v)) {}
  template <class T>
  requires std::is_floating_point_v<T> JavaArg(T v) : text_(floatText(static_cast<double>(v))) {}
  JavaArg(const JavaObject& o);

  const std::string& text() const { return text_; }

 private:
  static std::string floatText(double v);
  std::string text_;
};

// A Java object on the other side of the bridge, or a value (string, number) that came back.
class JavaObject {
 public:
  JavaObject() = default;  // null

  // Creates an instance: records {"new", className, "<init>", args}. Without a recorder the object
  // (and everything handed back from it) records into whatever BridgeRecorder::current() is then.
  template <class... A>
  explicit JavaObject(const std::string& className, const A&... args)
      : JavaObject(static_cast<BridgeRecorder*>(nullptr), className,
                   std::vector<JavaArg>{JavaArg(args)...}) {}
  template <class... A>
  JavaObject(BridgeRecorder& recorder, const std::string& className, const A&... args)
      : JavaObject(&recorder, className, std::vector<JavaArg>{JavaArg(args)...}) {}
  JavaObject(BridgeRecorder* recorder, const std::string& className,
             const std::vector<JavaArg>& args);

  // Calls an instance method. Builder-style Intent methods (setAction, setType, putExtra, ...)
  // hand back this same object, known void methods (startActivity, ...) a null, anything else a
  // fresh java.lang.Object handle. Calling on a null object records the call with an error.
  template <class... A>
  JavaObject call(const std::string& method, const A&... args) const {
    return callWith(method, std::vector<JavaArg>{JavaArg(args)...});
  }
  JavaObject callWith(const std::string& method, const std::vector<JavaArg>& args) const;

  bool isNull() const { return kind_ == Kind::Null; }
  bool isValue() const { return kind_ == Kind::Value; }  // a string or number, not an object
  const std::string& className() const { return className_; }
  int handle() const { return handle_; }  // 0 for null and for values
  // The value of a string or number; the text an object was made from (a Uri's address).
  const std::string& text() const { return text_; }
  // "null", the value itself, "android.content.Intent#1", or "android.net.Uri#3(file:///x.png)".
  std::string describe() const;

 private:
  friend class JavaClass;
  enum class Kind { Null, Object, Value };
  static JavaObject object(BridgeRecorder* r, std::string className, std::string text = {});
  static JavaObject value(BridgeRecorder* r, std::string className, std::string text);

  BridgeRecorder* recorder_ = nullptr;  // null: BridgeRecorder::current()
  Kind kind_ = Kind::Null;
  int handle_ = 0;
  std::string className_;
  std::string text_;
};

// A Java class, for static members. Making one records nothing; using it does.
class JavaClass {
 public:
  explicit JavaClass(std::string className);  // records into BridgeRecorder::current()
  JavaClass(BridgeRecorder& recorder, std::string className);

  // android.net.Uri.parse(text) gives a Uri handle that keeps the text; Intent.createChooser gives
  // a new Intent; anything else a fresh java.lang.Object handle.
  template <class... A>
  JavaObject callStatic(const std::string& method, const A&... args) const {
    return callStaticWith(method, std::vector<JavaArg>{JavaArg(args)...});
  }
  JavaObject callStaticWith(const std::string& method, std::vector<JavaArg> args) const;

  // Known constants come back as their Android values (ACTION_SEND -> "android.intent.action.SEND",
  // EXTRA_STREAM -> "android.intent.extra.STREAM", FLAG_GRANT_READ_URI_PERMISSION -> 1, ...);
  // currentActivity gives an android.app.Activity handle; anything else a java.lang.Object handle.
  JavaObject getStatic(const std::string& field) const;

  const std::string& className() const { return className_; }

 private:
  BridgeRecorder* recorder_;  // null: BridgeRecorder::current()
  std::string className_;
};

// Opens web and store pages. Every accepted address is listed in urls(); it is handed to the
// back-end's browser only when the game is not headless and the back-end can reach one (the
// desktop: a real display, not a dummy driver). Without a back-end it is only listed.
class UrlOpener {
 public:
  explicit UrlOpener(bool headless = true, plat::Platform* platform = nullptr)
      : headless_(headless), platform_(platform) {}
  void setHeadless(bool headless) { headless_ = headless; }
  bool headless() const { return headless_; }

  // False with one line in `problem` (may be null) when the text isn't an address like
  // "https://..." (nothing is recorded then) or when the system refused to open it.
  bool open(const std::string& url, std::string* problem = nullptr);

  const std::vector<std::string>& urls() const { return urls_; }
  void clear() { urls_.clear(); }

 private:
  bool headless_;
  plat::Platform* platform_;
  std::vector<std::string> urls_;
};

}  // namespace eng

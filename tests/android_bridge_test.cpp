// The desktop side of the Android bridge: what the phone would be asked to do is written down call
// by call, and the handles that come back can be passed on like real ones.
#include "engine/services/android_bridge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace eng {
namespace {

using Args = std::vector<std::string>;

// The screenshot share sheet, as the game's share button does it.
void shareScreenshot(BridgeRecorder& rec, const std::string& path) {
  // Wrapping a class records nothing by itself: the list expected below starts with the "new" of
  // the Intent object, so entry 0 belongs to the next statement.
  JavaClass intentClass(rec, "android.content.Intent");
  JavaObject intent(rec, "android.content.Intent");
  intent.call("setAction", intentClass.getStatic("ACTION_SEND"));
  JavaClass uriClass(rec, "android.net.Uri");
  JavaObject uri = uriClass.callStatic("parse", "file://" + path);
  // The chain works because each of these calls gives back the intent itself. The expected results
  // repeat handle #1, so setType and addFlags land on the same object as putExtra.
  intent.call("putExtra", intentClass.getStatic("EXTRA_STREAM"), uri)
      .call("setType", "image/png")
      .call("addFlags", intentClass.getStatic("FLAG_GRANT_READ_URI_PERMISSION"));
  JavaClass player(rec, "com.herorun.GameActivity");
  // This static has no plain value like the Intent constants have. It comes back as a fresh object
  // handle, expected as android.app.Activity#3, which can then take calls of its own.
  JavaObject activity = player.getStatic("currentActivity");
  JavaObject chooser = intentClass.callStatic("createChooser", intent, "Share your run");
  activity.call("startActivity", chooser);
}

TEST(AndroidBridge, ShareIntentIsRecordedInOrderWithArguments) {
  BridgeRecorder rec;
  shareScreenshot(rec, "/tmp/run.png");

  // Holds the fields of a BridgeCall that are compared one by one below. An empty target marks an
  // entry made without an instance: a constructor, a static read or a static call.
  struct Want {
    std::string op, className, target, method;
    Args args;
    std::string result;
  };
  // A handle's text is its class name, # and a number. The Uri also carries the parsed string in
  // brackets.
  const std::string intent = "android.content.Intent#1";
  const std::string uri = "android.net.Uri#2(file:///tmp/run.png)";
  // Handle numbers run through one sequence shared by the classes: Intent 1, Uri 2, Activity 3,
  // chooser 4. Statics that are plain values take no number, so reading ACTION_SEND between the
  // first two leaves no gap.
  const std::vector<Want> want = {
      {"new", "android.content.Intent", "", "<init>", {}, intent},
      {"getStatic", "android.content.Intent", "", "ACTION_SEND", {}, "android.intent.action.SEND"},
      {"call",
       "android.content.Intent",
       intent,
       "setAction",
       {"android.intent.action.SEND"},
       intent},
      {"callStatic", "android.net.Uri", "", "parse", {"file:///tmp/run.png"}, uri},
      {"getStatic",
       "android.content.Intent",
       "",
       "EXTRA_STREAM",
       {},
       "android.intent.extra.STREAM"},
      {"call",
       "android.content.Intent",
       intent,
       "putExtra",
       {"android.intent.extra.STREAM", uri},
       intent},
      {"call", "android.content.Intent", intent, "setType", {"image/png"}, intent},
      {"getStatic", "android.content.Intent", "", "FLAG_GRANT_READ_URI_PERMISSION", {}, "1"},
      {"call", "android.content.Intent", intent, "addFlags", {"1"}, intent},
      {"getStatic",
       "com.herorun.GameActivity",
       "",
       "currentActivity",
       {},
       "android.app.Activity#3"},
      {"callStatic",
       "android.content.Intent",
       "",
       "createChooser",
       {intent, "Share your run"},
       "android.content.Intent#4"},
      {"call",
       "android.app.Activity",
       "android.app.Activity#3",
       "startActivity",
       {"android.content.Intent#4"},
       ""},
  };
  const std::vector<BridgeCall>& got = rec.calls();
  // This has to be a fatal check: the loop indexes got by the size of want and would read past the
  // end if fewer calls had been recorded.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "call " << i << ": " << want[i].method);
    EXPECT_EQ(got[i].op, want[i].op);
    EXPECT_EQ(got[i].className, want[i].className);
    EXPECT_EQ(got[i].target, want[i].target);
    EXPECT_EQ(got[i].method, want[i].method);
    EXPECT_EQ(got[i].args, want[i].args);
    EXPECT_EQ(got[i].result, want[i].result);
    EXPECT_TRUE(got[i].error.empty());
  }
}

TEST(AndroidBridge, JsonListsEveryCall) {
  BridgeRecorder rec;
  shareScreenshot(rec, "/tmp/a.png");
  const nlohmann::json j = rec.toJson();
  ASSERT_TRUE(j.is_array());
  ASSERT_EQ(j.size(), rec.calls().size());
  // Index 3 is the Uri parse: new, getStatic and setAction come before it. Comparing the whole
  // object also proves that an entry without a target or an error leaves those keys out.
  EXPECT_EQ(j[3], nlohmann::json::parse(R"j({"op":"callStatic","class":"android.net.Uri",
      "method":"parse","args":["file:///tmp/a.png"],"result":"android.net.Uri#2(file:///tmp/a.png)"})j"));
  // Entry 2 is setAction, the first call made on an instance, so it is the first entry to have a
  // target.
  EXPECT_EQ(j[2]["target"], "android.content.Intent#1");
  EXPECT_FALSE(j[0].contains("target"));
  EXPECT_FALSE(j[0].contains("error"));
}

TEST(AndroidBridge, HandlesCarryTheirValues) {
  BridgeRecorder rec;
  JavaClass intentClass(rec, "android.content.Intent");
  struct Case {
    const char* field;
    const char* value;
  };
  const Case constants[] = {{"ACTION_SEND", "android.intent.action.SEND"},
                            {"ACTION_VIEW", "android.intent.action.VIEW"},
                            {"EXTRA_STREAM", "android.intent.extra.STREAM"},
                            {"EXTRA_TEXT", "android.intent.extra.TEXT"},
                            {"FLAG_ACTIVITY_NEW_TASK", "268435456"}};
  for (const Case& c : constants) {
    JavaObject v = intentClass.getStatic(c.field);
    EXPECT_TRUE(v.isValue()) << c.field;
    EXPECT_EQ(v.text(), c.value);
    // Handle 0 marks a plain value. Real objects count from 1, which is why the Uri below must be
    // greater than 0.
    EXPECT_EQ(v.handle(), 0);
  }
  JavaObject uri = JavaClass(rec, "android.net.Uri").callStatic("parse", "https://hero.run/x");
  EXPECT_EQ(uri.className(), "android.net.Uri");
  EXPECT_EQ(uri.text(), "https://hero.run/x");
  EXPECT_GT(uri.handle(), 0);
  // An unknown static is not null; it gets its own object handle, so code that chains on it goes
  // on recording against a distinct target.
  JavaObject other = intentClass.getStatic("SOMETHING_UNKNOWN");
  EXPECT_FALSE(other.isNull());
  EXPECT_NE(other.handle(), uri.handle());
}

TEST(AndroidBridge, ArgumentsOfEveryTypeBecomeText) {
  BridgeRecorder rec;
  // The float is written with nine significant digits, enough to tell one float from another, so
  // 0.1f shows as 0.100000001, while the double 2.5 stays 2.5. Booleans become words, and the
  // three string types give the same bare text.
  JavaObject o(rec, "com.herorun.Thing", 42, -7L, 2.5, 0.1f, true, false, std::string("s"),
               std::string_view("v"), "c");
  JavaObject none;
  // A default-constructed object is written as null and a live one by its handle text. Passing o
  // to its own method shows that a target can also be an argument.
  o.call("take", none, o);
  ASSERT_EQ(rec.calls().size(), 2u);
  EXPECT_EQ(rec.calls()[0].args,
            (Args{"42", "-7", "2.5", "0.100000001", "true", "false", "s", "v", "c"}));
  EXPECT_EQ(rec.calls()[1].args, (Args{"null", "com.herorun.Thing#1"}));
}

TEST(AndroidBridge, CallOnNullIsRecordedNotCrashed) {
  BridgeRecorder rec;
  JavaObject nothing;
  rec.makeCurrent();  // a null object knows no recorder; it goes to the current one
  JavaObject r = nothing.call("startActivity", "x");
  EXPECT_TRUE(r.isNull());
  ASSERT_EQ(rec.calls().size(), 1u);
  EXPECT_EQ(rec.calls()[0].target, "null");
  EXPECT_EQ(rec.calls()[0].error, "call on a null object");
  // Chaining through the null keeps going quietly.
  r.call("again");
  // The count rises from 1 to 2, so a call on the null result is recorded as well and does not
  // vanish.
  EXPECT_EQ(rec.calls().size(), 2u);
}

TEST(AndroidBridge, ObjectsWithoutARecorderUseTheCurrentOne) {
  BridgeRecorder engineRecorder;  // the newest recorder is current, as the engine's would be
  JavaObject intent("android.content.Intent");
  intent.call("setType", "text/plain");
  JavaClass("android.net.Uri").callStatic("parse", "https://hero.run");
  // The three entries are the constructor, setType and the static parse. The temporary JavaClass
  // finds the current recorder in the same way as the object does.
  EXPECT_EQ(engineRecorder.calls().size(), 3u);
  engineRecorder.clear();
  JavaObject again("android.content.Intent");
  EXPECT_EQ(again.handle(), 1);  // numbering restarts with clear()
}

TEST(AndroidBridge, UrlIsRecordedWhenHeadless) {
  UrlOpener opener(true);
  // Starting from a non-empty text proves that a successful open clears the caller's string and
  // does not merely leave it alone.
  std::string problem = "stale";
  EXPECT_TRUE(opener.open("https://hero.run/store", &problem));
  EXPECT_TRUE(problem.empty());
  EXPECT_TRUE(opener.open("market://details?id=com.herorun"));
  EXPECT_EQ(opener.urls(), (Args{"https://hero.run/store", "market://details?id=com.herorun"}));
}

TEST(AndroidBridge, NonUrlsAreRefusedWithOneLine) {
  UrlOpener opener(true);
  // The cases in order: empty, no scheme, empty scheme, scheme starting with a digit, space in the
  // rest, nothing after the colon, space in the scheme, trailing newline.
  for (const std::string bad :
       {"", "hero.run", "://x", "1http://x", "https://a b", "https:", "ht tp://x", "https://x\n"}) {
    std::string problem;
    EXPECT_FALSE(opener.open(bad, &problem)) << bad;
    EXPECT_FALSE(problem.empty()) << bad;
    // A reverse search limited to position 0 is a prefix test: it gives 0 when the message starts
    // with "url: " and npos otherwise.
    EXPECT_EQ(problem.rfind("url: ", 0), 0u) << problem;
    // The last input ends in a newline itself, so the message must not repeat that input raw.
    EXPECT_EQ(problem.find('\n'), std::string::npos);
  }
  // The opener is shared by the whole loop, so this proves that none of the eight refused inputs
  // was recorded.
  EXPECT_TRUE(opener.urls().empty());
  EXPECT_FALSE(opener.open("nope"));  // no problem pointer is fine too
}

TEST(AndroidBridge, WindowedWithoutRealVideoOnlyRecords) {
  // SDL video isn't up here, so even a windowed opener must not try to launch a browser.
  UrlOpener opener(false);
  std::string problem;
  EXPECT_TRUE(opener.open("https://hero.run", &problem));
  EXPECT_TRUE(problem.empty());
  EXPECT_EQ(opener.urls().size(), 1u);
}

}  // namespace
}  // namespace eng

// The Java bridge stand-in: the access-log helper and the package manager on
// the Android profile, missing classes elsewhere, and Java's type strictness.
#include "engine/sdk/JavaBridge.h"

#include "engine/net/DataFile.h"
#include "engine/net/DurableWriter.h"
#include "tests/support/TestWorld.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>


using namespace engine;

namespace {

TEST(JavaBridge, TheUserIdIsMadeOnceAndKeptInTheDataDirectory) {
  testing_support::TestWorld tw;
  // The helper is the bridge's view of a Java class. Its static methods are called by name, and
  // the template argument states the type the caller expects back.
  auto helper = JavaBridge::Of(tw.world()).FindClass(JavaBridge::kAccessLogUtilityClass);
  std::string id = helper.CallStatic<std::string>("getUserId");
  // Eight, four, four, four and twelve hex digits with four hyphens make 36 characters. The fixed
  // 4 and the [89ab] are the version and variant marks of a random UUID.
  EXPECT_THAT(id, testing::MatchesRegex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")) << id;
  EXPECT_EQ(helper.CallStatic<std::string>("getUserId"), id);
  // The id reaches the disk through the DurableWriter, so the file may be read only after Flush.
  DurableWriter::Of(tw.world()).Flush();
  EXPECT_EQ(ReadWholeFile(tw.dataDir() / JavaBridge::kUserIdFile), id + "\n");

  // The class is looked up again after the restart, and equality now shows that the id came back
  // from the file and was not made anew.
  tw.Restart();
  auto again = JavaBridge::Of(tw.world()).FindClass(JavaBridge::kAccessLogUtilityClass);
  EXPECT_EQ(again.CallStatic<std::string>("getUserId"), id);
}

TEST(JavaBridge, ADamagedIdFileIsReplacedByANewId) {
  testing_support::TestWorld tw;
  WriteFileAtomically(tw.dataDir() / JavaBridge::kUserIdFile, "not an id!\n");
  std::string id = JavaBridge::Of(tw.world()).UserId();
  // The damaged text has 10 characters without its newline, so a length of 36 shows that it was
  // not handed out as the id.
  EXPECT_EQ(id.size(), 36u);
  DurableWriter::Of(tw.world()).Flush();
  EXPECT_EQ(ReadWholeFile(tw.dataDir() / JavaBridge::kUserIdFile), id + "\n");
}

TEST(JavaBridge, TheCountryComesFromTheDeviceProfile) {
  testing_support::TestWorld tw;
  tw->device().country = "JP";
  auto helper = JavaBridge::Of(tw.world()).FindClass(JavaBridge::kAccessLogUtilityClass);
  EXPECT_EQ(helper.CallStatic<std::string>("getCountry"), "JP");
}

TEST(JavaBridge, ThePackageManagerAnswersTheVersionCodeOfTheOwnPackage) {
  testing_support::TestWorld tw;
  tw->settings().Set("app.package_name", "com.kavuri.android.pondra");
  tw->settings().Set("app.version_code", 12);
  auto player = JavaBridge::Of(tw.world()).FindClass(JavaBridge::kPlayerClass);
  // The same chain that Android code walks: the player's static currentActivity, its application
  // context, then the package manager.
  auto context = player.GetStatic<JavaObjectPtr>("currentActivity")->Call<JavaObjectPtr>("getApplicationContext");
  auto manager = context->Call<JavaObjectPtr>("getPackageManager");
  auto name = context->Call<std::string>("getPackageName");
  // The name comes from the context and not from a literal, so this also checks that
  // getPackageName agrees with the name getPackageInfo accepts.
  EXPECT_EQ(manager->Call<JavaObjectPtr>("getPackageInfo", name, 0)->Get<int>("versionCode"), 12);
  EXPECT_THROW(manager->Call<JavaObjectPtr>("getPackageInfo", std::string("com.other"), 0), JavaException);
}

TEST(JavaBridge, AVersionCodeThatIsNoJavaIntIsZeroWithAWarning) {
  // One row for each way to miss the range: far too large, one above the largest Java int
  // (2147483647), negative, and fractional.
  const std::pair<const char*, const char*> codes[] = {  // as --set gives it, as the warning shows it
      {"1e300", "1e+300"}, {"2147483648", "2147483648"}, {"-1", "-1"}, {"2.5", "2.5"}};
  for (auto [code, shown] : codes) {
    SCOPED_TRACE(code);
    // A new world for each row starts a new log, so the warning found below belongs to this row.
    testing_support::TestWorld tw;
    tw->settings().Set("app.package_name", "com.kavuri.android.pondra");
    // The value goes in as text, as on the command line, so the test covers the parsing too: 1e300
    // is accepted here and refused only when the version code is read.
    ASSERT_TRUE(tw->settings().ApplyOverride(std::string("app.version_code=") + code));
    auto player = JavaBridge::Of(tw.world()).FindClass(JavaBridge::kPlayerClass);
    auto context = player.GetStatic<JavaObjectPtr>("currentActivity")->Call<JavaObjectPtr>("getApplicationContext");
    auto info = context->Call<JavaObjectPtr>("getPackageManager")
                    ->Call<JavaObjectPtr>("getPackageInfo", std::string("com.kavuri.android.pondra"), 0);
    EXPECT_EQ(info->Get<int>("versionCode"), 0);
    EXPECT_TRUE(tw.log().Contains("app.version_code = " + std::string(shown) +
                                  " is not a whole number from 0 to 2147483647; using 0"));
  }
}

TEST(JavaBridge, JavaIsStrictAboutNamesAndTypes) {
  testing_support::TestWorld tw;
  auto helper = JavaBridge::Of(tw.world()).FindClass(JavaBridge::kAccessLogUtilityClass);
  // The method exists but returns a string. Asking for an int throws and does not convert.
  EXPECT_THROW(helper.CallStatic<int>("getUserId"), JavaException);
  EXPECT_THROW(helper.CallStatic<std::string>("getUserName"), JavaException);
  // versionCode is a field of the package info object, not a static of this class.
  EXPECT_THROW(helper.GetStatic<int>("versionCode"), JavaException);
  EXPECT_THROW(helper.New(), JavaException);
}

TEST(JavaBridge, WithoutAJavaRuntimeEveryClassIsMissing) {
  testing_support::TestWorld tw({.device = "desktop"});
  auto& bridge = JavaBridge::Of(tw.world());
  EXPECT_FALSE(bridge.hasJavaRuntime());
  // The message is checked as well as the type, hence a try block and not EXPECT_THROW. FAIL
  // leaves the test if nothing was thrown.
  try {
    bridge.FindClass(JavaBridge::kAccessLogUtilityClass);
    FAIL() << "the class was found";
  } catch (const JavaException& e) {
    EXPECT_EQ(std::string(e.what()), "java.lang.ClassNotFoundException: com.kavuri.util.KavuriAccessLogUtility");
  }
  EXPECT_THROW(bridge.FindClass(JavaBridge::kPlayerClass), JavaException);
}

TEST(JavaBridge, ClassesCanBeAddedWithConstructorsAndInstanceMethods) {
  testing_support::TestWorld tw({.device = "desktop"});
  auto& bridge = JavaBridge::Of(tw.world());
  JavaClassDefinition helper;
  helper.constructor = [](const JavaArgs&) {
    auto object = std::make_shared<JavaObject>("com.example.Helper");
    // Returns the number of arguments, so the 1 expected below proves that the single string
    // passed to Call arrived.
    object->DefineMethod("isReady", [](const JavaArgs& args) -> JavaValue { return int(args.size()); });
    return object;
  };
  // The device has no Java runtime, yet a registered class is found: registration does not depend
  // on the profile.
  bridge.RegisterClass("com.example.Helper", helper);
  auto instance = bridge.FindClass("com.example.Helper").New();
  EXPECT_EQ(instance->Call<int>("isReady", std::string("activity")), 1);
  bridge.RemoveClass("com.example.Helper");
  EXPECT_FALSE(bridge.HasClass("com.example.Helper"));
}

}  // namespace

namespace {

// Each call builds and destroys its own world, so two calls share nothing but the seed passed in.
std::string FirstLaunchUserId(unsigned long long seed, bool seeded) {
  engine::WorldConfig config;  // no data directory: a first launch every time
  config.seed = seed;
  config.seeded = seeded;
  engine::World world(config);
  return engine::JavaBridge::Of(world).UserId();
}

TEST(JavaBridge, AGivenSeedMakesTheSameUserIdAndWithoutOneItIsTrulyRandom) {
  EXPECT_EQ(FirstLaunchUserId(7, true), FirstLaunchUserId(7, true));
  EXPECT_NE(FirstLaunchUserId(7, true), FirstLaunchUserId(8, true));
  // The same seed 7 with seeded off gives two different ids, so the number is ignored unless the
  // flag is set.
  EXPECT_NE(FirstLaunchUserId(7, false), FirstLaunchUserId(7, false));
}

}  // namespace

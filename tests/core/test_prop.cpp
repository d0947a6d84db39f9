// Settings and translations read from the program directory.
#include "model.h"
#include "model.store.h"
#include "prop.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>

using testsupport::TempDir;

namespace {

// Starts the core and the settings on a program directory holding the given
// settings.xml (none when settings is null) and stops them at the end.
class Settings {
public:
  // Writes the requested files before starting the core, because the settings and any language
  // file are read while it starts. The program path names a file inside dir, so dir becomes the
  // program directory against which settings.xml, lang.xml and "$" values are resolved.
  // m_initialize runs before prop_initialize, the same order every test in this document uses.
  explicit Settings(const char *settings, const char *language = nullptr) {
    // A null settings text writes no settings.xml at all, which is how the tests reach the
    // missing-file case rather than an empty one.
    if (settings != nullptr)
      dir.write("settings.xml", settings);
    if (language != nullptr)
      dir.write("lang.xml", language);
    m_initialize((dir.path() + "/quorlane").c_str());
    prop_initialize();
  }
  // Stops the core and then the settings, so that the next Settings or manual start in another
  // test begins from fresh state instead of inheriting this run's values.
  ~Settings() {
    m_clean_up();
    prop_clean_up();
  }
  // By the language's rules, the member is built before the constructor body runs and destroyed
  // only after the destructor body, so both start-up and clean-up run while the directory and its
  // files still exist.
  TempDir dir;
};

// Wraps the given items in the settings root element; items("") gives a well-formed file that
// holds no item at all.
std::string items(const std::string &body) {
  return "<settings>" + body + "</settings>";
}

// One row of the table below: what becomes the test's name suffix, settings is the whole file
// text, and max_size and color are the values the getters must return.
struct SettingsCase {
  const char *what;
  std::string settings;
  // Across the cases, 0 means no usable value was given, 10 is what a present but unreadable value
  // falls back to, and 12 is the largest size that is ever returned.
  guint32 max_size;
  const char *color;
  // Whether max_matrix_size is there but no plain unsigned number.
  bool fell_back = false;
  // Whether it is a number above the largest size, lowered to it.
  bool lowered = false;
};

class SettingsValues : public testing::TestWithParam<SettingsCase> {};

// Each case starts its own core on its own directory and checks all four getters, so a row states
// the whole outcome of one settings file.
TEST_P(SettingsValues, MaximumSizeAndColour) {
  Settings s(GetParam().settings.c_str());
  EXPECT_EQ(prop_get_max_matrix_size(), GetParam().max_size);
  EXPECT_STREQ(prop_get_matrix_highlight_color(), GetParam().color);
  // The flag getters return integers; comparing them with zero turns them into the bool stored in
  // the case.
  EXPECT_EQ(prop_max_matrix_size_fell_back() != 0, GetParam().fell_back);
  EXPECT_EQ(prop_max_matrix_size_was_lowered() != 0, GetParam().lowered);
}

// The rows trace the parsing rules. Blank text or no item gives 0 without a fallback. Digits,
// optionally after blanks or a plus sign, are taken as they stand: " 7" gives 7, but "7 ", "7x",
// "ten", "-1" and even "-0" fall back to 10. Anything above 12, even past 32 bits, is lowered to
// 12. Only direct children with a lowercase key attribute count, while the element name may be in
// capitals. Among duplicates, the first one that holds a value wins.
INSTANTIATE_TEST_SUITE_P(
    Prop, SettingsValues,
    testing::Values(
        SettingsCase{"keys_absent", items(""), 0, "#ffaa88"},
        SettingsCase{"item_without_text", items("<item key=\"max_matrix_size\"> </item>"), 0,
                     "#ffaa88"},
        SettingsCase{"plain_number", items("<item key=\"max_matrix_size\">7</item>"), 7, "#ffaa88"},
        SettingsCase{"zero", items("<item key=\"max_matrix_size\">0</item>"), 0, "#ffaa88"},
        SettingsCase{"leading_blanks_skipped", items("<item key=\"max_matrix_size\"> 7</item>"), 7,
                     "#ffaa88"},
        SettingsCase{"number_then_blank", items("<item key=\"max_matrix_size\">7 </item>"), 10,
                     "#ffaa88", true},
        SettingsCase{"number_then_letters", items("<item key=\"max_matrix_size\">7x</item>"), 10,
                     "#ffaa88", true},
        SettingsCase{"number_then_line_break",
                     items("<item key=\"max_matrix_size\">\n  7\n</item>"), 10, "#ffaa88", true},
        SettingsCase{"a_word", items("<item key=\"max_matrix_size\">ten</item>"), 10, "#ffaa88",
                     true},
        SettingsCase{"the_limit", items("<item key=\"max_matrix_size\">12</item>"), 12, "#ffaa88"},
        SettingsCase{"above_the_limit", items("<item key=\"max_matrix_size\">13</item>"), 12,
                     "#ffaa88", false, true},
        SettingsCase{"a_billion", items("<item key=\"max_matrix_size\">1000000000</item>"), 12,
                     "#ffaa88", false, true},
        SettingsCase{"largest_32_bit", items("<item key=\"max_matrix_size\">4294967295</item>"), 12,
                     "#ffaa88", false, true},
        SettingsCase{"saturated",
                     items("<item key=\"max_matrix_size\">99999999999999999999999</item>"), 12,
                     "#ffaa88", false, true},
        SettingsCase{"minus_one", items("<item key=\"max_matrix_size\">-1</item>"), 10, "#ffaa88",
                     true},
        SettingsCase{"minus_zero", items("<item key=\"max_matrix_size\">-0</item>"), 10, "#ffaa88",
                     true},
        SettingsCase{"plus_sign", items("<item key=\"max_matrix_size\">+5</item>"), 5, "#ffaa88"},
        SettingsCase{"colour", items("<item key=\"matrix_highlight_color\">red</item>"), 0, "red"},
        SettingsCase{"ITEM_accepted_KEY_ignored",
                     items("<ITEM key=\"max_matrix_size\">3</ITEM>"
                           "<item KEY=\"matrix_highlight_color\">blue</item>"),
                     3, "#ffaa88"},
        SettingsCase{"first_usable_duplicate_wins",
                     items("<item key=\"max_matrix_size\"></item>"
                           "<item key=\"max_matrix_size\">4</item>"
                           "<item key=\"max_matrix_size\">5</item>"),
                     4, "#ffaa88"},
        SettingsCase{"deeper_items_ignored",
                     items("<group><item key=\"max_matrix_size\">4</item></group>"), 0, "#ffaa88"},
        SettingsCase{"malformed_file", "<settings><item>", 0, "#ffaa88"}),
    [](const testing::TestParamInfo<SettingsCase> &info) { return info.param.what; });

// A value starting with "$" is joined to the program directory, and without a deferral the
// directory is created during start-up itself.
TEST(Prop, DollarFormIsJoinedToTheProgramDirectoryAndCreated) {
  Settings s(items("<item key=\"matrices_directory\">$matrices</item>").c_str());
  // The check comes before any getter call, which shows that start-up made the directory, in
  // contrast to the deferred test below.
  EXPECT_TRUE(testsupport::exists(s.dir.file("matrices")));
  EXPECT_EQ(prop_get_matrices_directory(), s.dir.file("matrices"));
  EXPECT_TRUE(g_file_test(prop_get_matrices_directory(), G_FILE_TEST_IS_DIR));
}

// A run that may need no matrices (a command of quorlane-cli) has the
// directory prepared only when it is first asked for.
TEST(Prop, ADeferredMatricesDirectoryIsMadeWhenFirstAskedFor) {
  // The deferral is requested before the core and the settings start, so prop_initialize already
  // sees it and leaves the directory uncreated.
  prop_defer_matrices_directory();
  Settings s(items("<item key=\"matrices_directory\">$matrices</item>").c_str());
  EXPECT_FALSE(testsupport::exists(s.dir.file("matrices")));
  // The first request for the directory returns the joined path and creates the directory, as the
  // next line confirms.
  EXPECT_EQ(prop_get_matrices_directory(), s.dir.file("matrices"));
  EXPECT_TRUE(g_file_test(prop_get_matrices_directory(), G_FILE_TEST_IS_DIR));
}

// A lone "$" yields exactly the program directory's path, with no trailing separator and no
// subdirectory added.
TEST(Prop, BareDollarIsTheProgramDirectory) {
  Settings s(items("<item key=\"matrices_directory\">$</item>").c_str());
  EXPECT_EQ(prop_get_matrices_directory(), s.dir.path());
}

// An absolute path is neither joined to anything nor rewritten, and the directory it names is
// created just as "$" forms are.
TEST(Prop, AbsoluteDirectoryIsUsedUnchanged) {
  TempDir other;
  std::string wanted = other.file("mine");
  Settings s(items("<item key=\"matrices_directory\">" + wanted + "</item>").c_str());
  EXPECT_EQ(prop_get_matrices_directory(), wanted);
  EXPECT_TRUE(g_file_test(wanted.c_str(), G_FILE_TEST_IS_DIR));
}

// Without any settings file, the matrices go into "matrices" beside the program, the maximum size
// is 0, and prop_get returns null for a key that no file supplied. The inner block ends the first
// run before the second starts on a new directory. That second run shows that a settings file
// without a matrices_directory item also uses this default, on its own program directory.
TEST(Prop, MissingSettingsPutMatricesBesideTheProgram) {
  {
    Settings s(nullptr);
    EXPECT_EQ(prop_get_matrices_directory(), s.dir.file("matrices"));
    EXPECT_TRUE(g_file_test(prop_get_matrices_directory(), G_FILE_TEST_IS_DIR));
    EXPECT_EQ(prop_get_max_matrix_size(), 0u);
    EXPECT_EQ(prop_get(PROP_SETTINGS, "max_matrix_size"), nullptr);
  }
  Settings s(items("<item key=\"max_matrix_size\">3</item>").c_str());
  EXPECT_EQ(prop_get_matrices_directory(), s.dir.file("matrices"));
}

// Only the final path component is created. Here the parent "a" is missing, so the test expects
// "a" not to appear.
TEST(Prop, OnlyTheLastComponentIsCreated) {
  Settings s(items("<item key=\"matrices_directory\">$a/b</item>").c_str());
  EXPECT_FALSE(g_file_test(s.dir.file("a").c_str(), G_FILE_TEST_EXISTS));
}

// The first language_file item is empty and the second names lang.xml, so the same "first usable
// duplicate" rule applies here. Translation lookup uses the key's exact case: "step" in the file
// does not match "Step".
TEST(Prop, TranslationsComeFromTheLanguageFile) {
  Settings s(items("<item key=\"language_file\"></item>"
                   "<item key=\"language_file\">lang.xml</item>")
                 .c_str(),
             "<language><item key=\"Compute result\">Ergebnis berechnen</item>"
             "<item key=\"step\">Schritt</item></language>");
  EXPECT_STREQ(_T("Compute result"), "Ergebnis berechnen");
  EXPECT_STREQ(_T("Step"), "Step"); // keys differ in case: stays English
  const char *untranslated = "Final matrix";
  EXPECT_EQ(_T(untranslated), untranslated); // the very same pointer
}

// With no language_file item, _T returns the pointer it was given and the language table has no
// entry for the text.
TEST(Prop, WithoutLanguageFileTextsStayEnglish) {
  Settings s(items("").c_str());
  const char *text = "Compute result";
  EXPECT_EQ(_T(text), text);
  EXPECT_EQ(prop_get(PROP_LANGUAGE, text), nullptr);
}

} // namespace

namespace {

// Overrides are recorded before start-up and are read during it. Setting a key again with null
// removes that key's override. An override beats the settings file item for the same key, and it
// is bounded exactly like the setting: 99 becomes 12.
TEST(Prop, OverridesReplaceSettingsForOneRun) {
  TempDir elsewhere;
  prop_set_override("matrices_directory", elsewhere.file("private").c_str());
  prop_set_override("max_matrix_size", "99");
  prop_set_override("matrix_highlight_color", "red");
  prop_set_override("matrix_highlight_color", nullptr); // removed again
  Settings s(items("<item key=\"matrices_directory\">$matrices</item>"
                   "<item key=\"max_matrix_size\">5</item>")
                 .c_str());
  EXPECT_EQ(prop_get_matrices_directory(), elsewhere.file("private"));
  // Because the override replaces matrices_directory, the settings file's "$matrices" directory is
  // never made.
  EXPECT_FALSE(testsupport::exists(s.dir.file("matrices")));
  EXPECT_EQ(prop_get_max_matrix_size(), 12u); // bounded like the setting
  // The colour override was removed and the settings file has no colour item, so the default is
  // returned.
  EXPECT_STREQ(prop_get_matrix_highlight_color(), "#ffaa88");
}

} // namespace

namespace {

// The per-user directories of one test: HOME and XDG_CONFIG_HOME point into
// a temporary directory, never at the real user's files.
class UserDirectories {
public:
  // Both variables are set, and overwritten if already set, when the object is built. Tests build
  // it before starting the core so that every per-user lookup during start-up lands inside the
  // temporary home.
  UserDirectories() {
    g_setenv("HOME", home.path().c_str(), TRUE);
    g_setenv("XDG_CONFIG_HOME", home.file(".config").c_str(), TRUE);
  }
  // This is where the user's settings file lies when XDG_CONFIG_HOME is set as in the constructor:
  // under the configuration directory, in the program's own subdirectory.
  std::string settings_file() const { return home.file(".config/quorlane/settings.xml"); }
  TempDir home;
};

// The installed settings name the user's file by a path relative to the configuration directory.
// Without that user_settings item, the user's file is not read at all. The values 5 and red show
// which items came from the installed file.
constexpr const char *_installedItems = "<item key=\"user_settings\">quorlane/settings.xml</item>"
                                        "<item key=\"max_matrix_size\">5</item>"
                                        "<item key=\"matrix_highlight_color\">red</item>";

// A value starting with "~" is placed under HOME and created together with its missing parents. A
// newly made directory is given the matrix file from the program's examples directory, but not the
// README. The test starts the core by hand because the examples must sit in the program directory
// before start-up, and the Settings helper starts in its constructor.
TEST(PropUser, TildeValueIsTheHomeDirectoryMadeWithParentsAndGivenTheExamples) {
  UserDirectories user;
  TempDir program;
  program.write("examples/Roads.frimmel.matrix", "<matrix>roads</matrix>");
  program.write("examples/README.md", "not a matrix");
  program.write("settings.xml",
                items("<item key=\"matrices_directory\">~/.local/share/quorlane/matrices</item>"));
  m_initialize(program.file("quorlane").c_str());
  prop_initialize();
  std::string wanted = user.home.file(".local/share/quorlane/matrices");
  EXPECT_EQ(prop_get_matrices_directory(), wanted);
  EXPECT_EQ(testsupport::list_dir(wanted), std::vector<std::string>{"Roads.frimmel.matrix"});
  EXPECT_EQ(testsupport::read_file(wanted + "/Roads.frimmel.matrix"), "<matrix>roads</matrix>");
  GStatBuf info;
  ASSERT_EQ(g_stat(user.home.file(".local").c_str(), &info), 0);
  // Masking with 0777 keeps only the permission bits; the parent made on the way is expected to be
  // readable by its owner only.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // The default program-side directory is not created when the settings point elsewhere.
  EXPECT_FALSE(testsupport::exists(program.file("matrices")));
  // A manual start needs a manual stop, in the same order the Settings destructor uses.
  m_clean_up();
  prop_clean_up();
}

// Writing Mine.boolean.matrix creates the matrices directory before start-up, so the directory
// already exists and nothing is copied into it.
TEST(PropUser, AnExistingMatricesDirectoryGetsNoExamples) {
  UserDirectories user;
  TempDir program;
  program.write("examples/Roads.frimmel.matrix", "<matrix>roads</matrix>");
  program.write("settings.xml", items("<item key=\"matrices_directory\">~/matrices</item>"));
  user.home.write("matrices/Mine.boolean.matrix", "mine");
  m_initialize(program.file("quorlane").c_str());
  prop_initialize();
  EXPECT_EQ(prop_get_matrices_directory(), user.home.file("matrices"));
  EXPECT_EQ(testsupport::list_dir(user.home.file("matrices")),
            std::vector<std::string>{"Mine.boolean.matrix"});
  m_clean_up();
  prop_clean_up();
}

class PropWithoutHome : public testing::TestWithParam<const char *> {};

// HOME is overwritten after UserDirectories set it, either removed or made empty. A "~" value then
// falls back to the program's own matrices directory, with exactly one line on standard error that
// mentions HOME. Capture starts before Settings because the message is printed during start-up.
TEST_P(PropWithoutHome, MatricesStayInTheProgramDirectoryWithOneLine) {
  UserDirectories user;
  if (GetParam() == nullptr)
    g_unsetenv("HOME");
  else
    g_setenv("HOME", GetParam(), TRUE);
  testing::internal::CaptureStderr();
  Settings s(
      items("<item key=\"matrices_directory\">~/.local/share/quorlane/matrices</item>").c_str());
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(prop_get_matrices_directory(), s.dir.file("matrices"));
  EXPECT_TRUE(g_file_test(prop_get_matrices_directory(), G_FILE_TEST_IS_DIR));
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("HOME"), std::string::npos) << said;
}

// Runs the test once with HOME unset and once with it empty, and names the two runs accordingly.
INSTANTIATE_TEST_SUITE_P(PropUser, PropWithoutHome, testing::Values(nullptr, ""),
                         [](const testing::TestParamInfo<const char *> &info) {
                           return info.param == nullptr ? "unset" : "empty";
                         });

// The user's file is consulted first, so its 7 beats the installed 5, while the colour, missing
// from the user's file, still comes from the installed one. The user's relative language_file path
// is found in the program directory, where lang/de.xml was written. Standard error stays empty
// throughout.
TEST(PropUser, TheUsersItemsComeBeforeTheInstalledOnes) {
  UserDirectories user;
  TempDir program;
  program.write("lang/de.xml", "<language><item key=\"Quit\">Beenden</item></language>");
  user.home.write(".config/quorlane/settings.xml",
                  items("<item key=\"max_matrix_size\">7</item>"
                        "<item key=\"language_file\">lang/de.xml</item>"));
  program.write("settings.xml", items(_installedItems));
  testing::internal::CaptureStderr();
  m_initialize(program.file("quorlane").c_str());
  prop_initialize();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(prop_get_max_matrix_size(), 7u);
  EXPECT_STREQ(prop_get_matrix_highlight_color(), "red"); // not in the user's file
  EXPECT_STREQ(_T("Quit"), "Beenden");
  m_clean_up();
  prop_clean_up();
}

// With XDG_CONFIG_HOME removed, the user's file is still found under HOME's ".config" directory.
TEST(PropUser, TheConfigurationDirectoryDefaultsToDotConfig) {
  UserDirectories user;
  g_unsetenv("XDG_CONFIG_HOME");
  user.home.write(".config/quorlane/settings.xml", items("<item key=\"max_matrix_size\">3</item>"));
  Settings s(items(_installedItems).c_str());
  EXPECT_EQ(prop_get_max_matrix_size(), 3u);
}

// The order of precedence is override, then user file, then installed file: 4 beats the user's 3.
TEST(PropUser, OverridesComeBeforeTheUsersItems) {
  UserDirectories user;
  user.home.write(".config/quorlane/settings.xml", items("<item key=\"max_matrix_size\">3</item>"));
  prop_set_override("max_matrix_size", "4");
  Settings s(items(_installedItems).c_str());
  EXPECT_EQ(prop_get_max_matrix_size(), 4u);
}

// The installed settings lack the user_settings item, so the user's 3 is ignored and the installed
// 5 holds.
TEST(PropUser, WithoutTheInstalledItemTheUsersFileIsNotRead) {
  UserDirectories user;
  user.home.write(".config/quorlane/settings.xml", items("<item key=\"max_matrix_size\">3</item>"));
  Settings s(items("<item key=\"max_matrix_size\">5</item>").c_str());
  EXPECT_EQ(prop_get_max_matrix_size(), 5u);
}

// Describes one broken form of the user's settings file for the suite below.
struct BadUserFile {
  const char *what;
  const char *content; // null: a directory in the file's place
};

class PropBadUserFile : public testing::TestWithParam<BadUserFile> {};

// A malformed file, an empty file, or a directory standing where the file should be are all
// refused. The installed values then apply, and exactly one line on standard error names the user
// file's path.
TEST_P(PropBadUserFile, TheInstalledSettingsApply) {
  UserDirectories user;
  if (GetParam().content != nullptr)
    user.home.write(".config/quorlane/settings.xml", GetParam().content);
  else
    user.home.mkdir(".config/quorlane/settings.xml");
  testing::internal::CaptureStderr();
  Settings s(items(_installedItems).c_str());
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(prop_get_max_matrix_size(), 5u);
  EXPECT_STREQ(prop_get_matrix_highlight_color(), "red");
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find(user.settings_file()), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(
    PropUser, PropBadUserFile,
    testing::Values(BadUserFile{"malformed", "<settings><item key=\"max_matrix_size\">3"},
                    BadUserFile{"empty", ""}, BadUserFile{"a_directory", nullptr}),
    [](const testing::TestParamInfo<BadUserFile> &info) { return info.param.what; });

// A user file that simply does not exist prints nothing and is not treated as a fault.
TEST(PropUser, AMissingUserFileIsNoError) {
  UserDirectories user;
  testing::internal::CaptureStderr();
  Settings s(items(_installedItems).c_str());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(prop_get_max_matrix_size(), 5u);
}

// The first call creates the user file together with its directory. Each value is visible through
// prop_get at once, and a pointer handed out earlier still reads "1.5" after the value is
// replaced. The written file holds only the items set here, not the installed ones. "zoom" keeps
// its first position when replaced, items are indented by two spaces, and <, & and " are escaped.
TEST(PropUser, AUserSettingIsWrittenBesideTheOtherItemsAndReadBack) {
  UserDirectories user;
  Settings s(items(_installedItems).c_str());
  // No file yet: it is made, with its directory.
  ASSERT_TRUE(prop_set_user_setting("zoom", "1.5", nullptr));
  EXPECT_STREQ(prop_get(PROP_SETTINGS, "zoom"), "1.5");
  const char *first = prop_get(PROP_SETTINGS, "zoom");
  ASSERT_TRUE(prop_set_user_setting("note", "a < b & \"c\"", nullptr));
  ASSERT_TRUE(prop_set_user_setting("zoom", "2", nullptr));
  EXPECT_STREQ(prop_get(PROP_SETTINGS, "zoom"), "2");
  EXPECT_STREQ(first, "1.5"); // a value handed out stays valid
  EXPECT_EQ(testsupport::read_file(user.settings_file()),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings>\n"
            "  <item key=\"zoom\">2</item>\n"
            "  <item key=\"note\">a &lt; b &amp; &quot;c&quot;</item>\n"
            "</settings>\n");
}

// An existing user file keeps its other items when one is changed. The inner block ends the first
// run, and the second run reads the saved "3" together with the untouched max_matrix_size.
TEST(PropUser, AnExistingFileKeepsItsItemsAndTheNextRunReadsTheSetting) {
  UserDirectories user;
  user.home.write(".config/quorlane/settings.xml",
                  items("<item key=\"max_matrix_size\">3</item><item key=\"zoom\">1</item>"));
  {
    Settings s(items(_installedItems).c_str());
    ASSERT_TRUE(prop_set_user_setting("zoom", "3", nullptr));
  }
  Settings again(items(_installedItems).c_str());
  EXPECT_STREQ(prop_get(PROP_SETTINGS, "zoom"), "3");
  EXPECT_EQ(prop_get_max_matrix_size(), 3u);
}

// Without a user_settings item there is no file to write to. The call returns false and fills a
// GError whose message contains "for this run only", which the caller must free with g_error_free.
// The value still takes effect in memory, and no file is created.
TEST(PropUser, WithoutAUserFileTheSettingHoldsForThisRunOnly) {
  UserDirectories user;
  Settings s(items("<item key=\"max_matrix_size\">5</item>").c_str());
  GError *error = nullptr;
  EXPECT_FALSE(prop_set_user_setting("zoom", "2", &error));
  ASSERT_NE(error, nullptr);
  EXPECT_NE(std::string(error->message).find("for this run only"), std::string::npos);
  g_error_free(error);
  EXPECT_STREQ(prop_get(PROP_SETTINGS, "zoom"), "2");
  EXPECT_FALSE(testsupport::exists(user.settings_file()));
}

// The settings file is cut off mid-item, while a complete copy waits at the recovery path. That
// path is derived from XDG_STATE_HOME, which is why the variable is set first. At start-up the
// file is restored from the copy, a single exact line reports both paths, the copy is removed, and
// the restored value 3 is read.
TEST(PropUser, ASettingsFileCutOffWhileWrittenIsPutBackAtStartUp) {
  UserDirectories user;
  g_setenv("XDG_STATE_HOME", user.home.file(".local/state").c_str(), TRUE);
  const std::string good = items("<item key=\"max_matrix_size\">3</item>");
  const std::string path = user.home.write(".config/quorlane/settings.xml", "<settings><it");
  // Both strings come from GLib-style allocation and are released with g_free at the end.
  char *copy = m_store_recovery_path(path.c_str());
  char *directory = g_path_get_dirname(copy);
  // g_mkdir_with_parents returns 0 on success; the copy's directory must exist before the copy can
  // be written.
  ASSERT_EQ(g_mkdir_with_parents(directory, 0700), 0);
  ASSERT_TRUE(g_file_set_contents(copy, good.c_str(), -1, nullptr));
  testing::internal::CaptureStderr();
  Settings s(items(_installedItems).c_str());
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "quorlane: the settings file " + path +
                      " was cut off while being written; it was put back from its copy " + copy +
                      "\n");
  EXPECT_EQ(prop_get_max_matrix_size(), 3u);
  EXPECT_EQ(testsupport::read_file(path), good);
  EXPECT_FALSE(testsupport::exists(copy));
  g_free(directory);
  g_free(copy);
}

} // namespace

// A semiring written outside the program's tree gets exercises, a judge
// with reasons and a lesson page that judges by its declaration, with no
// source file of the program changed; the same plug-in without a
// declaration gets exercises of its zero and one and a page that says
// "not declared".
#include "model.plugins.h"
#include "model.practice.h"
#include "model.semirings.h"
#include "support.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

const std::string program = QUORLANE_OUTSIDE_PROGRAM;

// The plug-in loaded as the program loads it, freed at the end.
struct Loaded {
  MSemiring *semiring;
  explicit Loaded(const std::string &id) {
    MPluginProblems problems;
    semiring =
        m_plugins_load_semiring((program + "/semirings/" + id + ".semiring").c_str(), &problems);
  }
  ~Loaded() { m_plugins_free_semiring(semiring); }
};

struct Ran {
  std::string out, err;
  int status = -1;
};

Ran run_cli(const testsupport::TempDir &home, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), program + "/quorlane-cli");
  std::vector<char *> argv;
  for (auto &a : arguments)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  gchar **env = g_environ_setenv(g_get_environ(), "XDG_DATA_HOME", home.path().c_str(), TRUE);
  gchar *out = nullptr, *err = nullptr;
  gint wait_status = 0;
  Ran ran;
  g_spawn_sync(home.path().c_str(), argv.data(), env, G_SPAWN_DEFAULT, nullptr, nullptr, &out, &err,
               &wait_status, nullptr);
  ran.out = out != nullptr ? out : "";
  ran.err = err != nullptr ? err : "";
  ran.status = g_spawn_check_wait_status(wait_status, nullptr) ? 0 : 1;
  g_free(out);
  g_free(err);
  g_strfreev(env);
  return ran;
}

const char *const kMatrix = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<matrix size=\"3\">\n"
                            "<row><item>n</item><item>y</item><item>n</item></row>\n"
                            "<row><item>n</item><item>n</item><item>y</item></row>\n"
                            "<row><item>n</item><item>n</item><item>n</item></row>\n"
                            "</matrix>\n";

} // namespace

TEST(OutsideSemiring, ExercisesAndTheJudgeFollowItsDeclaration) {
  Loaded declared("yesno");
  ASSERT_NE(declared.semiring, nullptr);
  const std::vector<std::string> texts = m_practice_exercise_texts(declared.semiring, 6, 4711);
  EXPECT_EQ(std::set<std::string>(texts.begin(), texts.end()), (std::set<std::string>{"n", "y"}));
  MElement yes = declared.semiring->one();
  MPracticeJudgement judged = m_practice_judge_answer(declared.semiring, yes, " y ");
  EXPECT_EQ(judged.verdict, MPracticeVerdict::Right);
  judged = m_practice_judge_answer(declared.semiring, yes, "yes");
  EXPECT_EQ(judged.verdict, MPracticeVerdict::Refused);
  EXPECT_EQ(m_values_reason(judged.refusal), "only n or y");
  declared.semiring->release(yes);

  // Without a declaration: the zero and the one, and the plug-in's verdict
  // without a reason.
  Loaded undeclared("undeclared");
  ASSERT_NE(undeclared.semiring, nullptr);
  EXPECT_EQ(m_values_of(undeclared.semiring), nullptr);
  const std::vector<std::string> plain = m_practice_exercise_texts(undeclared.semiring, 2, 1);
  for (const std::string &text : plain)
    EXPECT_TRUE(text == "n" || text == "y") << text;
  yes = undeclared.semiring->one();
  judged = m_practice_judge_answer(undeclared.semiring, yes, "yes");
  EXPECT_EQ(judged.verdict, MPracticeVerdict::Refused);
  EXPECT_EQ(judged.refusal.why, MValuesWhy::None);
  undeclared.semiring->release(yes);
}

TEST(OutsideSemiring, ItsLessonPageCarriesTheDeclarationOrSaysNotDeclared) {
  testsupport::TempDir home;
  for (const char *id : {"yesno", "undeclared"}) {
    SCOPED_TRACE(id);
    const std::string matrix = home.write(std::string("Tiny.") + id + ".matrix", kMatrix);
    Ran ran = run_cli(home, {"compute", "--steps", "--format", "lesson", "pelvast", id, matrix});
    ASSERT_EQ(ran.status, 0) << ran.err;
    if (std::string(id) == "yesno") {
      EXPECT_NE(ran.out.find("\"values\":{\"kind\":\"truth\""), std::string::npos);
      EXPECT_NE(ran.out.find("\"false\":\"n\",\"true\":\"y\""), std::string::npos);
      EXPECT_NE(ran.out.find("\"y\":\"yes: a way from the one node to the other\""),
                std::string::npos);
    } else {
      EXPECT_NE(ran.out.find("\"values\":null"), std::string::npos);
    }
  }
  // check holds the declaration against the plug-in, and notes the
  // missing one.
  Ran checked = run_cli(home, {"check", program + "/semirings/yesno.semiring"});
  EXPECT_EQ(checked.status, 0) << checked.out;
  EXPECT_EQ(checked.out.find("[declared-values]"), std::string::npos) << checked.out;
  checked = run_cli(home, {"check", program + "/semirings/undeclared.semiring"});
  EXPECT_NE(checked.out.find("the description declares no values"), std::string::npos)
      << checked.out;
}

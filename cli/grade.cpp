// quorlane-cli grade: every typed answer of a results file, judged again.
//
// A results file is what a lesson page's "Save my results" downloads: the
// student's name, the page's identity, and per exercise (0 is the lesson's
// own matrix, the others are made from their seeds) every judged answer of
// every cell with its time, whether a hint was shown and which steps were
// shown.  The lesson is rebuilt here from the page's own data with the
// plug-ins beside the program, each answer is judged by the one judge, and
// the score is counted by the page's rule: a cell scores when its first
// answer is right and no hint was shown for it.  Nothing a file says about
// its own score is read.
#include "grade.h"

#include "common.h"
#include "scorm.h"

#include "model.algorithms.h"
#include "model.computation.h"
#include "model.matrix.h"
#include "model.plugins.h"
#include "model.practice.h"
#include "model.semirings.h"

#include <glib/gstdio.h>
#include <json-glib/json-glib.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char *_usage =
    "Usage: quorlane-cli grade LESSON RESULTS...\n"
    "\n"
    "Judges again every answer in the results files a lesson page saved (\"Save my\n"
    "results\") and prints one CSV line per file after a header line:\n"
    "name,exercises,first_try,tries,hints,shown_steps,seconds.  LESSON is the\n"
    "lesson page (compute --format lesson) or the package (--format scorm) the\n"
    "students practised with; each exercise is made again with the plug-ins\n"
    "beside the program, so a score written into a results file changes nothing.\n"
    "\n"
    "  first_try       cells right at their first try without a hint\n"
    "  tries           answers judged, over all cells\n"
    "  hints           cells whose hint was shown\n"
    "  shown_steps     steps shown before they were solved\n"
    "  seconds         from the first answer to the last\n"
    "\n"
    "A results file of another lesson, one that is not a results file, or one of\n"
    "more than 16 MiB is named on standard error with the reason and skipped; the\n"
    "others are still graded.  A name that a spreadsheet would take as a formula\n"
    "(it begins with =, +, - or @) is written with a ' before it.\n"
    "\n"
    "Exit status: 0 every file graded, 1 a results file was skipped, 2 usage,\n"
    "5 LESSON cannot be read or does not match the plug-ins here.\n";

constexpr Usage _gradeUsage = {"quorlane-cli grade", "quorlane-cli grade --help"};

// The largest results file read: a day of practice is a few hundred
// kilobytes.
constexpr gsize _resultsBound = 16u << 20;
// The largest lesson file read, the most a page may take.
constexpr gsize _lessonBound = 1024u << 20;

// What marks the lesson's data in its page.
constexpr const char *_dataOpening = "<script type=\"application/json\" id=\"lesson-data\">";

struct ParserDeleter {
  void operator()(JsonParser *parser) const { g_object_unref(parser); }
};
using Parser = std::unique_ptr<JsonParser, ParserDeleter>;

// One exercise made again: its initial matrix and every step.
struct Exercise {
  MMatrixPointer initial;
  MSteps steps;
};

// The lesson as the page describes it, with the exercises made again on
// demand.
struct Lesson {
  std::string identity;
  MSemiring *semiring = nullptr;
  MAlgorithm *algorithm = nullptr;
  // The exercises other than 0 that the page carries: seed to size.
  std::map<std::string, guint32> seeds;
  std::map<std::string, Exercise> made;
};

// The bytes of index.html in the zip held by bytes; false with problem.
bool page_of_package(const std::string &bytes, std::string &page, std::string &problem) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t *source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t *archive = source != nullptr ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  if (archive == nullptr) {
    problem = std::string("not a readable package: ") + zip_error_strerror(&error);
    if (source != nullptr)
      zip_source_free(source);
    zip_error_fini(&error);
    return false;
  }
  zip_error_fini(&error);
  zip_stat_t stat;
  zip_file_t *file = nullptr;
  bool read = false;
  if (zip_stat(archive, "index.html", 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) &&
      stat.size <= _lessonBound && (file = zip_fopen(archive, "index.html", 0)) != nullptr) {
    page.resize(stat.size);
    read = zip_fread(file, page.data(), stat.size) == static_cast<zip_int64_t>(stat.size);
    zip_fclose(file);
  }
  zip_discard(archive);
  if (!read)
    problem = "the package holds no readable index.html";
  return read;
}

// The member name of object as a string, or empty.
std::string string_member(JsonObject *object, const char *name) {
  JsonNode *node = json_object_get_member(object, name);
  if (node == nullptr || JSON_NODE_TYPE(node) != JSON_NODE_VALUE ||
      json_node_get_value_type(node) != G_TYPE_STRING)
    return "";
  return json_node_get_string(node);
}

// The lesson's data read from the page at path; false with problem.
bool read_lesson_data(const std::string &path, Parser &parser, std::string &problem) {
  GStatBuf info;
  if (g_stat(path.c_str(), &info) == 0 && static_cast<guint64>(info.st_size) > _lessonBound) {
    problem = "larger than a lesson page may be";
    return false;
  }
  std::string bytes;
  if (!scorm_read_file(path, bytes, problem))
    return false;
  std::string page;
  if (bytes.compare(0, 4, "PK\x03\x04") == 0) {
    if (!page_of_package(bytes, page, problem))
      return false;
  } else {
    page = std::move(bytes);
  }
  const size_t opening = page.find(_dataOpening);
  const size_t start = opening == std::string::npos ? opening : opening + strlen(_dataOpening);
  // The data's JSON writes "</" as "<\/", so the first closing tag ends it.
  const size_t end = start == std::string::npos ? start : page.find("</script>", start);
  if (end == std::string::npos) {
    problem = "not a lesson page: it holds no lesson data";
    return false;
  }
  parser.reset(json_parser_new());
  GError *error = nullptr;
  if (!json_parser_load_from_data(parser.get(), page.data() + start,
                                  static_cast<gssize>(end - start), &error)) {
    problem = std::string("its lesson data cannot be read: ") + error->message;
    g_error_free(error);
    return false;
  }
  return true;
}

MAlgorithm *algorithm_named(const std::string &name, const char *semiring_id) {
  for (guint k = 0; k < m_algorithms_length(); k++) {
    MAlgorithm *algorithm = m_algorithms_get(k);
    if (algorithm->name != nullptr && name == algorithm->name &&
        m_plugins_accepts(algorithm, semiring_id))
      return algorithm;
  }
  return nullptr;
}

// Makes an exercise again from its initial cells (size * size texts, row
// by row); false with problem when the algorithm fails on it.
bool make_exercise(const Lesson &lesson, const std::vector<std::string> &texts, guint32 size,
                   Exercise &exercise, std::string &problem) {
  exercise.initial.reset(m_matrix_new_for(lesson.semiring, size));
  for (guint32 i = 0; i < size; i++)
    for (guint32 j = 0; j < size; j++) {
      lesson.semiring->release(exercise.initial->rows[i][j]);
      exercise.initial->rows[i][j] =
          m_semiring_read_text(lesson.semiring, texts[i * size + j].c_str(), nullptr);
    }
  GError *error = nullptr;
  exercise.steps =
      m_computation_run(lesson.algorithm, exercise.initial.get(), M_COMPUTATION_ALL_STEPS, &error);
  if (exercise.steps.empty()) {
    problem = error->message;
    g_error_free(error);
    return false;
  }
  return true;
}

// The lesson of the page at path with its exercise 0 made again; false
// with problem when the page is none, names plug-ins not loaded here, or
// its steps are not what the plug-ins here compute.
bool load_lesson(const std::string &path, Lesson &lesson, std::string &problem) {
  Parser parser;
  if (!read_lesson_data(path, parser, problem))
    return false;
  JsonNode *root = json_parser_get_root(parser.get());
  JsonObject *data =
      root != nullptr && JSON_NODE_HOLDS_OBJECT(root) ? json_node_get_object(root) : nullptr;
  JsonNode *steps_node = data != nullptr ? json_object_get_member(data, "steps") : nullptr;
  if (steps_node == nullptr || !JSON_NODE_HOLDS_ARRAY(steps_node) ||
      json_array_get_length(json_node_get_array(steps_node)) == 0 ||
      string_member(data, "identity").empty()) {
    problem = "not a lesson page: its data has no steps or no identity";
    return false;
  }
  lesson.identity = string_member(data, "identity");
  const std::string semiring_id = string_member(data, "semiringId");
  for (guint k = 0; k < m_semirings_all_length(); k++)
    if (semiring_id == m_semirings_all_get(k)->id)
      lesson.semiring = m_semirings_all_get(k);
  if (lesson.semiring == nullptr) {
    problem = "its semiring '" + shown(semiring_id) + "' is not loaded here";
    return false;
  }
  const std::string algorithm = string_member(data, "algorithm");
  lesson.algorithm = algorithm_named(algorithm, lesson.semiring->id);
  if (lesson.algorithm == nullptr) {
    problem = "its algorithm '" + shown(algorithm) + "' is not loaded here";
    return false;
  }
  JsonArray *steps = json_node_get_array(steps_node);
  // The initial matrix as the page holds it: every cell whole, since a
  // matrix file's cells are far shorter than a page's cut.
  JsonNode *first = json_array_get_element(steps, 0);
  JsonNode *cells_node = JSON_NODE_HOLDS_OBJECT(first)
                             ? json_object_get_member(json_node_get_object(first), "cells")
                             : nullptr;
  if (cells_node == nullptr || !JSON_NODE_HOLDS_ARRAY(cells_node)) {
    problem = "not a lesson page: its initial matrix has no cells";
    return false;
  }
  JsonArray *rows = json_node_get_array(cells_node);
  const guint32 size = json_array_get_length(rows);
  std::vector<std::string> texts;
  for (guint32 i = 0; i < size; i++) {
    JsonNode *row = json_array_get_element(rows, i);
    if (!JSON_NODE_HOLDS_ARRAY(row) || json_array_get_length(json_node_get_array(row)) != size) {
      problem = "not a lesson page: its initial matrix is not square";
      return false;
    }
    for (guint32 j = 0; j < size; j++) {
      const char *text = json_array_get_string_element(json_node_get_array(row), j);
      texts.push_back(text != nullptr ? text : "");
    }
  }
  Exercise exercise;
  if (!make_exercise(lesson, texts, size, exercise, problem))
    return false;
  if (exercise.steps.size() + 1 != json_array_get_length(steps)) {
    problem = "the plug-ins here compute " + std::to_string(exercise.steps.size()) +
              " steps for it, the page shows " + std::to_string(json_array_get_length(steps) - 1);
    return false;
  }
  lesson.made.emplace("", std::move(exercise));
  // The fresh exercises the page carries, by seed.
  JsonNode *exercises = json_object_get_member(data, "exercises");
  if (exercises != nullptr && JSON_NODE_HOLDS_ARRAY(exercises)) {
    JsonArray *list = json_node_get_array(exercises);
    for (guint k = 0; k < json_array_get_length(list); k++) {
      JsonNode *item = json_array_get_element(list, k);
      if (!JSON_NODE_HOLDS_OBJECT(item))
        continue;
      JsonObject *object = json_node_get_object(item);
      // The page writes a seed as a number (at most six digits).
      JsonNode *seed_node = json_object_get_member(object, "seed");
      const std::string seed = seed_node != nullptr &&
                                       JSON_NODE_TYPE(seed_node) == JSON_NODE_VALUE &&
                                       json_node_get_value_type(seed_node) == G_TYPE_INT64 &&
                                       json_node_get_int(seed_node) >= 0
                                   ? std::to_string(json_node_get_int(seed_node))
                                   : string_member(object, "seed");
      const gint64 made_size =
          json_object_has_member(object, "size") ? json_object_get_int_member(object, "size") : 0;
      if (!seed.empty() && made_size > 0)
        lesson.seeds[seed] = static_cast<guint32>(made_size);
    }
  }
  return true;
}

// The counts of one results file, as the page's score line counts them.
struct Counts {
  guint exercises = 0;
  guint first = 0;
  guint tries = 0;
  guint hints = 0;
  guint shown = 0;
  double earliest = 0;
  double latest = 0;
  bool timed = false;

  void saw(double at) {
    earliest = timed ? std::min(earliest, at) : at;
    latest = timed ? std::max(latest, at) : at;
    timed = true;
  }
};

// Throws nothing; a malformed part of a results file ends its reading with
// a reason.
struct Malformed {
  std::string reason;
};

JsonObject *object_of(JsonNode *node, const std::string &what) {
  if (node == nullptr || !JSON_NODE_HOLDS_OBJECT(node))
    throw Malformed{what + " is not an object"};
  return json_node_get_object(node);
}

JsonArray *array_member(JsonObject *object, const char *name, const std::string &what) {
  JsonNode *node = json_object_get_member(object, name);
  if (node == nullptr || !JSON_NODE_HOLDS_ARRAY(node))
    throw Malformed{what + " has no list \"" + name + "\""};
  return json_node_get_array(node);
}

gint64 whole_member(JsonObject *object, const char *name, gint64 low, gint64 high,
                    const std::string &what) {
  JsonNode *node = json_object_get_member(object, name);
  if (node == nullptr || JSON_NODE_TYPE(node) != JSON_NODE_VALUE ||
      json_node_get_value_type(node) != G_TYPE_INT64 || json_node_get_int(node) < low ||
      json_node_get_int(node) > high)
    throw Malformed{what + " has no \"" + name + "\" from " + std::to_string(low) + " to " +
                    std::to_string(high)};
  return json_node_get_int(node);
}

bool flag_member(JsonObject *object, const char *name) {
  JsonNode *node = json_object_get_member(object, name);
  return node != nullptr && JSON_NODE_TYPE(node) == JSON_NODE_VALUE &&
         json_node_get_value_type(node) == G_TYPE_BOOLEAN && json_node_get_boolean(node);
}

double number_member(JsonObject *object, const char *name, const std::string &what) {
  JsonNode *node = json_object_get_member(object, name);
  if (node == nullptr || JSON_NODE_TYPE(node) != JSON_NODE_VALUE ||
      (json_node_get_value_type(node) != G_TYPE_INT64 &&
       json_node_get_value_type(node) != G_TYPE_DOUBLE))
    throw Malformed{what + " has no time \"" + name + "\""};
  return json_node_get_double(node);
}

// The exercise a results file names, made again; throws when the page
// carries no exercise of that seed.
const Exercise &exercise_of(Lesson &lesson, JsonObject *object, const std::string &what) {
  JsonNode *seed_node = json_object_get_member(object, "seed");
  std::string seed;
  if (seed_node != nullptr && JSON_NODE_TYPE(seed_node) == JSON_NODE_VALUE &&
      json_node_get_value_type(seed_node) == G_TYPE_STRING)
    seed = json_node_get_string(seed_node);
  else if (seed_node != nullptr && !JSON_NODE_HOLDS_NULL(seed_node))
    throw Malformed{what + " has a seed that is not a text"};
  auto made = lesson.made.find(seed);
  if (made != lesson.made.end())
    return made->second;
  auto listed = lesson.seeds.find(seed);
  std::uint64_t value = 0;
  if (listed == lesson.seeds.end() || !m_practice_parse_seed(seed.c_str(), &value))
    throw Malformed{what + " has the seed '" + seed + "', which is none of the lesson's"};
  Exercise exercise;
  std::string problem;
  const std::vector<std::string> texts =
      m_practice_exercise_texts(lesson.semiring, listed->second, value);
  const guint32 size = CLAMP(listed->second, M_PRACTICE_MIN_SIZE, M_PRACTICE_MAX_SIZE);
  if (!make_exercise(lesson, texts, size, exercise, problem))
    throw Malformed{what + " cannot be made again: " + problem};
  return lesson.made.emplace(seed, std::move(exercise)).first->second;
}

// Judges every answer of one cell's record and adds it to counts.
void grade_cell(MSemiring *semiring, const MMatrix *step, JsonObject *cell, Counts &counts,
                const std::string &what) {
  const gint64 last = static_cast<gint64>(step->size) - 1;
  const gint64 row = whole_member(cell, "row", 0, last, what);
  const gint64 column = whole_member(cell, "column", 0, last, what);
  const std::string where =
      what + ", row " + std::to_string(row + 1) + ", column " + std::to_string(column + 1);
  const bool hinted = flag_member(cell, "hinted");
  if (hinted)
    counts.hints++;
  JsonArray *answers = array_member(cell, "answers", where);
  bool right = false;
  for (guint k = 0; k < json_array_get_length(answers) && !right; k++) {
    JsonObject *answer = object_of(json_array_get_element(answers, k), where + " answer");
    const std::string text = string_member(answer, "text");
    counts.saw(number_member(answer, "at", where));
    counts.tries++;
    right = m_practice_judge(semiring, step->rows[row][column], text.c_str()) ==
            MPracticeVerdict::Right;
    if (right && k == 0 && !hinted)
      counts.first++;
  }
}

// Grades one results file's data against lesson; throws Malformed.
Counts grade_results(Lesson &lesson, JsonNode *root, std::string &name) {
  JsonObject *results = object_of(root, "the file");
  if (string_member(results, "quorlane") != "results")
    throw Malformed{"not a results file of a lesson page"};
  if (string_member(results, "identity") != lesson.identity)
    throw Malformed{"saved from another lesson (its identity is not this page's)"};
  name = string_member(results, "name");
  Counts counts;
  JsonArray *exercises = array_member(results, "exercises", "the file");
  for (guint e = 0; e < json_array_get_length(exercises); e++) {
    const std::string what = "exercise " + std::to_string(e + 1);
    JsonObject *exercise = object_of(json_array_get_element(exercises, e), what);
    const Exercise &made = exercise_of(lesson, exercise, what);
    counts.exercises++;
    JsonArray *steps = array_member(exercise, "steps", what);
    for (guint s = 0; s < json_array_get_length(steps); s++) {
      JsonObject *step = object_of(json_array_get_element(steps, s), what + " step");
      const gint64 number =
          whole_member(step, "step", 1, static_cast<gint64>(made.steps.size()), what);
      const std::string where = what + ", step " + std::to_string(number);
      if (flag_member(step, "shown"))
        counts.shown++;
      JsonArray *cells = array_member(step, "cells", where);
      for (guint c = 0; c < json_array_get_length(cells); c++)
        grade_cell(lesson.semiring, made.steps[number - 1].get(),
                   object_of(json_array_get_element(cells, c), where + " cell"), counts, where);
    }
  }
  return counts;
}

// A field of a CSV line, quoted when it holds a separator, a quote or a
// line break.  A text a spreadsheet would run as a formula gets a ' first.
std::string csv_field(const std::string &text) {
  char *valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
  std::string field = valid;
  g_free(valid);
  if (!field.empty() && strchr("=+-@", field[0]) != nullptr)
    field.insert(0, "'");
  if (field.find_first_of(",\"\r\n") == std::string::npos)
    return field;
  std::string quoted = "\"";
  for (char c : field)
    quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// Reads and grades the results file at path; false with problem when it is
// skipped.
bool grade_file(Lesson &lesson, const std::string &path, std::string &problem) {
  GStatBuf info;
  if (g_stat(path.c_str(), &info) != 0) {
    problem = g_strerror(errno);
    return false;
  }
  if (static_cast<guint64>(info.st_size) > _resultsBound) {
    problem = "larger than 16 MiB, more than a results file holds";
    return false;
  }
  std::string bytes;
  if (!scorm_read_file(path, bytes, problem))
    return false;
  if (bytes.size() > _resultsBound) {
    problem = "larger than 16 MiB, more than a results file holds";
    return false;
  }
  Parser parser(json_parser_new());
  GError *error = nullptr;
  if (!json_parser_load_from_data(parser.get(), bytes.data(), static_cast<gssize>(bytes.size()),
                                  &error)) {
    problem = std::string("not JSON: ") + error->message;
    g_error_free(error);
    return false;
  }
  std::string name;
  Counts counts;
  try {
    counts = grade_results(lesson, json_parser_get_root(parser.get()), name);
  } catch (const Malformed &malformed) {
    problem = malformed.reason;
    return false;
  }
  const long seconds =
      counts.timed ? static_cast<long>((counts.latest - counts.earliest) / 1000 + 0.5) : 0;
  printf("%s,%u,%u,%u,%u,%u,%ld\n", csv_field(name).c_str(), counts.exercises, counts.first,
         counts.tries, counts.hints, counts.shown, seconds);
  return true;
}

} // namespace

int grade_main(int argc, char **argv) {
  std::vector<std::string> operands;
  const int status = read_arguments(
      argc, argv, 2,
      [&](int &i) {
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
          fputs(_usage, stdout);
          return static_cast<int>(EXIT_OK);
        }
        return usage_error(_gradeUsage, std::string("unknown option '") + argv[i] + "'");
      },
      [&](const std::string &operand) {
        operands.push_back(operand);
        return -1;
      });
  if (status >= 0)
    return status;
  if (operands.size() < 2)
    return usage_error(_gradeUsage, "grade needs LESSON and at least one RESULTS file");
  CliRun session(argv[0], "", false);
  Lesson lesson;
  std::string problem;
  if (!load_lesson(operands[0], lesson, problem)) {
    fprintf(stderr, "quorlane-cli: '%s': %s\n", shown(operands[0]).c_str(), shown(problem).c_str());
    return EXIT_BAD_MATRIX;
  }
  puts("name,exercises,first_try,tries,hints,shown_steps,seconds");
  bool skipped = false;
  for (size_t k = 1; k < operands.size(); k++) {
    if (grade_file(lesson, operands[k], problem))
      continue;
    fprintf(stderr, "quorlane-cli: '%s' skipped: %s\n", shown(operands[k]).c_str(),
            shown(problem).c_str());
    skipped = true;
  }
  return skipped ? EXIT_FAILED : EXIT_OK;
}

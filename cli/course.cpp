// quorlane-cli course [--pass N] COURSE: every story of a course file (the
// format of stories.xml) computed step by step and written as a lesson
// page, all in one SCORM package with an index page that shows them in
// order and reports one score for the course.
#include "course.h"

#include "common.h"
#include "scorm.h"

#include "graph.draw.h"
#include "model.algorithms.h"
#include "model.computation.h"
#include "model.lesson.h"
#include "model.matrix.h"
#include "model.plugins.h"
#include "model.scorm.h"
#include "model.semirings.h"
#include "model.story.h"
#include "prop.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// Printed for --help. The exit statuses it lists are the ExitStatus values that course_main and
// lesson_of return below.
constexpr const char *_usage =
    "Usage: quorlane-cli course [--pass N] COURSE\n"
    "\n"
    "Writes one SCORM 1.2 package (a zip, to standard output) with a lesson page\n"
    "for every story of the course file COURSE, in its order, and an index page\n"
    "that shows them one after the other.  COURSE lists stories as stories.xml\n"
    "beside the program does:\n"
    "\n"
    "  <stories>\n"
    "    <story title=\"Roads\" algorithm=\"kelvor\" semiring=\"frimmel\" matrix=\"Roads\"/>\n"
    "  </stories>\n"
    "\n"
    "where matrix names the file MATRIX.SEMIRING.matrix beside COURSE.  Inside a\n"
    "course platform the package reports one status and one score for the whole\n"
    "course (the lessons' scores weighted by the cells each asks).\n"
    "\n"
    "  --pass N        the pass mark, a whole percentage from 0 to 100\n"
    "\n"
    "Exit status: 0 success, 1 the package could not be written, 2 usage,\n"
    "3 unknown algorithm or semiring, 4 semiring not accepted by the algorithm,\n"
    "5 unreadable course file or matrix file.\n";

// The prefix opens every usage error of this command, and the help text fills its "Try '…'." line.
constexpr Usage _courseUsage = {"quorlane-cli course", "quorlane-cli course --help"};

// Linear search of all loaded semirings by id; nullptr when none matches. lesson_of calls it only
// after semiring_is_known succeeded, so there it never returns nullptr.
MSemiring *semiring_of(const std::string &id) {
  for (guint k = 0; k < m_semirings_all_length(); k++)
    if (id == m_semirings_all_get(k)->id)
      return m_semirings_all_get(k);
  return nullptr;
}

// The lesson page of story, its matrix read from directory; -1 with page
// and asked set, otherwise the exit status after the message.
int lesson_of(const MStory &story, const std::string &directory, std::string &page,
              guint32 &asked) {
  // Every message about a story starts with its title, control characters escaped, so a failure in
  // a long course can be traced to its story.
  const std::string named = "'" + shown(story.title) + "': ";
  // find_algorithm and semiring_is_known print their own message with a hint, so only the status
  // is returned here.
  const int algorithm_index = find_algorithm(story.algorithm);
  if (algorithm_index < 0)
    return EXIT_UNKNOWN;
  if (!semiring_is_known(story.semiring))
    return EXIT_UNKNOWN;
  MAlgorithm *algorithm = m_algorithms_get(static_cast<guint>(algorithm_index));
  MSemiring *semiring = semiring_of(story.semiring);
  if (!m_plugins_accepts(algorithm, semiring->id)) {
    fprintf(stderr, "quorlane-cli: %salgorithm '%s' does not accept semiring '%s'\n", named.c_str(),
            shown(story.algorithm).c_str(), shown(story.semiring).c_str());
    return EXIT_NOT_ACCEPTED;
  }
  // The matrix file lies beside the course: a story with matrix "Roads" and semiring "frimmel"
  // reads "Roads.frimmel.matrix" from the course's directory.
  char *path = g_build_filename(directory.c_str(),
                                (story.matrix + "." + story.semiring + ".matrix").c_str(), nullptr);
  // The loader also hands back its cells, which the page does not need; they are dropped right
  // away.
  GPtrArray *cells = nullptr;
  GError *error = nullptr;
  // Loading is bounded by the run's maximum matrix size; a null matrix comes with the error that
  // is printed.
  MMatrixPointer matrix(
      m_matrix_load_for(path, semiring, prop_get_max_matrix_size(), &cells, &error));
  g_free(path);
  if (cells != nullptr)
    g_ptr_array_unref(cells);
  if (matrix == nullptr) {
    fprintf(stderr, "quorlane-cli: %s%s\n", named.c_str(), shown(error->message).c_str());
    g_error_free(error);
    return EXIT_BAD_MATRIX;
  }
  // Every step is computed; an empty result is a failed run, reported through error.
  MSteps computed = m_computation_run(algorithm, matrix.get(), M_COMPUTATION_ALL_STEPS, &error);
  if (computed.empty()) {
    fprintf(stderr, "quorlane-cli: %s%s\n", named.c_str(), shown(error->message).c_str());
    g_error_free(error);
    return EXIT_FAILED;
  }
  MLesson lesson;
  lesson.algorithm = algorithm;
  lesson.semiring = semiring;
  lesson.matrix_name = story.matrix;
  // Each lesson of the course carries its fresh exercises, as a lesson page
  // does by default.
  lesson.exercises = M_LESSON_EXERCISES;
  // The loaded matrix is step 0, so there is one more page than computed steps. Three computed
  // steps give count 4 and captions for k = 0 to 3.
  const guint count = static_cast<guint>(computed.size()) + 1;
  // The lesson borrows raw pointers; matrix and computed own them and outlive it in this function.
  lesson.steps.push_back(matrix.get());
  for (const MMatrixPointer &step : computed)
    lesson.steps.push_back(step.get());
  for (guint k = 0; k < count; k++) {
    char *caption = m_computation_caption(k, count);
    lesson.captions.push_back(caption);
    g_free(caption);
  }
  char *buffer = nullptr;
  size_t size = 0;
  // The page is written into memory so that it can go into the package as one file.
  FILE *out = open_memstream(&buffer, &size);
  if (out == nullptr)
    throw std::bad_alloc();
  const bool whole =
      m_lesson_write(lesson, graph_highlight_colour(), _T("en"), out, M_PAGE_BOUND) != FALSE;
  // The page's drawings were measured with cairo's fonts: their caches go,
  // so that the run ends holding nothing of them (no cairo object is alive).
  cairo_debug_reset_static_data();
  FcFini();
  // open_memstream sets buffer and size only on flush or close, so the stream is closed before
  // they are read.
  fclose(out);
  page.assign(buffer, size);
  free(buffer);
  // The possibly cut page is already copied into page, but the caller stops the course on this
  // status.
  if (!whole) {
    fprintf(stderr, "quorlane-cli: %sthe lesson page would be larger than %s\n", named.c_str(),
            m_page_bound_text(M_PAGE_BOUND).c_str());
    return EXIT_FAILED;
  }
  // The number of cells the lesson asks, which weights its score in the course: two computed steps
  // of a 3×3 matrix ask 2 × 9 = 18.
  asked = static_cast<guint32>(computed.size()) * matrix->size * matrix->size;
  return -1;
}

} // namespace

// The digits-only test refuses signs and blanks before the range test. "007" passes as 7. Returns
// -1 on success, otherwise the usage error's status.
int scorm_read_pass_mark(const Usage &usage, OptionMatch match, const std::string &value,
                         int &pass_mark) {
  guint64 mark = 0;
  if (match == OptionMatch::Missing || value.empty() ||
      value.find_first_not_of("0123456789") != std::string::npos ||
      !g_ascii_string_to_unsigned(value.c_str(), 10, M_SCORM_PASS_MIN, M_SCORM_PASS_MAX, &mark,
                                  nullptr))
    return usage_error(usage, "--pass takes a whole percentage from 0 to 100");
  pass_mark = static_cast<int>(mark);
  return -1;
}

// Arguments are read from argv[2] on, past the program name and "course".
int course_main(int argc, char **argv) {
  std::vector<std::string> operands;
  int pass_mark = M_SCORM_NO_PASS;
  const int status = read_arguments(
      argc, argv, 2,
      [&](int &i) {
        // Returning a status here ends argument reading, so --help stops the command at once.
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
          fputs(_usage, stdout);
          return static_cast<int>(EXIT_OK);
        }
        std::string value;
        const OptionMatch found = option_value(argc, argv, i, "--pass", value);
        if (found == OptionMatch::No)
          return usage_error(_courseUsage, std::string("unknown option '") + argv[i] + "'");
        return scorm_read_pass_mark(_courseUsage, found, value, pass_mark);
      },
      [&](const std::string &operand) {
        operands.push_back(operand);
        return -1;
      });
  if (status >= 0)
    return status;
  if (operands.size() != 1)
    return usage_error(_courseUsage, "course needs one COURSE file");
  // No --max-size and no user matrices, so the user's matrices directory is never touched. The
  // session lives until return, so plug-ins stay loaded while the package is written.
  CliRun session(argv[0], "", false);
  GError *error = nullptr;
  const std::vector<MStory> stories = m_story_read_file(operands[0].c_str(), &error);
  // A course with no story is refused like an unreadable one, with status 5.
  if (error != nullptr || stories.empty()) {
    fprintf(stderr, "quorlane-cli: '%s': %s\n", shown(operands[0]).c_str(),
            error != nullptr ? shown(error->message).c_str() : "the course lists no story");
    if (error != nullptr)
      g_error_free(error);
    return EXIT_BAD_MATRIX;
  }
  char *directory = g_path_get_dirname(operands[0].c_str());
  char *base = g_path_get_basename(operands[0].c_str());
  std::string title = base;
  g_free(base);
  // The package title is the file name without its last extension: "dir/algebra.xml" gives
  // "algebra". dot > 0 keeps a name like ".course" whole.
  if (const size_t dot = title.rfind('.'); dot != std::string::npos && dot > 0)
    title.erase(dot);
  MScormPackage package;
  package.title = title;
  package.pass_mark = pass_mark;
  package.files.push_back({"index.html", ""});
  std::vector<MCourseLesson> lessons;
  int failed = -1;
  // Stops at the first failing story. Its empty page is still pushed, but the package is then
  // dropped by the return below.
  for (size_t k = 0; k < stories.size() && failed < 0; k++) {
    std::string page;
    guint32 asked = 0;
    failed = lesson_of(stories[k], directory, page, asked);
    // Lesson files are numbered from 1 in the course's order.
    const std::string file = "lesson" + std::to_string(k + 1) + ".html";
    package.files.push_back({file, std::move(page)});
    lessons.push_back({stories[k].title, file, asked});
  }
  g_free(directory);
  if (failed >= 0)
    return failed;
  package.files[0].bytes = m_scorm_course_index(title, pass_mark, lessons, _T("en"));
  std::string problem;
  // The package goes to standard output as a zip; on failure the problem is printed and nothing
  // more is done.
  if (!scorm_write_to(stdout, package, problem)) {
    fprintf(stderr, "quorlane-cli: %s\n", problem.c_str());
    return EXIT_FAILED;
  }
  return EXIT_OK;
}

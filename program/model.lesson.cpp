// The lesson page: the data of every step (cells, changes, explanations,
// paths, layout) as JSON inside one self-contained HTML file.
#include "model.lesson.h"

#include "graph.draw.h"
#include "graph.svg.h"
#include "model.algorithms.h"
#include "model.computation.h"
#include "model.explain.h"
#include "model.graph.h"
#include "model.matrix.h"
#include "model.mistakes.h"
#include "model.practice.h"
#include "model.semirings.h"
#include "model.text.h"
#include "model.values.h"
#include "prop.h"

#include "lesson.css.h"
#include "lesson.html.h"
#include "lesson.js.h"

#include <glib.h>

#include <cmath>
#include <cstdlib>
#include <new>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// The number of characters a table cell of the page shows before its text
// is cut; the whole text stays in the page's data for checking.
constexpr glong _cellCharacters = 16;

const char *embedded(const unsigned char *bytes) {
  return reinterpret_cast<const char *>(bytes);
}

std::string valid_utf8(const std::string &text) {
  if (g_utf8_validate(text.c_str(), static_cast<gssize>(text.size()), nullptr))
    return text;
  char *valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
  std::string result = valid;
  g_free(valid);
  return result;
}

std::string html_escape(const std::string &text) {
  char *escaped = g_markup_escape_text(text.c_str(), -1);
  std::string result = escaped;
  g_free(escaped);
  return result;
}

// The base64 SHA-256 digest of text, as a content security policy names an
// inline script or style sheet it allows.
std::string csp_hash(const std::string &text) {
  GChecksum *checksum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(checksum, reinterpret_cast<const guchar *>(text.data()),
                    static_cast<gssize>(text.size()));
  guint8 digest[32];
  gsize length = sizeof digest;
  g_checksum_get_digest(checksum, digest, &length);
  g_checksum_free(checksum);
  char *encoded = g_base64_encode(digest, length);
  std::string result = std::string("'sha256-") + encoded + "'";
  g_free(encoded);
  return result;
}

// A JSON object written member by member.
class JsonObject {
public:
  JsonObject &text(const char *key, const std::string &value) {
    return raw(key, m_text_json_string(value, MJsonUse::Script));
  }
  JsonObject &number(const char *key, double value) {
    char written[G_ASCII_DTOSTR_BUF_SIZE];
    return raw(key, g_ascii_dtostr(written, sizeof written, value));
  }
  JsonObject &flag(const char *key, bool value) { return raw(key, value ? "true" : "false"); }
  JsonObject &raw(const char *key, const std::string &json) {
    body_ += (body_.empty() ? "" : ",") + m_text_json_string(key, MJsonUse::Script) + ":" + json;
    return *this;
  }
  std::string str() const { return "{" + body_ + "}"; }

private:
  std::string body_;
};

std::string json_list(const std::vector<std::string> &items) {
  std::string result = "[";
  for (size_t k = 0; k < items.size(); k++)
    result += (k > 0 ? "," : "") + items[k];
  return result + "]";
}

// A cell's value as the page shows it; empty when the semiring gives no
// text.
std::string cell_text(const MMatrix *matrix, guint32 i, guint32 j, bool decimals) {
  char *text = matrix->semiring->to_string(matrix->rows[i][j]);
  if (text == nullptr)
    return "";
  char *shown = m_text_shown(matrix->semiring, text, decimals);
  std::string result = shown;
  g_free(shown);
  g_free(text);
  return result;
}

// The words of the page, English keys with the language file's texts.  The
// page's script looks its words up here.
std::string words() {
  static const char *const keys[][2] = {
      {"Algorithm", _T("Algorithm")},
      {"Semiring", _T("Semiring")},
      {"Matrix", _T("Matrix")},
      {"Pseudo-code", _T("Pseudo-code")},
      {"Previous step", _T("Previous step")},
      {"Next step", _T("Next step")},
      {"Step %1 of %2: %3", _T("Step %1 of %2: %3")},
      {"Practice", _T("Practice")},
      {"Check", _T("Check")},
      {"Row %1, column %2", _T("Row %1, column %2")},
      {"Row %1, column %2: %3", _T("Row %1, column %2: %3")},
      {"changed", _T("changed")},
      {"not read: %1", _T("not read: %1")},
      {"no answer", _T("no answer")},
      {"Why is %1 %2?", _T("Why is %1 %2?")},
      {"Click a cell to see how its step made it.",
       _T("Click a cell to see how its step made it.")},
      {"The initial matrix: nothing to compute yet.",
       _T("The initial matrix: nothing to compute yet.")},
      {"Type the cells of this step, then press Check.",
       _T("Type the cells of this step, then press Check.")},
      {"This step is hidden until it is checked or shown.",
       _T("This step is hidden until it is checked or shown.")},
      {"Graph of %1", _T("Graph of %1")},
      {"Table of %1", _T("Table of %1")},
      {"%1 characters", _T("%1 characters")},
      {"marks the cells and edges that changed from the step before; an edge i → j stands "
       "for the non-zero cell in row i, column j.",
       _T("marks the cells and edges that changed from the step before; an edge i → j "
          "stands for the non-zero cell in row i, column j.")},
      {"(empty matrix)", _T("(empty matrix)")},
      {"too long to practise here; use the window",
       _T("too long to practise here; use the window")},
      {"Check cell", _T("Check cell")},
      {"Hint", _T("Hint")},
      {"Show step", _T("Show step")},
      {"Start over", _T("Start over")},
      {"Print the key too", _T("Print the key too")},
      {"Check anyway", _T("Check anyway")},
      {"Go back", _T("Go back")},
      {"The table is wider than the screen: scroll it sideways.",
       _T("The table is wider than the screen: scroll it sideways.")},
      {"Keys: Page Down and Page Up page through the steps, and so do ← and → outside a field; in "
       "the table the arrow keys move and Enter explains a cell. In an answer, Enter or Tab goes "
       "to the next cell and Shift+Tab back, Shift+Enter checks the cell and Ctrl+Enter the step.",
       _T("Keys: Page Down and Page Up page through the steps, and so do ← and → outside a "
          "field; in the table the arrow keys move and Enter explains a cell. In an answer, "
          "Enter or Tab goes to the next cell and Shift+Tab back, Shift+Enter checks the cell "
          "and Ctrl+Enter the step.")},
      {"%1 is right", _T("%1 is right")},
      {"%1 is wrong", _T("%1 is wrong")},
      {"The step before: %1", _T("The step before: %1")},
      {"Hint for %1", _T("Hint for %1")},
      {"%1 (shown by the hint)", _T("%1 (shown by the hint)")},
      {"1 cell is empty: check anyway?", _T("1 cell is empty: check anyway?")},
      {"%1 cells are empty: check anyway?", _T("%1 cells are empty: check anyway?")},
      {"Step done: %1", _T("Step done: %1")},
      {"Step shown: its cells not yet right score no credit.",
       _T("Step shown: its cells not yet right score no credit.")},
      {"Practice ended: %1", _T("Practice ended: %1")},
      {"Score: %1", _T("Score: %1")},
      {"Your answers and score are kept in this browser until you start over.",
       _T("Your answers and score are kept in this browser until you start over.")},
      {"Your score is not kept: this browser does not let the page store it.",
       _T("Your score is not kept: this browser does not let the page store it.")},
      {"Key", _T("Key")},
      // The line of an explanation that says a cell kept its value, which a
      // hint leaves out.
      {"unchanged: %1", _T("unchanged: %1")},
      // The course platform's report and the results file.
      {"Your name", _T("Your name")},
      {"Save my results", _T("Save my results")},
      {"Type your name first, so that your teacher knows whose results these are.",
       _T("Type your name first, so that your teacher knows whose results these are.")},
      {"Your results are saved as %1.", _T("Your results are saved as %1.")},
      {"Reported to the course: score %1 of 100, %2.",
       _T("Reported to the course: score %1 of 100, %2.")},
      {"incomplete", _T("incomplete")},
      {"completed", _T("completed")},
      {"passed", _T("passed")},
      {"failed", _T("failed")},
      {"The course platform keeps your work on this exercise only.",
       _T("The course platform keeps your work on this exercise only.")},
      {"The course platform keeps only part of your work: answers not yet right are left out.",
       _T("The course platform keeps only part of your work: answers not yet right are left out.")},
      {"New exercise", _T("New exercise")},
      {"Exercise %1 of %2", _T("Exercise %1 of %2")},
      {"Exercise %1 of %2, seed %3", _T("Exercise %1 of %2, seed %3")},
      {"All %1 exercises are used. Start over from the first? Its answers are cleared.",
       _T("All %1 exercises are used. Start over from the first? Its answers are cleared.")},
      {"Start from the first", _T("Start from the first")},
  };
  JsonObject object;
  for (const auto &pair : keys)
    object.text(pair[0], pair[1]);
  // The score line's words, as the window's score line uses them.
  const auto [score_key, score_text] = m_practice_score_words();
  object.text(score_key, score_text);
  // The words of the answer judge: its reasons and its rule line.
  for (const auto &[key, text] : m_values_page_words())
    object.text(key.c_str(), text);
  return object.str();
}

// An explanation or a path as the page holds it: cut, with its full length
// named, when it is longer than a page holds a value.  The cut leaves room
// for the note of the length within M_PAGE_VALUE_CHARACTERS, so that the
// page's own cut at that many characters leaves the text as it is.
constexpr glong kPageTextCharacters = M_PAGE_VALUE_CHARACTERS - 64;

std::string page_text(const std::string &text) {
  char *cut = m_text_cut(text.c_str(), kPageTextCharacters);
  std::string result = cut;
  g_free(cut);
  return result;
}

// A cell's value as the page holds it: whole, or its first
// M_PAGE_VALUE_CHARACTERS characters with length receiving the number of
// characters of the whole value (0 when it is whole).
std::string page_value(const MMatrix *matrix, guint32 i, guint32 j, bool decimals, glong &length) {
  const std::string text = valid_utf8(cell_text(matrix, i, j, decimals));
  length = 0;
  // A value of at most that many bytes has at most that many characters.
  if (text.size() <= static_cast<size_t>(M_PAGE_VALUE_CHARACTERS))
    return text;
  const glong characters = g_utf8_strlen(text.c_str(), static_cast<gssize>(text.size()));
  if (characters <= M_PAGE_VALUE_CHARACTERS)
    return text;
  length = characters;
  const char *end = g_utf8_offset_to_pointer(text.c_str(), M_PAGE_VALUE_CHARACTERS);
  return text.substr(0, static_cast<size_t>(end - text.c_str()));
}

// One step: its caption, what it did, its cells, which changed, its graph's
// edges and, from step 1 on, every cell's explanation and path.  A step with
// a value too long to hold whole adds "lengths": per cell the full length of
// a value held cut, 0 for one held whole; the page does not offer such a
// cell for practice.
std::string step_json(const MLesson &lesson, const MExplainer &explainer, size_t step) {
  const MMatrix *matrix = lesson.steps[step];
  const MMatrix *previous = step > 0 ? lesson.steps[step - 1] : nullptr;
  const guint32 size = matrix->size;
  std::vector<std::string> rows, changed, explained, paths, lengths;
  bool cut = false;
  for (guint32 i = 0; i < size; i++) {
    std::vector<std::string> row, row_changed, row_explained, row_paths, row_lengths;
    for (guint32 j = 0; j < size; j++) {
      glong length = 0;
      row.push_back(
          m_text_json_string(page_value(matrix, i, j, lesson.decimals, length), MJsonUse::Script));
      row_lengths.push_back(std::to_string(length));
      cut = cut || length > 0;
      if (step == 0) {
        row_changed.push_back("0");
        continue;
      }
      // The explanation knows whether the cell differs from the step before.
      const MExplanation explanation = explainer.explain(step, i, j);
      row_changed.push_back(explanation.changed ? "1" : "0");
      row_explained.push_back(m_text_json_string(page_text(explanation.text()), MJsonUse::Script));
      const MPathWitness path = explainer.path(step, i, j);
      std::vector<std::string> nodes;
      for (uint32_t node : path.nodes)
        nodes.push_back(std::to_string(node));
      row_paths.push_back(
          JsonObject()
              .text("text", page_text(path.text()))
              .raw("nodes", json_list(path.found ? nodes : std::vector<std::string>{}))
              .str());
    }
    rows.push_back(json_list(row));
    changed.push_back(json_list(row_changed));
    lengths.push_back(json_list(row_lengths));
    if (step > 0) {
      explained.push_back(json_list(row_explained));
      paths.push_back(json_list(row_paths));
    }
  }
  // The step's drawing as the handout draws it: the same edges, places
  // and labels, painted by the page.
  const MGraph graph = m_graph_from_matrix(matrix, previous, lesson.captions[step],
                                           M_GRAPH_READABLE, lesson.decimals);
  const double natural = graph_natural_scale(graph.size);
  const GraphDrawing drawing =
      graph_describe_unpainted(graph, m_graph_circle_layout(graph.size), 0, 0,
                               GRAPH_DRAWING_WIDTH * natural, GRAPH_DRAWING_HEIGHT * natural);
  JsonObject object;
  object.text("caption", lesson.captions[step])
      .text("does", step > 0 ? explainer.step_phrase(step) : "")
      .raw("cells", json_list(rows))
      .raw("changed", json_list(changed))
      .raw("explained", json_list(explained))
      .raw("paths", json_list(paths))
      .raw("drawing", graph_drawing_json(graph, drawing));
  // What the mistakes of the catalogue give, for naming a wrong answer.
  if (step > 0) {
    auto updates = m_updates_for_algorithm(lesson.algorithm, nullptr);
    object.raw("mistakes",
               m_mistakes_page_json(MMistakes(updates.get(), matrix->semiring, lesson.steps),
                                    matrix, step, M_PAGE_VALUE_CHARACTERS));
  }
  // Only a step with a value held cut has lengths, so other pages stay as
  // they were.
  if (cut)
    object.raw("lengths", json_list(lengths));
  return object.str();
}

// The names of the initial matrix's nodes, one per node, null for a node
// without one.
std::string names_json(const MMatrix *initial) {
  std::vector<std::string> names;
  for (guint32 node = 0; node < initial->size; node++) {
    const char *name = m_matrix_get_node_name(initial, node);
    names.push_back(name != nullptr ? m_text_json_string(name, MJsonUse::Script) : "null");
  }
  return json_list(names);
}

// Bytes written to a stream up to a bound: a piece that would take the
// total beyond the bound is not written, and every later one neither.
class BoundedOutput {
public:
  BoundedOutput(FILE *out, gsize bound) : out_(out), bound_(bound) {}
  bool put(const std::string &text) {
    if (!within_ || text.size() > bound_ - written_) {
      within_ = false;
      return false;
    }
    fwrite(text.data(), 1, text.size(), out_);
    written_ += text.size();
    return true;
  }
  bool within() const { return within_; }

private:
  FILE *out_;
  gsize bound_;
  gsize written_ = 0;
  bool within_ = true;
};

// A SHA-256 digest of text given in pieces, as lowercase hexadecimal.
class Digest {
public:
  Digest() : checksum_(g_checksum_new(G_CHECKSUM_SHA256)) {}
  ~Digest() { g_checksum_free(checksum_); }
  Digest(const Digest &) = delete;
  Digest &operator=(const Digest &) = delete;
  void update(const std::string &text) {
    g_checksum_update(checksum_, reinterpret_cast<const guchar *>(text.data()),
                      static_cast<gssize>(text.size()));
  }
  std::string hex() const { return g_checksum_get_string(checksum_); }
  // The digest of what was given so far, leaving this one open for more.
  std::string copy_hex() const {
    GChecksum *copy = g_checksum_copy(checksum_);
    std::string result = g_checksum_get_string(copy);
    g_checksum_free(copy);
    return result;
  }

private:
  GChecksum *checksum_;
};

// The exercises of the page: each one's seed, size and steps, made and
// computed here.  The seeds are drawn from state.  An exercise whose run
// fails (a run that does not end, say) is drawn again from the next seed;
// after a few failures in a row the page carries fewer exercises.
bool write_exercises(const MLesson &lesson, std::uint64_t state, Digest &digest,
                     BoundedOutput &output) {
  auto *algorithm = const_cast<MAlgorithm *>(lesson.algorithm);
  auto *semiring = const_cast<MSemiring *>(lesson.semiring);
  const guint count = MIN(lesson.exercises, M_LESSON_EXERCISES_MAX);
  std::string problem;
  auto updates = m_updates_for_algorithm(lesson.algorithm, &problem);
  MNotation notation = m_notation_for_semiring(lesson.semiring);
  notation.decimals = lesson.decimals;
  bool first = true;
  for (guint k = 0, failures = 0; k < count && failures < 3;) {
    const std::uint64_t seed = m_practice_series_seed(&state);
    const guint size = m_practice_rising_size(k, count, prop_get_max_matrix_size());
    MMatrixPointer initial(m_matrix_new_for(semiring, size));
    m_practice_fill_exercise(initial.get(), size, seed);
    MSteps computed = m_computation_run(algorithm, initial.get(), M_COMPUTATION_ALL_STEPS, nullptr);
    if (computed.empty()) {
      failures++;
      continue;
    }
    failures = 0;
    k++;
    MLesson exercise;
    exercise.algorithm = lesson.algorithm;
    exercise.semiring = lesson.semiring;
    exercise.decimals = lesson.decimals;
    exercise.steps.push_back(initial.get());
    for (const MMatrixPointer &step : computed)
      exercise.steps.push_back(step.get());
    const guint length = static_cast<guint>(exercise.steps.size());
    for (guint position = 0; position < length; position++) {
      char *caption = m_computation_caption(position, length);
      exercise.captions.push_back(caption);
      g_free(caption);
    }
    MExplainer explainer(updates.get(), notation, exercise.steps);
    explainer.set_bound(kPageTextCharacters);
    std::string piece =
        std::string(first ? "" : ",") + "{" + m_text_json_string("seed", MJsonUse::Script) + ":" +
        std::to_string(seed) + "," + m_text_json_string("size", MJsonUse::Script) + ":" +
        std::to_string(size) + "," + m_text_json_string("steps", MJsonUse::Script) + ":[";
    first = false;
    for (size_t s = 0; s < exercise.steps.size(); s++) {
      piece += (s > 0 ? "," : "") + step_json(exercise, explainer, s);
      digest.update(piece);
      if (!output.put(piece))
        return false;
      piece.clear();
    }
    piece = "]}";
    digest.update(piece);
    if (!output.put(piece))
      return false;
  }
  return true;
}

// The first 64 bits of the digest of the data so far: where the seeds of
// the page's exercises are drawn from.
std::uint64_t exercise_state(const Digest &digest) {
  const std::string hex = digest.copy_hex();
  return g_ascii_strtoull(hex.substr(0, 16).c_str(), nullptr, 16);
}

// The page's data, written member by member and each step as it is made,
// so that one step's data is held at a time.
bool write_data(const MLesson &lesson, GraphColour highlight, BoundedOutput &output) {
  std::string problem;
  auto updates = m_updates_for_algorithm(lesson.algorithm, &problem);
  MNotation notation = m_notation_for_semiring(lesson.semiring);
  notation.decimals = lesson.decimals;
  MExplainer explainer(updates.get(), notation, lesson.steps);
  // The explainer cuts its texts as it writes them, within what page_text
  // leaves as it is.
  explainer.set_bound(kPageTextCharacters);
  const char *algorithm = lesson.algorithm->name != nullptr ? lesson.algorithm->name : "";
  const char *semiring = lesson.semiring->name != nullptr ? lesson.semiring->name : "";
  JsonObject data;
  data.text("title",
            std::string(algorithm) + " " + _T("over") + " " + semiring + ": " + lesson.matrix_name)
      .text("algorithm", algorithm)
      .text("semiring", semiring)
      .text("semiringId", lesson.semiring->id != nullptr ? lesson.semiring->id : "")
      .raw("values", m_values_json(m_values_of(lesson.semiring), prop_get_language()))
      .text("meaning", m_explain_meaning(lesson.semiring))
      .text("matrix", lesson.matrix_name)
      .text("code", lesson.algorithm->code != nullptr ? lesson.algorithm->code : "")
      .text("colour", graph_colour_hex(highlight))
      .text("colourText", graph_white_text_on(highlight) ? "#ffffff" : "#000000")
      .number("cellCharacters", _cellCharacters)
      .number("tooltipCharacters", M_TEXT_TOOLTIP_CHARACTERS)
      .raw("words", words())
      .raw("mistakeWords", m_mistakes_page_templates());
  std::string head = data.str();
  head.pop_back(); // the closing brace: the steps follow
  // The digest of the data follows the pieces as they are written, so the
  // page's identity needs no copy of the whole data.
  Digest digest;
  const std::string opening = head + "," + m_text_json_string("steps", MJsonUse::Script) + ":[";
  digest.update(opening);
  if (!output.put(opening))
    return false;
  for (size_t k = 0; k < lesson.steps.size(); k++) {
    const std::string step = (k > 0 ? "," : "") + step_json(lesson, explainer, k);
    digest.update(step);
    if (!output.put(step))
      return false;
  }
  std::string tail = "]";
  // Only a matrix with names has them in its page, so a page without names
  // stays as it was.
  if (!lesson.steps.empty() && m_matrix_has_node_names(lesson.steps[0]))
    tail += "," + m_text_json_string("names", MJsonUse::Script) + ":" + names_json(lesson.steps[0]);
  // The fresh exercises, each a list of steps as the lesson's own.
  if (lesson.exercises > 0) {
    const std::uint64_t state = exercise_state(digest);
    tail += "," + m_text_json_string("exercises", MJsonUse::Script) + ":[";
    digest.update(tail);
    if (!output.put(tail) || !write_exercises(lesson, state, digest, output))
      return false;
    tail = "]";
  }
  digest.update(tail);
  // The page's identity: a digest of all the data before it, so that a page
  // keeps the practice state the browser stored for it and no other page's.
  tail += "," + m_text_json_string("identity", MJsonUse::Script) + ":" +
          m_text_json_string(digest.hex(), MJsonUse::Script);
  return output.put(tail + "}");
}

// The page made from its skeleton: every marker "@NAME@" of the skeleton is
// replaced by its text, or for "@DATA@" by the page's data, in one pass, so
// that a marker inside a replacement (a cell text, say) stays as it is.
bool fill(const std::string &skeleton,
          const std::vector<std::pair<std::string, std::string>> &texts, const MLesson &lesson,
          GraphColour highlight, BoundedOutput &output) {
  size_t done = 0;
  for (size_t at = skeleton.find('@'); at != std::string::npos; at = skeleton.find('@', at + 1)) {
    const auto replace = [&](const std::string &name) {
      const std::string marker = "@" + name + "@";
      if (skeleton.compare(at, marker.size(), marker) != 0)
        return false;
      output.put(skeleton.substr(done, at - done));
      done = at + marker.size();
      at = done - 1;
      return true;
    };
    if (replace("DATA")) {
      if (!write_data(lesson, highlight, output))
        return false;
      continue;
    }
    for (const auto &[name, text] : texts)
      if (replace(name)) {
        output.put(text);
        break;
      }
  }
  output.put(skeleton.substr(done));
  return output.within();
}

} // namespace

bool m_lesson_of_computation(MAlgorithm *algorithm, MSemiring *semiring, MLesson *lesson) {
  const guint length = m_computation_length();
  if (m_computation_get_last() != M_COMPUTATION_ALL_STEPS || algorithm == nullptr ||
      semiring == nullptr || length == 0)
    return false;
  MLesson made;
  made.algorithm = algorithm;
  made.semiring = semiring;
  made.exercises = M_LESSON_EXERCISES;
  for (guint k = 0; k < length; k++) {
    made.steps.push_back(m_computation_get(k));
    char *caption = m_computation_get_caption(static_cast<gint32>(k));
    made.captions.push_back(caption);
    g_free(caption);
  }
  const MMatrix *initial = made.steps[0];
  made.matrix_name = initial->name != nullptr ? initial->name : "";
  *lesson = std::move(made);
  return true;
}

gboolean m_lesson_write(const MLesson &lesson, GraphColour highlight, const char *language,
                        FILE *out, gsize bound) {
  const std::string style = embedded(lesson_css);
  const std::string script = embedded(lesson_js);
  const std::string skeleton = embedded(lesson_html);
  // A bound that the page's fixed parts alone exceed is known before any
  // step is explained.
  if (style.size() + script.size() + skeleton.size() > bound)
    return FALSE;
  const std::string algorithm = lesson.algorithm->name != nullptr ? lesson.algorithm->name : "";
  // No other source may give the page a script, a style sheet or anything
  // from the network: only the page's own script and style sheet, by their
  // digests, are allowed.
  const std::string policy =
      "default-src 'none'; style-src " + csp_hash(style) + "; script-src " + csp_hash(script);
  BoundedOutput output(out, bound);
  return fill(skeleton,
              {{"LANGUAGE", html_escape(language != nullptr ? language : "en")},
               {"POLICY", policy},
               {"TITLE", html_escape(valid_utf8(algorithm + ": " + lesson.matrix_name))},
               {"STYLE", style},
               {"SCRIPT", script}},
              lesson, highlight, output)
             ? TRUE
             : FALSE;
}

std::string m_lesson_policy_digest(const std::string &text) {
  return csp_hash(text);
}

std::string m_page_bound_text(gsize bound) {
  char *text = bound % (1u << 20) == 0 ? g_strdup_printf("%" G_GSIZE_FORMAT " MiB", bound >> 20)
                                       : g_format_size_full(bound, G_FORMAT_SIZE_IEC_UNITS);
  std::string result = text;
  g_free(text);
  return result;
}

std::string m_lesson_page(const MLesson &lesson, GraphColour highlight, const char *language) {
  char *buffer = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&buffer, &size);
  if (out == nullptr)
    throw std::bad_alloc();
  m_lesson_write(lesson, highlight, language, out, G_MAXSIZE);
  fclose(out);
  std::string page(buffer, size);
  free(buffer);
  return page;
}

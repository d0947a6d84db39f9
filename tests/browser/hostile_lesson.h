// A lesson whose every text is hostile: cell texts, captions, node names,
// the names of the algorithm, semiring and matrix and the pseudo-code hold
// markup, quotes, the end of a script or SVG element, the page's own
// markers and line separators.  Shared by the writer's unit test and the
// browser test's page maker.  A stand-in semiring: an element is a pointer
// to its text.
#pragma once

#include "model.lesson.h"
#include "model.matrix.h"

#include <glib.h>

#include <string>
#include <vector>

namespace hostile {

inline const std::vector<std::string> &texts() {
  static const std::vector<std::string> all = {
      "<script>window.ran = 1</script>",         "\"'><img src=x onerror=\"window.ran = 2\">",
      "</svg><script>window.ran = 3</script>",   "</script><script>window.ran = 4</script>",
      "@SCRIPT@ @DATA@ &amp; \u2028\u2029 <!--", "<b>bold</b> & \\ \" ' `${x}`",
  };
  return all;
}

// The zero is the empty text; it is never released (the stand-in owns no
// elements).
inline MElement empty_text() {
  static std::string empty;
  return &empty;
}
// The one, which the drawings compare loops with.
inline MElement one_text() {
  static std::string one = "1";
  return &one;
}
inline void keep(MElement) {}
inline char *text_of(MElement a) {
  return g_strdup(static_cast<const std::string *>(a)->c_str());
}
inline int same_text(MElement a, MElement b) {
  return *static_cast<const std::string *>(a) == *static_cast<const std::string *>(b);
}

// The names of the three nodes: markup, and the end of a script element
// (the third node has none).  Each is a name the matrix accepts.
inline const std::vector<std::string> &names() {
  static const std::vector<std::string> all = {"<img src=x onerror=alert(1)>",
                                               "</script><b>\"&amp;'"};
  return all;
}

// Two steps of a 3 x 3 matrix: the initial one, and one in which the hostile
// texts move, so that every text is a changed cell and an edge label.  The
// matrices are the core's, so that they carry node names.
struct Lesson {
  Lesson() {
    semiring.id = const_cast<char *>("hostile");
    semiring.name = const_cast<char *>("<i>semiring</i>");
    semiring.to_string = text_of;
    semiring.equals = same_text;
    semiring.zero = empty_text;
    semiring.one = one_text;
    semiring.release = keep;
    algorithm.id = const_cast<char *>("hostile");
    algorithm.name = const_cast<char *>("</title><script>window.ran = 5</script>");
    algorithm.code = const_cast<char *>("for k </pre><script>window.ran = 6</script>");
    const std::vector<std::string> &t = texts();
    cells[0] = {t[0], t[1], t[2], t[3], t[4], t[5], "1", "2", "3"};
    cells[1] = {t[5], t[4], t[3], t[2], t[1], t[0], "1", "2", "<x>"};
    for (int k = 0; k < 2; k++) {
      matrices[k] = m_matrix_new_for(&semiring, 3);
      for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
          matrices[k]->rows[i][j] = &cells[k][3 * i + j];
    }
    for (size_t node = 0; node < names().size(); node++)
      m_matrix_set_node_name(matrices[0], static_cast<guint32>(node), names()[node].c_str(),
                             nullptr);
    m_matrix_copy_node_names(matrices[1], matrices[0]);
    lesson.algorithm = &algorithm;
    lesson.semiring = &semiring;
    lesson.matrix_name = "<svg onload=\"window.ran = 7\">";
    lesson.steps = {matrices[0], matrices[1]};
    lesson.captions = {"<u>start</u>", "</script>"};
  }
  ~Lesson() {
    for (MMatrix *matrix : matrices)
      m_matrix_free(matrix);
  }
  Lesson(const Lesson &) = delete;
  Lesson &operator=(const Lesson &) = delete;

  MSemiring semiring{};
  MAlgorithm algorithm{};
  std::vector<std::string> cells[2];
  MMatrix *matrices[2]{};
  MLesson lesson;
};

} // namespace hostile

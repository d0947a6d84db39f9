// Writes the lesson page of the hostile lesson to standard output, for the
// browser test to open.
#include "graph.draw.h"
#include "hostile_lesson.h"

#include <cstdio>

int main() {
  hostile::Lesson lesson;
  const std::string page = m_lesson_page(lesson.lesson, GraphColour{}, nullptr);
  return fwrite(page.data(), 1, page.size(), stdout) == page.size() && fflush(stdout) == 0 ? 0 : 1;
}

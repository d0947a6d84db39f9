// quorlane-texts: the translation template and the check of a language file
// against the texts of the program's sources.
//
//   quorlane-texts template SOURCE_DIR         prints the template
//   quorlane-texts check LANGUAGE_FILE SOURCE_DIR
//       lists the texts the file lacks (as items to fill in) and the keys it
//       holds that the program no longer uses; exit status 1 if there are any
#include "texts.h"

#include <cstdio>
#include <cstring>

namespace {

int report_unfollowed(const texts::Extraction &extraction) {
  for (const std::string &where : extraction.unfollowed)
    fprintf(stderr, "%s: the text passed to _T cannot be followed to a literal\n", where.c_str());
  return extraction.unfollowed.empty() ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
  if (argc == 3 && strcmp(argv[1], "template") == 0) {
    texts::Extraction extraction = texts::extract(texts::source_files(argv[2]));
    fputs(texts::make_template(extraction.texts).c_str(), stdout);
    return report_unfollowed(extraction);
  }
  if (argc == 4 && strcmp(argv[1], "check") == 0) {
    texts::Extraction extraction = texts::extract(texts::source_files(argv[3]));
    std::vector<std::string> keys;
    if (!texts::language_keys(argv[2], keys)) {
      fprintf(stderr, "%s: cannot be read as a language file\n", argv[2]);
      return 1;
    }
    int status = report_unfollowed(extraction);
    std::set<std::string> present(keys.begin(), keys.end());
    for (const std::string &text : extraction.texts)
      if (!present.count(text)) {
        printf("missing: %s\n", text.c_str());
        status = 1;
      }
    for (const std::string &key : present)
      if (!extraction.texts.count(key)) {
        printf("unused: %s\n", key.c_str());
        status = 1;
      }
    return status;
  }
  fputs("Usage: quorlane-texts template SOURCE_DIR\n"
        "       quorlane-texts check LANGUAGE_FILE SOURCE_DIR\n",
        stderr);
  return 2;
}

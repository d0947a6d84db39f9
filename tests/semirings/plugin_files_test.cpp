// What every built semiring plug-in file offers: a module that exports its
// entry point and nothing else, an entry point that fills exactly the ten
// operations, and a description file beside it.
#include "semiring_loader.h"

#include <glib.h>
#include <gmodule.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Parameterised by plug-in id; every id in all_semiring_ids is run through each test below.
class PluginFiles : public ::testing::TestWithParam<std::string> {};

// Defined dynamic symbols of a shared library, as nm lists them.
std::vector<std::string> exported_symbols(const std::string &path) {
  // The POSIX format puts the symbol name first on each line, followed by a space.
  // G_SPAWN_SEARCH_PATH finds nm on PATH.
  const char *argv[] = {"nm", "-D", "--defined-only", "--format=posix", path.c_str(), nullptr};
  gchar *out = nullptr;
  gchar *err = nullptr;
  gint status = 0;
  GError *error = nullptr;
  std::vector<std::string> names;
  gboolean ran = g_spawn_sync(nullptr, const_cast<char **>(argv), nullptr, G_SPAWN_SEARCH_PATH,
                              nullptr, nullptr, &out, &err, &status, &error);
  // A failure to start nm is recorded here, and the empty list returned then also fails the
  // caller's comparison.
  EXPECT_TRUE(ran) << (error != nullptr ? error->message : "");
  if (ran) {
    // A nonzero exit from nm counts as a failure, and nm's error output is shown with it.
    EXPECT_TRUE(g_spawn_check_wait_status(status, nullptr)) << err;
    gchar **lines = g_strsplit(out, "\n", -1);
    for (gchar **line = lines; *line != nullptr; ++line) {
      // The last split piece is empty because nm's output ends with a newline.
      if (**line == '\0')
        continue;
      gchar **fields = g_strsplit(*line, " ", 2);
      names.emplace_back(fields[0]);
      g_strfreev(fields);
    }
    g_strfreev(lines);
  }
  g_free(out);
  g_free(err);
  g_clear_error(&error);
  return names;
}

TEST_P(PluginFiles, ExportOnlyTheEntryPoint) {
  // The list must hold exactly one name, the entry point; any other exported symbol fails the
  // comparison.
  EXPECT_EQ(exported_symbols(semiring_path(GetParam())),
            std::vector<std::string>{M_SEMIRING_ENTRY_POINT});
}

TEST_P(PluginFiles, EntryPointFillsOnlyTheOperations) {
  GModule *module = g_module_open(semiring_path(GetParam()).c_str(), G_MODULE_BIND_LAZY);
  ASSERT_NE(module, nullptr) << g_module_error();
  gpointer entry = nullptr;
  ASSERT_TRUE(g_module_symbol(module, M_SEMIRING_ENTRY_POINT, &entry));
  // Zero-initialised, so an operation the entry point does not fill stays null and fails the
  // checks below.
  MSemiring record{};
  char id[] = "id", name[] = "name", description[] = "description";
  record.id = id;
  record.name = name;
  record.description = description;
  record.module = module;
  reinterpret_cast<MSemiringInitialize>(entry)(&record);
  // Pointer identity, not text: the entry point must leave these four fields exactly as they were
  // set.
  EXPECT_EQ(record.id, id);
  EXPECT_EQ(record.name, name);
  EXPECT_EQ(record.description, description);
  EXPECT_EQ(record.module, module);
  // Casting to one function pointer type lets a single loop check all ten operations.
  void (*operations[])() = {
      reinterpret_cast<void (*)()>(record.zero),
      reinterpret_cast<void (*)()>(record.one),
      reinterpret_cast<void (*)()>(record.star),
      reinterpret_cast<void (*)()>(record.add),
      reinterpret_cast<void (*)()>(record.mult),
      reinterpret_cast<void (*)()>(record.equals),
      reinterpret_cast<void (*)()>(record.copy),
      reinterpret_cast<void (*)()>(record.from_string),
      reinterpret_cast<void (*)()>(record.to_string),
      reinterpret_cast<void (*)()>(record.release),
  };
  for (auto operation : operations)
    EXPECT_NE(operation, nullptr);
  g_module_close(module);
}

// The description file: a "semiring" element with a name and a description.
struct Description {
  // The first element seen, its name attribute, and the text collected inside description
  // elements.
  std::string root;
  std::string name;
  std::string text;
  bool inDescription = false;
};

void on_start(GMarkupParseContext *, const gchar *element, const gchar **names,
              const gchar **values, gpointer data, GError **) {
  auto *d = static_cast<Description *>(data);
  // Only the first element, the root, is recorded, together with its name attribute.
  if (d->root.empty()) {
    d->root = element;
    for (int i = 0; names[i] != nullptr; ++i)
      if (std::string(names[i]) == "name")
        d->name = values[i];
  }
  // Each element start sets or clears the flag, so text inside a child of description is not
  // collected.
  d->inDescription = std::string(element) == "description";
}

void on_end(GMarkupParseContext *, const gchar *, gpointer data, GError **) {
  // Any element end clears the flag, so text after a child closes inside description is dropped as
  // well.
  static_cast<Description *>(data)->inDescription = false;
}

void on_text(GMarkupParseContext *, const gchar *text, gsize length, gpointer data, GError **) {
  auto *d = static_cast<Description *>(data);
  // Appended, so text delivered in several pieces is joined into one description.
  if (d->inDescription)
    d->text.append(text, length);
}

TEST_P(PluginFiles, HaveADescriptionFile) {
  // The description file sits beside the plug-in, under the same path with .info added.
  std::string path = semiring_path(GetParam()) + ".info";
  gchar *contents = nullptr;
  gsize length = 0;
  ASSERT_TRUE(g_file_get_contents(path.c_str(), &contents, &length, nullptr)) << path;
  // No passthrough or error callbacks are needed.
  GMarkupParser parser = {on_start, on_end, on_text, nullptr, nullptr};
  Description d;
  GMarkupParseContext *context =
      g_markup_parse_context_new(&parser, G_MARKUP_DEFAULT_FLAGS, &d, nullptr);
  GError *error = nullptr;
  // end_parse reports elements left open. Thanks to &&, it runs only after the parse itself has
  // succeeded.
  EXPECT_TRUE(g_markup_parse_context_parse(context, contents, length, &error) &&
              g_markup_parse_context_end_parse(context, &error))
      << (error != nullptr ? error->message : "");
  g_clear_error(&error);
  g_markup_parse_context_free(context);
  g_free(contents);
  EXPECT_EQ(d.root, "semiring");
  EXPECT_FALSE(d.name.empty());
  // The description must be longer than 100 bytes; its content is not otherwise checked.
  EXPECT_GT(d.text.size(), 100u);
}

INSTANTIATE_TEST_SUITE_P(AllSemirings, PluginFiles, ::testing::ValuesIn(all_semiring_ids()),
                         [](const ::testing::TestParamInfo<std::string> &info) {
                           return info.param;
                         });

} // namespace

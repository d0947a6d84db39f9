// The plug-in loader: opening a library, calling its entry point, checking
// the record it fills and reading its description file once into the
// plug-in's description record.
#include "model.plugins.h"

#include "model.descriptions.h"
#include "model.h"
#include "model.text.h"
#include "model.xml.h"

#include <elf.h>
#include <gmodule.h>
#include <glib/gstdio.h>

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <set>
#include <vector>

namespace {

// Every element and attribute that a description file may hold, by plug-in
// kind ("" for both kinds).  The entry with the element "" lists the
// attributes of the root element, whose own name is not read.  A name that
// is not here is reported by m_plugins_unknown_info_names: a misspelt
// optional element would otherwise turn its feature off without a word.
// A new element of the format gets its row here.
struct InfoName {
  const char *kind;
  const char *element;
  const char *attributes[10];
};

constexpr InfoName _infoNames[] = {
    {"", "", {"name"}},
    {"", "name", {"lang"}},
    {"", "description", {"lang"}},
    {"algorithm", "accepts", {"semiring"}},
    {"algorithm", "code", {"lang"}},
    {"semiring", "unclaimed-laws", {}},
    {"algorithm", "updates", {}},
    {"semiring", "notation", {"add", "mult"}},
    {"semiring", "selective", {"prefers"}},
    {"semiring",
     "values",
     {"kind", "zero", "one", "no-road", "negative", "maximum", "false", "true", "equal"}},
    {"algorithm", "needs-one-on-diagonal", {}},
    {"algorithm", "steps", {"when"}},
};

void _add(MPluginProblems *problems, std::string text) {
  if (problems != nullptr)
    problems->push_back(std::move(text));
}

#if GLIB_SIZEOF_VOID_P == 8
using ElfHeader = Elf64_Ehdr;
using ElfProgramHeader = Elf64_Phdr;
constexpr unsigned char kElfClass = ELFCLASS64;
#else
using ElfHeader = Elf32_Ehdr;
using ElfProgramHeader = Elf32_Phdr;
constexpr unsigned char kElfClass = ELFCLASS32;
#endif
#if G_BYTE_ORDER == G_LITTLE_ENDIAN
constexpr unsigned char kElfData = ELFDATA2LSB;
#else
constexpr unsigned char kElfData = ELFDATA2MSB;
#endif

// Whether bytes [offset, offset + length) lie within a file of size bytes.
bool _within(guint64 offset, guint64 length, guint64 size) {
  return offset <= size && length <= size - offset;
}

// The reason why the file at path is no complete shared library of this
// machine, or "" when its headers and loaded segments lie within it.  The
// loader maps the segments of a file without reading them, so a file cut
// short (an interrupted copy) would end the process with SIGBUS at the
// first touch of a missing page; it is refused before it is opened.
std::string _elf_problem(const char *path) {
  // A FIFO would block the open below; the loader takes only regular files.
  GStatBuf status;
  if (g_stat(path, &status) != 0)
    return std::string("the library cannot be opened: ") + g_strerror(errno);
  if (!S_ISREG(status.st_mode))
    return "the library is not a regular file";
  FILE *file = g_fopen(path, "rb");
  if (file == nullptr)
    return std::string("the library cannot be opened: ") + g_strerror(errno);
  ElfHeader header = {};
  std::string problem;
  if (fread(&header, sizeof header, 1, file) != 1 || memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
    problem = "the file is not a shared library (it has no ELF header)";
  else if (header.e_ident[EI_CLASS] != kElfClass || header.e_ident[EI_DATA] != kElfData)
    problem = "the library is built for another kind of machine";
  else if (header.e_type != ET_DYN)
    problem = "the file is an ELF file but not a shared library";
  const guint64 size = static_cast<guint64>(status.st_size);
  if (problem.empty() &&
      ((header.e_phnum > 0 && header.e_phentsize != sizeof(ElfProgramHeader)) ||
       !_within(header.e_phoff, guint64{header.e_phnum} * header.e_phentsize, size) ||
       !_within(header.e_shoff, guint64{header.e_shnum} * header.e_shentsize, size)))
    problem = "the library is incomplete: its headers reach beyond its " + std::to_string(size) +
              " bytes";
  for (guint i = 0; problem.empty() && i < header.e_phnum; i++) {
    ElfProgramHeader segment;
    if (fseeko(file, static_cast<off_t>(header.e_phoff + guint64{i} * sizeof segment), SEEK_SET) !=
            0 ||
        fread(&segment, sizeof segment, 1, file) != 1)
      problem = "the library's program headers cannot be read";
    else if (segment.p_type == PT_LOAD && !_within(segment.p_offset, segment.p_filesz, size))
      problem = "the library is incomplete: a segment reaches beyond its " + std::to_string(size) +
                " bytes";
  }
  fclose(file);
  return problem;
}

// Opens the library and finds its entry point.  On failure the module is
// closed again and the reason recorded; the result is then none.  Every
// symbol is bound at once: with lazy binding, a symbol that the system
// cannot resolve would end the process at its first call instead of
// refusing the plug-in here.
gpointer _open(const char *path, const char *entry_name, GModule **module,
               MPluginProblems *problems) {
  std::string elf = _elf_problem(path);
  if (!elf.empty()) {
    _add(problems, elf);
    *module = nullptr;
    return nullptr;
  }
  *module = g_module_open(path, static_cast<GModuleFlags>(0));
  if (*module == nullptr) {
    const char *error = g_module_error();
    _add(problems, std::string("the library cannot be opened: ") +
                       (error != nullptr ? error : "unknown reason"));
    return nullptr;
  }
  gpointer entry = nullptr;
  if (!g_module_symbol(*module, entry_name, &entry) || entry == nullptr) {
    _add(problems, std::string("the library does not export the entry point '") + entry_name + "'");
    g_module_close(*module);
    *module = nullptr;
    return nullptr;
  }
  return entry;
}

// Parses the description file beside the plug-in.
// Returns: (transfer full) (nullable): the tree; none when the file is
// missing or malformed, which problems then tells apart.
MXmlNode *_parse_info(const char *path, MPluginProblems *problems) {
  char *info_path = g_strconcat(path, ".info", nullptr);
  GError *error = nullptr;
  MXmlNode *root = m_xml_parse_checked(info_path, &error);
  if (root == nullptr) {
    char *base = g_path_get_basename(info_path);
    if (!g_file_test(info_path, G_FILE_TEST_EXISTS))
      _add(problems, std::string("the description file '") + base + "' is missing");
    else
      _add(problems, std::string("the description file '") + base + "' cannot be read: " +
                         (error != nullptr ? error->message : "unknown reason"));
    g_free(base);
  }
  g_clear_error(&error);
  g_free(info_path);
  return root;
}

// Reads the name and the description, which both kinds require.  false
// when either is missing; what was found is stored anyway and freed with
// the record.
bool _read_name_and_description(const MDescription &d, char **name, char **description,
                                MPluginProblems *problems) {
  bool complete = true;
  const char *text = m_xml_get_attribute(d.tree, "name");
  if (text == nullptr) {
    _add(problems, "the description file has no attribute 'name' on its root element");
    complete = false;
  } else {
    *name = g_strdup(text);
  }
  if (d.texts[M_TEXT_DESCRIPTION].empty()) {
    _add(problems, "the description file has no element 'description' that starts with text");
    complete = false;
  } else {
    *description = g_strdup(d.texts[M_TEXT_DESCRIPTION].c_str());
  }
  return complete;
}

bool _read_algorithm_info(MAlgorithm *algorithm, const MDescription &d, MPluginProblems *problems) {
  MXmlNode *root = d.tree;
  bool complete =
      _read_name_and_description(d, &algorithm->name, &algorithm->description, problems);
  // One entry per child is always enough; the entry after the last stays
  // null.
  algorithm->accepts = g_new0(char *, m_xml_get_number_of_children(root) + 1);
  guint count = 0;
  guint position = 0;
  for (MXmlNode *accepts = m_xml_get_next_child(root, "accepts", nullptr); accepts != nullptr;
       accepts = m_xml_get_next_child(root, "accepts", accepts)) {
    position++;
    const char *semiring = m_xml_get_attribute(accepts, "semiring");
    if (semiring == nullptr) {
      _add(problems, "element 'accepts' number " + std::to_string(position) +
                         " in the description file has no attribute 'semiring'");
      complete = false;
      continue;
    }
    algorithm->accepts[count++] = g_strdup(semiring);
  }
  if (d.texts[M_TEXT_CODE].empty()) {
    _add(problems, "the description file has no element 'code' that starts with text");
    complete = false;
  } else {
    algorithm->code = g_strdup(d.texts[M_TEXT_CODE].c_str());
  }
  return complete;
}

// Records each operation or entry that the entry point left empty.
bool _all_filled(const char *const *names, const void *const *entries, size_t count,
                 const char *what, MPluginProblems *problems) {
  bool complete = true;
  for (size_t i = 0; i < count; i++) {
    if (entries[i] == nullptr) {
      _add(problems, std::string("the entry point left the ") + what + " '" + names[i] + "' empty");
      complete = false;
    }
  }
  return complete;
}

bool _has_all_operations(const MSemiring *s, MPluginProblems *problems) {
  static const char *const names[] = {"zero",   "one",  "star",        "add",       "mult",
                                      "equals", "copy", "from_string", "to_string", "release"};
  const void *const entries[] = {
      reinterpret_cast<const void *>(s->zero),      reinterpret_cast<const void *>(s->one),
      reinterpret_cast<const void *>(s->star),      reinterpret_cast<const void *>(s->add),
      reinterpret_cast<const void *>(s->mult),      reinterpret_cast<const void *>(s->equals),
      reinterpret_cast<const void *>(s->copy),      reinterpret_cast<const void *>(s->from_string),
      reinterpret_cast<const void *>(s->to_string), reinterpret_cast<const void *>(s->release)};
  return _all_filled(names, entries, G_N_ELEMENTS(names), "operation", problems);
}

bool _has_all_entries(const MAlgorithm *a, MPluginProblems *problems) {
  static const char *const names[] = {"compute", "prepare", "compute_next_step"};
  const void *const entries[] = {reinterpret_cast<const void *>(a->compute),
                                 reinterpret_cast<const void *>(a->prepare),
                                 reinterpret_cast<const void *>(a->compute_next_step)};
  return _all_filled(names, entries, G_N_ELEMENTS(names), "entry", problems);
}

// The row of _infoNames for element (root: "") in a plug-in of kind, or
// none.  Names compare with ASCII case ignored, as the reader finds them.
const InfoName *_info_name(const char *kind, const char *element) {
  for (const InfoName &known : _infoNames)
    if ((*known.kind == '\0' || strcmp(known.kind, kind) == 0) &&
        g_ascii_strcasecmp(known.element, element) == 0)
      return &known;
  return nullptr;
}

// Adds a sentence for each attribute of element that known does not list.
void _unknown_attributes(MXmlNode *element, const InfoName &known, const char *where,
                         std::vector<std::string> &found) {
  MEventList *attributes = element->attributes;
  for (guint i = 0; attributes != nullptr && i + 1 < m_list_length(attributes); i += 2) {
    auto *attribute = static_cast<const char *>(m_list_get(attributes, i));
    bool listed = false;
    for (const char *name : known.attributes)
      listed = listed || (name != nullptr && g_ascii_strcasecmp(name, attribute) == 0);
    if (!listed)
      found.push_back(std::string("the attribute '") + attribute + "' of " + where +
                      " is not part of the description format and is ignored");
  }
}

} // namespace

std::unique_ptr<MDescription> m_plugins_read_description(const char *path, bool algorithm,
                                                         MPluginProblems *problems) {
  MXmlNode *root = _parse_info(path, problems);
  if (root == nullptr)
    return nullptr;
  const std::string info_path = std::string(path) + ".info";
  return m_descriptions_read(info_path.c_str(), root, algorithm);
}

std::vector<std::string> m_plugins_unknown_info_names(const MDescription &description,
                                                      const char *kind) {
  std::vector<std::string> found;
  MXmlNode *root = description.tree;
  if (root == nullptr)
    return found;
  _unknown_attributes(root, *_info_name(kind, ""), "the root element", found);
  for (guint i = 0; i < m_xml_get_number_of_children(root); i++) {
    MXmlNode *child = m_xml_get_child(root, i);
    if (m_xml_get_type(child) != M_XML_ELEMENT)
      continue;
    const char *name = m_xml_get_name(child);
    const InfoName *known = _info_name(kind, name);
    if (known == nullptr) {
      found.push_back(std::string("the element '") + name +
                      "' is not part of the description format for " + kind +
                      " plug-ins and is ignored");
      continue;
    }
    std::string where = std::string("element '") + name + "'";
    _unknown_attributes(child, *known, where.c_str(), found);
  }
  return found;
}

MSemiring *m_plugins_load_semiring(const char *path, MPluginProblems *problems) {
  auto *semiring = g_new0(MSemiring, 1);
  gpointer entry = _open(path, M_SEMIRING_ENTRY_POINT, &semiring->module, problems);
  bool complete = entry != nullptr;
  if (entry != nullptr) {
    reinterpret_cast<MSemiringInitialize>(entry)(semiring);
    // A plug-in that left an operation empty would crash the first caller.
    complete = _has_all_operations(semiring, problems);
  }
  semiring->id = m_extract_name(path);
  std::unique_ptr<MDescription> description = m_plugins_read_description(path, false, problems);
  complete =
      description != nullptr &&
      _read_name_and_description(*description, &semiring->name, &semiring->description, problems) &&
      complete;
  if (complete) {
    m_descriptions_keep(semiring, std::move(description));
    return semiring;
  }
  m_plugins_free_semiring(semiring);
  return nullptr;
}

MAlgorithm *m_plugins_load_algorithm(const char *path, MMatrixFunctions *functions,
                                     MPluginProblems *problems) {
  auto *algorithm = g_new0(MAlgorithm, 1);
  gpointer entry = _open(path, M_ALGORITHM_ENTRY_POINT, &algorithm->module, problems);
  bool complete = entry != nullptr;
  if (entry != nullptr) {
    reinterpret_cast<MAlgorithmInitialize>(entry)(algorithm, functions);
    complete = _has_all_entries(algorithm, problems);
  }
  algorithm->id = m_extract_name(path);
  std::unique_ptr<MDescription> description = m_plugins_read_description(path, true, problems);
  complete =
      description != nullptr && _read_algorithm_info(algorithm, *description, problems) && complete;
  if (complete) {
    m_descriptions_keep(algorithm, std::move(description));
    return algorithm;
  }
  m_plugins_free_algorithm(algorithm);
  return nullptr;
}

void m_plugins_free_semiring(MSemiring *semiring) {
  if (semiring == nullptr)
    return;
  m_descriptions_forget(semiring);
  g_free(semiring->id);
  g_free(semiring->name);
  g_free(semiring->description);
  if (semiring->module != nullptr)
    g_module_close(semiring->module);
  g_free(semiring);
}

void m_plugins_free_algorithm(MAlgorithm *algorithm) {
  if (algorithm == nullptr)
    return;
  m_descriptions_forget(algorithm);
  g_free(algorithm->id);
  g_free(algorithm->name);
  g_free(algorithm->description);
  g_free(algorithm->code);
  g_strfreev(algorithm->accepts);
  if (algorithm->module != nullptr)
    g_module_close(algorithm->module);
  g_free(algorithm);
}

bool m_plugins_needs_one_on_diagonal(const MAlgorithm *algorithm) {
  const MDescription *description = m_description_of(algorithm);
  return description != nullptr && description->needs_one_on_diagonal;
}

bool m_plugins_accepts(const MAlgorithm *algorithm, const char *semiring_id) {
  if (algorithm->accepts == nullptr || algorithm->accepts[0] == nullptr)
    return true;
  for (char **accepted = algorithm->accepts; *accepted != nullptr; accepted++) {
    if (strcmp(*accepted, semiring_id) == 0)
      return true;
  }
  return false;
}

char *m_plugins_user_directory(const char *kind) {
  return g_build_filename(g_get_user_data_dir(), "quorlane", kind, nullptr);
}

MEventList *m_plugins_find(const char *application_directory, const char *kind,
                           const char *suffix) {
  char *directory = g_build_filename(application_directory, kind, nullptr);
  MEventList *files = m_list_file_paths(directory, suffix);
  std::set<std::string> ids;
  for (guint i = 0; i < m_list_length(files); i++) {
    char *id = m_extract_name(static_cast<const char *>(m_list_get(files, i)));
    ids.insert(id);
    g_free(id);
  }
  char *user_directory = m_plugins_user_directory(kind);
  // Started from within the user's directory, the program's own plug-ins
  // are the user's: they are listed once.
  if (strcmp(user_directory, directory) != 0) {
    MEventList *user_files = m_list_file_paths(user_directory, suffix);
    for (guint i = 0; i < m_list_length(user_files); i++) {
      auto *path = static_cast<char *>(m_list_get(user_files, i));
      char *id = m_extract_name(path);
      if (ids.insert(id).second) {
        m_list_add(files, path);
      } else {
        g_printerr("quorlane: %s is skipped: a plug-in named '%s' is already loaded\n", path, id);
        g_free(path);
      }
      g_free(id);
    }
    m_list_free(user_files);
  }
  g_free(user_directory);
  g_free(directory);
  // Loaded, and so reported, in natural order of the file names.
  std::vector<gpointer> paths;
  for (guint i = 0; i < m_list_length(files); i++)
    paths.push_back(m_list_get(files, i));
  m_list_free(files);
  m_plugins_sort_by_name(paths, [](gpointer path) -> const char * {
    const char *slash = strrchr(static_cast<const char *>(path), G_DIR_SEPARATOR);
    return slash != nullptr ? slash + 1 : static_cast<const char *>(path);
  });
  MEventList *sorted = m_list_new();
  for (gpointer path : paths)
    m_list_add(sorted, path);
  return sorted;
}

void m_plugins_sort_by_name(std::vector<gpointer> &entries,
                            const char *(*name_of)(gpointer entry)) {
  std::vector<std::pair<std::string, gpointer>> keyed;
  for (gpointer entry : entries)
    keyed.emplace_back(m_text_natural_key(name_of(entry)), entry);
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto &a, const auto &b) { return a.first < b.first; });
  for (size_t i = 0; i < keyed.size(); i++)
    entries[i] = keyed[i].second;
}

void m_plugins_report_refused(const char *path) {
  char *quoted = g_shell_quote(path);
  g_printerr("quorlane: the plug-in %s was not loaded; to learn why, run: quorlane-cli check %s\n",
             path, quoted);
  g_free(quoted);
}

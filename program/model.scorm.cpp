// The course package: manifest, pass mark and zip.
#include "model.scorm.h"

#include "model.lesson.h"
#include "model.text.h"
#include "prop.h"

#include "course.css.h"
#include "course.html.h"
#include "course.js.h"

#include <zip.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Replaces invalid UTF-8 sequences first, so the escaper always gets valid input, then escapes the
// markup characters. The result is used both in element text and in attribute values.
std::string xml_escape(const std::string &text) {
  char *valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
  char *escaped = g_markup_escape_text(valid, -1);
  std::string result = escaped;
  g_free(escaped);
  g_free(valid);
  return result;
}

// A digest of every file's name and bytes, the root of the manifest's
// identifiers.
std::string package_digest(const MScormPackage &package) {
  // Each file feeds its name and bytes in package order. So renaming a file, changing its bytes or
  // reordering the files changes every identifier. The title and pass mark do not enter the
  // digest.
  GChecksum *checksum = g_checksum_new(G_CHECKSUM_SHA256);
  for (const MScormFile &file : package.files) {
    // The name with its terminating NUL, so that no two lists of files
    // give the same stream.
    g_checksum_update(checksum, reinterpret_cast<const guchar *>(file.name.c_str()),
                      static_cast<gssize>(file.name.size() + 1));
    g_checksum_update(checksum, reinterpret_cast<const guchar *>(file.bytes.data()),
                      static_cast<gssize>(file.bytes.size()));
  }
  // Keeps the first 20 of the 64 hex digits of the SHA-256, so the root is "quorlane-" followed by
  // 20 hex characters.
  std::string digest = std::string(g_checksum_get_string(checksum)).substr(0, 20);
  g_checksum_free(checksum);
  return digest;
}

// The libzip message is passed as an argument to "%s", so a '%' inside it is never read as a
// format.
void set_zip_error(GError **error, zip_error_t *problem) {
  g_set_error(error, G_FILE_ERROR, G_FILE_ERROR_FAILED, "%s", zip_error_strerror(problem));
}

} // namespace

// Every identifier is derived from one root: the organization and item with "-organization" and
// "-item", the resource with "-sco". The item's identifierref points at that resource.
std::string m_scorm_manifest(const MScormPackage &package) {
  const std::string root = "quorlane-" + package_digest(package);
  const std::string title = xml_escape(package.title);
  std::string mastery;
  // A pass mark of 80 adds "<adlcp:masteryscore>80</adlcp:masteryscore>" inside the item. With
  // M_SCORM_NO_PASS the item has no mastery score at all.
  if (package.pass_mark != M_SCORM_NO_PASS)
    mastery = "        <adlcp:masteryscore>" + std::to_string(package.pass_mark) +
              "</adlcp:masteryscore>\n";
  std::string files;
  for (const MScormFile &file : package.files)
    files += "      <file href=\"" + xml_escape(file.name) + "\"/>\n";
  // With no files the resource's href is empty and the resource lists no file elements.
  const std::string launch = package.files.empty() ? "" : xml_escape(package.files[0].name);
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<manifest identifier=\"" +
         root +
         "\" version=\"1.0\"\n"
         "    xmlns=\"http://www.imsproject.org/xsd/imscp_rootv1p1p2\"\n"
         "    xmlns:adlcp=\"http://www.adlnet.org/xsd/adlcp_rootv1p2\">\n"
         "  <metadata>\n"
         "    <schema>ADL SCORM</schema>\n"
         "    <schemaversion>1.2</schemaversion>\n"
         "  </metadata>\n"
         "  <organizations default=\"" +
         root +
         "-organization\">\n"
         "    <organization identifier=\"" +
         root +
         "-organization\">\n"
         "      <title>" +
         title +
         "</title>\n"
         "      <item identifier=\"" +
         root + "-item\" identifierref=\"" + root +
         "-sco\" isvisible=\"true\">\n"
         "        <title>" +
         title + "</title>\n" + mastery +
         "      </item>\n"
         "    </organization>\n"
         "  </organizations>\n"
         "  <resources>\n"
         "    <resource identifier=\"" +
         root + "-sco\" type=\"webcontent\" adlcp:scormtype=\"sco\" href=\"" + launch + "\">\n" +
         files +
         "    </resource>\n"
         "  </resources>\n"
         "</manifest>\n";
}

// For a pass mark of 70, "<meta charset=\"utf-8\">" becomes itself followed by a newline and a
// meta named quorlane-pass-mark with content "70". The anchor match is exact and case-sensitive.
std::string m_scorm_mark_page(const std::string &page, int pass_mark) {
  if (pass_mark == M_SCORM_NO_PASS)
    return page;
  const std::string mark =
      "\n<meta name=\"quorlane-pass-mark\" content=\"" + std::to_string(pass_mark) + "\">";
  // The mark goes right after the character set, which must stay first.
  const std::string anchor = "<meta charset=\"utf-8\">";
  size_t at = page.find(anchor);
  std::string marked = page;
  if (at != std::string::npos)
    return marked.insert(at + anchor.size(), mark);
  at = page.find("<head>");
  // 6 is the length of "<head>". A page with neither anchor comes back unchanged.
  return at == std::string::npos ? marked : marked.insert(at + 6, mark);
}

std::string m_scorm_course_index(const std::string &title, int pass_mark,
                                 const std::vector<MCourseLesson> &lessons, const char *language) {
  // The embedded skeleton, style and script are read as C strings, up to their first NUL byte.
  const std::string style = reinterpret_cast<const char *>(course_css);
  const std::string script = reinterpret_cast<const char *>(course_js);
  // Makes the text valid UTF-8 first, then encodes it as a JSON string fit to stand inside a
  // script element.
  const auto json = [](const std::string &text) {
    char *valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
    std::string result = m_text_json_string(valid, MJsonUse::Script);
    g_free(valid);
    return result;
  };
  std::string words;
  // Each row pairs the English key with its translation. The loop below turns every row into one
  // member "key":"translation" of the words object, joined by commas.
  static const char *const keys[][2] = {
      {"Reported to the course: score %1 of 100, %2.",
       _T("Reported to the course: score %1 of 100, %2.")},
      {"incomplete", _T("incomplete")},
      {"completed", _T("completed")},
      {"passed", _T("passed")},
      {"failed", _T("failed")},
      {"The course platform keeps your work on this exercise only.",
       _T("The course platform keeps your work on this exercise only.")},
  };
  for (const auto &pair : keys)
    words += (words.empty() ? "" : ",") + json(pair[0]) + ":" + json(pair[1]);
  std::string list;
  // A lesson titled "Intro" in file "l1.html" that asks 3 cells gives
  // {"title":"Intro","file":"l1.html","asked":3}.
  for (const MCourseLesson &lesson : lessons)
    list += std::string(list.empty() ? "" : ",") + "{\"title\":" + json(lesson.title) +
            ",\"file\":" + json(lesson.file) + ",\"asked\":" + std::to_string(lesson.asked) + "}";
  const std::string data = "{\"title\":" + json(title) + ",\"passMark\":" +
                           (pass_mark == M_SCORM_NO_PASS ? "null" : std::to_string(pass_mark)) +
                           ",\"words\":{" + words + "},\"lessons\":[" + list + "]}";
  // The lessons are pages of the package itself; nothing else may be
  // framed, run or fetched.
  const std::string policy = "default-src 'none'; style-src " + m_lesson_policy_digest(style) +
                             "; script-src " + m_lesson_policy_digest(script) +
                             "; frame-src 'self'";
  std::string page = reinterpret_cast<const char *>(course_html);
  // Each marker is replaced once, in the order the skeleton holds them, so
  // that a marker inside a replacement stays as it is.
  size_t from = 0;
  for (const auto &[marker, text] : std::vector<std::pair<std::string, std::string>>{
           {"@LANGUAGE@", xml_escape(language != nullptr ? language : "en")},
           {"@POLICY@", policy},
           {"@TITLE@", xml_escape(title)},
           {"@STYLE@", style},
           {"@DATA@", data},
           {"@SCRIPT@", script}}) {
    // The search starts after the last replacement. So a title "@DATA@" put in at @TITLE@ is
    // passed over, and the skeleton's own @DATA@ is found. A marker that is not found is skipped
    // and leaves from where it was.
    const size_t at = page.find(marker, from);
    if (at == std::string::npos)
      continue;
    page.replace(at, marker.size(), text);
    from = at + text.size();
  }
  return page;
}

gboolean m_scorm_write(const MScormPackage &package, const char *path, GError **error) {
  g_return_val_if_fail(path != nullptr, FALSE);
  int code = 0;
  // ZIP_TRUNCATE starts the archive empty even when path already holds a zip. On failure only an
  // error code exists, so it is wrapped in a zip_error_t to get its message.
  zip_t *archive = zip_open(path, ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (archive == nullptr) {
    zip_error_t problem;
    zip_error_init_with_code(&problem, code);
    set_zip_error(error, &problem);
    zip_error_fini(&problem);
    return FALSE;
  }
  // libzip reads the buffers only when the archive is closed, so the
  // manifest lives until then.
  const std::string manifest = m_scorm_manifest(package);
  // Holds pointers to manifest_name, manifest and package's files, which must all stay alive until
  // zip_close. The manifest is added first, then the files in package order.
  std::vector<std::pair<const std::string *, const std::string *>> entries;
  const std::string manifest_name = "imsmanifest.xml";
  entries.push_back({&manifest_name, &manifest});
  for (const MScormFile &file : package.files)
    entries.push_back({&file.name, &file.bytes});
  for (const auto &[name, bytes] : entries) {
    // With freep 0 libzip never frees the buffer. A source that zip_file_add refused still belongs
    // to the caller, so it is freed here. ZIP_FL_OVERWRITE lets a later file of the same name
    // replace an earlier entry.
    zip_source_t *source = zip_source_buffer(archive, bytes->data(), bytes->size(), 0);
    if (source == nullptr ||
        zip_file_add(archive, name->c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
      if (source != nullptr)
        zip_source_free(source);
      set_zip_error(error, zip_get_error(archive));
      // zip_discard writes nothing, so no archive is produced at path.
      zip_discard(archive);
      return FALSE;
    }
  }
  // zip_close is where the archive is written. On failure the handle is still open and must be
  // discarded.
  if (zip_close(archive) != 0) {
    set_zip_error(error, zip_get_error(archive));
    zip_discard(archive);
    return FALSE;
  }
  return TRUE;
}

// A small read-only tree of a whole XML file: elements and text nodes.
#pragma once

#include "model.list.h"

enum { M_XML_ELEMENT = 0, M_XML_TEXT = 1 };

// Bounds on what m_xml_parse accepts; a file beyond them yields NULL like
// any unusable one.  Every file the program reads is small: settings, a
// language file, plug-in descriptions and matrices of at most 12 by 12 cells.
// 4 MiB hold 144 cells of some 29 000 characters each, or a language file of
// 20 000 entries of 200 bytes.  A 12 by 12 matrix file has 301 nodes and a
// language file two per entry.  An element costs about a kilobyte in the
// tree, so the node bound keeps the tree of any file within about 130 MB.
constexpr gsize M_XML_MAX_FILE_BYTES = 4 * 1024 * 1024;
constexpr guint M_XML_MAX_NODES = 100000;

struct MXmlNode {
  gint32 type;            // M_XML_ELEMENT or M_XML_TEXT
  char *name;             // tag name, or the text of a text node
  MEventList *attributes; // elements only: name, value, name, value, ...
  MXmlNode *parent;       // not owned; NULL for the root
  MEventList *children;   // elements only: owned child nodes
};

// Every XML file of the program (settings, language file, plug-in
// descriptions, matrices) is read by this one reader.  It opens only regular
// files (a symbolic link to one included), without blocking on a pipe, and
// stops reading at M_XML_MAX_FILE_BYTES even while the file grows.
//
// Returns: (transfer full) (nullable): the root element of the file; NULL on
// any failure.
MXmlNode *m_xml_parse(const char *path);

// Reasons of m_xml_parse_checked beside GLib's file errors (G_FILE_ERROR,
// opening) and markup errors (G_MARKUP_ERROR, with the line and character).
enum {
  M_XML_ERROR_TOO_LARGE = 0,  // more bytes than M_XML_MAX_FILE_BYTES
  M_XML_ERROR_NOT_UTF8 = 1,   // a byte sequence that is not UTF-8
  M_XML_ERROR_NOT_A_FILE = 2, // a directory, pipe, device or socket
  M_XML_ERROR_NUL_BYTES = 3,  // a NUL byte, which no XML text may hold
};
GQuark m_xml_error_quark(void);
#define M_XML_ERROR (m_xml_error_quark())

// As m_xml_parse; on failure error (nullable) receives the reason.
MXmlNode *m_xml_parse_checked(const char *path, GError **error);
void m_xml_free(MXmlNode *node);
gint32 m_xml_get_type(MXmlNode *node);
const char *m_xml_get_name(MXmlNode *node);
const char *m_xml_get_attribute(MXmlNode *node, const char *name);
MXmlNode *m_xml_get_parent(MXmlNode *node);
guint m_xml_get_number_of_children(MXmlNode *node);
MXmlNode *m_xml_get_child(MXmlNode *node, guint index);
MXmlNode *m_xml_get_next_child(MXmlNode *node, const char *name, MXmlNode *after);
const char *m_xml_get_content(MXmlNode *node);

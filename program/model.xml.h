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
  M_XML_ERROR_TOO_LARGE = 0,      // more bytes than M_XML_MAX_FILE_BYTES
  M_XML_ERROR_NOT_UTF8 = 1,       // a byte sequence that is not UTF-8
  M_XML_ERROR_TOO_MANY_NODES = 2, // more than M_XML_MAX_NODES elements and texts
  M_XML_ERROR_NOT_A_FILE = 3,     // a directory, pipe, device or socket
  M_XML_ERROR_NUL_BYTES = 4,      // a NUL byte, which no XML text may hold
};
GQuark m_xml_error_quark(void);
#define M_XML_ERROR (m_xml_error_quark())

// As m_xml_parse; on failure error (nullable) receives the reason.
// Returns: (transfer full) (nullable).
MXmlNode *m_xml_parse_checked(const char *path, GError **error);

// Frees node (nullable) with every node below it, without recursion, so
// that no nesting depth can exhaust the stack.  This function can't fail.
void m_xml_free(MXmlNode *node);

// The queries below take a node of a tree that is not freed yet; what they
// return is owned by the tree and valid until m_xml_free of its root.

// M_XML_ELEMENT or M_XML_TEXT.
gint32 m_xml_get_type(MXmlNode *node);
// Returns: (transfer none): the tag name of an element, the text of a text
// node.
const char *m_xml_get_name(MXmlNode *node);
// Returns: (transfer none) (nullable): the value of the attribute of that
// name (compared byte for byte), or none.
const char *m_xml_get_attribute(MXmlNode *node, const char *name);
// Returns: (transfer none) (nullable): the parent, none for the root.
MXmlNode *m_xml_get_parent(MXmlNode *node);
// The number of children; 0 for a text node.
guint m_xml_get_number_of_children(MXmlNode *node);
// Returns: (transfer none) (nullable): the child at index, none beyond the
// last.
MXmlNode *m_xml_get_child(MXmlNode *node, guint index);
// Returns: (transfer none) (nullable): the first child after after (none:
// from the start) whose name equals name with ASCII case ignored (none: any
// child), or none when there is no such child.
MXmlNode *m_xml_get_next_child(MXmlNode *node, const char *name, MXmlNode *after);
// Returns: (transfer none) (nullable): the text of the first child when it
// is a text node, otherwise none.
const char *m_xml_get_content(MXmlNode *node);

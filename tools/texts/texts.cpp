// Extracting the texts passed to _T from the sources, and writing and
// reading the language files' keys.
#include "texts.h"

#include "model.xml.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace texts {
namespace {

enum class Kind { Ident, String, Punct };

struct Token {
  Kind kind;
  std::string text; // identifier, decoded literal, or the punctuation character
  int line;
};

// Decodes the escape sequence at s[i] (just after the backslash) and moves i
// past it.
void decode_escape(const std::string &s, size_t &i, std::string &out) {
  char c = s[i++];
  switch (c) {
  case 'n':
    out += '\n';
    return;
  case 't':
    out += '\t';
    return;
  case 'r':
    out += '\r';
    return;
  case 'a':
    out += '\a';
    return;
  case 'b':
    out += '\b';
    return;
  case 'f':
    out += '\f';
    return;
  case 'v':
    out += '\v';
    return;
  case 'x': {
    int value = 0;
    while (i < s.size() && isxdigit(static_cast<unsigned char>(s[i])))
      value = value * 16 + std::stoi(std::string(1, s[i++]), nullptr, 16);
    out += static_cast<char>(value);
    return;
  }
  case 'u':
  case 'U': {
    // A universal character name: exactly 4 or 8 hex digits, written out as
    // UTF-8 as the compiler stores it in a narrow literal.
    const size_t digits = c == 'u' ? 4 : 8;
    unsigned long code = 0;
    for (size_t n = 0; n < digits && i < s.size() && isxdigit(static_cast<unsigned char>(s[i]));
         n++)
      code = code * 16 + std::stoul(std::string(1, s[i++]), nullptr, 16);
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return;
  }
  default:
    if (c >= '0' && c <= '7') {
      int value = c - '0';
      for (int n = 1; n < 3 && i < s.size() && s[i] >= '0' && s[i] <= '7'; n++)
        value = value * 8 + (s[i++] - '0');
      out += static_cast<char>(value);
      return;
    }
    out += c; // \\ \" \' \?
  }
}

std::vector<Token> tokenize(const std::string &s) {
  std::vector<Token> tokens;
  int line = 1;
  bool line_start = true;
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == '\n') {
      line++;
      line_start = true;
      i++;
    } else if (isspace(static_cast<unsigned char>(c))) {
      i++;
    } else if (c == '#' && line_start) { // a preprocessor line, continuations included
      while (i < s.size() && s[i] != '\n') {
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '\n') {
          line++;
          i++;
        }
        i++;
      }
    } else if (s.compare(i, 2, "//") == 0) {
      while (i < s.size() && s[i] != '\n')
        i++;
    } else if (s.compare(i, 2, "/*") == 0) {
      size_t end = s.find("*/", i + 2);
      end = end == std::string::npos ? s.size() : end + 2;
      line += static_cast<int>(std::count(s.begin() + i, s.begin() + end, '\n'));
      i = end;
    } else if (c == '"' || c == '\'') {
      line_start = false;
      std::string value;
      int start_line = line;
      for (i++; i < s.size() && s[i] != c;) {
        if (s[i] == '\\' && i + 1 < s.size()) {
          i++;
          decode_escape(s, i, value);
        } else {
          if (s[i] == '\n')
            line++;
          value += s[i++];
        }
      }
      i++;
      if (c == '"') {
        // Adjacent literals are one text.
        if (!tokens.empty() && tokens.back().kind == Kind::String)
          tokens.back().text += value;
        else
          tokens.push_back({Kind::String, value, start_line});
      } else {
        tokens.push_back({Kind::Punct, "'", line});
      }
    } else if (isalpha(static_cast<unsigned char>(c)) || c == '_') {
      line_start = false;
      size_t start = i;
      while (i < s.size() && (isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_'))
        i++;
      tokens.push_back({Kind::Ident, s.substr(start, i - start), line});
    } else {
      line_start = false;
      tokens.push_back({Kind::Punct, std::string(1, c), line});
      i++;
    }
  }
  return tokens;
}

bool is(const Token &token, const char *punct) {
  return token.kind == Kind::Punct && token.text == punct;
}

// The index of the bracket that closes the one at open, or tokens.size().
size_t closing(const std::vector<Token> &tokens, size_t open) {
  const std::string &left = tokens[open].text;
  const char *right = left == "(" ? ")" : left == "{" ? "}" : "]";
  int depth = 0;
  for (size_t i = open; i < tokens.size(); i++) {
    if (tokens[i].kind != Kind::Punct)
      continue;
    if (tokens[i].text == left)
      depth++;
    else if (tokens[i].text == right && --depth == 0)
      return i;
  }
  return tokens.size();
}

// The arguments of the call whose "(" is at open, each as a token range.
std::vector<std::pair<size_t, size_t>> arguments(const std::vector<Token> &tokens, size_t open,
                                                 size_t close) {
  std::vector<std::pair<size_t, size_t>> result;
  size_t start = open + 1;
  int depth = 0;
  for (size_t i = open + 1; i < close; i++) {
    const Token &t = tokens[i];
    if (is(t, "(") || is(t, "{") || is(t, "["))
      depth++;
    else if (is(t, ")") || is(t, "}") || is(t, "]"))
      depth--;
    else if (depth == 0 && is(t, ",")) {
      result.push_back({start, i});
      start = i + 1;
    }
  }
  if (close > open + 1)
    result.push_back({start, close});
  return result;
}

struct Function {
  std::string name;
  std::vector<std::string> parameters;
  size_t body_open, body_close;
};

// A function definition has its body's "{" after ")" (and qualifiers), with
// a plain name before the matching "(".
bool function_at(const std::vector<Token> &tokens, size_t brace, Function &function) {
  static const std::set<std::string> qualifiers = {"const", "noexcept", "override", "final"};
  static const std::set<std::string> keywords = {"if",    "for",    "while", "switch",
                                                 "catch", "return", "sizeof"};
  size_t i = brace;
  while (i > 0 && tokens[i - 1].kind == Kind::Ident && qualifiers.count(tokens[i - 1].text))
    i--;
  if (i == 0 || !is(tokens[i - 1], ")"))
    return false;
  size_t close = i - 1;
  int depth = 0;
  size_t open = close;
  for (size_t j = close + 1; j-- > 0;) {
    if (is(tokens[j], ")"))
      depth++;
    else if (is(tokens[j], "(") && --depth == 0) {
      open = j;
      break;
    }
  }
  if (open == 0 || tokens[open - 1].kind != Kind::Ident || keywords.count(tokens[open - 1].text))
    return false;
  function.name = tokens[open - 1].text;
  function.parameters.clear();
  for (auto [start, end] : arguments(tokens, open, close)) {
    std::string name;
    for (size_t j = start; j < end && !is(tokens[j], "="); j++)
      if (tokens[j].kind == Kind::Ident)
        name = tokens[j].text;
    function.parameters.push_back(name);
  }
  function.body_open = brace;
  function.body_close = closing(tokens, brace);
  return true;
}

// One call site of a function inside the program's sources.
struct Call {
  std::string callee;
  std::string where;
  std::vector<std::vector<Token>> arguments;
  const Function *caller; // the innermost enclosing function, or none
};

void collect_calls(const std::string &file, const std::vector<Token> &tokens,
                   std::vector<Function> &functions, std::vector<Call> &calls) {
  for (size_t i = 0; i < tokens.size(); i++) {
    Function function;
    if (is(tokens[i], "{") && function_at(tokens, i, function))
      functions.push_back(function);
  }
  for (size_t i = 0; i + 1 < tokens.size(); i++) {
    if (tokens[i].kind != Kind::Ident || !is(tokens[i + 1], "("))
      continue;
    // A declaration or definition, not a call: "char *_T(const char *text)".
    static const std::set<std::string> before_call = {"return", "else", "case", "throw"};
    if (i > 0 && (is(tokens[i - 1], "*") || is(tokens[i - 1], "&") ||
                  (tokens[i - 1].kind == Kind::Ident && !before_call.count(tokens[i - 1].text))))
      continue;
    Call call{tokens[i].text, file + ":" + std::to_string(tokens[i].line), {}, nullptr};
    size_t close = closing(tokens, i + 1);
    for (auto [start, end] : arguments(tokens, i + 1, close))
      call.arguments.emplace_back(tokens.begin() + start, tokens.begin() + end);
    for (const Function &f : functions)
      if (f.body_open < i && i < f.body_close &&
          (call.caller == nullptr || call.caller->body_open < f.body_open))
        call.caller = &f;
    calls.push_back(std::move(call));
  }
}

// The caller's parameter that an argument is, or -1.
int parameter_index(const Call &call, const std::vector<Token> &argument) {
  if (call.caller == nullptr || argument.size() != 1 || argument[0].kind != Kind::Ident)
    return -1;
  const auto &parameters = call.caller->parameters;
  auto found = std::find(parameters.begin(), parameters.end(), argument[0].text);
  return found == parameters.end() ? -1 : static_cast<int>(found - parameters.begin());
}

} // namespace

Extraction extract(const std::vector<std::string> &files) {
  Extraction result;
  // Functions are kept in a list per file so that the callers' pointers stay
  // valid.
  std::vector<std::vector<Function>> functions(files.size());
  std::vector<Call> calls;
  for (size_t f = 0; f < files.size(); f++) {
    std::ifstream in(files[f], std::ios::binary);
    if (!in) {
      result.unfollowed.push_back(files[f] + ": cannot be read");
      continue;
    }
    std::stringstream content;
    content << in.rdbuf();
    std::string name = std::filesystem::path(files[f]).filename().string();
    collect_calls(name, tokenize(content.str()), functions[f], calls);
  }

  // The translated parameters of each function, _T's own first; grown until
  // no call adds one.
  std::map<std::string, std::set<size_t>> translated = {{"_T", {0}}};
  for (bool grown = true; grown;) {
    grown = false;
    for (const Call &call : calls) {
      auto it = translated.find(call.callee);
      if (it == translated.end())
        continue;
      for (size_t k : std::set<size_t>(it->second)) {
        if (k >= call.arguments.size())
          continue;
        int index = parameter_index(call, call.arguments[k]);
        if (index >= 0 && translated[call.caller->name].insert(index).second)
          grown = true;
      }
    }
  }

  for (const Call &call : calls) {
    auto it = translated.find(call.callee);
    if (it == translated.end())
      continue;
    for (size_t k : it->second) {
      if (k >= call.arguments.size())
        continue;
      const auto &argument = call.arguments[k];
      bool found = false;
      for (const Token &token : argument)
        if (token.kind == Kind::String) {
          result.texts.insert(token.text);
          found = true;
        }
      if (!found && parameter_index(call, argument) < 0 && call.callee == "_T")
        result.unfollowed.push_back(call.where);
    }
  }
  return result;
}

std::vector<std::string> source_files(const std::string &source_dir) {
  std::vector<std::string> files;
  for (const char *dir : {"program", "cli"}) {
    std::error_code ignored;
    for (const auto &entry : std::filesystem::directory_iterator(source_dir + "/" + dir, ignored)) {
      std::string extension = entry.path().extension().string();
      if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h"))
        files.push_back(entry.path().string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool language_keys(const std::string &path, std::vector<std::string> &keys) {
  MXmlNode *root = m_xml_parse(path.c_str());
  if (root == nullptr)
    return false;
  for (MXmlNode *item = m_xml_get_next_child(root, "item", nullptr); item != nullptr;
       item = m_xml_get_next_child(root, "item", item))
    if (const char *key = m_xml_get_attribute(item, "key"))
      keys.push_back(key);
  m_xml_free(root);
  return true;
}

namespace {

std::string escape(const std::string &text) {
  std::string out;
  for (char c : text) {
    switch (c) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '"':
      out += "&quot;";
      break;
    case '\n':
      out += "&#10;";
      break;
    case '\t':
      out += "&#9;";
      break;
    default:
      out += c;
    }
  }
  return out;
}

} // namespace

std::string make_template(const std::set<std::string> &texts) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<!-- Every text of the window, for translators: copy this file to\n"
                    "     lang/LANGUAGE.xml and write each translation between the tags.\n"
                    "     Made by tools/update-translations.sh; do not edit. -->\n"
                    "<language>\n";
  for (const std::string &text : texts)
    out += "  <item key=\"" + escape(text) + "\"></item>\n";
  return out + "</language>\n";
}

} // namespace texts

#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rodpump {

// A strict reader of the XML the card sheets are made of, for the tests: elements, attributes
// in either quotes, text with the five named entities and character references, comments and
// the declaration.  Anything else, and anything XML 1.0 does not allow (bytes that are not
// UTF-8, characters outside XML's set, "]]>" in text, a bare '&' or '<', tags that do not
// match), makes it fail with the reason and the byte offset.
struct XmlElement {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::string text;  // of this element itself, its children's left out
  std::vector<std::unique_ptr<XmlElement>> children;

  std::string attribute(const std::string& key) const {
    const auto it = attributes.find(key);
    return it == attributes.end() ? std::string() : it->second;
  }
  // Every element below this one (itself included) whose attribute `key` is `value`.
  void findAll(const std::string& key, const std::string& value,
               std::vector<const XmlElement*>& found) const {
    if (attribute(key) == value) found.push_back(this);
    for (const auto& child : children) child->findAll(key, value, found);
  }
};

class XmlReader {
 public:
  explicit XmlReader(std::string_view text) : text_(text) {}

  std::unique_ptr<XmlElement> read(std::string& problem) {
    if (!checkCharacters(problem)) return nullptr;
    if (text_.substr(0, 5) == "<?xml") {
      const std::size_t end = text_.find("?>");
      if (end == std::string_view::npos) return fail(problem, "the declaration is not closed");
      at_ = end + 2;
    }
    skipMisc();
    std::unique_ptr<XmlElement> root = element(problem);
    if (!root) return nullptr;
    skipMisc();
    if (at_ != text_.size()) return fail(problem, "content after the root element");
    return root;
  }

 private:
  std::unique_ptr<XmlElement> fail(std::string& problem, const std::string& what) {
    problem = what + " at byte " + std::to_string(at_);
    return nullptr;
  }

  bool refuse(std::string& problem, const std::string& what) {
    fail(problem, what);
    return false;
  }

  // Every byte sequence well-formed UTF-8, every code point an XML character.
  bool checkCharacters(std::string& problem) {
    for (std::size_t i = 0; i < text_.size();) {
      const auto lead = static_cast<unsigned char>(text_[i]);
      std::size_t length = lead < 0x80                    ? 1
                           : lead >= 0xc2 && lead <= 0xdf ? 2
                           : lead >= 0xe0 && lead <= 0xef ? 3
                           : lead >= 0xf0 && lead <= 0xf4 ? 4
                                                          : 0;
      std::uint32_t c = length == 1   ? lead
                        : length == 2 ? lead & 0x1f
                        : length == 3 ? lead & 0x0f
                                      : lead & 0x07;
      for (std::size_t k = 1; k < length; ++k) {
        const auto next = i + k < text_.size() ? static_cast<unsigned char>(text_[i + k]) : 0;
        if ((next & 0xc0) != 0x80) length = 0;
        c = (c << 6) | (next & 0x3f);
      }
      const std::uint32_t lowest[] = {0, 0, 0x80, 0x800, 0x10000};
      if (length == 0 || c < lowest[length] || !isXmlCharacter(c)) {
        at_ = i;
        fail(problem, "a byte that is not an XML character in UTF-8");
        return false;
      }
      i += length;
    }
    return true;
  }
  static bool isXmlCharacter(std::uint32_t c) {
    return c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff) ||
           (c >= 0xe000 && c <= 0xfffd) || (c >= 0x10000 && c <= 0x10ffff);
  }

  void skipBlanks() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\t' || text_[at_] == '\r'))
      ++at_;
  }
  void skipMisc() {
    for (;;) {
      skipBlanks();
      if (text_.substr(at_, 4) != "<!--") return;
      const std::size_t end = text_.find("-->", at_ + 4);
      at_ = end == std::string_view::npos ? text_.size() : end + 3;
    }
  }
  static bool isNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == ':' || c == '.';
  }
  std::string name() {
    const std::size_t start = at_;
    while (at_ < text_.size() && isNameCharacter(text_[at_])) ++at_;
    return std::string(text_.substr(start, at_ - start));
  }

  // Text up to `stop` with its references decoded.
  bool decoded(char stop, std::string& out, std::string& problem) {
    while (at_ < text_.size() && text_[at_] != stop) {
      const char c = text_[at_];
      if (c == '<') return refuse(problem, "a bare '<'");
      if (text_.substr(at_, 3) == "]]>") return refuse(problem, "\"]]>\" in text");
      if (c != '&') {
        out += c;
        ++at_;
        continue;
      }
      const std::size_t end = text_.find(';', at_);
      if (end == std::string_view::npos) return refuse(problem, "a bare '&'");
      const std::string_view entity = text_.substr(at_ + 1, end - at_ - 1);
      static const std::map<std::string_view, std::string_view> named = {
          {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}};
      if (const auto it = named.find(entity); it != named.end()) {
        out += it->second;
      } else if (entity.size() > 1 && entity[0] == '#') {
        const bool hex = entity[1] == 'x';
        const std::uint32_t c32 = static_cast<std::uint32_t>(
            std::stoul(std::string(entity.substr(hex ? 2 : 1)), nullptr, hex ? 16 : 10));
        if (!isXmlCharacter(c32)) return refuse(problem, "a reference to a character XML forbids");
        appendUtf8(out, c32);
      } else {
        return refuse(problem, "an unknown entity");
      }
      at_ = end + 1;
    }
    return true;
  }
  static void appendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xc0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xe0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
      out += static_cast<char>(0xf0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (c & 0x3f));
    }
  }

  std::unique_ptr<XmlElement> element(std::string& problem) {
    if (at_ >= text_.size() || text_[at_] != '<') return fail(problem, "no element");
    ++at_;
    auto e = std::make_unique<XmlElement>();
    e->name = name();
    if (e->name.empty()) return fail(problem, "an element without a name");
    for (;;) {
      skipBlanks();
      if (text_.substr(at_, 2) == "/>") {
        at_ += 2;
        return e;
      }
      if (at_ < text_.size() && text_[at_] == '>') {
        ++at_;
        break;
      }
      const std::string key = name();
      if (key.empty() || text_.substr(at_, 1) != "=") return fail(problem, "a malformed attribute");
      ++at_;
      const char quote = at_ < text_.size() ? text_[at_] : 0;
      if (quote != '\'' && quote != '"') return fail(problem, "an attribute without quotes");
      ++at_;
      std::string value;
      if (!decoded(quote, value, problem)) return nullptr;
      if (at_ >= text_.size()) return fail(problem, "an attribute not closed");
      ++at_;
      if (!e->attributes.emplace(key, value).second)
        return fail(problem, "attribute " + key + " twice");
    }
    for (;;) {
      if (!decoded('<', e->text, problem)) return nullptr;
      if (at_ >= text_.size()) return fail(problem, "element " + e->name + " not closed");
      if (text_.substr(at_, 4) == "<!--") {
        skipMisc();
        continue;
      }
      if (text_.substr(at_, 2) == "</") {
        at_ += 2;
        if (name() != e->name || text_.substr(at_, 1) != ">")
          return fail(problem, "the end tag does not match " + e->name);
        ++at_;
        return e;
      }
      if (text_.substr(at_, 2) == "<!" || text_.substr(at_, 2) == "<?")
        return fail(problem, "markup the sheets never hold");
      std::unique_ptr<XmlElement> child = element(problem);
      if (!child) return nullptr;
      e->children.push_back(std::move(child));
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

// Test helpers over a parsed sheet: the document itself (a parse failure fails the test), the
// elements of one class, and a polygon's or polyline's points as numbers.
inline std::unique_ptr<XmlElement> parsed(const std::string& svg) {
  std::string problem;
  std::unique_ptr<XmlElement> root = XmlReader(svg).read(problem);
  EXPECT_TRUE(root) << problem;
  return root;
}

inline std::vector<const XmlElement*> withClass(const XmlElement& root, const std::string& role) {
  std::vector<const XmlElement*> found;
  root.findAll("class", role, found);
  return found;
}

inline std::vector<std::pair<double, double>> pointsOf(const XmlElement& polygon) {
  std::vector<std::pair<double, double>> points;
  std::istringstream in(polygon.attribute("points"));
  double x, y;
  char comma;
  while (in >> x >> comma >> y) points.emplace_back(x, y);
  return points;
}

}  // namespace rodpump

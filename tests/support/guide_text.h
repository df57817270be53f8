// Reading the guides of docs/ in the tests that rerun their figures: the
// text of a section, its Markdown tables, its code blocks, and the figures
// printed in a piece of text with the precision each is printed to.
#pragma once

#include <cmath>
#include <cstddef>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_env.h"

namespace tna_test::guide {

// The whole text of docs/<name> ("" when it cannot be read).
inline std::string read(const std::string& name) {
  std::ifstream in(data_path("../../docs/" + name));
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The section whose heading line is `heading` ("### A title"), up to the
// next heading of its level or a higher one; "" when there is none.
inline std::string section(const std::string& text, const std::string& heading) {
  const std::size_t level = heading.find_first_not_of('#');
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (line == heading) break;
    if (end == std::string::npos) return "";
    at = end + 1;
  }
  if (at >= text.size()) return "";
  std::size_t stop = text.find('\n', at);
  bool in_code = false;
  while (stop != std::string::npos && stop + 1 < text.size()) {
    const std::size_t next = text.find('\n', stop + 1);
    const std::string line = text.substr(stop + 1, next == std::string::npos ? std::string::npos : next - stop - 1);
    if (line.rfind("```", 0) == 0) in_code = !in_code;
    const std::size_t hashes = line.find_first_not_of('#');
    if (!in_code && hashes > 0 && hashes <= level && hashes != std::string::npos && line[hashes] == ' ') break;
    stop = next;
  }
  return text.substr(at, stop == std::string::npos ? std::string::npos : stop - at);
}

// The text with every run of white space (line ends too) made one space:
// a sentence of a paragraph reads the same wherever its lines break.
inline std::string flat(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const bool space = c == ' ' || c == '\n' || c == '\t';
    if (space && (out.empty() || out.back() == ' ')) continue;
    out.push_back(space ? ' ' : c);
  }
  return out;
}

// The code blocks of the text fenced as ```<language>, without the fences.
inline std::vector<std::string> code_blocks(const std::string& text, const std::string& language) {
  std::vector<std::string> blocks;
  const std::string open = "```" + language + "\n";
  std::size_t at = 0;
  while ((at = text.find(open, at)) != std::string::npos) {
    if (at > 0 && text[at - 1] != '\n') {
      at += open.size();
      continue;
    }
    const std::size_t from = at + open.size();
    const std::size_t to = text.find("\n```", from - 1);
    if (to == std::string::npos) break;
    blocks.push_back(text.substr(from, to + 1 - from));
    at = to + 4;
  }
  return blocks;
}

// Whether `line` stands as a whole line of one of the blocks (leading and
// trailing spaces and a trailing // comment aside).
inline bool stands_in(const std::vector<std::string>& blocks, const std::string& line) {
  auto trim = [](std::string s) {
    s = s.substr(0, s.find("//"));
    const auto b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
  };
  for (const std::string& block : blocks) {
    std::stringstream s(block);
    std::string l;
    while (std::getline(s, l))
      if (trim(l) == trim(line)) return true;
  }
  return false;
}

// The cells of the Markdown table rows that follow the header row whose
// first cell is `first`, by the rows' first cells.
inline std::map<std::string, std::vector<std::string>> table_rows(const std::string& text,
                                                                  const std::string& first) {
  std::stringstream in(text);
  std::map<std::string, std::vector<std::string>> rows;
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] != '|') {
      if (inside) break;
      continue;
    }
    std::vector<std::string> cells;
    std::stringstream s(line.substr(1));
    std::string cell;
    while (std::getline(s, cell, '|')) {
      const auto b = cell.find_first_not_of(' '), e = cell.find_last_not_of(' ');
      cells.push_back(b == std::string::npos ? "" : cell.substr(b, e - b + 1));
    }
    if (cells.empty()) continue;
    if (cells[0] == first) {
      inside = true;
    } else if (inside && cells[0].find_first_not_of('-') != std::string::npos) {
      rows[cells[0]] = std::vector<std::string>(cells.begin() + 1, cells.end());
    }
  }
  return rows;
}

// A figure as printed: its value and half a unit of its last printed digit,
// the distance within which a value prints as it.
struct Figure {
  double value = 0.0;
  double half_unit = 0.0;
  bool matches(double v) const { return std::fabs(v - value) <= half_unit * (1.0 + 1e-9); }
};

// The figures of a piece of text in order: decimals, with an exponent
// ("1.2E-4") or without.
inline std::vector<Figure> figures(const std::string& text) {
  std::vector<Figure> out;
  static const std::regex number(R"((-?)(\d+)(?:\.(\d+))?(?:[Ee]([-+]?\d+))?)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    const int decimals = static_cast<int>(m[3].length());
    const int exponent = m[4].matched ? std::stoi(m[4].str()) : 0;
    out.push_back({std::stod(m.str()), 0.5 * std::pow(10.0, exponent - decimals)});
  }
  return out;
}

// The numbers of a piece of text in order.
inline std::vector<double> numbers(const std::string& text) {
  std::vector<double> out;
  for (const Figure& f : figures(text)) out.push_back(f.value);
  return out;
}

// The names in backticks of a piece of text, in order.
inline std::vector<std::string> quoted_names(const std::string& text) {
  std::vector<std::string> out;
  static const std::regex name("`([^`]+)`");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), name); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1].str());
  return out;
}

}  // namespace tna_test::guide

/*
 * Builds text goldens and compares them. GoldenLines collects a line's key=value fields, then
 * writes them all or the first plus an FNV-1a digest of the rest. check_text_golden either
 * rewrites the golden file when TNA_REGEN_GOLDENS is 1, or reads it and passes both texts to
 * golden_difference. That function reports the first differing line by label, time and first
 * changed field. When that line is a digest, it also looks ahead for the first differing full
 * line; unequal line counts are reported only after all common lines agree.
 */
#include "support/text_golden.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "support/listing.h"
#include "support/test_env.h"

namespace tna_test {

std::string exact_text(double d) {
  char buf[40];
  // 40 bytes hold the longest %.17g text, such as -1.2345678901234567e-308 at 24 characters.
  std::snprintf(buf, sizeof buf, "%.17g", d);
  return buf;
}

void FnvDigest::add(const void* p, std::size_t n) {
  const auto* b = static_cast<const unsigned char*>(p);
  for (std::size_t k = 0; k < n; ++k) {
    h_ ^= b[k];
    // FNV-1a: each byte is XORed in, then multiplied by the 64-bit FNV prime. Successive add calls
    // continue one hash, so figures folded in turn give one digest.
    h_ *= 1099511628211ULL;
  }
}

std::string FnvDigest::text() const {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%016llx", static_cast<unsigned long long>(h_));
  return buf;
}

void GoldenLines::full(const char* label) {
  text_ += label;
  for (const std::string& f : fields_) text_ += " " + f;
  text_ += "\n";
  fields_.clear();
  // Clearing the fields and the digest starts the next line empty; the next figure added becomes
  // its time.
  folded_ = FnvDigest{};
}

void GoldenLines::digest(const char* label) {
  // With no fields the time slot is empty, giving two blanks before digest=.
  text_ += std::string(label) + " " + (fields_.empty() ? std::string() : fields_.front()) +
           " digest=" + folded_.text() + "\n";
  fields_.clear();
  folded_ = FnvDigest{};
}

void GoldenLines::add(const char* key, double v) {
  // The first field, the time, stays text only; each later figure is folded as its raw bytes, 8
  // for a double and 4 for an int32. full() ignores the digest and discards it.
  if (!fields_.empty()) folded_.add(v);
  fields_.push_back(std::string(key) + "=" + exact_text(v));
}

void GoldenLines::add(const char* key, std::int32_t v) {
  if (!fields_.empty()) folded_.add(v);
  fields_.push_back(std::string(key) + "=" + std::to_string(v));
}

void GoldenLines::add_text(const char* key, const std::string& text) {
  // Only the characters are folded; no key enters the digest.
  if (!fields_.empty()) folded_.add(text.data(), text.size());
  fields_.push_back(std::string(key) + "=" + text);
}

std::string result_bits_path(const std::string& name) { return data_path("result_bits/" + name + ".txt"); }

namespace {

std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string f; in >> f;) out.push_back(f);
  return out;
}

// Without '=' find gives npos, and substr then takes the whole field as the key; value_of likewise
// returns the whole field.
std::string key_of(const std::string& field) { return field.substr(0, field.find('=')); }
std::string value_of(const std::string& field) {
  const std::size_t eq = field.find('=');
  return eq == std::string::npos ? field : field.substr(eq + 1);
}

bool is_digest(const std::string& line) { return line.find(" digest=") != std::string::npos; }

// "line 12, OUTPUTS at TIMEN=10"
std::string where(std::size_t index, const std::string& line) {
  const std::vector<std::string> f = fields_of(line);
  std::string s = "line " + std::to_string(index + 1);
  if (!f.empty()) s += ", " + f[0];
  if (f.size() > 1) s += " at " + f[1];
  return s;
}

// Where a line moved and what moved in it, with the golden line's label
// and time.
std::string moved(std::size_t index, const std::string& golden, const std::string& now) {
  const std::vector<std::string> g = fields_of(golden), n = fields_of(now);
  std::string s = where(index, golden) + ": ";
  // When field counts or labels differ, fields cannot be paired, so both whole lines are quoted.
  if (g.size() != n.size() || g.empty() || g[0] != n[0]) return s + "golden \"" + golden + "\", now \"" + now + "\"";
  for (std::size_t k = 1; k < g.size(); ++k)
    if (g[k] != n[k]) {
      if (key_of(g[k]) != key_of(n[k])) return s + "golden \"" + golden + "\", now \"" + now + "\"";
      // Golden "A TIMEN=1 T=2" against "A TIMEN=1 T=3" gives "T golden 2, now 3".
      return s + key_of(g[k]) + " golden " + value_of(g[k]) + ", now " + value_of(n[k]);
    }
  return s + "golden \"" + golden + "\", now \"" + now + "\"";  // spacing alone
}

}  // namespace

std::string golden_difference(const std::string& golden, const std::string& now) {
  const std::vector<std::string> g = split_lines(golden), n = split_lines(now);
  const std::size_t common = std::min(g.size(), n.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (g[i] == n[i]) continue;
    std::string s = "first line that moved: " + moved(i, g[i], n[i]);
    // A digest names no figure, so the search goes on to a differing full line, within the common
    // lines only.
    if (is_digest(g[i])) {
      for (std::size_t j = i + 1; j < common; ++j)
        if (g[j] != n[j] && !is_digest(g[j])) {
          s += "\nfirst full line after it that moved: " + moved(j, g[j], n[j]);
          break;
        }
    }
    return s;
  }
  // Equal counts with every common line equal give the empty string, which means a match.
  if (g.size() == n.size()) return "";
  if (n.size() < g.size())
    return "the run gave " + std::to_string(n.size()) + " lines, the golden has " + std::to_string(g.size()) +
           ": first line missing: " + where(common, g[common]);
  return "the run gave " + std::to_string(n.size()) + " lines, the golden has " + std::to_string(g.size()) +
         ": first line beyond it: " + where(common, n[common]);
}

std::string check_text_golden(const std::string& path, const std::string& text) {
  const char* regen = std::getenv("TNA_REGEN_GOLDENS");
  // Only the exact value 1 regenerates; any other value compares.
  if (regen != nullptr && std::strcmp(regen, "1") == 0) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    // A successful write returns empty, so a regenerating run passes.
    return out ? "" : "cannot write the golden " + path;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return "no golden " + path + " (TNA_REGEN_GOLDENS=1 makes it)";
  std::ostringstream ss;
  ss << in.rdbuf();
  // The file is read whole in binary mode, so its line ends reach the comparison as stored.
  return golden_difference(ss.str(), text);
}

}  // namespace tna_test

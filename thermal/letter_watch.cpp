#include "thermal/letter_watch.h"

#include "modeldata/global_arrays.h"
#include "thermal/scratch.h"

namespace {

unsigned char node_class(char c) {
  if (c == 'D') return ThLetterWatch::kSolved;
  if (c == 'X' || c == 'C') return ThLetterWatch::kAbsent;
  return ThLetterWatch::kBoundary;
}

unsigned char activity(char c) { return c == 'A' ? 1 : 0; }

// Reads the activity letters of one kind into rec and letters from position
// at; true when one changed.
bool read_kind(std::vector<unsigned char>& rec, std::vector<char>& letters, std::size_t at, std::size_t nt,
               ThCLetters acts, int n) {
  bool moved = false;
  for (int m = 1; m <= n; ++m) {
    const char c = acts(m).c[0];
    const unsigned char a = activity(c);
    unsigned char& r = rec[at + static_cast<std::size_t>(m - 1)];
    if (r != a) moved = true;
    r = a;
    letters[nt + at + static_cast<std::size_t>(m - 1)] = c;
  }
  return moved;
}

// Appends the positions of the conductors of one kind whose activity differs
// from the record.
void differing_kind(const std::vector<unsigned char>& rec, std::size_t at, int nt, ThCLetters acts, int n,
                    std::vector<int>& out) {
  for (int m = 1; m <= n; ++m)
    if (activity(acts(m).c[0]) != rec[at + static_cast<std::size_t>(m - 1)])
      out.push_back(nt + static_cast<int>(at) + m - 1);
}

}  // namespace

void ThLetterWatch::start(const ThNetwork& net) {
  th_take_scratch(nodes, net.nt);
  const std::int64_t nc = static_cast<std::int64_t>(net.ngl) + net.ngr + net.ngf;
  th_take_scratch(conductors, nc);
  th_take_scratch(letters, net.nt + nc);
  read_nodes(net);
  read_conductors(net);
}

bool ThLetterWatch::read_nodes(const ThNetwork& net) {
  bool moved = false;
  int count = 0;
  for (int i = 1; i <= net.nt; ++i) {
    const char l = net.tstat(i).c[0];
    const unsigned char c = node_class(l);
    unsigned char& r = nodes[static_cast<std::size_t>(i - 1)];
    if (r != c) moved = true;
    r = c;
    letters[static_cast<std::size_t>(i - 1)] = l;
    if (c == kSolved) ++count;
  }
  solved = count;
  return moved;
}

bool ThLetterWatch::read_conductors(const ThNetwork& net) {
  const std::size_t nt = static_cast<std::size_t>(net.nt);
  bool moved = read_kind(conductors, letters, 0, nt, net.glacts, net.ngl);
  if (read_kind(conductors, letters, static_cast<std::size_t>(net.ngl), nt, net.gracts, net.ngr)) moved = true;
  if (read_kind(conductors, letters, static_cast<std::size_t>(net.ngl) + net.ngr, nt, net.gfacts, net.ngf))
    moved = true;
  return moved;
}

void ThLetterWatch::differing_nodes(const ThNetwork& net, std::vector<int>& out) const {
  for (int i = 1; i <= net.nt; ++i)
    if (node_class(net.tstat(i).c[0]) != nodes[static_cast<std::size_t>(i - 1)]) out.push_back(i - 1);
}

void ThLetterWatch::differing_conductors(const ThNetwork& net, std::vector<int>& out) const {
  differing_kind(conductors, 0, net.nt, net.glacts, net.ngl, out);
  differing_kind(conductors, static_cast<std::size_t>(net.ngl), net.nt, net.gracts, net.ngr, out);
  differing_kind(conductors, static_cast<std::size_t>(net.ngl) + net.ngr, net.nt, net.gfacts, net.ngf, out);
}

char ThLetterWatch::letter_at(const ThNetwork& net, int pos) {
  if (pos < net.nt) return net.tstat(pos + 1).c[0];
  int m = pos - net.nt + 1;
  if (m <= net.ngl) return net.glacts(m).c[0];
  m -= net.ngl;
  if (m <= net.ngr) return net.gracts(m).c[0];
  return net.gfacts(m - net.ngr).c[0];
}

bool ThLetterWatch::differs_at(const ThNetwork& net, const std::vector<int>& at) const {
  for (const int pos : at) {
    const char l = letter_at(net, pos);
    const std::size_t p = static_cast<std::size_t>(pos);
    if (pos < net.nt ? node_class(l) != nodes[p] : activity(l) != conductors[p - static_cast<std::size_t>(net.nt)])
      return true;
  }
  return false;
}

void ThLetterWatch::take(const ThNetwork& net, const std::vector<int>& at) {
  for (const int pos : at) {
    const char l = letter_at(net, pos);
    const std::size_t p = static_cast<std::size_t>(pos);
    letters[p] = l;
    if (pos < net.nt) {
      const unsigned char c = node_class(l);
      if (nodes[p] == kSolved) --solved;
      if (c == kSolved) ++solved;
      nodes[p] = c;
    } else {
      conductors[p - static_cast<std::size_t>(net.nt)] = activity(l);
    }
  }
}

void ThLetterWatch::put_letter(const ThNetwork& net, int pos, char letter) {
  int m = pos - net.nt + 1;
  if (m < 1) {
    gar_thermalnodestatuses(pos + 1).c[0] = letter;
  } else if (m <= net.ngl) {
    gar_linearcondacts(m).c[0] = letter;
  } else if ((m -= net.ngl) <= net.ngr) {
    gar_radiativecondacts(m).c[0] = letter;
  } else {
    gar_fluidiccondacts(m - net.ngr).c[0] = letter;
  }
}

void ThLetterWatch::put(const ThNetwork& net, const std::vector<int>& at) const {
  for (const int pos : at) put_letter(net, pos, letters[static_cast<std::size_t>(pos)]);
}

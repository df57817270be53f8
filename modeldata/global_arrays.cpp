// The global arrays: definitions, one-time allocation and the work-space
// stacks of the dynamic core.
#include "modeldata/global_arrays.h"
#include "platform/process_state.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <new>
#include <stdexcept>

#include "core/diagnostics.h"
#include "platform/process.h"
#include "platform/text.h"

#define TNA_X1(name, T, n) plat::Array1<T> name;
#define TNA_X2(name, T, r, c) plat::Array2<T> name;
TNA_GAR_LIST(TNA_X1, TNA_X2)
#undef TNA_X1
#undef TNA_X2

namespace {

// Allocation state of one array, by address.
struct Entry {
  const char* name;
  const void* address;
  void (*release)();
  bool allocated;
};

// Built from the same list in the same order as the definitions, so entry k belongs to the k-th
// array; Allocation::run relies on that order as it steps through the entries. Each release lambda
// captures nothing, since its array is a global, and so converts to a function pointer.
Entry g_entries[] = {
#define TNA_X1(name, T, n) {#name, &name, [] { name.deallocate(); }, false},
#define TNA_X2(name, T, r, c) {#name, &name, [] { name.deallocate(); }, false},
    TNA_GAR_LIST(TNA_X1, TNA_X2)
#undef TNA_X1
#undef TNA_X2
};
static_assert(std::size(g_entries) == 108, "the module holds 108 arrays");

// A linear search by address; an array outside the table yields nullptr, which gar_allocated
// reports as not allocated and gar_deallocate_address ignores.
Entry* find_entry(const void* address) {
  for (Entry& e : g_entries)
    if (e.address == address) return &e;
  return nullptr;
}

// Ends the process at once, without the close-down, with the text on the
// error output.
[[noreturn]] void allocation_end(const std::string& text) { plat::consistency_stop(text, 1); }

// Negative counts become 0, so a negative extent allocates an empty array.
std::int64_t nonneg(std::int64_t n) { return n < 0 ? 0 : n; }

// Checks and performs one allocation of rows x cols elements of `elem` bytes.
template <class Alloc>
void allocate_one(Entry& e, std::int64_t rows, std::int64_t cols, std::size_t elem, Alloc&& alloc) {
  // A second allocation of the same array ends the process; only a release clears the flag.
  if (e.allocated) allocation_end(std::string("Attempting to allocate already allocated variable '") + e.name + "'");
  rows = nonneg(rows);
  cols = nonneg(cols);
  // The byte count is formed in 128 bits, so rows × cols × elem cannot wrap; a result beyond the
  // largest 64-bit value ends the process before anything is allocated.
  const __int128 bytes = static_cast<__int128>(rows) * cols * static_cast<__int128>(elem);
  if (bytes > std::numeric_limits<std::int64_t>::max())
    allocation_end("Integer overflow when calculating the amount of memory to allocate");
  // Both ways the allocation can fail end the process with the same message.
  try {
    alloc(rows, cols);
  } catch (const std::bad_alloc&) {
    allocation_end("Allocation would exceed memory limit");
  } catch (const std::length_error&) {
    allocation_end("Allocation would exceed memory limit");
  }
  e.allocated = true;
}

template <class T>
void allocate_array(Entry& e, plat::Array1<T>& a, std::int64_t n) {
  allocate_one(e, n, 1, sizeof(T), [&](std::int64_t r, std::int64_t) { a.allocate(r); });
}

template <class T>
void allocate_array(Entry& e, plat::Array2<T>& a, std::int64_t rows, std::int64_t cols) {
  allocate_one(e, rows, cols, sizeof(T), [&](std::int64_t r, std::int64_t c) { a.allocate(r, c); });
}

// The allocation in the order of the list, inside a member of the sizes'
// record so that the list's extents name its counts.
struct Allocation : gar_ArraySizes {
  void run() const {
    Entry* e = g_entries;
    // Products of two counts are formed in 64 bits.
#define TNA_X1(name, T, n) allocate_array(*e++, name, static_cast<std::int64_t>(n));
#define TNA_X2(name, T, r, c) allocate_array(*e++, name, static_cast<std::int64_t>(r), static_cast<std::int64_t>(c));
    TNA_GAR_LIST(TNA_X1, TNA_X2)
#undef TNA_X1
#undef TNA_X2
  }
};

}  // namespace

gar_ArraySizes gar_sizes_of_model(int lpcsth) {
  // Designated initializers must follow the member order of gar_ArraySizes. Each count comes from
  // its FLAGS word except three kinds: mdrows is the fixed md_numslots, lpcsth is given by the
  // caller, and the three entity counts come from SPRSIZ.
  return {.larrinfo = FLAGS(fw_lenarrayinfolist),
          .dystor = FLAGS(fw_dystor),
          .mdrows = md_numslots,
          .lpcsfluid = FLAGS(fw_lenpcsfluid),
          .lpcsth = lpcsth,
          .lpcsold = FLAGS(fw_lenpcsthermalold),
          .narrays = FLAGS(fw_numallarrays),
          .ncc = FLAGS(fw_numallcontrolconstants),
          .nucn = FLAGS(fw_numalluserconstants),
          .ncharel = FLAGS(fw_numchararrayelements),
          .ncharuc = FLAGS(fw_numcharuserconstants),
          .ncharpool = FLAGS(fw_numcharuserelements),
          .ngf = FLAGS(fw_numfluidicconds),
          .nf = FLAGS(fw_numfluidnodes),
          .nintel = FLAGS(fw_numintegerarrayelements),
          .nintuc = FLAGS(fw_numintegeruserconstants),
          .ngl = FLAGS(fw_numlinearconds),
          .nl = FLAGS(fw_nummassflowlinks),
          .nalias = FLAGS(fw_numnodealiases),
          .ngr = FLAGS(fw_numradiativeconds),
          .nrealel = FLAGS(fw_numrealarrayelements),
          .nrealuc = FLAGS(fw_numrealuserconstants),
          .nm = FLAGS(fw_numsubmodels),
          .nt = FLAGS(fw_numthermalnodes),
          .nchent = SPRSIZ(3),
          .nintent = SPRSIZ(4),
          .nrealent = SPRSIZ(5),
          .ngv = FLAGS(fw_numvfacconds)};
}

void gar_allocate(const gar_ArraySizes& sizes) {
  // LOCI and LOCR are allocated here, outside Allocation::run, with one column per model counted
  // by sizes.nm.
  Allocation{sizes}.run();
  // Per-model control constants: FLAGS(fw_numcclocalint) integer and
  // FLAGS(fw_numcclocalreal) real rows per model.
  LOCI.allocate(nonneg(FLAGS(fw_numcclocalint)), nonneg(sizes.nm));
  LOCR.allocate(nonneg(FLAGS(fw_numcclocalreal)), nonneg(sizes.nm));
}

bool gar_allocated(const void* array) {
  const Entry* e = find_entry(array);
  return e != nullptr && e->allocated;
}

void gar_deallocate_address(const void* array) {
  Entry* e = find_entry(array);
  if (e == nullptr) return;
  if (!e->allocated) allocation_end(std::string("Attempt to DEALLOCATE unallocated '") + e->name + "'");
  e->release();
  e->allocated = false;
}

void gar_deallocate_all() {
  // Every entry is released whatever its flag, and every flag is cleared, so gar_allocate can run
  // again afterwards.
  for (Entry& e : g_entries) {
    e.release();
    e.allocated = false;
  }
  LOCI.deallocate();
  LOCR.deallocate();
}

// ---------------------------------------------------------------------------
// Work space.

std::string gar_count9(std::int64_t n) { return plat::int_field(n, 9); }

// The routine, then the shortfall in a 9-wide field, then the caller's ending.
std::string gar_worktext(std::string_view routine, std::int64_t shortfall, std::string_view ending) {
  std::string t(routine);
  t.append(": Insufficient work space@An extra ").append(gar_count9(shortfall)).append(" ").append(ending);
  return t;
}

std::string gar_eventcoretext(std::string_view routine) {
  std::string t(routine);
  t.append(": Insufficient dynamic core@Increase DYSTOR setting on $EXECUTION statement");
  return t;
}

std::string gar_paramcoretext(std::int64_t shortfall) {
  return "Insufficient dynamic core@Increase DYSTOR - another " + gar_count9(shortfall) + "locations required";
}

// The integer top may reach dystor itself, while the real top must stay below it.
bool gar_intfits(std::int64_t newtop) { return newtop <= FLAGS(fw_dystor); }
bool gar_realfits(std::int64_t newtop) { return newtop < FLAGS(fw_dystor); }

// The larger of the extra words the two stacks need: with dystor 1000, an integer top of 1005
// needs 5 and a real top of 1000 needs 1.
std::int64_t gar_shortfall(std::int64_t int_newtop, std::int64_t real_newtop) {
  const std::int64_t dystor = FLAGS(fw_dystor);
  return std::max(int_newtop - dystor, real_newtop - dystor + 1);
}

// Saves both tops, and the destructor puts them back, so every word taken through this guard, by
// reserve or take_*, is given back when the guard ends.
gar_CoreGuard::gar_CoreGuard() : real_top_(FLAGS(fw_nextdynamiccorereal)), int_top_(FLAGS(fw_nextdynamiccoreint)) {}

gar_CoreGuard::~gar_CoreGuard() {
  FLAGS(fw_nextdynamiccorereal) = real_top_;
  FLAGS(fw_nextdynamiccoreint) = int_top_;
}

bool gar_CoreGuard::reserve(std::string_view routine, int code, std::int64_t nreal, std::int64_t nint,
                            std::string_view ending) {
  const std::int64_t dystor = FLAGS(fw_dystor);
  const std::int64_t rtop = FLAGS(fw_nextdynamiccorereal);
  const std::int64_t itop = FLAGS(fw_nextdynamiccoreint);
  nreal = nonneg(nreal);
  nint = nonneg(nint);
  // A count of 0 always fits. Both stacks are checked before either is taken, so a failure leaves
  // both tops unchanged.
  const bool real_ok = nreal == 0 || gar_realfits(rtop + nreal);
  const bool int_ok = nint == 0 || gar_intfits(itop + nint);
  if (!real_ok || !int_ok) {
    std::int64_t extra = 0;
    // With dystor 1000, real top 990 and 12 words reach 1002, extra 3; integer top 995 and 10
    // words reach 1005, extra 5; the report names the larger, 5.
    if (!real_ok) extra = std::max(extra, rtop + nreal - dystor + 1);
    if (!int_ok) extra = std::max(extra, itop + nint - dystor);
    SETERX(gar_worktext(routine, extra, ending), 4, code, routine);
    return false;
  }
  real_first_ = take_real(nreal);
  int_first_ = take_int(nint);
  return true;
}

// Takes with no check against dystor; reserve makes that check before calling it.
int gar_CoreGuard::take_real(std::int64_t n) {
  const int first = FLAGS(fw_nextdynamiccorereal);
  FLAGS(fw_nextdynamiccorereal) = static_cast<int>(first + nonneg(n));
  real_first_ = first;
  return first;
}

int gar_CoreGuard::take_int(std::int64_t n) {
  const int first = FLAGS(fw_nextdynamiccoreint);
  FLAGS(fw_nextdynamiccoreint) = static_cast<int>(first + nonneg(n));
  int_first_ = first;
  return first;
}

TNA_PROCESS_STATE("modeldata/global_arrays", gar_deallocate_all)

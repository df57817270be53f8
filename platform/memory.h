// Storage of the large arrays: mapped on their own from a 2 MiB boundary and
// their whole 2 MiB pages advised for transparent huge pages, so that where
// the system gives huge pages the model's big lists and tables cost one page
// fault and one TLB entry per 2 MiB rather than per 4 KiB, and walks that
// jump about several such arrays at once (the load's list building) miss
// the TLB less often once the arrays outgrow the caches. The part past the
// last whole 2 MiB page is mapped in the system's own pages and not advised,
// so that using the end of an array never makes a whole huge page resident.
// Fresh mapped pages are zero: an array that starts as zero bytes there is
// not written at all, and costs memory only where it is used. Smaller
// arrays, and every array of a build with the address sanitizer (which
// checks heap blocks only), come from the heap.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace plat {

// Arrays of at least this many bytes are mapped in whole pages of this size.
inline constexpr std::size_t kLargePageBytes = std::size_t{2} << 20;

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kMapLargeArrays = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kMapLargeArrays = false;
#else
inline constexpr bool kMapLargeArrays = true;
#endif
#else
inline constexpr bool kMapLargeArrays = true;
#endif

// Zeroed, writable pages for `bytes` bytes (rounded up to the system's page
// size) starting at a multiple of kLargePageBytes; nullptr when the system
// has no room. A hint for huge pages is given for the whole kLargePageBytes
// pages among them, where the system takes one.
void* map_large_pages(std::size_t bytes);
// Gives back what map_large_pages(bytes) returned.
void unmap_large_pages(void* p, std::size_t bytes) noexcept;

// What HDF5 takes of the address space to start, to open or create a file
// and to read or write its first objects: about 0.6 MiB for a file, 1 MiB
// for each data set's chunk cache, with room to spare. HDF5 does not survive
// running out of memory (it follows the null pointer of an allocation that
// failed and ends by SIGSEGV), so the callers ask for this room first.
inline constexpr std::size_t kHdf5Room = std::size_t{4} << 20;

// Whether `bytes` more of the address space can be taken now: writable
// pages of that size are mapped (not touched) and given back at once. Under
// a limit of the address space (`ulimit -v`) or a system that commits no
// more memory than it has, the answer is the one a library's allocation
// would meet.
bool address_space_free(std::size_t bytes);

// Ends the process as an allocation beyond the memory does ("STOP
// Allocation would exceed memory limit" on standard error, status 1,
// consistency_stop) unless `bytes` more of the address space can be taken.
void require_address_space(std::size_t bytes);

// Ends the process as an allocation beyond the memory does (the same stop
// as require_address_space's). The run driver calls it for an allocation
// of the library's containers that failed anywhere in a run (std::bad_alloc,
// or std::length_error for a container longer than any may be), which no
// routine below it has turned into a report of its own.
[[noreturn]] void allocation_failed();

// The allocator of the owning arrays (plat::Array1, plat::Array2).
template <class T>
struct ArrayAllocator {
  using value_type = T;
  ArrayAllocator() = default;
  template <class U>
  ArrayAllocator(const ArrayAllocator<U>&) noexcept {}  // NOLINT: rebinding

  static bool mapped(std::size_t n) { return kMapLargeArrays && n >= kLargePageBytes / sizeof(T); }
  // As the heap's allocator: a longer vector is refused with length_error.
  std::size_t max_size() const noexcept { return static_cast<std::size_t>(PTRDIFF_MAX) / sizeof(T); }

  T* allocate(std::size_t n) {
    if (!mapped(n)) return std::allocator<T>().allocate(n);
    if (n > max_size()) throw std::bad_array_new_length();
    void* p = map_large_pages(n * sizeof(T));
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (mapped(n)) unmap_large_pages(p, n * sizeof(T));
    else std::allocator<T>().deallocate(p, n);
  }
  template <class U>
  bool operator==(const ArrayAllocator<U>&) const noexcept {
    return true;
  }
};

// The elements of an owning array (plat::Array1, plat::Array2): `size()`
// elements of T from ArrayAllocator, copied and moved as a whole.
template <class T>
class ArrayStorage {
 public:
  ArrayStorage() = default;
  ArrayStorage(std::size_t n, const T& v) { assign(n, v); }
  ArrayStorage(const ArrayStorage& other) {
    if (other.n_ == 0) return;
    T* p = ArrayAllocator<T>().allocate(other.n_);
    try {
      std::uninitialized_copy_n(other.p_, other.n_, p);
    } catch (...) {
      ArrayAllocator<T>().deallocate(p, other.n_);
      throw;
    }
    p_ = p;
    n_ = other.n_;
  }
  ArrayStorage(ArrayStorage&& other) noexcept : p_(other.p_), n_(other.n_) {
    other.p_ = nullptr;
    other.n_ = 0;
  }
  ArrayStorage& operator=(ArrayStorage other) noexcept {
    swap(other);
    return *this;
  }
  ~ArrayStorage() { release(); }

  void swap(ArrayStorage& other) noexcept {
    std::swap(p_, other.p_);
    std::swap(n_, other.n_);
  }

  // n elements, each v. Elements of the same count are written in place;
  // otherwise the old storage is given back before the new is taken, and
  // fresh mapped pages are left as they are when v is all zero bytes.
  void assign(std::size_t n, const T& v) {
    if (n == n_) {
      std::fill_n(p_, n_, v);
      return;
    }
    // As a vector: a longer array than any may be is refused with length_error.
    if (n > ArrayAllocator<T>().max_size()) throw std::length_error("array longer than the largest possible");
    release();
    if (n == 0) return;
    T* p = ArrayAllocator<T>().allocate(n);
    if (!(ArrayAllocator<T>::mapped(n) && zero_bytes(v))) {
      try {
        std::uninitialized_fill_n(p, n, v);
      } catch (...) {
        ArrayAllocator<T>().deallocate(p, n);
        throw;
      }
    }
    p_ = p;
    n_ = n;
  }
  // Gives the storage back: no elements.
  void release() noexcept {
    if (p_ == nullptr) return;
    std::destroy_n(p_, n_);
    ArrayAllocator<T>().deallocate(p_, n_);
    p_ = nullptr;
    n_ = 0;
  }

  T* data() noexcept { return p_; }
  const T* data() const noexcept { return p_; }
  std::size_t size() const noexcept { return n_; }
  bool empty() const noexcept { return n_ == 0; }
  T& operator[](std::size_t i) noexcept { return p_[i]; }
  const T& operator[](std::size_t i) const noexcept { return p_[i]; }

 private:
  // Whether an element of value v is what a fresh zero page holds: a type
  // that needs no construction, all of whose bytes are zero.
  static bool zero_bytes(const T& v) noexcept {
    if constexpr (!std::is_trivial_v<T>) {
      return false;
    } else {
      unsigned char bytes[sizeof(T)];
      std::memcpy(bytes, &v, sizeof(T));
      for (const unsigned char b : bytes)
        if (b != 0) return false;
      return true;
    }
  }

  T* p_ = nullptr;
  std::size_t n_ = 0;
};

}  // namespace plat

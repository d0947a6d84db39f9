// A free list of fixed-size records for one plug-in.  The semirings make and
// drop an element for nearly every operation; taking a record back from the
// list costs far less than a round trip through the allocator.  Each plug-in
// that includes this has its own lists (hidden visibility), emptied when the
// plug-in is unloaded.  Not for use from several threads at once.
//
// Under AddressSanitizer every record goes straight to the allocator and back,
// so that use after release and leaks are still reported record by record.
#ifndef QUORLANE_ELEMENT_POOL_H
#define QUORLANE_ELEMENT_POOL_H

#include <glib.h>

#include <type_traits>

#if defined(__SANITIZE_ADDRESS__)
#define QUORLANE_POOL_BYPASS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORLANE_POOL_BYPASS 1
#endif
#endif

template <typename T> class ElementPool {
  static_assert(std::is_trivially_destructible_v<T>, "records are released by their module");
  static_assert(sizeof(T) >= sizeof(void *), "a free record holds the link to the next");

public:
  ElementPool() = default;
  ElementPool(const ElementPool &) = delete;
  ElementPool &operator=(const ElementPool &) = delete;
  ~ElementPool() {
    while (free_ != nullptr) {
      Link *next = free_->next;
      g_free(free_);
      free_ = next;
    }
  }

  // An uninitialised record.
  T *take() {
#ifndef QUORLANE_POOL_BYPASS
    if (free_ != nullptr) {
      Link *record = free_;
      free_ = record->next;
      --length_;
      return reinterpret_cast<T *>(record);
    }
#endif
    return static_cast<T *>(g_malloc(sizeof(T)));
  }

  void give_back(T *record) {
#ifndef QUORLANE_POOL_BYPASS
    // Beyond a bound the memory goes back to the allocator, so a pool never
    // holds much more than one large matrix's worth of records.
    if (length_ < _maxLength) {
      Link *link = reinterpret_cast<Link *>(record);
      link->next = free_;
      free_ = link;
      ++length_;
      return;
    }
#endif
    g_free(record);
  }

private:
  struct Link {
    Link *next;
  };
  static constexpr unsigned _maxLength = 1u << 18;
  Link *free_ = nullptr;
  unsigned length_ = 0;
};

#endif // QUORLANE_ELEMENT_POOL_H

// One semiring plug-in (FUZZ_SEMIRING) reading and writing texts.  For the
// input text: the count lies within the text, reading with and without a
// count gives the same element, and the text that to_string writes reads
// back whole to an element written identically.  When the input holds a
// line break, the two parts are also combined with every operation and the
// results must round-trip the same way.
#include "fuzz_common.h"

namespace {

MSemiring *_s = nullptr;

// Expression trees of equal text may differ in shape, so only the other
// semirings must also compare equal after the round trip.
const bool _textsDecideEquality = strcmp(FUZZ_SEMIRING, "lexorin") != 0;

// Checks the round trip of element e and releases it.
void round_trip(MElement e) {
  std::string written = fuzz::text_of(_s, e);
  int32_t count = -1;
  MElement back = _s->from_string(written.c_str(), &count);
  FUZZ_CHECK(count == static_cast<int32_t>(written.size()));
  FUZZ_CHECK(fuzz::text_of(_s, back) == written);
  if (_textsDecideEquality)
    FUZZ_CHECK(_s->equals(back, e) && _s->equals(e, back));
  MElement copy = _s->copy(e);
  FUZZ_CHECK(_s->equals(copy, e));
  FUZZ_CHECK(fuzz::text_of(_s, copy) == written);
  _s->release(copy);
  _s->release(back);
  _s->release(e);
}

// Reads text with and without a count; both readings must agree.
MElement read(const std::string &text) {
  int32_t count = -1;
  MElement e = _s->from_string(text.c_str(), &count);
  FUZZ_CHECK(count >= 0 && static_cast<size_t>(count) <= text.size());
  MElement plain = _s->from_string(text.c_str(), nullptr);
  FUZZ_CHECK(fuzz::text_of(_s, plain) == fuzz::text_of(_s, e));
  _s->release(plain);
  return e;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  _s = fuzz::load_semiring(FUZZ_SEMIRING);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text = fuzz::text_of(data, size);
  round_trip(read(text));
  size_t split = text.find('\n');
  if (split == std::string::npos)
    return 0;
  MElement a = read(text.substr(0, split));
  MElement b = read(text.substr(split + 1));
  round_trip(_s->add(a, b));
  round_trip(_s->mult(a, b));
  round_trip(_s->mult(b, a));
  round_trip(_s->star(a));
  round_trip(_s->star(b));
  round_trip(_s->one());
  round_trip(_s->zero());
  FUZZ_CHECK(_s->equals(a, b) == _s->equals(b, a));
  _s->release(a);
  _s->release(b);
  return 0;
}

// Text-keyed maps: owned text keys (decoded leniently, so byte strings that
// decode to the same text name one entry) mapped to 32-bit values.
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/host.hpp"

namespace kivo::stdlib::collections {

namespace {

using TextMap = std::unordered_map<std::string, int32_t>;

std::string key_text(const char* key, uint64_t len) {
  if (key == nullptr) return {};  // no bytes to read: the empty key
  return runtime::utf8_lossy(std::string_view(key, len));
}

// A key that is neither a number nor text (a tuple, a struct, an enum with
// fields, a vector) comes with its shape, a text lowering writes from the
// key's type:
//   i  a signed word          u  an unsigned word       s  text
//   (..)  the address of a block of one word per part, described in turn
//   vX  a vector whose elements are all of shape X
//   eN:(..)(..)..  an enum of N variants: a word below N is a variant
//      without fields, else the address of its tag and then its fields
// Such keys are copied when stored, so changing the value a key came from
// leaves the map as it was, and are found by their bytes in that shape.
using Shape = const char*;

const int64_t* words(int64_t v) { return reinterpret_cast<const int64_t*>(static_cast<intptr_t>(v)); }

std::string text_at(int64_t key) {
  const char* p = reinterpret_cast<const char*>(static_cast<intptr_t>(key));
  return p == nullptr ? std::string() : std::string(p, std::strlen(p));
}

// An enum shape's variant count, moving `shape` past it.
int64_t count_of(Shape& shape) {
  int64_t n = 0;
  while (*shape >= '0' && *shape <= '9') n = n * 10 + (*shape++ - '0');
  if (*shape == ':') ++shape;
  return n;
}

// Moves `shape` past one value's description.
void skip_shape(Shape& shape) {
  switch (*shape++) {
    case '(':
      while (*shape != ')' && *shape != '\0') skip_shape(shape);
      if (*shape == ')') ++shape;
      break;
    case 'v': skip_shape(shape); break;
    case 'e':
      for (int64_t k = count_of(shape); k > 0; --k) skip_shape(shape);
      break;
    default: break;
  }
}

struct Part {
  int64_t word;
  Shape shape;
};

// The parts of one value of a block, vector or enum `shape`, moving `shape`
// past it: a vector gives its length first, an enum its tag.
std::vector<Part> parts_of(int64_t v, Shape& shape) {
  static constexpr char kWord[] = "i";
  std::vector<Part> parts;
  switch (*shape++) {
    case '(':
      for (size_t k = 0; *shape != ')' && *shape != '\0'; ++k) {
        parts.push_back({words(v)[k], shape});
        skip_shape(shape);
      }
      if (*shape == ')') ++shape;
      break;
    case 'v': {
      const int64_t n = v == 0 ? 0 : words(v)[-1];
      parts.push_back({n, kWord});
      for (int64_t k = 0; k < n; ++k) parts.push_back({words(v)[k], shape});
      skip_shape(shape);
      break;
    }
    case 'e': {
      const int64_t n = count_of(shape);
      const bool bare = v >= 0 && v < n;
      const int64_t tag = bare ? v : words(v)[0];
      parts.push_back({tag, kWord});
      for (int64_t k = 0; k < n; ++k) {
        if (k != tag || bare) {
          skip_shape(shape);
          continue;
        }
        ++shape;  // '('
        for (size_t f = 1; *shape != ')' && *shape != '\0'; ++f) {
          parts.push_back({words(v)[f], shape});
          skip_shape(shape);
        }
        if (*shape == ')') ++shape;
      }
      break;
    }
    default: break;
  }
  return parts;
}

bool is_scalar(Shape shape) { return *shape == 's' || *shape == 'i' || *shape == 'u'; }

// The bytes that name a key of `shape`: equal keys, equal bytes.
void encode_key(std::string& out, int64_t v, Shape shape) {
  if (*shape == 's') {
    const std::string text = text_at(v);
    const uint64_t n = text.size();
    out.append(reinterpret_cast<const char*>(&n), sizeof n);
    out += text;
  } else if (is_scalar(shape)) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
  } else {
    for (const Part& part : parts_of(v, shape)) encode_key(out, part.word, part.shape);
  }
}

// Rust's order of two keys of `shape`: numbers by value, text by its bytes,
// the rest part by part; a vector by its elements, a prefix first.
int compare_keys(int64_t a, int64_t b, Shape shape) {
  if (*shape == 's') {
    const int order = text_at(a).compare(text_at(b));
    return order < 0 ? -1 : order > 0 ? 1 : 0;
  }
  if (*shape == 'u') return static_cast<uint64_t>(a) < static_cast<uint64_t>(b) ? -1 : a == b ? 0 : 1;
  if (is_scalar(shape)) return a < b ? -1 : a == b ? 0 : 1;
  const char kind = *shape;
  Shape left_shape = shape;
  const std::vector<Part> left = parts_of(a, left_shape);
  const std::vector<Part> right = parts_of(b, shape);
  // An enum's tag comes first; a vector's length decides only after its
  // elements, so a prefix orders first.
  for (size_t k = kind == 'v' ? 1 : 0; k < left.size() && k < right.size(); ++k) {
    if (int order = compare_keys(left[k].word, right[k].word, left[k].shape); order != 0) return order;
  }
  if (kind == 'v') return compare_keys(left[0].word, right[0].word, left[0].shape);
  return 0;
}

// A copy of a key of `shape` that nothing else holds; text is never
// changed in place, so it is shared.
int64_t copy_key(int64_t v, Shape shape) {
  if (is_scalar(shape)) return v;
  const char kind = *shape;
  if (kind == 'e') {
    Shape count = shape + 1;
    const int64_t n = count_of(count);
    if (v >= 0 && v < n) return v;
  }
  std::vector<Part> parts = parts_of(v, shape);
  if (kind == 'v') {
    const size_t n = parts.size() - 1;  // parts[0] is the length
    auto* block = static_cast<int64_t*>(runtime::stdlib::std_malloc(8 * (n + 2)));
    block[0] = static_cast<int64_t>(n);
    block[1] = static_cast<int64_t>(n);
    for (size_t k = 0; k < n; ++k) block[k + 2] = copy_key(parts[k + 1].word, parts[k + 1].shape);
    return static_cast<int64_t>(reinterpret_cast<intptr_t>(block + 2));
  }
  // A block and an enum's tag and fields are one cell per part.
  auto* block = static_cast<int64_t*>(runtime::stdlib::runtime_malloc(8 * parts.size()));
  for (size_t k = 0; k < parts.size(); ++k) block[k] = copy_key(parts[k].word, parts[k].shape);
  return static_cast<int64_t>(reinterpret_cast<intptr_t>(block));
}

// The positions of number keys among a map's keys, by open addressing: a
// power-of-two table of positions (plus one; 0 is empty) probed from a
// multiplicative hash of the key. No node per key and no division, which
// matters most to WebAssembly, whose standard hash mixes a 64-bit key byte
// by byte and walks a list of nodes.
class NumberIndex {
 public:
  // The position of `key` in `keys`, or -1.
  int64_t find(int64_t key, const std::vector<int64_t>& keys) const {
    if (slots_.empty()) return -1;
    for (size_t i = home(key);; i = (i + 1) & (slots_.size() - 1)) {
      const size_t at = slots_[i];
      if (at == 0) return -1;
      if (keys[at - 1] == key) return static_cast<int64_t>(at - 1);
    }
  }
  // `keys[position]`, a key not indexed yet, is indexed.
  void add(size_t position, const std::vector<int64_t>& keys) {
    if (2 * (used_ + 1) > slots_.size()) {
      rebuild(keys, position + 1);
      return;
    }
    place(keys[position], position);
  }
  void clear() {
    slots_.clear();
    used_ = 0;
  }

 private:
  size_t home(int64_t key) const {
    return static_cast<size_t>((static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ULL) >> (64 - bits_));
  }
  void place(int64_t key, size_t position) {
    size_t i = home(key);
    while (slots_[i] != 0) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = position + 1;
    ++used_;
  }
  // Indexes keys[0, n) afresh, in a table at most half full.
  void rebuild(const std::vector<int64_t>& keys, size_t n) {
    bits_ = 4;
    while ((size_t{1} << bits_) < 2 * n + 2) ++bits_;
    slots_.assign(size_t{1} << bits_, 0);
    used_ = 0;
    for (size_t k = 0; k < n; ++k) place(keys[k], k);
  }

  std::vector<size_t> slots_;
  size_t used_ = 0;
  unsigned bits_ = 0;
};

// A program's map: 64-bit keys and values in the order they were first
// inserted. A key is compared as a number, as the text it addresses
// (`text` 1), or by its shape (`text` the address of the shape). A sorted
// map gives its entries in key order when walked.
struct KeyedMap {
  bool sorted = false;
  bool text_keys = false;
  Shape shape = nullptr;
  bool in_order = true;
  std::vector<int64_t> keys;
  std::vector<int64_t> values;
  NumberIndex by_number;
  std::unordered_map<std::string, size_t> by_text;
};

Shape shape_of(int64_t text) {
  return text == 0 || text == 1 ? nullptr : reinterpret_cast<Shape>(static_cast<intptr_t>(text));
}

std::string lookup_text(Shape shape, int64_t key) {
  if (shape == nullptr) return text_at(key);
  std::string out;
  encode_key(out, key, shape);
  return out;
}

// The entry's position, or -1.
int64_t find(KeyedMap& m, int64_t key, int64_t text) {
  if (text != 0) {
    auto it = m.by_text.find(lookup_text(shape_of(text), key));
    return it == m.by_text.end() ? -1 : static_cast<int64_t>(it->second);
  }
  return m.by_number.find(key, m.keys);
}

void index_entry(KeyedMap& m, size_t at) {
  if (m.text_keys) {
    m.by_text[lookup_text(m.shape, m.keys[at])] = at;
  } else {
    m.by_number.add(at, m.keys);
  }
}

size_t add_entry(KeyedMap& m, int64_t key, int64_t text, int64_t value) {
  m.text_keys = text != 0;
  m.shape = shape_of(text);
  if (m.shape != nullptr) key = copy_key(key, m.shape);
  m.keys.push_back(key);
  m.values.push_back(value);
  m.in_order = false;
  index_entry(m, m.keys.size() - 1);
  return m.keys.size() - 1;
}

bool key_before(const KeyedMap& m, int64_t a, int64_t b) {
  if (m.shape != nullptr) return compare_keys(a, b, m.shape) < 0;
  return m.text_keys ? text_at(a) < text_at(b) : a < b;
}

// A sorted map puts its entries in key order before it is walked.
void order(KeyedMap& m) {
  if (!m.sorted || m.in_order) return;
  std::vector<size_t> perm(m.keys.size());
  for (size_t i = 0; i < perm.size(); ++i) perm[i] = i;
  std::sort(perm.begin(), perm.end(), [&](size_t a, size_t b) { return key_before(m, m.keys[a], m.keys[b]); });
  std::vector<int64_t> keys, values;
  for (size_t i : perm) {
    keys.push_back(m.keys[i]);
    values.push_back(m.values[i]);
  }
  m.keys = std::move(keys);
  m.values = std::move(values);
  m.by_number.clear();
  m.by_text.clear();
  for (size_t i = 0; i < m.keys.size(); ++i) index_entry(m, i);
  m.in_order = true;
}

}  // namespace

extern "C" {

void* kivo_map_new(int64_t sorted) noexcept {
  return runtime::no_throw([&] {
    auto* m = new KeyedMap;
    m->sorted = sorted != 0;
    return static_cast<void*>(m);
  });
}

void* kivo_map_new_like(void* map) noexcept {
  return kivo_map_new(map != nullptr && static_cast<KeyedMap*>(map)->sorted ? 1 : 0);
}

int64_t kivo_map_insert(void* map, int64_t key, int64_t text, int64_t value) noexcept {
  if (map == nullptr) return 0;
  return runtime::no_throw([&]() -> int64_t {
    auto& m = *static_cast<KeyedMap*>(map);
    if (int64_t at = find(m, key, text); at >= 0) {
      m.values[static_cast<size_t>(at)] = value;
      return 1;
    }
    add_entry(m, key, text, value);
    return 0;
  });
}

int64_t kivo_map_contains(void* map, int64_t key, int64_t text) noexcept {
  if (map == nullptr) return 0;
  return runtime::no_throw([&] { return static_cast<int64_t>(find(*static_cast<KeyedMap*>(map), key, text) >= 0); });
}

int64_t kivo_map_get(void* map, int64_t key, int64_t text) noexcept {
  if (map == nullptr) return 0;
  return runtime::no_throw([&]() -> int64_t {
    auto& m = *static_cast<KeyedMap*>(map);
    const int64_t at = find(m, key, text);
    return at < 0 ? 0 : m.values[static_cast<size_t>(at)];
  });
}

int64_t* kivo_map_slot(void* map, int64_t key, int64_t text, int64_t fallback) noexcept {
  if (map == nullptr) return nullptr;
  return runtime::no_throw([&]() -> int64_t* {
    auto& m = *static_cast<KeyedMap*>(map);
    int64_t at = find(m, key, text);
    if (at < 0) at = static_cast<int64_t>(add_entry(m, key, text, fallback));
    return &m.values[static_cast<size_t>(at)];
  });
}

int64_t kivo_map_remove(void* map, int64_t key, int64_t text) noexcept {
  if (map == nullptr) return 0;
  return runtime::no_throw([&]() -> int64_t {
    auto& m = *static_cast<KeyedMap*>(map);
    const int64_t at = find(m, key, text);
    if (at < 0) return 0;
    // The entries after it move up one place, keeping the order.
    m.keys.erase(m.keys.begin() + at);
    m.values.erase(m.values.begin() + at);
    m.by_number.clear();
    m.by_text.clear();
    for (size_t i = 0; i < m.keys.size(); ++i) index_entry(m, i);
    return 1;
  });
}

int64_t kivo_map_len(void* map) noexcept {
  return map == nullptr ? 0 : static_cast<int64_t>(static_cast<KeyedMap*>(map)->keys.size());
}

int64_t kivo_map_key_at(void* map, int64_t index) noexcept {
  if (map == nullptr) return 0;
  auto& m = *static_cast<KeyedMap*>(map);
  runtime::no_throw([&] { order(m); });
  return index >= 0 && static_cast<size_t>(index) < m.keys.size() ? m.keys[static_cast<size_t>(index)] : 0;
}

int64_t kivo_map_value_at(void* map, int64_t index) noexcept {
  if (map == nullptr) return 0;
  auto& m = *static_cast<KeyedMap*>(map);
  runtime::no_throw([&] { order(m); });
  return index >= 0 && static_cast<size_t>(index) < m.values.size() ? m.values[static_cast<size_t>(index)] : 0;
}

int64_t* kivo_map_value_slot_at(void* map, int64_t index) noexcept {
  if (map == nullptr) return nullptr;
  auto& m = *static_cast<KeyedMap*>(map);
  runtime::no_throw([&] { order(m); });
  return index >= 0 && static_cast<size_t>(index) < m.values.size() ? &m.values[static_cast<size_t>(index)]
                                                                     : nullptr;
}

void* hashmap_new() noexcept {
  return runtime::no_throw([] { return static_cast<void*>(new TextMap); });
}

int64_t hashmap_insert(void* map, const char* key, uint64_t len, int32_t value) noexcept {
  if (map == nullptr) return 0;
  runtime::no_throw([&] { (*static_cast<TextMap*>(map))[key_text(key, len)] = value; });
  return 1;
}

int32_t hashmap_get(void* map, const char* key, uint64_t len) noexcept {
  if (map == nullptr) return -1;
  return runtime::no_throw([&] {
    auto& m = *static_cast<TextMap*>(map);
    auto it = m.find(key_text(key, len));
    return it == m.end() ? -1 : it->second;
  });
}

uint64_t hashmap_len(void* map) noexcept {
  return map == nullptr ? 0 : static_cast<TextMap*>(map)->size();
}

int64_t hashmap_remove(void* map, const char* key, uint64_t len) noexcept {
  if (map == nullptr) return 0;
  return runtime::no_throw([&] { return static_cast<TextMap*>(map)->erase(key_text(key, len)) > 0; });
}

}  // extern "C"

}  // namespace kivo::stdlib::collections

// Record readers and typed getters over a read Value tree. Every message ends
// with the place of the value it is about.
#include <limits>

#include <fmt/format.h>

#include "support/json/json.hpp"

namespace kivo::support::json {

namespace {

// An integer of any sign widened for range checks; nullopt for non-integers.
struct Integer {
  // Keeping the sign apart lets one uint64_t cover both ranges, from -2^63 up to 2^64 - 1, without
  // a wider type.
  bool negative;
  uint64_t magnitude;
};

std::optional<Integer> as_integer(const Value& v) {
  if (v.kind() == Kind::Unsigned) return Integer{false, v.as_unsigned()};
  if (v.kind() == Kind::Signed) {
    int64_t s = v.as_signed();
    if (s >= 0) return Integer{false, static_cast<uint64_t>(s)};
    // Negated as unsigned because -INT64_MIN overflows int64_t. For -5 the cast gives 2^64 - 5,
    // and 0 minus that wraps to 5.
    return Integer{true, 0 - static_cast<uint64_t>(s)};
  }
  return std::nullopt;
}

// `T` sets the range while `name` only appears in messages, so callers must keep the two in step.
// A value outside `T` fails and is never truncated; a Float fails even when whole, such as 1.0.
template <class T>
Result<T> get_integer(const Value& v, std::string_view name) {
  auto n = as_integer(v);
  if (!n) return fail(invalid_type(v, name));
  using Limits = std::numeric_limits<T>;
  bool fits;
  if (n->negative) {
    // The negative side reaches one further than the positive: for int32_t the limit is 2147483647
    // + 1, so -2147483648 passes and -2147483649 fails. An unsigned `T` takes no negative value.
    fits = Limits::is_signed && n->magnitude <= static_cast<uint64_t>(Limits::max()) + 1;
  } else {
    fits = n->magnitude <= static_cast<uint64_t>(Limits::max());
  }
  if (!fits) {
    return fail(error_at(fmt::format("invalid value: {}, expected {}", describe(v), name), v.location()));
  }
  // Wrapping in uint64_t before the cast rebuilds the sign without overflow, even for 2^63, whose
  // positive form does not fit int64_t.
  if (n->negative) return static_cast<T>(static_cast<int64_t>(0 - n->magnitude));
  return static_cast<T>(n->magnitude);
}

}  // namespace

Result<uint32_t> get_u32(const Value& v) { return get_integer<uint32_t>(v, "u32"); }
Result<int32_t> get_i32(const Value& v) { return get_integer<int32_t>(v, "i32"); }
Result<uint64_t> get_u64(const Value& v) { return get_integer<uint64_t>(v, "u64"); }
Result<int64_t> get_i64(const Value& v) { return get_integer<int64_t>(v, "i64"); }

// Integers are taken too, so 3 and 3.0 read alike. Beyond 2^53 they may round: 9007199254740993
// becomes 9007199254740992.
Result<double> get_f64(const Value& v) {
  switch (v.kind()) {
    case Kind::Float: return v.as_float();
    case Kind::Signed: return static_cast<double>(v.as_signed());
    case Kind::Unsigned: return static_cast<double>(v.as_unsigned());
    default: return fail(invalid_type(v, "f64"));
  }
}

Result<bool> get_bool(const Value& v) {
  if (v.kind() != Kind::Bool) return fail(invalid_type(v, "a boolean"));
  return v.as_bool();
}

Result<std::string> get_string(const Value& v) {
  if (v.kind() != Kind::String) return fail(invalid_type(v, "a string"));
  return v.as_string();
}

// Matches exactly, case included, and returns the position in `names`, so the order of that list
// is part of the contract with the caller.
Result<std::size_t> get_variant(const Value& v, std::string_view desc,
                                std::span<const std::string_view> names) {
  if (v.kind() != Kind::String) return fail(invalid_type(v, desc));
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == v.as_string()) return i;
  }
  std::string expected;
  for (std::size_t i = 0; i < names.size(); ++i) {
    expected += fmt::format("{}`{}`", i == 0 ? "" : ", ", names[i]);
  }
  return fail(error_at(fmt::format("unknown variant `{}`, expected one of {}", v.as_string(), expected),
                       v.location()));
}

namespace {

std::string unknown_variant(const std::string& name, std::span<const VariantShape> variants, Location at) {
  std::string expected;
  for (std::size_t i = 0; i < variants.size(); ++i) {
    expected += fmt::format("{}`{}`", i == 0 ? "" : ", ", variants[i].name);
  }
  return error_at(fmt::format("unknown variant `{}`, expected one of {}", name, expected), at);
}

std::optional<std::size_t> find_variant(const std::string& name, std::span<const VariantShape> variants) {
  for (std::size_t i = 0; i < variants.size(); ++i) {
    if (variants[i].name == name) return i;
  }
  return std::nullopt;
}

}  // namespace

// Accepts a bare string for a variant without data, or an object whose one key is the name. If "b"
// carries data, {"b": 1} yields its index and a pointer to the 1. That pointer leads into `v`,
// which must outlive the result.
Result<TaggedVariant> get_tagged_variant(const Value& v, std::string_view desc,
                                         std::span<const VariantShape> variants) {
  if (v.kind() == Kind::String) {
    auto index = find_variant(v.as_string(), variants);
    if (!index) return fail(unknown_variant(v.as_string(), variants, v.location()));
    if (variants[*index].has_data) {
      return fail(error_at("invalid type: unit variant, expected variant with data", v.location()));
    }
    return TaggedVariant{*index, nullptr};
  }
  if (v.kind() != Kind::Object) return fail(invalid_type(v, desc));
  if (v.members().size() != 1) {
    return fail(error_at("invalid value: map, expected map with a single key", v.location()));
  }
  const Member& m = v.members().front();
  auto index = find_variant(m.key, variants);
  if (!index) return fail(unknown_variant(m.key, variants, m.key_at));
  if (variants[*index].has_data) return TaggedVariant{*index, &m.value};
  // {"a": null} is accepted for a variant without data and gives the same result as the string
  // "a".
  if (!m.value.is_null()) return fail(invalid_type(m.value, "unit variant"));
  return TaggedVariant{*index, nullptr};
}

// Binds by position for an array and by name for an object, so that `bound_[i]` belongs to
// `fields[i]`. The pointers lead into `v`, which must stay in place while they are used. A problem
// is recorded, not returned, so callers ask status() afterwards.
RecordReader::RecordReader(const Value& v, std::string_view desc, std::span<const Field> fields)
    : value_(v), fields_(fields), bound_(fields.size(), nullptr) {
  if (v.kind() == Kind::Array) {
    const auto& items = v.items();
    // Optional fields need their slot here too, since position is the only link; null marks one as
    // absent.
    if (items.size() < fields.size()) {
      fail_with(error_at(fmt::format("invalid length {}, expected {} with {} elements", items.size(), desc,
                                     fields.size()),
                         v.location()));
      return;
    }
    if (items.size() > fields.size()) {
      fail_with(error_at("trailing characters", items[fields.size()].location()));
      return;
    }
    for (std::size_t i = 0; i < fields.size(); ++i) bound_[i] = &items[i];
  } else if (v.kind() == Kind::Object) {
    for (const Member& m : v.members()) {
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].name != m.key) continue;
        // Repeats are looked for among declared fields only; a repeated undeclared key passes.
        if (bound_[i] != nullptr) {
          fail_with(error_at(fmt::format("duplicate field `{}`", m.key), m.key_at));
          return;
        }
        bound_[i] = &m.value;
        break;
      }
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (bound_[i] == nullptr && !fields[i].optional) {
        fail_with(error_at(fmt::format("missing field `{}`", fields[i].name), v.location()));
        return;
      }
    }
  } else {
    fail_with(invalid_type(v, desc));
    return;
  }
  // Runs last so that null still counts as seen by the duplicate check: {"a": null, "a": 1} fails.
  // From here on an optional null looks absent, while a required field keeps its pointer to the
  // null.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].optional && bound_[i] != nullptr && bound_[i]->is_null()) bound_[i] = nullptr;
  }
}

Status RecordReader::status() const {
  if (ok()) return ok_status();
  return fail(error_);
}

// nullptr means an absent optional field or a failed reader, so check status() first to tell them
// apart. On a good reader, an undeclared name aborts.
const Value* RecordReader::get(std::string_view name) const {
  if (!ok()) return nullptr;
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (fields_[i].name == name) return bound_[i];
  }
  std::fprintf(stderr, "internal error: record field `%.*s` read but not declared\n",
               static_cast<int>(name.size()), name.data());
  std::abort();
}

// Looks at the value and not at the bindings, so it also works after a failure. An array has no
// keys and gives an empty list.
std::vector<const Member*> RecordReader::unknown_members() const {
  std::vector<const Member*> out;
  if (value_.kind() != Kind::Object) return out;
  for (const Member& m : value_.members()) {
    bool known = false;
    for (const Field& f : fields_) known = known || f.name == m.key;
    if (!known) out.push_back(&m);
  }
  return out;
}

void RecordReader::fail_with(std::string message) {
  if (ok()) error_ = std::move(message);
}

}  // namespace kivo::support::json

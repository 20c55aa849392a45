// `std::mem::size_of::<T>()` and `align_of::<T>()`: the bytes a value of T
// takes in the layout a Rust-like compiler gives it, not the 64-bit slot it
// takes here. Needs: T written as a type argument. Gives: a `usize`
// constant. Fields are laid out largest alignment first, so a struct or
// tuple has no padding but at its end. A type whose layout is not worked out
// here (a generic struct, an enum with payloads) is refused.
#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "middle/mir/gen/gen_types.hpp"
#include "middle/mir/gen/mir_gen.hpp"

namespace kivo::middle::mir::gen {

namespace {

using types::TypeTag;

struct Layout {
  int64_t size = 0;
  int64_t align = 1;
};

int64_t rounded_up(int64_t size, int64_t align) { return (size + align - 1) / align * align; }

// The fields of a struct or tuple side by side.
Layout packed(const std::vector<Layout>& fields) {
  Layout out{0, 1};
  for (const Layout& f : fields) {
    out.size += f.size;
    out.align = std::max(out.align, f.align);
  }
  out.size = rounded_up(out.size, out.align);
  return out;
}

std::optional<Layout> scalar_layout(const Type& type) {
  static constexpr std::pair<TypeTag, int64_t> kSizes[] = {
      {TypeTag::I8, 1},  {TypeTag::U8, 1},  {TypeTag::Bool, 1}, {TypeTag::I16, 2},   {TypeTag::U16, 2},
      {TypeTag::I32, 4}, {TypeTag::U32, 4}, {TypeTag::F32, 4},  {TypeTag::Char, 4},  {TypeTag::I64, 8},
      {TypeTag::U64, 8}, {TypeTag::F64, 8}, {TypeTag::Usize, 8}, {TypeTag::Str, 24},
  };
  for (const auto& [tag, size] : kSizes)
    if (type.is(tag)) return Layout{size, std::min<int64_t>(size, 8)};
  return std::nullopt;
}

// The bytes a C-like enum's tag needs for every discriminant it gives.
Layout tag_layout(const ast::EnumDef& def) {
  if (def.variants.size() <= 1) return Layout{0, 1};
  int64_t low = 0;
  int64_t high = static_cast<int64_t>(def.variants.size()) - 1;
  if (!def.discriminants.empty()) {
    low = *std::ranges::min_element(def.discriminants);
    high = *std::ranges::max_element(def.discriminants);
  }
  for (int64_t bytes : {1, 2, 4}) {
    const int64_t bits = bytes * 8;
    const bool fits = low < 0 ? (low >= -(int64_t{1} << (bits - 1)) && high < (int64_t{1} << (bits - 1)))
                              : high < (int64_t{1} << bits);
    if (fits) return Layout{bytes, bytes};
  }
  return Layout{8, 8};
}

}  // namespace

// Why the layout of `type` is not known, filled when none is given.
std::optional<std::pair<int64_t, int64_t>> MirGen::layout_of(const Type& type, std::string& why, int depth) const {
  auto answer = [](Layout l) { return std::optional<std::pair<int64_t, int64_t>>{{l.size, l.align}}; };
  auto nested = [&](const Type& inner) -> std::optional<Layout> {
    auto l = depth < 16 ? layout_of(inner, why, depth + 1) : std::nullopt;
    if (!l) return std::nullopt;
    return Layout{l->first, l->second};
  };
  if (auto scalar = scalar_layout(type)) return answer(*scalar);
  if (const auto* tuple = type.as<Type::Tuple>()) {
    std::vector<Layout> fields;
    for (const Type& e : tuple->elements) {
      auto l = nested(e);
      if (!l) return std::nullopt;
      fields.push_back(*l);
    }
    return answer(packed(fields));
  }
  if (const auto* array = type.as<Type::Array>()) {
    const auto* count = std::get_if<types::ArraySize::Literal>(&array->size.v);
    auto l = count ? nested(*array->element) : std::nullopt;
    if (!l) return std::nullopt;
    return answer(Layout{l->size * static_cast<int64_t>(count->count), l->align});
  }
  // A reference to text or a slice carries its length beside the address.
  auto wide = [](const Type& referent) { return referent.is(TypeTag::Str) || referent.is(TypeTag::Slice); };
  if (const auto* ref = type.as<Type::Ref>()) return answer(Layout{wide(*ref->referent) ? 16 : 8, 8});
  if (const auto* ptr = type.as<Type::Ptr>()) return answer(Layout{wide(*ptr->pointee) ? 16 : 8, 8});
  if (type.is(TypeTag::DynamicArray)) return answer(Layout{24, 8});
  const auto* named = type.as<Type::Named>();
  if (!named) {
    why = fmt::format("the layout of `{}`", type.display_name());
    return std::nullopt;
  }
  static constexpr std::pair<std::string_view, int64_t> kStandard[] = {
      {"String", 24}, {"Vec", 24}, {"VecDeque", 32}, {"HashMap", 48}, {"HashSet", 48},
      {"BTreeMap", 24}, {"BTreeSet", 24}, {"Box", 8}, {"Rc", 8}, {"Arc", 8}, {"isize", 8},
  };
  for (const auto& [name, size] : kStandard)
    if (named->name == name) return answer(Layout{size, 8});
  if (named->name == "Option" && named->args.size() == 1) {
    // Text, a vector, a box, a reference, `bool` and `char` have values no
    // `Some` holds, and `None` is one of them; a number needs a tag beside it.
    const Type& held = named->args.front();
    auto l = nested(held);
    if (!l) return std::nullopt;
    const bool niche = held.is(TypeTag::Bool) || held.is(TypeTag::Char) || held.is(TypeTag::Ref) ||
                       held.is(TypeTag::Str) || held.is(TypeTag::DynamicArray) ||
                       (held.as<Type::Named>() && held.as<Type::Named>()->name != "Option" &&
                        std::ranges::any_of(kStandard, [&](const auto& s) {
                          return s.first == held.as<Type::Named>()->name && s.first != "isize";
                        }));
    if (niche) return answer(*l);
    if (scalar_layout(held) || held.is(TypeTag::Tuple) && held.as<Type::Tuple>()->elements.empty())
      return answer(Layout{rounded_up(l->size + l->align, l->align), l->align});
    why = fmt::format("the layout of `{}`", type.display_name());
    return std::nullopt;
  }
  if (declarations_ && named->args.empty()) {
    if (const ast::Params* fields = declarations_->fields_of(named->name);
        fields && !(declarations_->type_params_of(named->name) && !declarations_->type_params_of(named->name)->empty())) {
      std::vector<Layout> laid;
      for (const auto& [field, text] : *fields) {
        std::optional<Type> t = declared_type(text);
        auto l = t ? nested(*t) : std::nullopt;
        if (!l) return std::nullopt;
        laid.push_back(*l);
      }
      return answer(packed(laid));
    }
    if (const ast::EnumDef* def = enum_named(named->name); def && def->generics.empty()) {
      const bool c_like = std::ranges::all_of(def->variants, [](const auto& v) { return v.second.empty(); });
      if (c_like) return answer(tag_layout(*def));
    }
  }
  why = fmt::format("the layout of `{}`", type.display_name());
  return std::nullopt;
}

std::optional<uint32_t> MirGen::lower_size_of(std::string_view name, const ast::Strings& type_args, size_t argc) {
  std::string_view query = name;
  for (std::string_view module : {"std::mem::", "core::mem::", "mem::"})
    if (query.starts_with(module)) query.remove_prefix(module.size());
  if ((query != "size_of" && query != "align_of") || argc != 0) return std::nullopt;
  if (query == name && program_defines(std::string(name))) return std::nullopt;
  const std::vector<Type> types_given = lower_type_args(type_args);
  std::string why;
  std::optional<std::pair<int64_t, int64_t>> layout;
  if (types_given.size() == 1) layout = layout_of(types_given.front(), why, 0);
  // A generic function's parameter is known in each instance, where the
  // code generator's own `size_of` answers.
  if (!layout && context_.is_generic()) {
    if (query == name) return std::nullopt;
    return lower_call(ast::Call{std::nullopt, std::string(query), {}, type_args, false}, take_id());
  }
  if (!layout) {
    report("E2006", fmt::format("Undefined function: `{}::<{}>()` is not known here{}", name,
                                fmt::join(type_args, ", "), why.empty() ? "" : fmt::format(" ({})", why)));
    return next_id_with_lit(0);
  }
  const uint32_t out = next_id_with_lit(query == "size_of" ? layout->first : layout->second);
  return make_slot(out, Type{Type::Usize{}});
}

}  // namespace kivo::middle::mir::gen

// Text methods that search from the end or stop after some matches:
// `rfind`, `rsplit_once`, `replacen` and `eq_ignore_ascii_case`.
//
// Needs: the receiver lowered as text, a `char` argument still a character
// (it is made the text of that character here).
// Guarantees: byte indices and pieces as Rust's gives them; a closure or a
// set of characters as the pattern is refused, never read as text.
#include <fmt/format.h>

#include "middle/mir/gen/gen_types.hpp"
#include "middle/mir/gen/mir_gen.hpp"

namespace kivo::middle::mir::gen {

std::optional<uint32_t> MirGen::lower_text_search(const std::string& m, const mir::IdList& ids, uint32_t id) {
  const bool rfind = m == "rfind" && ids.size() == 2;
  const bool rsplit_once = m == "rsplit_once" && ids.size() == 2;
  const bool replacen = m == "replacen" && ids.size() == 4;
  const bool same_text = m == "eq_ignore_ascii_case" && ids.size() == 2;
  if (!rfind && !rsplit_once && !replacen && !same_text) return std::nullopt;
  const uint32_t pattern = text_of_char(ids[1]);
  if (!ty::classify(types.get(pattern)).is(ty::ValueType::Kind::Str)) {
    report("E2008", fmt::format("Argument type mismatch: text's `{}` takes a `&str` or a `char` here", m));
    set(id, MirExpr::Lit{0}, ty::i64());
    return id;
  }
  if (same_text) {
    emit(MirStmt::Call{"kivo_str_eq_ignore_ascii_case", {ids[0], pattern}, {}, id});
    set_slot(id, ty::boolean());
    return id;
  }
  if (replacen) {
    emit(MirStmt::Call{"kivo_str_replacen", {ids[0], pattern, text_of_char(ids[2]), ids[3]}, {}, id});
    set_slot(id, ty::str());
    return id;
  }
  const auto [at, found] = searched_position("kivo_str_rfind", ids[0], pattern);
  if (rfind) return option_cell(found, Type{Type::Usize{}}, [&] { return at; });
  // `rsplit_once`: the text before the last match and the text after it.
  auto slice = [&](uint32_t from, uint32_t to) {
    uint32_t s = take_id();
    emit(MirStmt::Call{"kivo_str_slice", {ids[0], from, to}, {}, s});
    set_slot(s, ty::str());
    return s;
  };
  auto length = [&](uint32_t of) {
    uint32_t n = take_id();
    emit(MirStmt::Call{"host_str_len", {of}, {}, n});
    set_slot(n, ty::i64());
    return n;
  };
  const Type pair = Type::tuple({ty::str(), ty::str()});
  return option_cell(found, pair, [&] {
    uint32_t after = take_id();
    set(after, MirExpr::BinaryOp{at, "+", length(pattern)}, ty::i64());
    mir::IdList parts{slice(next_id_with_lit(0), at), slice(after, length(ids[0]))};
    uint32_t tuple = take_id();
    set(tuple, MirExpr::StackArray{2, std::move(parts)}, pair);
    return make_slot(tuple, pair);
  });
}

// A host search gives the byte index of the match, or -1 where there is none:
// that index, and whether there was a match.
std::pair<uint32_t, uint32_t> MirGen::searched_position(std::string_view host_search, uint32_t text,
                                                        uint32_t pattern) {
  uint32_t at = take_id();
  emit(MirStmt::Call{std::string(host_search), {text, pattern}, {}, at});
  set_slot(at, ty::i64());
  uint32_t found = take_id();
  set(found, MirExpr::BinaryOp{at, ">=", next_id_with_lit(0)}, ty::boolean());
  return {at, found};
}

}  // namespace kivo::middle::mir::gen

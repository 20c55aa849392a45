// Programs Rust refuses are refused here too, with a coded message, however
// they are built: run in the JIT, linked, or as WebAssembly. None may run to
// a value. Cases are grouped by the shape of the fault.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run_kivoc.hpp"

namespace {

namespace fs = std::filesystem;
using kivo::test::RunResult;

// One refused program. `what` only labels failures, `source` is the whole text of `t.k`, and
// `message` has to start a line of standard error, so it may stop before any detail the case does
// not pin down.
struct Case {
  std::string what;
  std::string source;
  std::string message;  // the diagnostic line, "error[E....]: ..." (a prefix of it)
};

// Runs each case as `t.k` in a fresh directory, once per way of building
// it, and expects status 1, nothing run, and the message among the lines of
// standard error.
void expect_refused_everywhere(const std::vector<Case>& cases) {
  // Argument lists for the three ways of building: run directly, link to `t`, and build for
  // wasm32-wasi. Their lengths 1, 3 and 5 must stay distinct, because the loop below tells the
  // builds apart by length alone when it labels a failure.
  const std::vector<std::vector<std::string>> builds = {
      {"t.k"}, {"t.k", "-o", "t"}, {"t.k", "-o", "t", "--target", "wasm32-wasi"}};
  // `mkdtemp` overwrites the six X's in place, so the template has to be a writable string that
  // ends in them. After the call `pattern` holds the real directory name, which is why `dir` is
  // made from it only afterwards.
  std::string pattern = (fs::temp_directory_path() / "kivo-refusals-XXXXXX").string();
  // A fatal assertion may stand here because the function returns void. It leaves this helper, not
  // the calling test, but the tests do nothing after the call. No directory exists at this point,
  // so nothing needs removing.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  for (const Case& c : cases) {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the compiler reads it. Opening it truncates, so nothing of the previous case's
    // program is left, and binary mode writes each `\n` as it stands.
    std::ofstream(dir / "t.k", std::ios::binary) << c.source;
    for (const auto& args : builds) {
      const RunResult r = kivo::test::run_kivoc(dir, args, "/dev/null");
      const std::string how = args.size() == 1 ? "run" : args.size() == 3 ? "linked" : "wasm";
      // The message must begin a line: the first line of the output, or one right after a newline.
      // The same text in the middle of a line does not count. The line may go on past the expected
      // text, and lines before it are passed over, which lets a case look for a `note:` further
      // down.
      const bool shown = r.err.starts_with(c.message) || r.err.find("\n" + c.message) != std::string::npos;
      // Exactly 1 is wanted, not just any failing status. This check and the two after it do not
      // stop the loop, so a single run reports each build that goes wrong, with the program's text
      // and what was printed.
      EXPECT_EQ(r.status, 1) << c.what << " (" << how << ")\n" << c.source << "\nstdout:\n" << r.out;
      EXPECT_TRUE(shown) << c.what << " (" << how << ")\n" << c.source << "\nexpected: " << c.message
                         << "\nstderr:\n" << r.err.substr(0, 2000);
      // A refusal may leave no output under either name. The check follows each build, the plain
      // run included. The directory is shared by the cases and outputs are not cleared between
      // them, so a file written by one wrongly accepted build also fails the checks after it: look
      // at the first failure.
      EXPECT_FALSE(fs::exists(dir / "t") || fs::exists(dir / "t.wasm")) << c.what << " (" << how << ")";
    }
  }
  // Reached even after failed expectations, as those do not return early, so the directory is
  // removed whether the cases pass or not.
  fs::remove_all(dir);
}

// The wording follows from where the statement stands. A `let`, `return`, `loop`, `break` or
// expression directly in the file or in a `mod` is outside of any function, and the message names
// none. A `break` or `continue` inside a function is reported as outside of a loop, with that
// function's name in parentheses.
TEST(KivocRefusals, StatementsWhereNoneMayStand) {
  // A loop around a closure or a nested function does not reach into its body. The `break` in `||
  // { break; }` is refused though the closure stands in a `loop`, while the `break` after `if n >
  // 3` in that same loop is in order. The closure has no name, so `main` is named instead; the
  // nested function is named as `g`, and the method as plain `f`, without its type.
  expect_refused_everywhere({
      {"a `let` at module level", "let x = 5;\nfn main() { println!(\"{}\", 1); }\n",
       "error[E1002]: Unexpected token: `let` outside of any function"},
      {"a print at module level", "fn main() { println!(\"{}\", 1); }\nprintln!(\"top\");\n",
       "error[E1002]: Unexpected token: an expression outside of any function"},
      {"a `return` at module level", "fn main() {}\nreturn 3;\n",
       "error[E1002]: Unexpected token: `return` outside of any function"},
      {"a `loop` at module level", "fn main() {}\nloop { }\n",
       "error[E1002]: Unexpected token: `loop` outside of any function"},
      {"a `break` at module level", "fn main() {}\nbreak;\n",
       "error[E1002]: Unexpected token: `break` outside of any function"},
      {"a statement in a module", "mod m { pub fn f() {} let y = 2; }\nfn main() { m::f(); }\n",
       "error[E1002]: Unexpected token: `let` outside of any function"},
      {"`break` in a function's body", "fn main() { let mut n = 0; n += 1; break; println!(\"{}\", n); }\n",
       "error[E1002]: Unexpected token: `break` outside of a loop (in function main)"},
      {"`continue` in a branch", "fn main() { let n = 0; if n == 0 { continue; } println!(\"{}\", n); }\n",
       "error[E1002]: Unexpected token: `continue` outside of a loop (in function main)"},
      {"`break` in a closure inside a loop",
       "fn main() { let mut n = 0; loop { let f = || { break; }; n += 1; if n > 3 { break; } } println!(\"{}\", n); }\n",
       "error[E1002]: Unexpected token: `break` outside of a loop (in function main)"},
      {"`break` in a function nested in a loop",
       "fn main() { loop { fn g() -> i64 { break; 1 } println!(\"{}\", g()); break; } }\n",
       "error[E1002]: Unexpected token: `break` outside of a loop (in function g)"},
      {"`break` in a method", "struct S;\nimpl S { fn f(&self) { break; } }\nfn main() { S.f(); }\n",
       "error[E1002]: Unexpected token: `break` outside of a loop (in function f)"},
  });
}

// Shifts and the bitwise `&` and `|` bind tighter here than `+`, `-` and `*`, the reverse of Rust,
// so a mix without parentheses could give another number. With `k` = 4, `1 << k - 1` is (1 << 4) -
// 1 = 15 by the grouping here and 1 << 3 = 8 by Rust's. Such a mix is refused rather than
// regrouped, and the message quotes both readings so that parentheses can settle it.
TEST(KivocRefusals, OperatorsRustGroupsTheOtherWay) {
  // With `a` = 5 and `b` = 3, `a + b & 12` would give 5 + 0 = 5 here and 8 & 12 = 8 in Rust; `16
  // >> 1 + 1` would give 9 and 4. The last case is refused although both groupings give 12 for `x`
  // = 3: the check goes by the grouping, not by the value. Its message quotes just the `x * 2 <<
  // 1` part of the condition, without `> 4`.
  expect_refused_everywhere({
      {"a shift beside a subtraction", "fn main() { let k = 4; println!(\"{}\", 1 << k - 1); }\n",
       "error[E1001]: Parse error: `1 << k - 1` groups as `(1 << k) - 1` here but as `1 << (k - 1)` in Rust"},
      {"an addition beside an and", "fn main() { let (a, b) = (5, 3); println!(\"{}\", a + b & 12); }\n",
       "error[E1001]: Parse error: `a + b & 12` groups as `a + (b & 12)` here but as `(a + b) & 12` in Rust"},
      {"a subtraction beside an or", "fn main() { let a = 5; println!(\"{}\", a - 1 | 8); }\n",
       "error[E1001]: Parse error: `a - 1 | 8` groups as `a - (1 | 8)` here but as `(a - 1) | 8` in Rust"},
      {"an addition under a shift", "fn main() { println!(\"{}\", 1 + 2 << 3); }\n",
       "error[E1001]: Parse error: `1 + 2 << 3` groups as `1 + (2 << 3)` here but as `(1 + 2) << 3` in Rust"},
      {"an addition over a right shift", "fn main() { println!(\"{}\", 16 >> 1 + 1); }\n",
       "error[E1001]: Parse error: `16 >> 1 + 1` groups as `(16 >> 1) + 1` here but as `16 >> (1 + 1)` in Rust"},
      {"a product beside a shift in a condition",
       "fn main() { let x = 3; if x * 2 << 1 > 4 { println!(\"big\"); } }\n",
       "error[E1001]: Parse error: `x * 2 << 1` groups as `x * (2 << 1)` here but as `(x * 2) << 1` in Rust"},
  });
}

// Each of these is found while parsing, hence the `Parse error:` in the messages. A character
// literal holds one character, and a number given straight to a `let` with a declared integer type
// is checked against that type there and then.
TEST(KivocRefusals, CharacterAndNumberLiteralsThatCannotBe) {
  // A minus counts as part of the number when the range is checked, so for `u64` the message
  // quotes `-1`, not 1. The value 200 would fit a `u8` but passes the 127 that ends `i8`. Only the
  // `i8` case pins the range in words; the `u8` and `u64` ones stop after the type.
  expect_refused_everywhere({
      {"text in single quotes", "fn main() { let face = '(-_)'; println!(\"{}\", face); }\n",
       "error[E1017]: Parse error: Invalid character literal: `'(-_)'` holds 4 characters"},
      {"a u8 given an i64's largest value", "fn main() { let x: u8 = 9223372036854775807; println!(\"{}\", x); }\n",
       "error[E2002]: Parse error: Type mismatch: the literal `9223372036854775807` does not fit `u8`"},
      {"an i8 given 200", "fn main() { let y: i8 = 200; println!(\"{}\", y); }\n",
       "error[E2002]: Parse error: Type mismatch: the literal `200` does not fit `i8`, whose values run from -128 to 127"},
      {"a u64 given -1", "fn main() { let z: u64 = -1; println!(\"{}\", z); }\n",
       "error[E2002]: Parse error: Type mismatch: the literal `-1` does not fit `u64`"},
  });
}

// A literal takes the type of the place it is given to, wherever that is,
// and one its type has no value for is refused there.
TEST(KivocRefusals, LiteralsOutsideTheirPlacesType) {
  // Common tail of the `u8` cases, with the range included. What stands before it differs: a
  // literal refused for its own suffix carries `Parse error:`, one refused for the type of the
  // place around it does not, so that part is written out in each case.
  const std::string u8_range = "does not fit `u8`, whose values run from 0 to 255";
  // Arithmetic on literals is checked at each step: `200 + 100 - 100` ends at 200, which fits a
  // `u8`, but reaches 300 on the way and is refused. A shift must stay below the width, so `1 <<
  // 8` fails for 8 bits. The literal's type can also come from the other side of a comparison, or
  // from a method's receiver: in `x.wrapping_add(300)` the sum may wrap, the argument may not.
  // `-129i8` is reported as `129`, without its minus.
  expect_refused_everywhere({
      {"a u8 field", "struct P { a: u8 }\nfn main() { let p = P { a: 256 }; println!(\"{}\", p.a); }\n",
       "error[E2002]: Type mismatch: the literal `256` " + u8_range},
      {"an i8 argument", "fn f(x: i8) -> i8 { x }\nfn main() { println!(\"{}\", f(-129)); }\n",
       "error[E2002]: Type mismatch: the literal `-129` does not fit `i8`, whose values run from -128 to 127"},
      {"a u32 argument given -1", "fn f(x: u32) -> u32 { x }\nfn main() { println!(\"{}\", f(-1)); }\n",
       "error[E2002]: Type mismatch: the literal `-1` does not fit `u32`"},
      {"a u16 result", "fn g() -> u16 { 70000 }\nfn main() { println!(\"{}\", g()); }\n",
       "error[E2002]: Type mismatch: the literal `70000` does not fit `u16`"},
      {"an element of a u8 array", "fn main() { let a: [u8; 2] = [1, 300]; println!(\"{:?}\", a); }\n",
       "error[E2002]: Type mismatch: the literal `300` " + u8_range},
      {"an element of a u8 vector", "fn main() { let v: Vec<u8> = vec![1, 300]; println!(\"{:?}\", v); }\n",
       "error[E2002]: Type mismatch: the literal `300` " + u8_range},
      {"a u8 method's argument", "fn main() { let x: u8 = 5; println!(\"{}\", x.wrapping_add(300)); }\n",
       "error[E2002]: Type mismatch: the literal `300` " + u8_range},
      {"compared with a u8", "fn main() { let b: u8 = 5; println!(\"{}\", b == 300); }\n",
       "error[E2002]: Type mismatch: the literal `300` " + u8_range},
      {"assigned to a u8", "fn main() { let mut x: u8 = 5; x = 256; println!(\"{}\", x); }\n",
       "error[E2002]: Type mismatch: the literal `256` " + u8_range},
      {"a u8 suffix", "fn main() { let x = 300u8; println!(\"{}\", x); }\n",
       "error[E2002]: Parse error: Type mismatch: the literal `300` " + u8_range},
      {"a negated u8 suffix", "fn main() { let x = -1u8; println!(\"{}\", x); }\n",
       "error[E2002]: Parse error: Type mismatch: the literal `-1` " + u8_range},
      {"an i8 suffix negated past its range", "fn main() { let x = -129i8; println!(\"{}\", x); }\n",
       "error[E2002]: Parse error: Type mismatch: the literal `129` does not fit `i8`"},
      {"a sum of literals past u8", "fn main() { let y: u8 = 200 + 100; println!(\"{}\", y); }\n",
       "error[E2002]: Type mismatch: arithmetic on literals reaching 300 overflows `u8`"},
      {"a sum past u8 and back", "fn main() { let y: u8 = 200 + 100 - 100; println!(\"{}\", y); }\n",
       "error[E2002]: Type mismatch: arithmetic on literals reaching 300 overflows `u8`"},
      {"a u8 shifted past its width", "fn main() { let y: u8 = 1 << 8; println!(\"{}\", y); }\n",
       "error[E2002]: Type mismatch: a shift by 8 bits overflows `u8`"},
  });
}

// A literal cast with `as`, or written with a suffix, is a number of that
// type, not a value converted to it: `300u32 as u8` wraps, `300 as u8` is refused.
TEST(KivocRefusals, LiteralsOutsideTheTypeTheirCastGives) {
  // Both ends of this range matter below: 128 is one too many as it stands, while -128 is a value
  // of the type, so whether the minus belongs to the literal decides the outcome.
  const std::string i8_range = "does not fit `i8`, whose values run from -128 to 127";
  // `0x80` is reported in decimal, as 128. In `-(128 as i8)` the cast comes first, so 128 is
  // judged without the minus and refused. 9223372036854775808 is one past the largest `i64`.
  // Behind the alias `U`, or written `-(1)`, the refusal lacks the `Parse error:` that `-1 as u64`
  // and `(-1) as u64` carry. The constant fails with E2003 under its own name, since its value is
  // computed as a constant, and the literal is not quoted.
  expect_refused_everywhere({
      {"a literal cast to u8", "fn main() { println!(\"{}\", 300 as u8); }\n",
       "error[E2002]: Type mismatch: the literal `300` does not fit `u8`"},
      {"a hex literal cast to i8", "fn main() { let v = 0x80 as i8; println!(\"{}\", v); }\n",
       "error[E2002]: Type mismatch: the literal `128` " + i8_range},
      {"a negated literal cast to u64", "fn main() { let v = -1 as u64; println!(\"{}\", v); }\n",
       "error[E2002]: Parse error: Type mismatch: the literal `-1` does not fit `u64`"},
      {"a negated literal in parentheses cast to u64", "fn main() { let v = (-1) as u64; println!(\"{}\", v); }\n",
       "error[E2002]: Parse error: Type mismatch: the literal `-1` does not fit `u64`"},
      {"a negated literal cast below i8", "fn main() { let v = -129 as i8; println!(\"{}\", v); }\n",
       "error[E2002]: Parse error: Type mismatch: the literal `-129` " + i8_range},
      {"i64's least value cast to u64", "fn main() { let v = -9223372036854775808 as u64; println!(\"{}\", v); }\n",
       "error[E2002]: Parse error: Type mismatch: the literal `-9223372036854775808` does not fit `u64`"},
      {"a literal past i64 cast to i64", "fn main() { let v = 9223372036854775808 as i64; println!(\"{}\", v); }\n",
       "error[E2002]: Type mismatch: the literal `9223372036854775808` does not fit `i64`"},
      {"i8's suffix on 128 without a minus", "fn main() { let v = 128i8; println!(\"{}\", v); }\n",
       "error[E2002]: Type mismatch: the literal `128` " + i8_range},
      {"a negated cast of 128 to i8", "fn main() { let v = -(128 as i8); println!(\"{}\", v); }\n",
       "error[E2002]: Type mismatch: the literal `128` " + i8_range},
      {"a negated literal cast to an alias of u64", "type U = u64;\nfn main() { let v = -1 as U; println!(\"{}\", v); }\n",
       "error[E2002]: Type mismatch: the literal `-1` does not fit `u64`"},
      {"a negated parenthesised literal cast to u64", "fn main() { let v = -(1) as u64; println!(\"{}\", v); }\n",
       "error[E2002]: Type mismatch: the literal `-1` does not fit `u64`"},
      {"a constant's literal cast to u8", "const X: u8 = 300 as u8;\nfn main() { println!(\"{}\", X); }\n",
       "error[E2003]: Const evaluation error: computing constant `X` overflows its type u8"},
  });
}

// These cases look for the `note:` line, which names the function the fault is in, and pin no
// error code. Types appear in it as they are printed for the user, such as `[i64; 2]` or `(P, P)`,
// so a change in how types are printed shows up here as well.
TEST(KivocRefusals, OperatorsOnValuesThatHaveNone) {
  expect_refused_everywhere({
      {"`-` on a u32", "fn main() { let a: u32 = 5; let b = -a; println!(\"{}\", b); }\n",
       "note: in `main`: cannot apply unary operator `-` to type `u32`"},
      {"`-` on a struct without a negation",
       "struct P { x: i64 }\nfn main() { let p = P { x: 1 }; let q = -p; println!(\"{}\", q.x); }\n",
       "note: in `main`: cannot apply unary operator `-` to type `P`"},
      {"`-` on an array", "fn main() { let a = [1, 2]; let b = -a; println!(\"{}\", b[0]); }\n",
       "note: in `main`: cannot apply unary operator `-` to type `[i64; 2]`"},
      {"a method called on a function's name",
       "fn f() -> i64 { 3 }\nfn main() { let x = f.len(); println!(\"{}\", x); }\n",
       "note: in `main`: no method `len` on the function `f`: call the function, `f()`"},
      {"a field read on a tuple of structs",
       "struct P { x: i64 }\nfn main() { let t = (P { x: 1 }, P { x: 2 }); println!(\"{}\", t.x); }\n",
       "note: in `main`: no field `x` on the tuple `(P, P)`"},
      {"`[0]` on a tuple", "fn main() { let t = (1, 2); println!(\"{}\", t[0]); }\n",
       "note: in `main`: cannot index into the tuple `(i64, i64)`"},
      {"`[0]` on a tuple's number", "fn main() { let t = (1, 2); println!(\"{}\", t.0[0]); }\n",
       "note: in `main`: Type mismatch: expected [_], found i64"},
      {"`?` in a function giving i64",
       "fn f(o: Option<i64>) -> i64 { let x = o?; x }\nfn main() { println!(\"{}\", f(Some(1))); }\n",
       "note: in `f`: the `?` operator can only be used in a function that returns `Option` or `Result`"},
      {"`??` on an option of a number",
       "fn f(o: Option<i64>) -> Option<i64> { let x = o??; Some(x) }\nfn main() { println!(\"{:?}\", f(Some(1))); }\n",
       "note: in `f`: the `?` operator applies to an `Option` or a `Result`, not to `i64`"},
  });
}

// The place fixes the type: a variable declared as an option, a float field, and a struct literal
// as a whole, which must name each field of the struct and no other.
TEST(KivocRefusals, ValuesOfAnotherTypeThanTheirPlace) {
  // `Account { id: 1, balance: 5 }` has two faults, the unknown `balance` and the missing `owner`;
  // the unknown field is the one the message must name. The case after it has the missing field
  // alone. In the first case `o = 5` is refused at the assignment, since the `match` that follows
  // would otherwise take a plain 5 for an option.
  expect_refused_everywhere({
      {"a number assigned to an option, then matched",
       "fn main() { let mut o: Option<i64> = None; o = 5; match o { Some(v) => println!(\"{}\", v), None => "
       "println!(\"none\") } }\n",
       "error[E2008]: Argument type mismatch: `5` is a number, but `o` is declared `Option<i64>`"},
      {"a float field given a bool",
       "struct P { x: f64 }\nfn main() { let p = P { x: true }; println!(\"{}\", p.x); }\n",
       "note: in `main`: Type mismatch: expected f64, found bool"},
      {"a struct literal naming a field the struct lacks",
       "struct Account { id: i64, owner: i64 }\nfn main() { let a = Account { id: 1, balance: 5 }; println!(\"{}\", "
       "a.id); }\n",
       "error[E2012]: Undefined field: struct `Account` has no field `balance`"},
      {"a struct literal leaving a field out",
       "struct Account { id: i64, owner: i64 }\nfn main() { let a = Account { id: 1 }; println!(\"{}\", a.id); }\n",
       "error[E2031]: Missing struct field: `owner` in a `Account` literal"},
  });
}

// Text, collections, options, results and structs are held by address: one
// stored where a number is declared would print the address, and a number
// stored where one of them is declared would be read as one.
TEST(KivocRefusals, ValuesOfAnotherKindThanTheirPlace) {
  // What follows has a fixed shape: the value, the kind it is of, the place, and the type declared
  // there. Expectations that stop at `is declared` leave open how that type is spelled, as they do
  // for a `String`.
  const std::string mismatch = "error[E2008]: Argument type mismatch: ";
  // A value is named by its source where that is short: `s`, `5`, `Some(...)`, `id(...)`. Others
  // are `the value`, and the text within `Ok` is `the value inside`. `[7; 2]` counts as 2
  // elements, though one is written. The check reaches through an `if` to the branch with the
  // wrong length, and through `id`, whose result is a number because its argument 5 is. Where both
  // `P::new` and `p.add` get a wrong argument, just the first is expected.
  expect_refused_everywhere({
      {"let: an array literal shorter than its declared length",
       "fn main() { let a: [i32; 4] = [1, 2, 3]; println!(\"{:?}\", a); }\n",
       "error[E2002]: Type mismatch: `a` is declared `[i32; 4]`, an array of 4 elements, but its literal has 3"},
      {"let: an array literal longer than its declared length",
       "fn main() { let b: [u8; 2] = [1, 2, 3]; println!(\"{:?}\", b); }\n",
       "error[E2002]: Type mismatch: `b` is declared `[u8; 2]`, an array of 2 elements, but its literal has 3"},
      {"result: an array literal shorter than the declared result",
       "fn mk(x: i64) -> [i64; 4] { [x, x, x] }\nfn main() { println!(\"{:?}\", mk(1)); }\n",
       "error[E2002]: Type mismatch: the function's result is declared `[i64; 4]`, an array of 4 elements, but its "
       "literal has 3"},
      {"argument: an array repeat of another length",
       "fn last(a: [i32; 3]) -> i32 { a[2] }\nfn main() { println!(\"{}\", last([7; 2])); }\n",
       "error[E2002]: Type mismatch: parameter `a` of `last` is declared `[i32; 3]`, an array of 3 elements, but its "
       "literal has 2"},
      {"let: an `if` branch giving a shorter array",
       "fn main() { let c = 2 > 1; let a: [i32; 3] = if c { [1, 2, 3] } else { [1, 2] }; println!(\"{:?}\", a); }\n",
       "error[E2002]: Type mismatch: `a` is declared `[i32; 3]`, an array of 3 elements, but its literal has 2"},
      {"field: an array literal longer than the field's",
       "struct P { a: [i32; 2] }\nfn main() { let p = P { a: [1, 2, 3] }; println!(\"{}\", p.a[1]); }\n",
       "error[E2002]: Type mismatch: field `a` of `P` is declared `[i32; 2]`, an array of 2 elements, but its literal "
       "has 3"},
      {"let: text as a number", "fn main() { let s = String::from(\"hello\"); let n: i64 = s; println!(\"{}\", n); }\n",
       mismatch + "`s` is text, but `n` is declared `i64`"},
      {"let: an option as a number", "fn main() { let o = Some(5); let x: i64 = o; println!(\"{}\", x); }\n",
       mismatch + "`o` is an `Option`, but `x` is declared `i64`"},
      {"let: text as a bool",
       "fn main() { let b: bool = 5.to_string(); if b { println!(\"t\"); } }\n",
       mismatch + "the value is text, but `b` is declared `bool`"},
      {"let: a length as text", "fn main() { let s: String = \"abc\".len(); println!(\"{}\", s); }\n",
       mismatch + "the value is a number, but `s` is declared"},
      {"let: a count as text", "fn main() { let c: String = \"a b\".chars().count(); println!(\"{}\", c); }\n",
       mismatch + "the value is a number, but `c` is declared"},
      {"let: a vector as text", "fn main() { let v = vec![1, 2]; let s: String = v; println!(\"{}\", s); }\n",
       mismatch + "`v` is an array or vector, but `s` is declared"},
      {"let: a struct as a number",
       "struct P { n: i64 }\nfn main() { let p = P { n: 1 }; let n: i64 = p; println!(\"{}\", n); }\n",
       mismatch + "`p` is a struct or enum, but `n` is declared `i64`"},
      {"assignment: text into a number",
       "fn main() { let mut n: i64 = 0; let s = String::from(\"a\"); n = s; println!(\"{}\", n); }\n",
       mismatch + "`s` is text, but `n` is declared `i64`"},
      {"assignment: a number into text the library made",
       "fn main() { let mut s = String::new(); s = 5; println!(\"{}\", s); }\n",
       mismatch + "`5` is a number, but `s` is declared"},
      {"assignment: a number into an option", "fn main() { let mut o = Some(1); o = 5; println!(\"{:?}\", o); }\n",
       mismatch + "`5` is a number, but `o` is declared `Option<i64>`"},
      {"argument: text", "fn f(x: i64) -> i64 { x + 1 }\nfn main() { println!(\"{}\", f(String::from(\"a\"))); }\n",
       mismatch + "the value is text, but parameter `x` of `f` is declared `i64`"},
      {"argument: an option", "fn f(x: i64) -> i64 { x + 1 }\nfn main() { println!(\"{}\", f(Some(4))); }\n",
       mismatch + "`Some(...)` is an `Option`, but parameter `x` of `f` is declared `i64`"},
      {"argument: text and an option to an associated function and a method",
       "struct P { n: i64 }\nimpl P {\n  fn new(n: i64) -> P { P { n } }\n  fn add(&self, k: i64) -> i64 { self.n + k }\n}\n"
       "fn main() { let p = P::new(String::from(\"a\")); println!(\"{}\", p.add(Some(3))); }\n",
       mismatch + "the value is text, but parameter `n` of `P::new` is declared `i64`"},
      {"return: text from a number's function", "fn g() -> i64 { String::from(\"a\") }\nfn main() { println!(\"{}\", g()); }\n",
       mismatch + "the value is text, but the function's result is declared `i64` (in function g)"},
      {"return: a number from a text's function", "fn h() -> String { 5 }\nfn main() { println!(\"{}\", h()); }\n",
       "note: in `h`: Cannot use string as integer: expected str, found i64"},
      {"field: text for a number",
       "struct P { n: i64 }\nfn main() { let p = P { n: String::new() }; println!(\"{}\", p.n); }\n",
       mismatch + "the value is text, but field `n` of `P` is declared `i64`"},
      {"push: text onto numbers",
       "fn main() { let mut v: Vec<i64> = Vec::new(); v.push(String::from(\"a\")); println!(\"{:?}\", v); }\n",
       mismatch + "the value is text, but an element of the vector is declared `i64`"},
      {"push: a number onto texts",
       "fn main() { let mut v: Vec<String> = Vec::new(); v.push(5); println!(\"{:?}\", v); }\n",
       mismatch + "`5` is a number, but an element of the vector is declared"},
      {"payload: a number in an option of text",
       "fn main() { let o: Option<String> = Some(5); println!(\"{:?}\", o); }\n",
       mismatch + "`5` is a number, but `o` is declared"},
      {"payload: text in a result of a number",
       "fn main() { let r: Result<i64, String> = Ok(\"x\".to_string()); println!(\"{:?}\", r); }\n",
       mismatch + "the value inside is text, but `r` is declared"},
      {"payload: a number as a result's text error",
       "fn main() { let r: Result<i64, String> = Err(5); println!(\"{:?}\", r); }\n",
       mismatch + "`5` is a number, but `r` is declared"},
      {"payload: an option where a result is declared",
       "fn main() { let r: Result<i64, String> = Some(5); println!(\"{:?}\", r); }\n",
       mismatch + "`Some(...)` is an `Option`, but `r` is declared"},
      {"closure body: text as a number",
       "fn main() { let c = |x: i64| { let s: i64 = \"x\"; s + x }; println!(\"{}\", c(1)); }\n",
       "note: in `main`: Cannot use string as integer: expected i64, found str"},
      {"generic: a number through `id` as text",
       "fn id<T>(x: T) -> T { x }\nfn main() { let t: String = id(5); println!(\"{}\", t); }\n",
       mismatch + "`id(...)` is a number, but `t` is declared"},
  });
}

// A body's value is its last expression written without `;`. A body that is empty, or that ends in
// a `let`, a `while`, a `for` or an expression closed by `;`, gives `()`. This must agree with the
// declared result both ways: `()` is refused where a value is declared, and `return 0;` where
// nothing is.
TEST(KivocRefusals, BodiesThatGiveNoValueForTheirResult) {
  // In `sum(4)` the loop adds 0 + 1 + 2 + 3 = 6 into `s`, but the body ends in the `for`, so its
  // result would be `()`. A `loop` left by a bare `break` gives `()` likewise. `Self` and `&P` are
  // both printed as `P`. A generic function is judged by its declaration, so the message says `T`
  // although the callers pass integers. Cases that stop at `Type mismatch` leave the types open.
  expect_refused_everywhere({
      {"`-> Self` with an empty body",
       "struct P { x: i64 }\nimpl P { fn new() -> Self {} }\nfn main() { let p = P::new(); println!(\"{}\", p.x); }\n",
       "note: in `P::new`: Type mismatch: expected P, found ()"},
      {"`-> &T` with an empty body",
       "struct P { x: i64 }\nfn g(p: &P) -> &P {}\nfn main() { let p = P { x: 1 }; println!(\"{}\", g(&p).x); }\n",
       "note: in `g`: Type mismatch: expected P, found ()"},
      {"`main` giving i64 that ends in a `let`", "fn main() -> i64 { let x = 5; }\n",
       "note: in `main`: Type mismatch: expected i64, found ()"},
      {"`return 0;` in a `main` that gives nothing", "fn main() { println!(\"a\"); return 0; }\n",
       "note: in `main`: Type mismatch: expected (), found i64"},
      {"a bare `return` in a function giving i64",
       "fn f(x: i64) -> i64 { if x > 0 { return; } x }\nfn main() { println!(\"{}\", f(1)); }\n",
       "note: in `f`: Type mismatch"},
      {"a value closed by `;`", "fn f() -> i64 { 5; }\nfn main() { println!(\"{}\", f()); }\n",
       "note: in `f`: Type mismatch: expected i64, found ()"},
      {"`main` giving i64 that ends in a print", "fn main() -> i64 { println!(\"a\"); }\n",
       "note: in `main`: Type mismatch: expected i64, found ()"},
      {"a `String` result after a `let`", "fn g() -> String { let s = String::new(); }\nfn main() { println!(\"{}\", g()); }\n",
       "note: in `g`: Type mismatch"},
      {"a method whose field read is closed by `;`",
       "struct P { x: i64 }\nimpl P { fn get(&self) -> i64 { self.x; } }\nfn main() { println!(\"{}\", P { x: 1 }.get()); }\n",
       "note: in `P::get`: Type mismatch: expected i64, found ()"},
      {"`main` giving i64 with an empty body", "fn main() -> i64 {}\n",
       "note: in `main`: Type mismatch: expected i64, found ()"},
      {"`main` giving i64 that ends in a `while`",
       "fn main() -> i64 {\n    let mut s = 0;\n    while s < 10 { s += 3; }\n}\n",
       "note: in `main`: Type mismatch: expected i64, found ()"},
      {"a sum that ends in a `for`",
       "fn sum(n: i64) -> i64 {\n    let mut s = 0;\n    for i in 0..n { s += i; }\n}\nfn main() { println!(\"{}\", sum(4)); }\n",
       "note: in `sum`: Type mismatch: expected i64, found ()"},
      {"a `loop` left by a `break` without a value",
       "fn f(n: i64) -> i64 {\n    let mut k = 0;\n    loop { k += 1; if k > n { break; } }\n}\nfn main() { println!(\"{}\", f(2)); }\n",
       "note: in `f`: Type mismatch"},
      {"a result that ends in `while let`",
       "fn total(mut v: Vec<i64>) -> Result<i64, String> {\n    let mut s = 0;\n    while let Some(x) = v.pop() { s += x; }\n}\n"
       "fn main() { println!(\"{:?}\", total(vec![1, 2])); }\n",
       "note: in `total`: Type mismatch"},
      {"a generic result after a print closed by `;`",
       "fn first<T: Copy + std::fmt::Debug>(xs: &[T]) -> T {\n    let x = xs[0];\n    println!(\"{:?}\", x);\n}\n"
       "fn main() { println!(\"{}\", first(&[4, 5])); }\n",
       "note: in `first`: Type mismatch: expected T, found (): the body ends without a value"},
      {"a generic result that ends in a `for`",
       "fn largest<T: PartialOrd + Copy>(xs: &[T]) -> T {\n    let mut best = xs[0];\n"
       "    for &x in xs.iter() { if x > best { best = x; } }\n}\nfn main() { println!(\"{}\", largest(&[1, 3, 2])); }\n",
       "note: in `largest`: Type mismatch: expected T, found (): the body ends without a value"},
      {"a generic result given by a call that gives nothing",
       "fn note() {}\nfn show<T>(x: T) -> T {\n    note()\n}\nfn main() { show(1); }\n",
       "note: in `show`: Type mismatch: expected T, found ()"},
  });
}

// A body that gives nothing (a loop's, the branch of an `if` without
// `else`, a function's without a result) whose last expression is written
// without `;` and gives a value.
TEST(KivocRefusals, ValuesLeftWhereNoneMayStand) {
  // Opening of the cases whose fault is in `main`. The rest of the line gives the type of the
  // value left over and the kind of body it ends. The case with its fault in `f` spells out the
  // whole line itself.
  const std::string mismatch = "note: in `main`: Type mismatch: expected (), found ";
  // In the program with two loops both bodies end in a value, and the line expected is the first
  // loop's, whose `i > 2` is a `bool`, not the one for the pair `(i, i)`. `if c { 5 }` is refused
  // though more code follows it: without an `else` there is no value to give when `c` is false, so
  // the branch may give none either. The final `g()` in `main` falls under the same rule as `x *
  // 2` in `f`; a `;` after either would drop the value.
  expect_refused_everywhere({
      {"a sum as a `for` body's last expression",
       "fn main() {\n    let mut s = 0;\n    for i in 0..10 {\n        s = s + i;\n        s\n    }\n    println!(\"{}\", s);\n}\n",
       mismatch + "i64: a `for` body ends in a value without `;`"},
      {"a count as a `while` body's last expression",
       "fn main() {\n    let mut i = 0;\n    while i < 3 {\n        i += 1;\n        i * 1000\n    }\n}\n",
       mismatch + "i64: a `while` body ends in a value without `;`"},
      {"a `loop` body's last expression",
       "fn main() {\n    let mut n = 0;\n    loop {\n        n += 1;\n        if n > 3 { break; }\n        n\n    }\n}\n",
       mismatch + "i64: a `loop` body ends in a value without `;`"},
      {"a comparison and a pair as loop bodies' last expressions",
       "fn main() {\n    let mut out: Vec<i64> = Vec::new();\n    for i in 0..3 {\n        out.push(i);\n        i > 2\n    }\n"
       "    for i in 0..3 { (i, i) }\n}\n",
       mismatch + "bool: a `for` body ends in a value without `;`"},
      {"a number in an `if` without `else`",
       "fn main() {\n    let c = true;\n    if c { 5 }\n    println!(\"x\");\n}\n",
       mismatch + "i64: the branch of an `if` without `else` ends in a value without `;`"},
      {"a product as the last expression of a function without a result",
       "fn f(x: i64) {\n    x * 2\n}\nfn main() { f(3); }\n",
       "note: in `f`: Type mismatch: expected (), found i64: the body of `f`, which gives nothing, ends in a value"},
      {"a call that gives a number, last in `main`",
       "fn g() -> i64 { 4 }\nfn main() {\n    println!(\"a\");\n    g()\n}\n",
       mismatch + "i64: the body of `main`, which gives nothing, ends in a value"},
  });
}

// A `macro_rules!` macro is known from its definition on: a use above it
// names nothing, and a use between two definitions of one name would take
// the later one.
TEST(KivocRefusals, MacrosUsedOutOfTheirDefinitionsOrder) {
  // Cut off after `before its`, so the end of the sentence is not pinned. The macro's name is part
  // of the text, so a case that uses this constant has to call its macro `twice`.
  const std::string before = "error[E3001]: cannot find macro `twice` in this scope: it is used before its";
  // Order means position in the source: it does not help that `main`, which calls `f`, stands
  // below the definition. The same goes inside a `mod`, and for a use within the arguments of
  // `println!`. The program with two definitions is valid Rust, where `a` takes the first `m` and
  // `main` the second, printing `1 2`. It is refused as unsupported, because giving `a` the later
  // definition would print `2 2`.
  expect_refused_everywhere({
      {"a use in a function above the definition",
       "fn f() -> i64 { twice!(21) }\nmacro_rules! twice { ($x:expr) => { $x * 2 } }\nfn main() { println!(\"{}\", f()); }\n",
       before},
      {"a use above the definition inside a module",
       "mod m {\n    pub fn f() -> i64 { twice!(21) }\n    macro_rules! twice { ($x:expr) => { $x * 2 } }\n}\n"
       "fn main() { println!(\"{}\", m::f()); }\n",
       before},
      {"a use inside another macro's arguments",
       "fn main() { println!(\"{}\", twice!(1)); }\nmacro_rules! twice { ($x:expr) => { $x * 2 } }\n", before},
      {"a use between two definitions of the name",
       "macro_rules! m { () => { 1 } }\nfn a() -> i64 { m!() }\nmacro_rules! m { () => { 2 } }\n"
       "fn main() { println!(\"{} {}\", a(), m!()); }\n",
       "error[E4004]: Unsupported feature: the macro `m` is defined again after a use"},
  });
}

// The `else` of a `let ... else` that runs to its end leaves the pattern's
// names without a value: the code after it read whatever was there.
TEST(KivocRefusals, LetElseThatRunsToItsEnd) {
  // The `else` has to leave the code after it, for instance by `return`, `break` or a panic. The
  // message carries `Parse error:`, so the block is judged as it is written, before anything runs.
  const std::string refused = "error[E2002]: Parse error: Type mismatch: the `else` of a `let ... else` runs to its end";
  // Both programs would take the `else` when run: `f(None)` has no `Some` to match, and `first()`
  // of an empty vector is `None`. Going on would read `x`, or add `a` and `b`, with no value in
  // them. Printing is not leaving, so a `println!` alone counts the same as an empty block.
  expect_refused_everywhere({
      {"an `else` that only prints",
       "fn f(o: Option<i32>) -> i32 { let Some(x) = o else { println!(\"none\"); }; x }\n"
       "fn main() { println!(\"{}\", f(None)); }\n",
       refused},
      {"an empty `else`",
       "fn main() { let v: Vec<(i32, i32)> = Vec::new(); let Some((a, b)) = v.first() else {}; println!(\"{}\", a + b); }\n",
       refused},
  });
}

// An impl of the program's trait without a method the trait leaves to its
// impls: a call through a `dyn` of it found nothing to run.
TEST(KivocRefusals, ImplsThatLeaveOutATraitMethod) {
  // `bump` and `get` have no body, so each impl owes them. `twice` has one, and an impl may leave
  // it out, but that body calls `bump` and so relies on what the impl supplies.
  const std::string counter = "trait Counter { fn bump(&mut self, by: i64); fn get(&self) -> i64; "
                              "fn twice(&mut self) { self.bump(2); } }\nstruct C { n: i64 }\n";
  // The impl itself is checked, not the calls made. The first program reaches the missing `bump`
  // through a `Box<dyn Counter>`. The last has no `dyn`, gets to `bump` only by way of `twice` and
  // does not call `get`, yet both are named, in the trait's order. An associated type is owed in
  // the same way: a `get` that returns `u32` does not stand in for `type Out = u32;`.
  expect_refused_everywhere({
      {"a method called through `dyn`",
       counter + "impl Counter for C { fn get(&self) -> i64 { self.n } }\n"
                 "fn main() { let mut c: Box<dyn Counter> = Box::new(C { n: 0 }); c.bump(3); println!(\"{}\", c.get()); }\n",
       "error[E2017]: Missing concept implementation: `impl Counter for C` does not define `bump`, which the trait "
       "leaves to its impls"},
      {"an associated type",
       "trait Source { type Out; fn get(&self) -> Self::Out; }\nstruct S;\nimpl Source for S { fn get(&self) -> u32 { 7 } }\n"
       "fn main() { println!(\"{}\", S.get()); }\n",
       "error[E2017]: Missing concept implementation: `impl Source for S` does not define `type Out`"},
      {"two methods, one only a default calls",
       counter + "impl Counter for C {}\nfn main() { let mut c = C { n: 0 }; c.twice(); println!(\"{}\", c.n); }\n",
       "error[E2017]: Missing concept implementation: `impl Counter for C` does not define `bump`, `get`"},
  });
}

// A `match` whose arms without a guard leave some value to no arm; the
// message names values no arm takes.
TEST(KivocRefusals, MatchesThatLeaveOutACase) {
  // The list of missed values follows, written as patterns, joined by `and` and, from three on, by
  // commas as well. Arms with those very patterns would complete the `match`.
  const std::string missing = "error[E2001]: Typecheck failed: non-exhaustive patterns: ";
  // Holds the three forms a variant can take: with a payload, plain, and with named fields. The
  // message has to write each missing variant in its own form, `Shape::Circle(_)` or `Shape::Rect
  // { .. }`.
  const std::string shape = "enum Shape { Circle(i64), Square, Tri, Rect { w: i64, h: i64 } }\n";
  expect_refused_everywhere({
      {"variants of the program's enum", shape +
       "fn main() { let s = Shape::Tri; let v = match s { Shape::Square => 1, Shape::Tri => 2 }; println!(\"{}\", v); }\n",
       missing + "`Shape::Circle(_)` and `Shape::Rect { .. }` not covered"},
      {"a variant left out of `match self` by `Self::` paths",
       "enum Light { Red, Amber, Green }\nimpl Light { fn code(&self) -> i64 { match self { Self::Red => 1, Light::Green => 2 } } }\n"
       "fn main() { println!(\"{}\", Light::Amber.code()); }\n",
       missing + "`Light::Amber` not covered"},
      {"a truth value inside an option",
       "fn main() { let o: Option<bool> = None; let w = match o { Some(true) => 1, None => 2 }; println!(\"{}\", w); }\n",
       missing + "`Some(false)` not covered"},
      {"the error of a result",
       "fn main() { let r: Result<i32, String> = Ok(1); let z = match r { Ok(v) => v }; println!(\"{}\", z); }\n",
       missing + "`Err(_)` not covered"},
      {"an ordering", "use std::cmp::Ordering;\n"
       "fn main() { let v = match 1.cmp(&2) { Ordering::Less => 1, Ordering::Greater => 2 }; println!(\"{}\", v); }\n",
       missing + "`std::cmp::Ordering::Equal` not covered"},
      {"a `bool`", "fn main() { let b = 3 > 2; let v = match b { true => 1 }; println!(\"{}\", v); }\n",
       missing + "`false` not covered"},
      {"a pair of truth values",
       "fn main() { let t = (true, false); let q = match t { (true, _) => 1, (false, true) => 2 }; println!(\"{}\", q); }\n",
       missing + "`(false, false)` not covered"},
      {"ranges short of a u8's top",
       "fn main() { let n: u8 = 7; let k = match n { 0..=9 => 1, 10..=100 => 2 }; println!(\"{}\", k); }\n",
       missing + "`101..=u8::MAX` not covered"},
      {"a catch-all that has a guard",
       "fn main() { let n = 5; let v = match n { x if x > 0 => 1, 0 => 0 }; println!(\"{}\", v); }\n",
       missing + "`i64::MIN..=-1` and `1..=i64::MAX` not covered"},
      {"letters of a `char`",
       "fn main() { let c = 'x'; let y = match c { 'a'..='z' => 1 }; println!(\"{}\", y); }\n",
       missing + "`'\\0'..='`'`, `'{'..='\\u{d7ff}'` and `'\\u{e000}'..='\\u{10ffff}'` not covered"},
      {"text", "fn main() { let s = \"x\"; let u = match s { \"a\" => 1, \"b\" => 2 }; println!(\"{}\", u); }\n",
       missing + "`_` not covered"},
      {"a slice no arm takes past one element",
       "fn f(v: &[i32]) -> i32 { match v { [] => 0, [x] => *x } }\nfn main() { println!(\"{}\", f(&[1, 2])); }\n",
       missing + "`[_, _, ..]` not covered"},
      {"an empty slice",
       "fn f(v: &[i64]) -> i64 { match v { [h, t @ ..] => *h + f(t) } }\nfn main() { println!(\"{}\", f(&[1])); }\n",
       missing + "`[]` not covered"},
      {"a slice whose only long arm has a guard",
       "fn f(v: &[i32]) -> i32 { match v { [] => 0, [.., z] if *z > 0 => *z } }\nfn main() { println!(\"{}\", f(&[1])); }\n",
       missing + "`[_, ..]` not covered"},
      {"a first element left out",
       "fn f(v: &[i32]) -> i32 { match v { [] => 0, [1, ..] => 1, [_, _, ..] => 2 } }\n"
       "fn main() { println!(\"{}\", f(&[3])); }\n",
       missing + "`[i32::MIN..=0]` and `[2..=i32::MAX]` not covered"},
      {"named constants short of an `i32`'s values",
       "const A: i32 = 1;\nconst B: i32 = 2;\nfn main() { let n: i32 = 1; let v = match n { A => 1, B => 2 }; println!(\"{}\", v); }\n",
       missing + "`i32::MIN..=0` and `3..=i32::MAX` not covered"},
      {"a named truth value", "const ON: bool = true;\nfn main() { let b = 2 > 1; let v = match b { ON => 1 }; println!(\"{}\", v); }\n",
       missing + "`false` not covered"},
      {"an array's element",
       "fn main() { let a = [true, false]; let n = match a { [true, _] => 1, [false, true] => 2 }; println!(\"{}\", n); }\n",
       missing + "`[false, false]` not covered"},
  });
}

// A write through a shared borrow, or to a binding not declared `mut` once
// it holds its value, would change what the borrow's owner reads, or a copy
// nothing reads.
TEST(KivocRefusals, GrowingADequeGivenBackThroughAMutBorrow) {
  // `queue` gives back a `&mut` to a field, so the deque being grown belongs to `l`, and the
  // length printed at the end is read from `l` itself.
  const std::string line =
      "use std::collections::VecDeque;\nstruct Line { waiting: VecDeque<u32> }\n"
      "impl Line { fn queue(&mut self) -> &mut VecDeque<u32> { &mut self.waiting } }\n";
  // Declares `l` as `mut`, so calling `queue`, which takes `&mut self`, is in order and the
  // refusal cannot be about mutability.
  const std::string made = "let mut l = Line { waiting: VecDeque::new() };";
  // Both programs are valid Rust and would print 20 there; here they are refused as an unsupported
  // feature. It makes no difference whether the push is made on the call's result directly or on a
  // `let` that holds it. The message names the method used, `push_back` or `push_front`.
  expect_refused_everywhere({
      {"a push onto the result of the call",
       line + "fn main() { " + made + " for i in 0..20 { l.queue().push_back(i); } println!(\"{}\", l.waiting.len()); }\n",
       "error[E4004]: Unsupported feature: `push_back` grows a deque a function gave back through `&mut`"},
      {"a push through a `let` holding the result",
       line + "fn main() { " + made + " let q = l.queue(); for i in 0..20 { q.push_front(i); } println!(\"{}\", "
              "l.waiting.len()); }\n",
       "error[E4004]: Unsupported feature: `push_front` grows a deque a function gave back through `&mut`"},
  });
}

// Two faults share E7019. A path that goes through a `&` may not be written to, however its owner
// is declared: `g(&v)` with `let mut v` is still refused for the push in `g`. And a binding
// without `mut` may not be assigned again, changed in a field, or borrowed as mutable for a call.
// The end of the message tells which of the two it is.
TEST(KivocRefusals, WritesThroughSharedBorrowsAndImmutableBindings) {
  // Next comes `cannot assign to` for `=` and `+=`, or `cannot borrow ... as mutable` for a `&mut`
  // or a call that needs one. The path follows as written, except that a variable which is itself
  // the reference gets a `*` when a method is called on it: `*v` for `v.push(1)`, but `h.items`
  // for a field.
  const std::string refused = "error[E7019]: Mutability mismatch: ";
  // Offers a plain number, a struct within a struct and a vector, so that one parameter `h:
  // &Holder` can be written through at several depths: `h.v`, `h.inner.v` and `h.items.push(1)`.
  const std::string holder = "struct Inner { v: i64 }\nstruct Holder { v: i64, inner: Inner, items: Vec<i64> }\n";
  // The value the `Holder` programs start from. They bind it without `mut`, but the message
  // expected is about the `&` in `g`, since that is where the write stands.
  const std::string made = "Holder { v: 1, inner: Inner { v: 2 }, items: Vec::new() }";
  // `self` in a `&self` method is a shared borrow like any other, so `self.x = 3` is refused.
  // Calling a closure that changes what it captured borrows the closure itself as mutable: `inc`,
  // `add` and `f` need `mut` of their own, though `c`, `v` and `n` are declared with it, and
  // `move` does not alter that. Plain variables get their own wording: `cannot assign twice` for a
  // `let` that already has its value, and `immutable argument` for a parameter.
  expect_refused_everywhere({
      {"a field assigned through `&`",
       holder + "fn g(h: &Holder) { h.v = 5; }\nfn main() { let h = " + made + "; g(&h); println!(\"{}\", h.v); }\n",
       refused + "cannot assign to `h.v`, which is behind a `&` reference"},
      {"a nested field assigned through `&`",
       holder + "fn g(h: &Holder) { h.inner.v = 1; }\nfn main() { let h = " + made + "; g(&h); println!(\"{}\", h.inner.v); }\n",
       refused + "cannot assign to `h.inner.v`, which is behind a `&` reference"},
      {"`*x = 5` with `x: &i64`", "fn g(x: &i64) { *x = 5; }\nfn main() { let x = 1; g(&x); println!(\"{}\", x); }\n",
       refused + "cannot assign to `*x`, which is behind a `&` reference"},
      {"`*r += 1` with `let r = &x`", "fn main() { let x = 1; let r = &x; *r += 1; println!(\"{}\", x); }\n",
       refused + "cannot assign to `*r`, which is behind a `&` reference"},
      {"`r.f += 1` with `let r = &p`",
       "struct P { f: i64 }\nfn main() { let p = P { f: 1 }; let r = &p; r.f += 1; println!(\"{}\", p.f); }\n",
       refused + "cannot assign to `r.f`, which is behind a `&` reference"},
      {"an element of `&Vec<i64>`", "fn g(v: &Vec<i64>) { v[0] = 1; }\nfn main() { let v = vec![0, 2]; g(&v); println!(\"{}\", v[0]); }\n",
       refused + "cannot assign to `v[0]`, which is behind a `&` reference"},
      {"an element of `&[i64]`", "fn g(v: &[i64]) { v[0] = 1; }\nfn main() { let v = vec![0, 2]; g(&v); println!(\"{}\", v[0]); }\n",
       refused + "cannot assign to `v[0]`, which is behind a `&` reference"},
      {"a push onto a field through `&`",
       holder + "fn g(h: &Holder) { h.items.push(1); }\nfn main() { let h = " + made + "; g(&h); println!(\"{}\", h.items.len()); }\n",
       refused + "cannot borrow `h.items` as mutable for `push`, as it is behind a `&` reference"},
      {"a push through `&Vec<i64>`", "fn g(v: &Vec<i64>) { v.push(1); }\nfn main() { let mut v = Vec::new(); g(&v); println!(\"{}\", v.len()); }\n",
       refused + "cannot borrow `*v` as mutable for `push`, as it is behind a `&` reference"},
      {"a `&mut self` method through `&`",
       "struct C { n: i64 }\nimpl C { fn bump(&mut self) { self.n += 1; } }\nfn g(c: &C) { c.bump(); }\n"
       "fn main() { let mut c = C { n: 0 }; g(&c); println!(\"{}\", c.n); }\n",
       refused + "cannot borrow `*c` as mutable for `bump`, as it is behind a `&` reference"},
      {"a `&mut self` method of a generic struct through `&`",
       "struct Stack<T> { items: Vec<T> }\nimpl<T> Stack<T> { fn push(&mut self, t: T) { self.items.push(t); } }\n"
       "fn g(s: &Stack<i64>) { s.push(1); }\nfn main() { let s = Stack { items: Vec::new() }; g(&s); println!(\"{}\", "
       "s.items.len()); }\n",
       refused + "cannot borrow `*s` as mutable for `push`, as it is behind a `&` reference"},
      {"`self.x = ..` in a `&self` method",
       "struct C { x: i64 }\nimpl C { fn set(&self) { self.x = 3; } }\nfn main() { let c = C { x: 0 }; c.set(); println!(\"{}\", c.x); }\n",
       refused + "cannot assign to `self.x`, which is behind a `&` reference"},
      {"a SIMD vector field replaced through `&`",
       "struct S { v: i64, n: i64 }\nfn g(s: &S) { s.v = vector_make_i32x4(9, 9, 9, 9); }\n"
       "fn main() { let s = S { v: vector_make_i32x4(1, 2, 3, 4), n: 1 }; g(&s); println!(\"{}\", vector_get_i32x4(s.v, 0)); }\n",
       refused + "cannot assign to `s.v`, which is behind a `&` reference"},
      {"`&mut` of a field through `&`",
       holder + "fn set(x: &mut i64) { *x = 9; }\nfn g(h: &Holder) { set(&mut h.v); }\nfn main() { let h = " + made +
           "; g(&h); println!(\"{}\", h.v); }\n",
       refused + "cannot borrow `h.v` as mutable, as it is behind a `&` reference"},
      {"a second assignment to a `let` without `mut`", "fn main() { let x = 5; x = 6; println!(\"{}\", x); }\n",
       refused + "cannot assign twice to immutable variable `x`"},
      {"`+=` on a parameter without `mut`", "fn g(n: i64) -> i64 { n += 1; n }\nfn main() { println!(\"{}\", g(1)); }\n",
       refused + "cannot assign to immutable argument `n`"},
      {"a push onto a `let` without `mut`", "fn main() { let v = Vec::new(); v.push(1); println!(\"{}\", v.len()); }\n",
       refused + "cannot borrow `v` as mutable for `push`, as `v` is not declared as mutable"},
      {"a field of a `let` without `mut`",
       "struct P { f: i64 }\nfn main() { let p = P { f: 1 }; p.f = 2; println!(\"{}\", p.f); }\n",
       refused + "cannot assign to `p.f`, as `p` is not declared as mutable"},
      {"a `&mut self` method on a `let` without `mut`",
       "struct C { n: i64 }\nimpl C { fn bump(&mut self) { self.n += 1; } }\nfn main() { let c = C { n: 0 }; c.bump(); println!(\"{}\", c.n); }\n",
       refused + "cannot borrow `c` as mutable for `bump`, as `c` is not declared as mutable"},
      {"a closure that changes a capture, called through a `let` without `mut`",
       "fn main() { let mut c = 0; let inc = || c += 1; inc(); inc(); println!(\"{}\", c); }\n",
       refused + "cannot borrow `inc` as mutable, as it is not declared as mutable"},
      {"a `move` closure that pushes onto its capture, called through a `let` without `mut`",
       "fn main() { let mut v = Vec::new(); let add = move |x: i64| { v.push(x); v.len() }; println!(\"{}\", add(4)); }\n",
       refused + "cannot borrow `add` as mutable, as it is not declared as mutable"},
      {"a closure writing through a captured `&mut`, called through a `let` without `mut`",
       "fn main() { let mut n = 1; let r = &mut n; let f = || { *r *= 3; }; f(); println!(\"{}\", n); }\n",
       refused + "cannot borrow `f` as mutable, as it is not declared as mutable"},
  });
}

// A library name outside the prelude is a name only where a `use` brings it
// in; without one, a whole path reaches it.
TEST(KivocRefusals, LibraryNamesNoUseBringsIn) {
  // The missing name follows, and in all but the last two cases also the `use` line that would
  // bring it in. Those two stop at `is not in scope`, so what is said after that is left open.
  const std::string refused = "error[E3004]: Undefined name: ";
  // A `use` brings in just the names it gives: `HashMap as Map` makes `Map` known and not
  // `HashMap`, and `Ordering::*` makes `Less` known but not `Ordering`. A whole path elsewhere
  // does not help either: `std::rc::Rc::new(3)` is in order in `main` while `Rc` in the signature
  // of `get` is refused, and `std::fmt::Display` does not make the `fmt` of `fmt::Formatter`
  // known, nor does a method called `fmt`. The names are looked for in expressions, patterns,
  // signatures, bounds and impl headers alike.
  expect_refused_everywhere({
      {"a map built by its bare name", "fn main() { let mut m = HashMap::new(); m.insert(1, 2); println!(\"{}\", m.len()); }\n",
       refused + "`HashMap` is not in scope: add `use std::collections::HashMap;`"},
      {"an ordering matched by its bare name",
       "fn main() { match 1.cmp(&2) { Ordering::Less => println!(\"less\"), _ => println!(\"more\") } }\n",
       refused + "`Ordering` is not in scope: add `use std::cmp::Ordering;`"},
      {"a counted pointer in a parameter's type",
       "fn get(r: Rc<i64>) -> i64 { *r }\nfn main() { println!(\"{}\", get(std::rc::Rc::new(3))); }\n",
       refused + "`Rc` is not in scope: add `use std::rc::Rc;`"},
      {"the formatting module in a method named after it",
       "struct P;\nimpl std::fmt::Display for P { fn fmt(&self, f: &mut fmt::Formatter) -> std::fmt::Result { "
       "write!(f, \"p\") } }\nfn main() { println!(\"{}\", P); }\n",
       refused + "`fmt` is not in scope: add `use std::fmt;`"},
      {"a trait as a bound", "fn show<T: Display>(t: T) -> String { format!(\"<{}>\", t) }\nfn main() { println!(\"{}\", show(4)); }\n",
       refused + "`Display` is not in scope: add `use std::fmt::Display;`"},
      {"an error type in a result",
       "fn parse(s: &str) -> Result<i64, ParseIntError> { s.parse::<i64>() }\nfn main() { println!(\"{:?}\", parse(\"12\")); }\n",
       refused + "`ParseIntError` is not in scope: add `use std::num::ParseIntError;`"},
      {"an operator trait implemented",
       "#[derive(Clone, Copy)]\nstruct V(i64);\nimpl Add for V { type Output = V; fn add(self, o: V) -> V { V(self.0 + o.0) } }\n"
       "fn main() { println!(\"{}\", (V(1) + V(2)).0); }\n",
       refused + "`Add` is not in scope: add `use std::ops::Add;`"},
      {"a map imported under another name",
       "use std::collections::HashMap as Map;\nfn main() { let mut m: HashMap<i64, i64> = Map::new(); m.insert(1, 2); "
       "println!(\"{}\", m.len()); }\n",
       refused + "`HashMap` is not in scope"},
      {"an enum whose variants alone a glob brings in",
       "use std::cmp::Ordering::*;\nfn main() { let o: Ordering = 1.cmp(&2); println!(\"{}\", o == Less); }\n",
       refused + "`Ordering` is not in scope"},
  });
}

// Names the program itself declares, reached from where Rust does not see
// them, or a declaration missing that another item takes for granted.
TEST(KivocRefusals, OwnNamesOutOfReach) {
  // The first two programs also build a value of the undeclared type, but it is the `impl` the
  // message must name. An alias declared in a body is known in that body alone, not in the
  // signature above it. A module does not see the names around it by themselves: `inner` would
  // have to write `super::helper` or `crate::helper`. `area` fails while parsing, as `&self` has
  // no type to stand for outside an impl or a trait. A `main` nested in `half` is not the
  // program's entry, so none is found.
  expect_refused_everywhere({
      {"an inherent impl of a type never declared",
       "impl Names { fn first(&self) -> &String { &self.list[0] } }\n"
       "fn main() { let n = Names { list: vec![\"ann\".to_string()] }; println!(\"{}\", n.first()); }\n",
       "error[E2010]: Undefined type: `impl` for `Names`, which the program does not declare"},
      {"a trait impl of a type never declared",
       "trait Named { fn name(&self) -> String; }\nimpl Named for Poly { fn name(&self) -> String { \"poly\".to_string() } }\n"
       "fn main() { let p = Poly { c: vec![1] }; println!(\"{} {}\", p.name(), p.c[0]); }\n",
       "error[E2010]: Undefined type: `impl` for `Poly`, which the program does not declare"},
      {"an alias a body declares, named in its signature",
       "fn total(v: &[i64]) -> Num {\n    type Num = i64;\n    v.iter().sum()\n}\nfn main() { println!(\"{}\", total(&[1, 2])); }\n",
       "error[E3004]: Undefined name: `Num` is declared inside the body of `total` and is not in scope outside it"},
      {"a top-level function called bare from a module",
       "fn helper(n: i64) -> i64 { n + 1 }\nmod inner { pub fn twice(n: i64) -> i64 { helper(n) * 2 } }\n"
       "fn main() { println!(\"{}\", inner::twice(3)); }\n",
       "error[E3004]: Undefined name: `helper` is not in scope in module `inner`"},
      {"`self` on a free function",
       "struct C { r: f64 }\nfn area(&self) -> f64 { 3.0 * self.r * self.r }\nfn main() { println!(\"{}\", C { r: 1.0 }.r); }\n",
       "error[E1001]: Parse error: `fn area` takes `&self`, but only a function of an impl or a trait has a `self` parameter"},
      {"`main` inside another function",
       "fn half(n: i64) -> i64 {\n    fn main() { println!(\"{}\", 1); }\n    n / 2\n}\n",
       "error[E4001]: No main function found: `main` is written inside the body of `half`"},
  });
}

// Formatting, cloning, comparing, compound assignment and copying each need a trait that the
// program's own type has to derive or implement. A container passes the need on to what it holds,
// so the type at fault may stand deep inside the value that is printed or compared.
TEST(KivocRefusals, UsesOfATraitTheProgramsTypeLacks) {
  // Has no derive at all, so printing or comparing it is refused whether it stands alone or inside
  // a tuple, an option or a vector.
  const std::string point = "struct P { x: i64 }\n";
  // Derives `Copy`, and `Clone`, which `Copy` requires, so its values can be used freely in the
  // operators. What the cases built on it lack is then `AddAssign` or `MulAssign` alone.
  const std::string v2 = "#[derive(Clone, Copy)]\nstruct V { x: i64 }\n";
  // Formatting names the type that lacks the trait: `P` for the tuple `(1, Some(P { .. }))`, and
  // `Inner` for an `Outer` that derives `Debug` itself. `==` names both the whole `Option<P>` and
  // the `P` it holds. `r == Ok(3)` is refused for `Fault` though the right side holds no error:
  // types decide, not values. `+=` does not fall back on `Add`. In `doubled`, `*self` would be
  // copied if `M` were `Copy`; as it is not, it would be moved, which a `&self` does not allow.
  expect_refused_everywhere({
      {"`{:?}` of a struct without `Debug`", point + "fn main() { let p = P { x: 1 }; println!(\"{:?}\", p); }\n",
       "error[E2008]: Argument type mismatch: a value of type `P` cannot be formatted"},
      {"`{:#?}` of a tuple holding an option of it",
       point + "fn main() { let t = (1, Some(P { x: 2 })); println!(\"{:#?}\", t); }\n",
       "error[E2008]: Argument type mismatch: a value of type `P` cannot be formatted"},
      {"`{:?}` of a generic struct's instance",
       "struct W<T> { v: T }\nfn main() { let w = W { v: 3 }; println!(\"{:?}\", w); }\n",
       "error[E2008]: Argument type mismatch: a value of type `W<i64>` cannot be formatted"},
      {"a derived `Debug` over a field without one",
       "#[derive(Debug)]\nstruct Outer { inner: Inner }\nstruct Inner { n: i64 }\n"
       "fn main() { let o = Outer { inner: Inner { n: 1 } }; println!(\"{:?}\", o); }\n",
       "error[E2008]: Argument type mismatch: a value of type `Inner` cannot be formatted"},
      {"`.clone()` of a struct without `Clone`",
       "struct C { n: i64 }\nfn main() { let a = C { n: 1 }; let b = a.clone(); println!(\"{} {}\", a.n, b.n); }\n",
       "error[E2013]: Undefined method: `.clone()` of a value of type `C`, which neither derives nor implements "
       "`Clone`"},
      {"`==` of options of a struct without `PartialEq`",
       point + "fn main() { let a = Some(P { x: 1 }); println!(\"{}\", a == Some(P { x: 1 })); }\n",
       "error[E2019]: Invalid operator for type: `==` compares values of type `Option<P>`, which hold `P`"},
      {"`==` of results erring with an enum without `PartialEq`",
       "enum Fault { Short(i64) }\n"
       "fn main() { let r: Result<i64, Fault> = Err(Fault::Short(2)); println!(\"{}\", r == Ok(3)); }\n",
       "error[E2019]: Invalid operator for type: `==` compares values of type `Result<i64, Fault>`, which hold "
       "`Fault`"},
      {"`contains` of a struct without `PartialEq`",
       point + "fn main() { let v = vec![P { x: 1 }]; println!(\"{}\", v.contains(&P { x: 1 })); }\n",
       "error[E2019]: Invalid operator for type: `contains` compares values of type `P`"},
      {"`+=` with `impl Add` but no `impl AddAssign`",
       "use std::ops::Add;\n" + v2 +
           "impl Add for V { type Output = V; fn add(self, o: V) -> V { V { x: self.x + o.x } } }\n"
           "fn main() { let mut v = V { x: 1 }; v += V { x: 2 }; println!(\"{}\", v.x); }\n",
       "error[E2019]: Invalid operator for type: `+=` on a value of type `V`, which does not implement `AddAssign`"},
      {"`*=` with `impl Mul` but no `impl MulAssign`",
       "use std::ops::Mul;\n" + v2 +
           "impl Mul for V { type Output = V; fn mul(self, o: V) -> V { V { x: self.x * o.x } } }\n"
           "fn main() { let mut v = V { x: 3 }; v *= V { x: 2 }; println!(\"{}\", v.x); }\n",
       "error[E2019]: Invalid operator for type: `*=` on a value of type `V`, which does not implement `MulAssign`"},
      {"a move out of `*self` of a type without `Copy`",
       "struct M(i64);\nimpl M { fn doubled(&self) -> i64 { let copy = *self; copy.0 * 2 } }\n"
       "fn main() { println!(\"{}\", M(5).doubled()); }\n",
       "error[E7011]: Cannot move out of borrow: `let copy = *self;` moves the `M` out of `&self`"},
  });
}

// A type gets a trait once, by derive or by impl, and an impl of a library trait has to supply the
// associated types and methods that the trait leaves open. Both rules are checked on the
// declarations, whether or not the program goes on to use the trait.
TEST(KivocRefusals, ImplsOfLibraryTraitsThatCannotStand) {
  // The clash is seen through a path, `fmt::Debug`, through a generic header, `Clone for W<T>`,
  // and across two `derive` lines. An associated type is not worked out from the signature:
  // `Result<C, String>`, `Option<u32>` and `-> V` would each suggest one, yet `type Err`, `type
  // Item` and `type Output` must be written. `N` names its `Target` and is refused for the missing
  // `deref` although `main` reads just `n.0`. A derive belongs on the enum as a whole, so one
  // above the variant `A` is refused while parsing.
  expect_refused_everywhere({
      {"a derived `Debug` beside `impl fmt::Debug`",
       "use std::fmt;\n#[derive(Debug)]\nstruct E { c: i64 }\n"
       "impl fmt::Debug for E { fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result { write!(f, \"{}\", self.c) } }\n"
       "fn main() { println!(\"{:?}\", E { c: 1 }); }\n",
       "error[E2018]: Duplicate concept implementation: `E` derives `Debug` and has an `impl Debug for E` as well"},
      {"a derived `Clone` beside a generic `impl Clone`",
       "#[derive(Clone)]\nstruct W<T> { v: T }\n"
       "impl<T: Clone> Clone for W<T> { fn clone(&self) -> Self { W { v: self.v.clone() } } }\n"
       "fn main() { let w = W { v: 1 }; println!(\"{}\", w.clone().v); }\n",
       "error[E2018]: Duplicate concept implementation: `W` derives `Clone` and has an `impl Clone for W<T>`"},
      {"one trait derived twice",
       "#[derive(Debug, Clone)]\n#[derive(Debug)]\nstruct P { x: i64 }\nfn main() { println!(\"{:?}\", P { x: 1 }.clone()); }\n",
       "error[E2018]: Duplicate concept implementation: `P` derives `Debug` twice"},
      {"`impl FromStr` without `type Err`",
       "use std::str::FromStr;\nstruct C(i64);\n"
       "impl FromStr for C { fn from_str(s: &str) -> Result<C, String> { Ok(C(s.len() as i64)) } }\n"
       "fn main() { let c: C = \"4\".parse().unwrap_or(C(0)); println!(\"{}\", c.0); }\n",
       "error[E2017]: Missing concept implementation: `impl FromStr for C` does not name its `type Err`"},
      {"`impl Iterator` without `type Item`",
       "struct Down(u32);\nimpl Iterator for Down { fn next(&mut self) -> Option<u32> { if self.0 == 0 { None } "
       "else { self.0 -= 1; Some(self.0) } } }\nfn main() { for n in Down(3) { println!(\"{}\", n); } }\n",
       "error[E2017]: Missing concept implementation: `impl Iterator for Down` does not name its `type Item`"},
      {"`impl Add` without `type Output`",
       "use std::ops::Add;\n#[derive(Clone, Copy)]\nstruct V { x: i64 }\n"
       "impl Add for V { fn add(self, o: V) -> V { V { x: self.x + o.x } } }\n"
       "fn main() { let v = V { x: 1 } + V { x: 2 }; println!(\"{}\", v.x); }\n",
       "error[E2017]: Missing concept implementation: `impl Add for V` does not name its `type Output`"},
      {"`impl Deref` without `deref`",
       "use std::ops::Deref;\nstruct N(String);\nimpl Deref for N { type Target = String; }\n"
       "fn main() { let n = N(String::from(\"ab\")); println!(\"{}\", n.0); }\n",
       "error[E2017]: Missing concept implementation: `impl Deref for N` does not define `deref`"},
      {"a derive on an enum variant",
       "enum E {\n    #[derive(Debug)]\n    A,\n    B,\n}\n"
       "fn main() { let e = E::B; match e { E::A => println!(\"a\"), E::B => println!(\"b\") } }\n",
       "error[E3002]: Parse error: derive attribute can only be used on struct or enum, not on an enum variant"},
  });
}

}  // namespace

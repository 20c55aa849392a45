fn main() -> i64 { 1 }
fn broken( {
  let x = ;
  if p { q }
  match x { 1 => { a } 2 => b }
  9223372036854775808
  /* unterminated

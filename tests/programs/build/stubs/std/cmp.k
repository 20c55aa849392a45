//! Stub for std::cmp — Comparison traits
pub enum Ordering { Less, Equal, Greater }
pub trait PartialEq<Rhs = Self> { fn eq(&self, other: &Rhs) -> bool; }
pub trait Eq: PartialEq<Self> {}
pub trait PartialOrd<Rhs = Self>: PartialEq<Rhs> { fn partial_cmp(&self, other: &Rhs) -> Option<Ordering>; }
pub trait Ord: Eq + PartialOrd<Self> { fn cmp(&self, other: &Self) -> Ordering; }

//! Stub for std::iter — Iterator trait
pub trait Iterator { type Item; fn next(&mut self) -> Option<Self::Item>; }
pub trait IntoIterator { type Item; type IntoIter: Iterator<Item = Self::Item>; fn into_iter(self) -> Self::IntoIter; }
pub trait FromIterator<A> { fn new() -> Self; fn push(&mut self, item: A); }

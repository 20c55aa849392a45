//! Stub for std::hash — Hashing traits
pub trait Hash { fn hash<H: Hasher>(&self, state: &mut H); }
pub trait Hasher { fn write(&mut self, bytes: &[u8]); fn finish(&self) -> u64; }
pub fn hash<T: Hash>(val: &T) -> u64 { 0 }

//! Stub for std::fmt
pub struct Stub;

//! Stub for std::ops
pub struct Stub;

//! Stub for std::num
pub struct Stub;

//! Stub for std::str
pub struct Stub;

//! Stub for std::error
pub struct Stub;

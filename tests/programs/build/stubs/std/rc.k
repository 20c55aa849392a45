//! Stub for std::rc
pub struct Stub;

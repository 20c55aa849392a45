//! Stub for std
pub struct Stub;

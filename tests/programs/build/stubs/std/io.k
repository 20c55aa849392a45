//! Stub for std::io
pub struct Stub;

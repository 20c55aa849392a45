//! Stub for std::collections::HashMap
pub struct HashMap<K, V> {
    // Stub implementation
}

impl<K, V> HashMap<K, V> {
    pub fn new() -> Self {
        HashMap {}
    }

    pub fn insert(&mut self, key: K, value: V) -> Option<V> {
        None
    }

    pub fn get(&self, key: &K) -> Option<&V> {
        None
    }
}
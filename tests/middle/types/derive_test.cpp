/*
 * Checks the two functions that read derive attributes. handle_derive_attribute turns the
 * attribute text and a type name into one text per listed trait, or into a single error. derives
 * only answers whether a list of attributes names a given trait.
 */
#include <gtest/gtest.h>

#include "middle/types/derive.hpp"

namespace {

using kivo::middle::types::handle_derive_attribute;

// These are compared character for character, spaces and newlines included. They name Point, so
// they fit only the type name passed in the loop below.
const std::string kCopy = "impl Copy for Point {}";
const std::string kClone = "impl Clone for Point {\n    fn clone(&self) -> Self {\n        *self\n    }\n}";
const std::string kDebug =
    "impl Debug for Point {\n    fn fmt(&self, f: &mut std::fmt::Formatter) -> std::fmt::Result {\n"
    "        write!(f, \"{:?}\", self)\n    }\n}";
const std::string kPartialEq =
    "impl PartialEq for Point {\n    fn eq(&self, other: &Self) -> bool {\n"
    "        // Default implementation - would need field-by-field comparison\n        true\n    }\n}";
// Some traits yield a comment line instead of an impl, so the result still has one entry for each
// trait listed.
const std::string kEq = "// Eq is a marker trait with no methods";
const std::string kPartialOrd = "// PartialOrd: compared field by field";
const std::string kOrd = "// Ord: compared field by field";
const std::string kHash = "// Hash: hashed by the map from the value's shape";

TEST(Derive, Texts) {
  struct Case {
    std::string attribute;
    std::vector<std::string> texts;
    std::string error;
  };
  // Spaces around names are trimmed, and order and repeats are kept: "Copy, Copy" gives two texts.
  // Empty parentheses or a trailing comma count as a trait with no name. One unknown trait fails
  // the whole attribute, even after a good one. The text must begin with "derive(" and end with
  // ")", so a leading space or "#[" is refused.
  const Case cases[] = {
      {"derive(Copy, Clone)", {kCopy, kClone}, ""},
      {"derive( Debug ,Eq )", {kDebug, kEq}, ""},
      {"derive(PartialEq)", {kPartialEq}, ""},
      {"derive(Copy, Copy)", {kCopy, kCopy}, ""},
      {"derive()", {}, "Unsupported derive trait: "},
      {"derive(Copy,)", {}, "Unsupported derive trait: "},
      {"derive(PartialOrd, Ord, Hash)", {kPartialOrd, kOrd, kHash}, ""},
      {"derive(Serialize)", {}, "Unsupported derive trait: Serialize"},
      {"derive(Copy, copy)", {}, "Unsupported derive trait: copy"},
      {"derive", {}, "Not a derive attribute: derive"},
      {"derive(", {}, "Not a derive attribute: derive("},
      {"derive(Copy", {}, "Not a derive attribute: derive(Copy"},
      {"#[derive(Copy)]", {}, "Not a derive attribute: #[derive(Copy)]"},
      {" derive(Copy)", {}, "Not a derive attribute:  derive(Copy)"},
  };
  for (const auto& c : cases) {
    auto got = handle_derive_attribute(c.attribute, "Point");
    if (c.error.empty()) {
      // Stops the test on failure, so the result is not dereferenced when it holds an error.
      ASSERT_TRUE(got.ok()) << c.attribute << ": " << got.error();
      EXPECT_EQ(*got, c.texts) << c.attribute;
    } else {
      ASSERT_FALSE(got.ok()) << c.attribute;
      EXPECT_EQ(got.error(), c.error) << c.attribute;
    }
  }
}

}  // namespace

TEST(Derive, DerivesFindsTheTraitByName) {
  struct Case {
    std::vector<std::string> attrs;
    bool debug;
  };
  // One matching attribute in the list is enough. A path counts by its last part, so fmt::Debug
  // matches, but the whole name must agree, so DebugView does not. Debug inside cfg is ignored,
  // because that is not a derive.
  const Case cases[] = {
      {{"derive(Debug)"}, true},
      {{"derive(Clone, Copy)", "derive( fmt::Debug ,PartialEq)"}, true},
      {{"derive(DebugView, Clone)"}, false},
      {{"derive(Clone)", "allow(dead_code)"}, false},
      {{"cfg(Debug)"}, false},
      {{}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kivo::middle::types::derives(c.attrs, "Debug"), c.debug)
        << ::testing::PrintToString(c.attrs);
  }
}

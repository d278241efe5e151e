/*
 * Checks how text becomes a signed 32-bit integer. Two parameterized suites feed ParseInteger the
 * forms that must yield a value and those that must yield none. StrToInt returns the value for
 * valid text and otherwise throws errors::RuntimeError quoting the text. Leading spaces are
 * accepted, but tabs and trailing characters are not.
 */
#include "card/integer_text.h"

#include <gtest/gtest.h>

#include "errors/runtime_error.h"

namespace {

struct Accepted {
  const char* text;
  std::int32_t value;
};

class AcceptedIntegerTest : public testing::TestWithParam<Accepted> {};

TEST_P(AcceptedIntegerTest, Parses) {
  EXPECT_EQ(card::ParseInteger(GetParam().text), GetParam().value) << GetParam().text;
}

// Hex digits give a 32-bit pattern, so $80000000 becomes INT32_MIN and $FFFFFFFF becomes -1, while
// decimal text must lie within the signed range.
INSTANTIATE_TEST_SUITE_P(
    Forms, AcceptedIntegerTest,
    testing::Values(Accepted{"768", 768}, Accepted{"$300", 0x300}, Accepted{"0x300", 0x300},
                    Accepted{"0X300", 0x300}, Accepted{"x300", 0x300}, Accepted{"X300", 0x300},
                    Accepted{"   768", 768}, Accepted{"  $300", 0x300}, Accepted{"+768", 768},
                    Accepted{"-768", -768}, Accepted{"0768", 768}, Accepted{"0", 0},
                    Accepted{"$abcD", 0xABCD}, Accepted{"2147483647", 2147483647},
                    Accepted{"-2147483648", INT32_MIN}, Accepted{"$7FFFFFFF", 2147483647},
                    Accepted{"$80000000", INT32_MIN}, Accepted{"$FFFFFFFF", -1},
                    Accepted{"$000000000300", 0x300},  // leading zeros are not significant
                    Accepted{"65536", 65536}, Accepted{"$0", 0}, Accepted{"-0", 0}));

class RejectedIntegerTest : public testing::TestWithParam<const char*> {};

TEST_P(RejectedIntegerTest, IsNotAnInteger) {
  EXPECT_FALSE(card::ParseInteger(GetParam()).has_value()) << GetParam();
}

// A sign goes only with decimal digits, so -$300 fails although -768 parses. Nine significant hex
// digits, or 2147483648, yield no value instead of wrapping.
INSTANTIATE_TEST_SUITE_P(Forms, RejectedIntegerTest,
                         testing::Values("", "   ", "768 ", "-$300", "+$300", "-0x300", "$", "0x",
                                         "x", "$1FFFFFFFF", "$123456789", "2147483648",
                                         "-2147483649", "99999999999999999999", "abc", "\t768",
                                         "7 68", "768\n", "1e3", "+", "-", "0x-1", "$ 300", "0b101",
                                         "76\xEF\xBC\x98"));

TEST(StrToIntTest, MessageQuotesTheLineUnchanged) {
  // Returning a fixed text when nothing is thrown makes a missing exception show up as a failed
  // comparison.
  const auto message = [](std::string_view text) {
    try {
      card::StrToInt(text);
    } catch (const errors::RuntimeError& error) {
      return std::string(error.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(message(""), "'' is not a valid integer value");
  EXPECT_EQ(message("768 "), "'768 ' is not a valid integer value");
  EXPECT_EQ(message("-$300"), "'-$300' is not a valid integer value");
  EXPECT_EQ(message("abc\ndef"), "'abc\ndef' is not a valid integer value");
  const std::string exactly255(255, 'z');
  EXPECT_EQ(message(exactly255), "'" + exactly255 + "' is not a valid integer value");
  const std::string longer(10'000, 'q');
  EXPECT_EQ(message(longer), "'" + std::string(255, 'q') + "...' is not a valid integer value");
  EXPECT_EQ(card::StrToInt("  $300"), 0x300);
}

TEST(StrToIntTest, NulInsideTheTextIsRejected) {
  // The explicit length 4 keeps the NUL in the view; built from the pointer alone, the view would
  // end after 768 and parse.
  EXPECT_FALSE(card::ParseInteger(std::string_view("768\0", 4)).has_value());
}

}  // namespace

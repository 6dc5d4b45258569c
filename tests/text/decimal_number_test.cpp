#include "text/decimal_number.h"

#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <string_view>

namespace rodpump {

namespace {

// The grammar read the slow way, as a yardstick: the number copied in the
// one form strtof is given (no '+', an E exponent, none without digits), and
// strtof's rounding to the nearest float with its overflow report.
DecimalNumber readByStrtof(std::string_view text) {
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  std::string number;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
  bool anyDigit = false;
  while (i < text.size() && isDigit(text[i])) number += text[i++], anyDigit = true;
  if (i < text.size() && text[i] == '.') {
    number += text[i++];
    while (i < text.size() && isDigit(text[i])) number += text[i++], anyDigit = true;
  }
  if (!anyDigit) return {};
  if (i < text.size() && std::string_view("EeDd").find(text[i]) != std::string_view::npos) {
    ++i;
    std::string exponent;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) exponent += text[i++];
    std::string digits;
    while (i < text.size() && isDigit(text[i])) digits += text[i++];
    if (!digits.empty()) number += "e" + exponent + digits;
  }
  errno = 0;
  const float value = std::strtof(number.c_str(), nullptr);
  if (errno == ERANGE && std::isinf(value)) return {DecimalOutcome::overflow, 0, i};
  return {DecimalOutcome::accepted, value, i};
}

void expectSame(const DecimalNumber& actual, const DecimalNumber& expected, std::string_view text) {
  EXPECT_EQ(actual.outcome, expected.outcome) << text;
  EXPECT_EQ(actual.length, expected.length) << text;
  EXPECT_EQ(std::bit_cast<std::uint32_t>(actual.value),
            std::bit_cast<std::uint32_t>(expected.value))
      << text << ": " << actual.value << " against " << expected.value;
}

// Every feature of the grammar, with what it must give, written out; each
// row is checked against the yardstick too.
TEST(DecimalNumber, ReadsTheGrammar) {
  using enum DecimalOutcome;
  const std::string zeros70(70, '0');
  struct Case {
    std::string text;
    DecimalOutcome outcome;
    float value;
    std::size_t length;
  };
  const Case cases[] = {
      {"5000", accepted, 5000.0f, 4},
      {"+5000", accepted, 5000.0f, 5},
      {"-5000", accepted, -5000.0f, 5},
      {"-0", accepted, -0.0f, 2},
      {"1.5", accepted, 1.5f, 3},
      {".5", accepted, 0.5f, 2},
      {"-.5", accepted, -0.5f, 3},
      {"5.", accepted, 5.0f, 2},
      {"1.5e3", accepted, 1500.0f, 5},
      {"1.5E+3", accepted, 1500.0f, 6},
      {"15D2", accepted, 1500.0f, 4},
      {"+15d-1", accepted, 1.5f, 6},
      {"15E", accepted, 15.0f, 3},  // an exponent mark without digits is an exponent of zero
      {"15D+", accepted, 15.0f, 4},
      {"15e-x", accepted, 15.0f, 4},
      {"1.5 ft", accepted, 1.5f, 3},  // the caller decides what may follow
      {"12abc", accepted, 12.0f, 2},
      {"1,5", accepted, 1.0f, 1},
      {"0x10", accepted, 0.0f, 1},  // no hexadecimal
      {"0.1", accepted, 0.1f, 3},
      {"0.30000001192092896", accepted, 0.3f, 19},
      {"00000000000000000000001.5", accepted, 1.5f, 25},
      {"1" + zeros70 + "D-70", accepted, 1.0f, 75},  // a D exponent after a long mantissa
      {"1" + zeros70 + "E-70", accepted, 1.0f, 75},
      {"1e0000000000000000000003", accepted, 1000.0f, 24},
      {"3.4028235e38", accepted, std::numeric_limits<float>::max(), 12},
      {"1e-45", accepted, std::numeric_limits<float>::denorm_min(), 5},
      {"1e-50", accepted, 0.0f, 5},  // below the smallest float
      {"-1e-99999999999999999999", accepted, -0.0f, 24},
      {"3.4028236e38", overflow, 0.0f, 12},
      {"-1e39", overflow, 0.0f, 5},
      {"1D99999999999999999999", overflow, 0.0f, 22},
      {"1" + zeros70, overflow, 0.0f, 71},
      {"", notANumber, 0.0f, 0},
      {".", notANumber, 0.0f, 0},
      {"+", notANumber, 0.0f, 0},
      {"-", notANumber, 0.0f, 0},
      {"+-5", notANumber, 0.0f, 0},
      {"-+5", notANumber, 0.0f, 0},
      {" 5", notANumber, 0.0f, 0},
      {"e5", notANumber, 0.0f, 0},
      {"D5", notANumber, 0.0f, 0},
      {"inf", notANumber, 0.0f, 0},
      {"nan", notANumber, 0.0f, 0},
  };
  for (const Case& c : cases) {
    const DecimalNumber number = readDecimalNumber(c.text);
    expectSame(number, {c.outcome, c.value, c.length}, c.text);
    expectSame(number, readByStrtof(c.text), c.text);
  }
}

// Random texts against the yardstick: texts of the grammar's own characters
// in any order, and numbers written the ways a file writes them (fixed,
// scientific, with an E or a D, signed or not) from random floats.
TEST(DecimalNumber, ReadsAsStrtofDoesOverRandomTexts) {
  std::mt19937_64 random(20240611);
  const std::string_view alphabet = "+-.0123456789012345678901234567890123456789eEdD x";
  for (int n = 0; n < 300000; ++n) {
    std::string text(random() % 24, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    expectSame(readDecimalNumber(text), readByStrtof(text), text);
  }
  const char marks[] = {'e', 'E', 'd', 'D'};
  for (int n = 0; n < 300000; ++n) {
    const float value = std::bit_cast<float>(static_cast<std::uint32_t>(random()) & 0x7f7fffffu);
    const int precision = static_cast<int>(random() % 12);
    char buffer[128];
    char* end;
    if (random() % 2 == 0) {
      end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific,
                          precision)
                .ptr;
      for (char* p = buffer; p != end; ++p)
        if (*p == 'e') *p = marks[random() % 4];
    } else {
      const float moderate = std::ldexp(std::fabs(value) / std::ldexp(1.0f, std::ilogb(value)),
                                        static_cast<int>(random() % 60) - 30);
      end = std::to_chars(buffer, buffer + sizeof buffer, moderate, std::chars_format::fixed,
                          precision)
                .ptr;
    }
    std::string text(buffer, end);
    if (random() % 3 == 0) text.insert(0, random() % 2 ? "+" : "-");
    expectSame(readDecimalNumber(text), readByStrtof(text), text);
  }
}

// Plain digits with a point and no exponent, the form most fields of a well
// file take, are read by a short way when their digits make a whole number a
// float holds exactly and the point stands at most ten places from the end:
// those limits and either side of them, then random texts of that form with
// up to nine digits, against the yardstick.
TEST(DecimalNumber, ReadsPlainDigitsAsStrtofDoes) {
  const std::string_view edges[] = {
      "16777216",
      "16777217",
      "16777218",
      "1677721.7",
      "167772.17",
      "33554431",
      "0.0000000001",
      "0.00000000001",
      "1.0000000000",
      "1.00000000000",
      "16777215.9",
      "000000000000000000000000000000001",
      "00000000000000016777217",
      "-0",
      "+0",
      "-0.0",
      "+.5",
      "-.5",
      "1.",
      ".",
      "-",
      "+",
      "-.",
      "0.1",
      "0.3",
      "2.875",
      "105000",
      "1e5",
      "5000 ",
      "12x",
      "--1",
      "1.5.",
      "9999999.999",
  };
  for (const std::string_view text : edges)
    expectSame(readDecimalNumber(text), readByStrtof(text), text);

  std::mt19937_64 random(7031);
  for (int n = 0; n < 300000; ++n) {
    std::string text;
    if (random() % 4 == 0) text += random() % 2 ? '-' : '+';
    const int digits = 1 + static_cast<int>(random() % 9);
    const int point = static_cast<int>(random() % (digits + 2));  // past the end: no point
    for (int d = 0; d < digits; ++d) {
      if (d == point) text += '.';
      text += static_cast<char>('0' + random() % 10);
    }
    if (point == digits) text += '.';
    expectSame(readDecimalNumber(text), readByStrtof(text), text);
  }
}

}  // namespace

}  // namespace rodpump

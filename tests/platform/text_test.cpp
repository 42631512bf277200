/*
 * Tests the platform's text layer: byte conversion that replaces invalid input, file names read as
 * UTF-8, number formatting and parsing, character-counting string functions, exact comparison,
 * French dates under a substituted clock, and French reasons for errors and exceptions. Most tests
 * run a table of cases through the function under test and stream a label into each failure
 * message, so a failing row names itself. DateTest pins the default QLocale and installs a test
 * clock for its whole life; At sets the moment that clock returns. A replaced clock gives way to
 * the one before it when its scope ends, as the nesting test checks.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>

#include <QLocale>
#include <QDate>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/text.h"

using namespace platform;
using namespace std::string_literals;

namespace {

// ---- Encoding -----------------------------------------------------------------------------

const String kReplacement = "\xEF\xBF\xBD";

// One row of an encoding table: a label shown on failure, the input bytes and the expected output.
struct EncodingCase {
  const char* what;
  String in, out;
};

TEST(ConvertEncoding, Utf8KeepsValidTextAndReplacesEachInvalidByte) {
  // Invalid input is replaced byte by byte, not sequence by sequence: "truncated at end" leaves
  // two stray bytes after "a", so it yields "a" and two replacements. Bytes that follow, valid or
  // not, are read afresh.
  const EncodingCase cases[] = {
      {"empty", "", ""},
      {"ascii with controls", "a\tb\r\nc", "a\tb\r\nc"},
      {"embedded NUL", "a\0b"s, "a\0b"s},
      {"two-, three-, four-byte characters", "é€😀", "é€😀"},
      {"highest code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
      {"lone latin-1 byte", "caf\xE9", "caf" + kReplacement},
      {"lone continuation byte", "\x80x", kReplacement + "x"},
      {"0xFF", "\xFF", kReplacement},
      {"overlong NUL", "\xC0\x80", kReplacement + kReplacement},
      {"overlong slash", "\xE0\x80\xAF", kReplacement + kReplacement + kReplacement},
      {"surrogate", "\xED\xA0\x80", kReplacement + kReplacement + kReplacement},
      {"above U+10FFFF", "\xF4\x90\x80\x80", kReplacement + kReplacement + kReplacement + kReplacement},
      {"truncated at end", "a\xE2\x82", "a" + kReplacement + kReplacement},
      {"truncated before ascii", "\xE2\x82z", kReplacement + kReplacement + "z"},
      {"valid after invalid", "\xFF\xC3\xA9", kReplacement + "é"},
  };
  // The same encoding object serves every case.
  const Ref<TextEncoding> utf8 = EncodingsGetter(44);
  for (const auto& c : cases) EXPECT_EQ(ConvertEncoding(c.in, utf8), c.out) << c.what;
}

TEST(ConvertEncoding, OutputIsAlwaysValidAndIdempotent) {
  String every;
  for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
  // The doubled buffer is 512 bytes.
  every += every;  // each byte also follows every other kind of byte once
  const Ref<TextEncoding> utf8 = EncodingsGetter(44);
  // Converting again must change nothing, which holds only if the first pass already gave fully
  // valid output.
  const String once = ConvertEncoding(every, utf8);
  EXPECT_EQ(ConvertEncoding(once, utf8), once);
  // The first 128 byte values, NUL included, pass through unchanged.
  EXPECT_EQ(once.substr(0, 128), every.substr(0, 128));
}

// ---- Names --------------------------------------------------------------------------------

TEST(NameAsUtf8, KeepsUtf8AndReadsEveryOtherByteAsWindows1252) {
  // Unlike ConvertEncoding, nothing is replaced: a byte outside valid UTF-8 becomes one character
  // of its own, so "sequence cut at the end" keeps its lead byte as a letter, and NUL alone turns
  // into a blank.
  const EncodingCase cases[] = {
      {"empty", "", ""},
      {"ascii, longer than a word", "carnet_2024.sqlite", "carnet_2024.sqlite"},
      {"TAB, CR and LF stay", "a\tb\rc\nd", "a\tb\rc\nd"},
      {"valid UTF-8 stays", "données 日本 😀", "données 日本 😀"},
      {"latin-1 name", "donn\xE9" "es.sqlite", "données.sqlite"},
      {"latin-1 high letters", "\xC0\xE7\xFF", "Àçÿ"},
      {"no-break space", "a\xA0" "b", "a\u00A0b"},
      {"windows-1252 letters and signs", "c\x9Cur \x80 l\x92" "ete \x93" "x\x94", "cœur € l’ete “x”"},
      {"unassigned bytes stay their controls", "\x81\x8D\x8F\x90\x9D", "\u0081\u008D\u008F\u0090\u009D"},
      {"utf-8 and latin-1 in one path", "/T\xC3\xA9l\xC3\xA9" "chargements/donn\xE9" "es",
       "/Téléchargements/données"},
      {"sequence cut at the end", "caf\xC3", "cafÃ"},
      {"overlong form", "\xC0\xAF", "À¯"},
      {"surrogate", "\xED\xA0\x80", "í\u00A0€"},
      {"NUL becomes a blank", "a\0b"s, "a b"},
      {"NUL in a long valid name", "abcdefgh\0ijklmnop"s, "abcdefgh ijklmnop"},
  };
  // Both entry points are checked on each case. The append form must keep the existing prefix,
  // tabs included, and add only the converted name.
  for (const auto& c : cases) {
    EXPECT_EQ(NameAsUtf8(c.in), c.out) << c.what;
    String line = "\tavant\t";
    AppendNameAsUtf8(line, c.in);
    EXPECT_EQ(line, "\tavant\t" + c.out) << c.what;
  }
}

TEST(NameAsUtf8, AnyBytesGiveValidUtf8WithoutNulAndAreAsOnceConverted) {
  String every;
  for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
  every += every;
  const String once = NameAsUtf8(every);
  // A valid prefix as long as the whole string means the entire output is valid UTF-8.
  EXPECT_EQ(ValidUtf8Prefix(once), once.size());
  EXPECT_EQ(once.find('\0'), String::npos);
  // Output that is fed back in is already UTF-8 and comes out as it went in.
  EXPECT_EQ(NameAsUtf8(once), once);
  // Every byte but NUL reads as a character of its own: two names never read alike.
  for (int b = 0x80; b < 0x100; ++b)
    for (int c = b + 1; c < 0x100; ++c)
      ASSERT_NE(NameAsUtf8(String(1, static_cast<char>(b))), NameAsUtf8(String(1, static_cast<char>(c))))
          << b << " " << c;
}

// ---- Numbers ------------------------------------------------------------------------------

TEST(Str, IntegersAndZeroPadding) {
  EXPECT_EQ(Str(0), "0");
  EXPECT_EQ(Str(-42), "-42");
  EXPECT_EQ(Str(INT64_MAX), "9223372036854775807");
  const std::pair<int, const char*> padded[] = {{0, "00"}, {7, "07"}, {12, "12"}, {59, "59"}, {123, "123"}};
  // The pattern "00" sets a minimum width: 7 becomes "07", while 123 keeps all three digits.
  for (const auto& [value, text] : padded) EXPECT_EQ(Str(value, "00"), text) << value;
}

TEST(Str, DoubleWholeNumbersArePlainDigits) {
  // Negative zero prints as "0", and even the largest whole values here print as plain digits,
  // never in exponent form.
  const std::pair<double, const char*> cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {1.0, "1"},
      {-3.0, "-3"},
      {1e6, "1000000"},
      {1234.0, "1234"},
      {9007199254740991.0, "9007199254740991"},
      {9007199254740992.0, "9007199254740992"},
      {-9007199254740992.0, "-9007199254740992"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(Str(value), text) << value;
}

TEST(Val, ReadsBackWhatStrWrote) {
  const double values[] = {0.0,  1.0,  -1.0,  1e6,   1234.0, 9007199254740992.0, -9007199254740992.0,
                           1.5,  0.1,  -2.25, 1e20,  1e300,  123456789.125};
  // EXPECT_EQ compares doubles exactly, so Str must write enough digits for 0.1 or 123456789.125
  // to read back bit for bit.
  for (double v : values) EXPECT_EQ(Val(Str(v)), v) << Str(v);
}

TEST(Val, NoNumberGivesZero) {
  // Val reads a leading number, skipping leading blanks and ignoring trailing text ("12abc" gives
  // 12), and gives 0 when there is none.
  const std::pair<const char*, double> cases[] = {
      {"0", 0.0}, {"", 0.0}, {"abc", 0.0}, {"  42", 42.0}, {"12abc", 12.0}, {"-7", -7.0}, {"+5", 5.0}, {"3.5", 3.5},
      {"12e3", 12000.0}, {"007", 7.0}, {"1234567890123456789", 1234567890123456789.0}, {"9.", 9.0},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(Val(text), value) << '"' << text << '"';
}

// ---- Characters and bytes -----------------------------------------------------------------

TEST(Text, LenAndLeftCountCharacters) {
  // Len counts characters, not bytes: "a😀b" is 3 even though the middle character takes four
  // bytes.
  const std::pair<const char*, std::int64_t> lengths[] = {{"", 0}, {"abc", 3}, {"é", 1}, {"naïve", 5}, {"日本語", 3}, {"a😀b", 3}};
  for (const auto& [text, n] : lengths) EXPECT_EQ(Len(text), n) << text;

  struct LeftCase {
    const char* text;
    std::int64_t n;
    const char* out;
  };
  // Left clamps n: zero or negative gives "", and a count past the end gives the whole text. It
  // never splits a multibyte character.
  const LeftCase lefts[] = {{"héllo", 2, "hé"}, {"héllo", 0, ""},  {"héllo", -1, ""},     {"héllo", 5, "héllo"},
                            {"héllo", 99, "héllo"}, {"日本語", 2, "日本"}, {"😀x", 1, "😀"}, {"", 3, ""}};
  for (const auto& c : lefts) EXPECT_EQ(Left(c.text, c.n), c.out) << c.text << ' ' << c.n;
}

// One replacement row: text, what to search for, what to put in its place, and the expected
// result.
struct ReplaceCase {
  String text, searched, replacement, out;
};

TEST(Text, ReplaceAllReplacesEveryOccurrence) {
  // Matches are taken left to right without overlap, so "aaa" with "aa" gives "Xa". An empty
  // search string leaves the text as it is.
  const ReplaceCase cases[] = {
      {"a\tb\tc", "\t", " ", "a b c"},
      {"\r\nx\r\n", "\r\n", " ", " x "},
      {"aaa", "aa", "X", "Xa"},
      {"abc", "", "X", "abc"},
      {"abcabc", "b", "", "acac"},
      {"été", "é", "e", "ete"},
      {"a,b", ",", "—", "a—b"},
      {"no match", "z", "y", "no match"},
      {"a\0b\0"s, "\0"s, " ", "a b "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReplaceAll(c.text, c.searched, c.replacement), c.out) << c.text;
    // The character-aware and byte-wise versions must agree whenever the search string is made of
    // whole characters.
    EXPECT_EQ(ReplaceAllB(c.text, c.searched, c.replacement), c.out) << c.text;
  }
}

TEST(Text, ReplaceAllBWorksOnBytesInsideCharacters) {
  // The second byte of "é" is replaced alone: ReplaceAllB does not see characters.
  EXPECT_EQ(ReplaceAllB("é", "\xA9", "X"), "\xC3X");
}

// Chr takes a code point and gives its UTF-8 bytes.
TEST(Text, Chr) {
  EXPECT_EQ(Chr(9), "\t");
  EXPECT_EQ(Chr(10), "\n");
  EXPECT_EQ(Chr(13), "\r");
  // The s suffix is needed: a plain "\0" would compare as an empty C string.
  EXPECT_EQ(Chr(0), "\0"s);
  EXPECT_EQ(Chr(233), "é");
  EXPECT_EQ(Chr(0x20AC), "€");
  EXPECT_EQ(Chr(0x1F600), "😀");
}

// The comparison is by bytes: case differs, a trailing blank differs, and bytes after a NUL still
// count. Only the sign of the result is checked.
TEST(Text, RuntimeStringCompareIsExact) {
  EXPECT_EQ(RuntimeStringCompare("", ""), 0);
  EXPECT_EQ(RuntimeStringCompare("Base.sqlite", "Base.sqlite"), 0);
  EXPECT_NE(RuntimeStringCompare("base.sqlite", "Base.sqlite"), 0);
  EXPECT_NE(RuntimeStringCompare("é", "É"), 0);
  EXPECT_NE(RuntimeStringCompare("a", "a "), 0);
  EXPECT_NE(RuntimeStringCompare("a\0b"s, "a\0c"s), 0);
  EXPECT_LT(RuntimeStringCompare("a", "b"), 0);
  EXPECT_GT(RuntimeStringCompare("b", "a"), 0);
}

// ---- Dates --------------------------------------------------------------------------------

// Pins the locale and the clock for one test and gives both back.
class DateTest : public testing::Test {
 protected:
  void SetUp() override {
    // The current default is saved before it is replaced, so that TearDown can give it back and
    // later tests are not left in French.
    savedLocale_ = QLocale();
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
  }
  void TearDown() override { QLocale::setDefault(savedLocale_); }
  // At only stores the moment. The clock lambda reads now_ on every call, so each Date made after
  // At sees the new moment.
  void At(CivilTime t) { now_ = t; }

 private:
  QLocale savedLocale_;
  // now_ must be declared before clock_: members are built in order, and the clock captures this
  // to read now_.
  CivilTime now_{};
  // When the fixture is destroyed, the scope puts back the clock that was there before.
  const SeamScope clock_ = SetClockForTesting([this] { return now_; });
};

TEST_F(DateTest, FrenchLongDateAndTime) {
  At({2026, 12, 10, 7, 27, 37});
  // The Date takes its moment when it is made, so it must come after At.
  const Ref<Date> d = New<Date>();
  EXPECT_EQ(d->LongDate(), "jeudi 10 décembre 2026");
  EXPECT_EQ(d->LongTime(), "07:27:37");
  EXPECT_EQ(d->SQLDate(), "2026-12-10");
  EXPECT_EQ(d->Hour(), 7);
  EXPECT_EQ(d->Minute(), 27);
  EXPECT_EQ(d->Second(), 37);
}

TEST_F(DateTest, OtherMoments) {
  struct Case {
    CivilTime t;
    const char *longDate, *longTime, *sqlDate;
  };
  // These cases cover midnight, a leap day and the turn of a year. LongDate writes "1" without
  // padding, while LongTime pads to two digits.
  const Case cases[] = {
      {{2026, 3, 5, 0, 0, 0}, "jeudi 5 mars 2026", "00:00:00", "2026-03-05"},
      {{2024, 2, 29, 23, 59, 59}, "jeudi 29 février 2024", "23:59:59", "2024-02-29"},
      {{2027, 1, 1, 19, 5, 9}, "vendredi 1 janvier 2027", "19:05:09", "2027-01-01"},
  };
  for (const auto& c : cases) {
    At(c.t);
    const Ref<Date> d = New<Date>();
    EXPECT_EQ(d->LongDate(), c.longDate);
    EXPECT_EQ(d->LongTime(), c.longTime);
    EXPECT_EQ(d->SQLDate(), c.sqlDate);
    EXPECT_EQ(d->Hour(), c.t.hour);
    EXPECT_EQ(d->Minute(), c.t.minute);
    EXPECT_EQ(d->Second(), c.t.second);
  }
}

// The application speaks French whatever the user's locale: its dates do as well, and the
// time names no zone.
TEST_F(DateTest, FrenchWhateverTheLocale) {
  At({2026, 12, 10, 16, 0, 19});
  for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates),
                                QLocale(QLocale::English, QLocale::UnitedKingdom), QLocale(QLocale::German, QLocale::Germany)}) {
    // Only the default locale changes here; TearDown restores the one saved in SetUp.
    QLocale::setDefault(locale);
    const Ref<Date> d = New<Date>();
    EXPECT_EQ(d->LongDate() + " à " + d->LongTime(), "jeudi 10 décembre 2026 à 16:00:19") << locale.name().toStdString();
  }
}

TEST_F(DateTest, WithoutATestClockADateIsNow) {
  // An empty function puts the system clock back for this scope only.
  const SeamScope systemClock = SetClockForTesting({});
  const QDate before = QDate::currentDate();
  const String sql = New<Date>()->SQLDate();
  const QDate after = QDate::currentDate();
  // The day may change between the two readings, so either date is accepted.
  EXPECT_TRUE(sql == before.toString(Qt::ISODate).toStdString() || sql == after.toString(Qt::ISODate).toStdString())
      << sql;
}

// A clock replaced for a scope gives way, when the scope ends, to the clock before it (not to
// the system's): scopes nest, and a scope moved elsewhere puts its clock back once, at the end
// of the scope that it moved to.
TEST_F(DateTest, AReplacedClockComesBackAsItWasWhenItsScopeEnds) {
  At({2026, 12, 10, 1, 0, 0});
  const auto hour = [] { return New<Date>()->Hour(); };
  const auto clockAt = [](int h) { return SetClockForTesting([h] { return CivilTime{2026, 12, 10, h, 0, 0}; }); };
  std::optional<SeamScope> moved;
  {
    const SeamScope two = clockAt(2);
    {
      SeamScope three = clockAt(3);
      // The moved-from scope ends at the brace and puts nothing back. Only the optional, now the
      // owner, restores clock 2 when it is reset.
      moved.emplace(std::move(three));
    }
    EXPECT_EQ(hour(), 3) << "the scope moved from put its clock back";
    moved.reset();
    EXPECT_EQ(hour(), 2);
  }
  // The scope for 2 ends, giving back the fixture's clock at hour 1.
  EXPECT_EQ(hour(), 1);
}

// The reasons that users meet are told in French; a rare one keeps the system's words.
TEST(ReasonOfError, CommonFailuresInFrench) {
  const std::pair<int, const char*> cases[] = {
      {EACCES, "permission refusée"},          {ENOSPC, "plus de place sur le disque"},
      {EROFS, "système de fichiers en lecture seule"}, {ENOENT, "fichier ou dossier introuvable"},
      {EISDIR, "c'est un dossier"},            {EDQUOT, "quota de disque dépassé"},
      {EIO, "erreur d'entrée-sortie"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(ReasonOfError(error), text) << error;
  // EXDEV is not in the table, so its reason falls back to the system's own text.
  EXPECT_EQ(ReasonOfError(EXDEV), std::strerror(EXDEV));
}

// Every kind of error that may end a run has its reason in one place; a failed write is still
// told apart from the rest.
TEST(ReasonOfCurrentException, EachKindOfErrorGivesItsReason) {
  // Each row throws one kind of exception, with its expected reason and whether it counts as an
  // IOException.
  const struct {
    const char* kind;
    std::function<void()> raise;
    const char* reason;
    bool io;
  } cases[] = {
      {"write", [] { throw IOException(ENOSPC, ReasonOfError(ENOSPC)); }, "plus de place sur le disque", true},
      {"nil", [] { throw NilObjectException(); }, "NilObjectException: member access through a nil reference", false},
      {"memory", [] { throw std::bad_alloc(); }, "mémoire insuffisante", false},
      {"array size", [] { throw std::bad_array_new_length(); }, "mémoire insuffisante", false},
      {"C++", [] { throw std::runtime_error("panne"); }, "panne", false},
      {"neither", [] { throw 42; }, "erreur inconnue", false},
  };
  for (const auto& c : cases) {
    try {
      // ReasonOfCurrentException and CurrentExceptionIs are called inside the catch, where a
      // current exception exists. std::bad_array_new_length derives from std::bad_alloc, so both
      // give the same reason, and throwing an int gives the generic one.
      c.raise();
    } catch (...) {
      EXPECT_EQ(ReasonOfCurrentException(), c.reason) << c.kind;
      EXPECT_EQ(CurrentExceptionIs<IOException>(), c.io) << c.kind;
    }
  }
}

}  // namespace

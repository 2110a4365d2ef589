// The simulator's own parts: the key script reader, the command line, the quoting of error
// lines, the trace's forms and its writer. Whole runs are checked by the scripts beside this
// file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "game/state.h"
#include "platform/core.h"
#include "platform/os/text.h"
#include "platform/script/script.h"
#include "platform/virtual/virtual_backend.h"
#include "sim/options.h"
#include "sim/sound_track.h"
#include "sim/trace.h"

namespace vorlimba::sim {
namespace {

// A path in the temporary folder that no other test process uses: the same tests may run
// at once in several builds on one machine.
std::string PrivateTempPath(const std::string& name) {
  // TempDir's result ends in a path separator, so the name can follow directly. The process id
  // goes in front and leaves the extension alone. Two calls with one name in one process give the
  // same path, so tests that write files need different names.
  return testing::TempDir() + std::to_string(getpid()) + "-" + name;
}

using Action = ScriptEvent::Action;

// Compares the parsed events with the expected ones by position, then asks IsRecording about those
// same events. The answer therefore comes from the events, not from the text: the third script has
// no recording event and is told apart by that alone.
TEST(ScriptTest, ReadsEventsInFileOrderAndTellsARecordingByItsMark) {
  struct Case {
    const char* what;
    const char* text;
    std::vector<ScriptEvent> events;  // a close's key is not compared
    bool recording;
  };
  // The two lines for iteration 12 keep their file order, and the last line needs no newline. Only
  // a close is excused from the key comparison, so the Return given for a recording or tick event
  // is the key the parser has to leave in an event that names none.
  const Case cases[] = {
      {"a key script, with comments, blank lines, tabs and CRLF",
       "# a comment\n"
       "\n"
       "  0 Return down  \n"
       "0\tReturn up\r\n"
       "   # an indented comment\n"
       "12 Left tap\n"
       "12 Right down\n"
       "40 Space up\n"
       "41 close",
       {{0, Action::Down, Key::Return},
        {0, Action::Up, Key::Return},
        {12, Action::Tap, Key::Left},
        {12, Action::Down, Key::Right},
        {40, Action::Up, Key::Space},
        {41, Action::Close, Key::Return}},
       false},
      {"a recording, with a byte order mark and its opening comment",
       "\xef\xbb\xbf# vorlimba 1.0.0, 2024-05-01\n"
       "0 recording\n"
       "0 Return down\n"
       "3 tick\n"
       "3 Return up\n"
       "4 tick\n"
       "9 close\n",
       {{0, Action::Recording, Key::Return},
        {0, Action::Down, Key::Return},
        {3, Action::Tick, Key::Return},
        {3, Action::Up, Key::Return},
        {4, Action::Tick, Key::Return},
        {9, Action::Close, Key::Return}},
       true},
      {"a key script without the mark",
       "0 Return down\n1 close\n",
       {{0, Action::Down, Key::Return}, {1, Action::Close, Key::Return}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScriptResult r = ParseScript(c.text, "s.keys");
    // These two checks are ASSERTs because the loop below indexes r.events by the expected count;
    // going on after a mismatch could read past the end. A failure here also skips the remaining
    // cases.
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.events.size(), c.events.size());
    for (size_t i = 0; i < c.events.size(); ++i) {
      EXPECT_EQ(r.events[i].iteration, c.events[i].iteration) << "event " << i;
      EXPECT_EQ(r.events[i].action, c.events[i].action) << "event " << i;
      if (c.events[i].action != Action::Close) {
        EXPECT_EQ(r.events[i].key, c.events[i].key) << "event " << i;
      }
    }
    EXPECT_EQ(IsRecording(r.events), c.recording);
  }
  // An empty event list has no first event to carry the mark, so it counts as a key script.
  EXPECT_FALSE(IsRecording({}));
}

// A text of blank lines and comments is accepted with an empty error. An empty event list is
// therefore no sign of a bad script; callers have to look at the error.
TEST(ScriptTest, EmptyScriptHasNoEvents) {
  for (const char* text : {"", "\n\n", "# nothing\n   \n"}) {
    const ScriptResult r = ParseScript(text, "e.keys");
    EXPECT_EQ(r.error, "") << text;
    EXPECT_TRUE(r.events.empty()) << text;
  }
}

// Feeds one bad script at a time and looks for the file, the line number and the reason in the
// message. A bad line discards the good ones before it too: "0 Return down" followed by "3 Space
// press" has to give no events.
TEST(ScriptTest, BadLinesNameTheFileTheLineAndTheFault) {
  struct Case {
    // A std::string, not a char pointer, because one case holds a zero byte: "0 Ret\0urn down\n"
    // is built with its length of 15, where a plain C string would stop after "Ret".
    std::string text;
    std::string error_start;  // "file:line:" and the start of the reason
    // Has to appear somewhere in the message, in practice the quoted text or the limit the reader
    // needs to mend the line.
    std::string mentions;
  };
  // Byte places count from 1 within the line: in "# ok \xe2\x82\xac, cut \xe2\x82" the whole
  // character fills bytes 6 to 8 and the cut one starts at 15, which is the byte named. Some
  // literals are split after a hex escape because the next letter or digit would be read as part
  // of it, as the d of "down" would after \xa0. The malformed UTF-8 covers overlong forms, a
  // surrogate, a value past U+10FFFF and a five-byte lead, in comments as well as in events.
  const Case cases[] = {
      {"0 Enter down\n", "bad.keys:1: unknown key", "'Enter'"},
      {"0 return down\n", "bad.keys:1: unknown key", "'return'"},
      {"1 Left\n", "bad.keys:1: an action", "down, up or tap"},
      {"0 Return down\n3 Space press\n", "bad.keys:2: unknown action", "'press'"},
      {"0 Space Down\n", "bad.keys:1: unknown action", "'Down'"},
      {"# c\n\n5 Left down now\n", "bad.keys:3: unexpected", "'now'"},
      {"5 close please\n", "bad.keys:1: unexpected", "'please'"},
      {"5 Left down # a comment\n", "bad.keys:1: unexpected", "'# a comment'"},
      {"5 Left down#\n", "bad.keys:1: unexpected", "'#'"},
      {"9223372036854775808 close\n", "bad.keys:1: the iteration", "9223372036854775807"},
      {"0 Return\xc2\xa0"
       "down\n",
       "bad.keys:1: unknown key", "'Return\\xc2\\xa0down'"},
      {"0 close\n\xff\n", "bad.keys:2: not valid UTF-8", "byte 1 of the line ('\\xff')"},
      {"#\xe0\x80\x80\n", "bad.keys:1: not valid UTF-8", "byte 2"},
      {"#\xf0\x8f\xbf\xbf\n", "bad.keys:1: not valid UTF-8", "byte 2"},
      {"# ok \xe2\x82\xac, cut \xe2\x82\n", "bad.keys:1: not valid UTF-8", "byte 15"},
      {"# \xf8\x88\x80\x80\x80\n", "bad.keys:1: not valid UTF-8", "byte 3"},
      {"0 tick\n", "bad.keys:1: a tick belongs only in a recording", "'0 recording'"},
      {"0 recording\n0 tick\n", "bad.keys:2: a tick's iteration", "1 or more"},
      {"0 recording\n2 tick\n2 tick\n", "bad.keys:3: a second tick", "iteration 2"},
      {"0 recording\n2 tick now\n", "bad.keys:2: unexpected", "'now'"},
      {"0 Left down\n0 recording\n", "bad.keys:2: 'recording' belongs", "first event line"},
      {"1 recording\n", "bad.keys:1: 'recording' belongs", "'0 recording'"},
      {"-1 Left down\n", "bad.keys:1: the iteration", "'-1'"},
      {"x Left down\n", "bad.keys:1: the iteration", "'x'"},
      {"1.5 Left down\n", "bad.keys:1: the iteration", "'1.5'"},
      {"+3 Left down\n", "bad.keys:1: the iteration", "'+3'"},
      {"99999999999999999999999 Left down\n", "bad.keys:1: the iteration", "'9999"},
      {"7\n", "bad.keys:1: a key", "close"},
      {"5 Left down\n5 Left up\n4 Right down\n", "bad.keys:3: iteration 4 goes back", "5"},
      {"0 Ret#urn down\n", "bad.keys:1: unexpected '#urn down'", "comment"},
      {"0 Return\xe3\x80\x80"
       "down\n",
       "bad.keys:1: unknown key", "'Return\\xe3\\x80\\x80down'"},
      {"0 Return down\n\xef\xbb\xbf"
       "1 Return up\n",
       "bad.keys:2: the iteration", "'\\xef\\xbb\\xbf1'"},
      {std::string("0 Ret\0urn down\n", 15), "bad.keys:1: unknown key", "'Ret\\x00urn'"},
      {"0 \x1b[2J\x1b]0;owned\x07 down\n", "bad.keys:1: unknown key",
       "'\\x1b[2J\\x1b]0;owned\\x07'"},
      {std::string("0 ").append(3000, 'A').append(" down\n"), "bad.keys:1: unknown key",
       std::string("'").append(80, 'A').append("'... (")},
      {"# \xed\xa0\x80\n", "bad.keys:1: not valid UTF-8", "byte 3 of the line ('\\xed')"},
      {"# \xf4\x90\x80\x80\n", "bad.keys:1: not valid UTF-8", "('\\xf4')"},
      {"0 Return down\n# caf\xe9\n", "bad.keys:2: not valid UTF-8", "byte 6 of the line"},
      {"0 close\n# \xe2\x82", "bad.keys:2: not valid UTF-8", "('\\xe2')"},
      {"0 recording\n0 recording\n", "bad.keys:2: 'recording' belongs", "first event line"},
      {"0 recording now\n", "bad.keys:1: unexpected 'now'", "end of the line"},
      {"0 recording\n4 tick\n4 Left down\n4 tick\n", "bad.keys:4: a second tick", "iteration 4"},
      {std::string(4097, '#'), "bad.keys:1: the line is longer than 4096 bytes", "4096"},
      {"0 close\n" + std::string(5000, ' ') + "\n", "bad.keys:2: the line is longer", "4096"},
      // Leading zeros make a long number, not a large one.
      {"5 close\n" + std::string(1000, '0') + "4 close\n", "bad.keys:2: iteration 4 goes back",
       "iteration 5"},
  };
  for (const Case& c : cases) {
    const ScriptResult r = ParseScript(c.text, "bad.keys");
    EXPECT_TRUE(r.events.empty()) << c.text;
    // Searching backwards from position 0 can match only at the very start, so the message has to
    // begin with this text; a plain find would also accept it further on.
    EXPECT_EQ(r.error.rfind(c.error_start, 0), 0u) << c.text << " gave: " << r.error;
    EXPECT_NE(r.error.find(c.mentions), std::string::npos) << c.text << " gave: " << r.error;
    // The message has to stay on one line even when the script text it quotes holds control
    // characters, which is why those are quoted as escapes.
    EXPECT_EQ(r.error.find('\n'), std::string::npos) << "one line: " << r.error;
  }
}

// What a good script may hold: each of these ends with a close, at the iteration given.
TEST(ScriptTest, GoodScriptsReadToTheirClose) {
  // Vertical tabs and form feeds separate words just as spaces and tabs do. The carriage return
  // counts towards a line's length and the newline does not: 4095 '#' and "\r" make exactly 4096
  // bytes, while 4097 '#' are refused in the test above. The count of events includes the
  // recording mark and the ticks, so the last script has 6.
  const struct {
    std::string text;
    size_t events;
    uint64_t close_at;
  } cases[] = {
      {"\xef\xbb\xbf"
       "0 close\n",
       1, 0},
      {"\xef\xbb\xbf# hello\n3 close\n", 1, 3},
      {"\t0\vReturn\fdown\r\n\f2\tclose\r\n", 2, 2},
      {"# Gr\xc3\xbc\xc3\x9f \xe2\x80\x94 \xf0\x9f\x8e\xae\n\t# \xc3\xa9\n4 close", 1, 4},
      {"2 Left down\n9223372036854775807 close\n", 2, 9223372036854775807u},
      {std::string(4095, '#') + "\r\n5 close", 1, 5},  // 4096 bytes: the longest line
      {"0 recording\n0 Return down\n1 Return up\n1 tick\n2 tick\n3 close\n", 6, 3},
  };
  for (const auto& c : cases) {
    const ScriptResult r = ParseScript(c.text, "good.keys");
    ASSERT_EQ(r.error, "") << c.text;
    // Stops the test on a wrong count, since back() on an empty vector is undefined and the next
    // two checks call it.
    ASSERT_EQ(r.events.size(), c.events) << c.text;
    EXPECT_EQ(r.events.back().action, Action::Close) << c.text;
    EXPECT_EQ(r.events.back().iteration, c.close_at) << c.text;
  }
}

// A file that never ends is read only as far as its first line too long, and a large one only
// up to the limit: the simulator's --script and the game's --replay alike.
TEST(ScriptTest, FilesAreReadUpToTheLimitsOnly) {
  // The device gives zero bytes with neither a newline nor an end, so a loader that read the whole
  // file before checking its lines would not return. Both loaders have to stop at the line limit
  // with the same message.
  for (const ScriptResult& r : {LoadScript("/dev/zero"), LoadRecording("/dev/zero")}) {
    EXPECT_TRUE(r.events.empty());
    EXPECT_EQ(r.error,
              "'/dev/zero':1: the line is longer than 4096 bytes, more than a script's "
              "line may be");
  }
  // Tries a file of exactly the limit and one a single byte larger, to fix the limit as inclusive.
  const std::string path = PrivateTempPath("vorlimba-large.keys");
  for (const size_t size : {kMaxScriptBytes, kMaxScriptBytes + 1}) {
    {
      // The inner block ends the stream's life before the file is loaded. Without it, bytes still
      // in the stream's buffer would be absent from the file, and its size would be wrong.
      std::ofstream out(path, std::ios::binary);
      std::string text = "0 recording\n3 close\n";
      // Pads with newlines, which read as blank lines: they add no events and come nowhere near
      // the line limit, so the size of the file is the one thing that can be refused.
      text.resize(size, '\n');
      out << text;
    }
    const ScriptResult r = LoadRecording(path);
    if (size == kMaxScriptBytes) {
      EXPECT_EQ(r.error, "");
      EXPECT_EQ(r.events.size(), 2u);
    } else {
      EXPECT_EQ(r.error,
                "the script '" + path + "' is larger than 64 MiB, more than a script may be");
    }
  }
  // The checks in the loop are EXPECTs, so a failed one still gets here and the 64 MiB file does
  // not stay behind.
  std::filesystem::remove(path);
}

// Bytes from space to '~' stand as they are in these cases, and the others become \x and two hex
// digits, so the two bytes of an accented letter give two escapes. The cut counts bytes of the
// input, not of the result: 79 x, a tab and a newline keep the tab as byte 80, written \x09, and
// lose the newline to the dots.
TEST(TextTest, QuotesArePrintableAndShort) {
  const struct {
    std::string text;
    std::string quoted;
  } cases[] = {
      {"Enter", "'Enter'"},
      {"", "''"},
      {std::string("a\0b", 3), "'a\\x00b'"},
      {"\x1b[31m\x7f~ ", "'\\x1b[31m\\x7f~ '"},
      {"\xc3\xa9t\xc3\xa9", "'\\xc3\\xa9t\\xc3\\xa9'"},
      {std::string(80, 'x'), std::string("'").append(80, 'x').append("'")},
      {std::string(81, 'x'), std::string("'").append(80, 'x').append("'...")},
      {std::string(79, 'x') + "\t\n", std::string("'").append(79, 'x').append("\\x09'...")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Quote(c.text), c.quoted);
  }
}

// The second argument is the largest value accepted, itself included; without it the limit is 2 to
// the 63 minus 1. The result is an optional, so a refused text cannot be mistaken for the number
// 0. Leading zeros are fine, but signs, spaces, exponents and digits of other scripts are not.
TEST(TextTest, WholeNumbersAreDigitsUpTo2To63Minus1) {
  EXPECT_EQ(ParseWholeNumber("0"), 0u);
  EXPECT_EQ(ParseWholeNumber("007"), 7u);
  EXPECT_EQ(ParseWholeNumber("9223372036854775807"), 9223372036854775807u);
  EXPECT_EQ(ParseWholeNumber("4294967295", UINT32_MAX), 4294967295u);
  // 18446744073709551616 is 2 to the 64 and would wrap round to 0 in 64 bits, so a check made
  // after the sum would let it through; overflow has to be caught while the digits are read.
  for (const char* bad : {"", "9223372036854775808", "18446744073709551616", "-1", "+1", " 1", "1 ",
                          "1e3", "0x10", "\xd9\xa1"}) {
    EXPECT_EQ(ParseWholeNumber(bad), std::nullopt) << bad;
  }
  EXPECT_EQ(ParseWholeNumber("4294967296", UINT32_MAX), std::nullopt);
}

// A platform core for a frame made by hand, with no game running on it.
class TraceLineTest : public testing::Test {
 protected:
  // The frame's line, written with room to spare, so that a bound too small fails here
  // rather than overrunning the buffer.
  std::string Line(uint64_t iteration = 0, uint32_t clock = 0) {
    // The bound is worked out from the core alone, without the state, the iteration or the clock,
    // so it has to leave room for the widest values those can bring.
    const size_t bound = TraceLineBound(core);
    std::vector<char> room(2 * bound + 4096);
    char* end = WriteTraceLine(room.data(), iteration, clock, state, core);
    const std::string line(room.data(), end);
    // An EXPECT, because this function returns a value and an ASSERT compiles only in one that
    // returns void. It runs on each call, so tests that look for some text in the line check the
    // bound as well.
    EXPECT_LE(line.size(), bound);
    return line;
  }

  // Every field of the state at its widest.
  void WidestState() {
    // Two bytes of 0x80 make 0x8080, and as a signed 16-bit number that is 32896 - 65536 = -32640,
    // as many characters as -32768.
    std::memset(&state, 0x80, sizeof state);  // every field -32640, six characters
    // The gauge belongs to the core, so the memset above does not reach it. The smallest negative
    // float is short with an exponent but takes 45 decimals without one.
    core.gauge().sen.x2 = -std::numeric_limits<float>::denorm_min();
  }
  void WidestDraws() {
    // INT_MIN has eleven characters, one more than INT_MAX. A thousand draws multiply a shortage:
    // a bound one byte short for a draw ends up a thousand short, more than spare room elsewhere
    // is likely to hide.
    for (int i = 0; i < 1000; ++i) {
      core.playfield().BlitOr(INT_MIN, INT_MIN, INT_MIN, INT_MIN, Picture::PicAllChar, INT_MIN,
                              INT_MIN);
    }
  }
  void WidestTexts() {
    for (int i = 0; i < 1000; ++i) {
      core.playfield().SetTextX(-std::numeric_limits<float>::denorm_min());
      core.playfield().PrintLine(std::string(40, '\x01'));
    }
  }

  // GoogleTest builds a new fixture for each test, so what one test sets does not reach the next.
  // The state starts at zero. The backend is declared before the core because members are built in
  // that order and the core is given the backend.
  GameState state{};
  VirtualBackend backend{0, {}, 1};
  Core core{backend, [] {}};  // no timer: nothing runs the game here
};

// A text's place is a float in the shortest form that reads back as the same float, never
// with an exponent.
TEST_F(TraceLineTest, NumbersAreShortestWithoutExponent) {
  // 1e-7 and 3e9 are here because common shortest forms would use an exponent for them. 0.1f has
  // to give "0.1", not the digits of its exact value, which start 0.100000001.
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {178.0f, "178"},   {178.5f, "178.5"}, {0.0f, "0"},          {9.0f, "9"},
      {-3.25f, "-3.25"}, {0.1f, "0.1"},     {1e-7f, "0.0000001"}, {3e9f, "3000000000"},
      {12.75f, "12.75"}, {100.0f, "100"},
  };
  for (const auto& c : cases) {
    // Empties the text list for each case. The pattern below opens with "[[" and closes with "]]",
    // so it matches only if this text is the single one in the line; an empty text still makes an
    // entry.
    core.playfield().Clear();
    core.playfield().SetTextX(c.value);
    core.playfield().PrintLine("");
    const std::string line = Line();
    EXPECT_NE(line.find(std::string("\"texts\":[[") + c.text + ",0,\"\"]]"), std::string::npos)
        << c.text << " in " << line;
  }
}

// A text is a JSON string: quotes, backslashes and control characters escaped, UTF-8 as it is.
TEST_F(TraceLineTest, TextsAreEscapedForJsonAndKeepUtf8) {
  // JSON requires escapes for the quote, the backslash and bytes below 0x20, so \x1f is escaped
  // and \x7f passes through. A newline inside a text is escaped too, which keeps a frame on one
  // line of the trace.
  const struct {
    std::string text;
    const char* json;
  } cases[] = {
      {"STAGE 1", "\"STAGE 1\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"tab\there\nnew", "\"tab\\there\\nnew\""},
      {std::string("nul\0x", 5), "\"nul\\u0000x\""},
      {"\x1f\x7f", "\"\\u001f\x7f\""},
      {"Gr\xc3\xbc\xc3\x9f \xe2\x80\x94 \xf0\x9f\x8e\xae",
       "\"Gr\xc3\xbc\xc3\x9f \xe2\x80\x94 \xf0\x9f\x8e\xae\""},
  };
  for (const auto& c : cases) {
    // Without this the earlier texts would still be listed and the pattern, which expects one text
    // at place 0,0, would fail from the second case on.
    core.playfield().Clear();
    core.playfield().PrintLine(c.text);
    const std::string line = Line();
    EXPECT_NE(line.find(std::string("\"texts\":[[0,0,") + c.json + "]]"), std::string::npos)
        << c.json << " in " << line;
  }
}

// Each part of the line at its widest, alone, so that a part the bound counts short shows.
TEST_F(TraceLineTest, TheWidestStateFitsTheBound) {
  // Draws and texts stay empty, so the state's share of the bound has to hold by itself. The
  // iteration is at 2 to the 64 minus 1, twenty digits, and the clock at its ten.
  WidestState();
  const std::string line = Line(std::numeric_limits<uint64_t>::max(), UINT32_MAX);
  EXPECT_EQ(line.rfind("{\"i\":18446744073709551615,\"t\":4294967295,\"InGame\":-32640,", 0), 0u);
  EXPECT_NE(line.find("\"Shields\":[[-32640,-32640,-32640],"), std::string::npos);
  EXPECT_NE(line.find("\"sen\":[false,-0.000000000000000000000000000000000000000000001]"),
            std::string::npos);
  // The line brings its own newline, which the bound has to count as well.
  EXPECT_TRUE(line.ends_with(",\"moto\":false,\"draws\":[],\"texts\":[],\"rnd\":0}\n")) << line;
}

TEST_F(TraceLineTest, TheWidestDrawsFitTheBound) {
  // Looks for one draw to show that the wide values reached the line; the size of the thousand
  // together is checked inside Line.
  WidestDraws();
  EXPECT_NE(Line().find("[\"atlas\",-2147483648,-2147483648,-2147483648,-2147483648,"
                        "-2147483648,-2147483648]"),
            std::string::npos);
}

TEST_F(TraceLineTest, TheWidestTextsFitTheBound) {
  WidestTexts();
  EXPECT_NE(Line().find(",\"\\u0001\\u0001"), std::string::npos);
}

TEST_F(TraceLineTest, TheWidestFrameFitsTheBound) {
  // Nothing is searched for here, and the returned line is dropped: the test rests on the bound
  // check inside Line, with the three parts wide at the same time.
  WidestState();
  WidestDraws();
  WidestTexts();
  Line(std::numeric_limits<uint64_t>::max(), UINT32_MAX);
}

// The values sit on both sides of the powers of ten, where the number of digits changes, and at
// both ends of the 16-bit range.
TEST_F(TraceLineTest, IntegersKeepTheirDecimalFormAtEveryWidth) {
  for (const int v : {0, 1, 9, 10, 99, 100, 999, 1000, 9999, 10000, 32767, -1, -9, -10, -99, -100,
                      -999, -1000, -32768}) {
    state.PlayerX = static_cast<int16_t>(v);
    // Entry 89 is the last shield and Y its last number, so the value stands right before
    // "]],\"sen\"". Together with PlayerX, near the start of the line, this checks one field on
    // its own and one inside a nested list.
    state.Shields[89].Y = static_cast<int16_t>(v);
    const std::string text = std::to_string(v);
    const std::string line = Line();
    EXPECT_NE(line.find(",\"PlayerX\":" + text + ",\"PlayerY\""), std::string::npos) << line;
    EXPECT_NE(line.find(",0," + text + "]],\"sen\""), std::string::npos) << line;
  }
  for (const uint64_t i :
       {uint64_t{999}, uint64_t{1000}, uint64_t{4294967296}, uint64_t{10000000000000000000u}}) {
    // The clock gets the low 32 bits of the iteration, so the two numbers differ once it passes
    // 4294967295: 4294967296 gives a clock of 0, and 10000000000000000000 gives 2313682944.
    EXPECT_EQ(Line(i, static_cast<uint32_t>(i))
                  .rfind("{\"i\":" + std::to_string(i) +
                             ",\"t\":" + std::to_string(static_cast<uint32_t>(i)) + ",",
                         0),
              0u);
  }
  // The picture is the fifth argument but comes first in the trace, by its name; the six numbers
  // follow in the order they were passed.
  core.playfield().BlitOr(-1, 1000, 999, -1000, Picture::PicTitle, INT_MAX, INT_MIN);
  EXPECT_NE(Line().find("\"draws\":[[\"title\",-1,1000,999,-1000,2147483647,-2147483648]]"),
            std::string::npos);
}

// Lines go through the file's buffer as they are, the one that outgrows the buffer too.
TEST_F(TraceLineTest, FileHoldsEveryLineWhateverItsLength) {
  const std::string path = PrivateTempPath("vorlimba-trace-test.jsonl");
  TraceFile file;
  std::string error;
  ASSERT_TRUE(file.Open(path, error)) << error;
  std::string want;
  // An ASSERT needs a function that returns void, and a failed one leaves the lambda, not the
  // test. The expected text comes from Line, so the file is compared with what the line writer
  // gives for the same frame.
  auto write = [&](uint64_t i) {
    ASSERT_TRUE(file.Write(i, 16, state, core, error)) << error;
    want += Line(i, 16);
  };
  for (uint64_t i = 0; i < 400; ++i)
    write(i);  // a megabyte and more: the buffer is written out on the way
  // 300 texts of 1000 bytes at six characters a byte make about 1.8 million characters in one
  // line.
  for (int i = 0; i < 300; ++i)
    core.playfield().PrintLine(std::string(1000, '\x01'));  // a line of some 1.8 MB
  write(400);
  core.playfield().Clear();
  // A short line after the huge one shows that the two ways of writing keep their order and that
  // the buffer is usable again.
  write(401);
  // The file has to be closed before it is read back, because the last lines may still be in the
  // buffer; a write that fails at this point is reported by Close.
  ASSERT_TRUE(file.Close(error)) << error;
  std::ifstream in(path, std::ios::binary);
  const std::string got{std::istreambuf_iterator<char>(in), {}};
  std::filesystem::remove(path);
  // Guards the test itself: if the lines grew shorter, the file might no longer outgrow the buffer
  // and the comparison would prove little.
  EXPECT_GT(want.size(), size_t{2} << 20);
  // Compares inside EXPECT_TRUE because EXPECT_EQ would print both strings, megabytes each, on a
  // mismatch.
  EXPECT_TRUE(got == want) << got.size() << " bytes written, " << want.size() << " expected";
}

// Asks WantsPicture about iterations 0 to 12 and compares the ones it accepts. A list may be in
// any order, a step of K takes the multiples of K from 0 on, and --png alone takes them all;
// without --png no picture is wanted.
TEST(OptionsTest, PicturesAreChosenByListEveryKOrAll) {
  // Uses EXPECT because the lambda returns a value; the options are handed on even when the error
  // is not empty.
  auto parse = [](std::vector<std::string> args) {
    ParseResult r = ParseOptions(args);
    EXPECT_EQ(r.error, "");
    return r.options;
  };
  struct Case {
    std::vector<std::string> args;
    std::vector<uint64_t> wanted;  // of the iterations 0 to 12
  };
  const Case cases[] = {
      {{"--png", "d", "--png-at", "12,0,7"}, {0, 7, 12}},
      {{"--png", "d", "--png-every", "4"}, {0, 4, 8, 12}},
      {{"--png", "d", "--png-every", "5"}, {0, 5, 10}},
      {{"--png", "d", "--png-every", "1"}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {{"--png", "d"}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {{"--trace", "-"}, {}},
  };
  for (const Case& c : cases) {
    const Options options = parse(c.args);
    std::vector<uint64_t> wanted;
    for (uint64_t i = 0; i <= 12; ++i) {
      if (options.WantsPicture(i)) wanted.push_back(i);
    }
    EXPECT_EQ(wanted, c.wanted) << testing::PrintToString(c.args);
  }
  // A listed iteration far out is taken, and its neighbours are not.
  const Options far = parse({"--png", "d", "--png-at", "250"});
  EXPECT_TRUE(far.WantsPicture(250));
  EXPECT_FALSE(far.WantsPicture(249));
  EXPECT_FALSE(far.WantsPicture(251));
}

// Arguments are read from left to right and the first help or version ends the reading. What
// follows goes unread, so "--iterations" without its value is no error there, and "--version
// --help" sets version alone. Checks between options are skipped as well: "--png-at 1 --version"
// passes without --png.
TEST(OptionsTest, HelpOrVersionEndsTheReadingWhereItStands) {
  const struct {
    std::vector<std::string> args;
    bool help, version;
  } cases[] = {
      {{"--help"}, true, false},
      {{"-h"}, true, false},
      {{"--help", "--bogus"}, true, false},
      {{"--iterations", "5", "-h", "--iterations"}, true, false},
      {{"--version"}, false, true},
      {{"--version", "--help"}, false, true},
      {{"--png-at", "1", "--version", "--png-every"}, false, true},
  };
  for (const auto& c : cases) {
    const ParseResult r = ParseOptions(c.args);
    EXPECT_EQ(r.error, "") << c.args.front();
    EXPECT_EQ(r.options.help, c.help) << c.args.front();
    EXPECT_EQ(r.options.version, c.version) << c.args.front();
  }
  // Errors that come before the help or version option still count, an unknown option as well as a
  // repeated one.
  EXPECT_NE(ParseOptions({"--bogus", "--help"}).error, "");
  EXPECT_NE(ParseOptions({"--trace", "-", "--trace", "-", "--version"}).error, "");
  // An option that takes a value takes the next argument whatever it looks like, so here "--help"
  // is the name of the trace file.
  for (const char* name : {"--help", "--version"}) {
    const ParseResult as_value = ParseOptions({"--trace", name});
    EXPECT_EQ(as_value.error, "");
    EXPECT_FALSE(as_value.options.help || as_value.options.version);
    EXPECT_EQ(as_value.options.trace, name);
  }
}

// Covers single arguments that cannot be read and combinations that do not fit together. The last
// iteration is one below the count: with the default of 1000 runs, --gif-from 1000 is refused and
// the message names 999. The quoted part of a long argument holds 80 bytes, here the dash and 79
// x.
TEST(OptionsTest, BadCommandLinesNameWhatIsWrong) {
  const struct {
    std::vector<std::string> args;
    std::string error_start;
  } cases[] = {
      {{"--frames", "10"}, "unknown option '--frames'"},
      {{"stray"}, "unknown option 'stray'"},
      {{"-i", "5"}, "unknown option '-i'"},
      {{"--iterations"}, "--iterations needs a value"},
      {{"--script"}, "--script needs a value"},
      {{"--iterations", "many"}, "--iterations needs a whole number"},
      {{"--iterations", "12x"}, "--iterations needs a whole number"},
      {{"--iterations", "0"}, "--iterations needs a whole number from 1"},
      {{"--iterations", "-3"}, "--iterations needs a whole number"},
      {{"--iterations", "+5"}, "--iterations needs a whole number"},
      {{"--iterations", " 5"}, "--iterations needs a whole number"},
      {{"--iterations", "5", "--iterations", "6"}, "--iterations is given twice"},
      {{"--trace", "a.jsonl", "--trace", "b.jsonl"}, "--trace is given twice"},
      {{"--script", "a", "--script", "a"}, "--script is given twice"},
      {{"--clock-start", "4294967296"}, "--clock-start needs a whole number from 0 to 4294967295"},
      {{"--clock-start", "-1"}, "--clock-start needs"},
      {{"--clock-start", "noon"}, "--clock-start needs"},
      {{"--png-at", "0,5"}, "--png-at needs --png DIR"},
      {{"--png-every", "5"}, "--png-every needs --png DIR"},
      {{"--png", "p", "--png-at", "1", "--png-every", "2"}, "--png-at and --png-every cannot"},
      {{"--png", "p", "--png-at", "1,,2"}, "--png-at needs iterations separated by commas, and ''"},
      {{"--png", "p", "--png-at", "1,x"}, "--png-at needs iterations separated by commas, and 'x'"},
      {{"--png", "p", "--png-at", "3,9223372036854775808"},
       "--png-at needs iterations separated by commas, and '9223372036854775808'"},
      {{"--png", "p", "--png-every", "0"}, "--png-every needs a whole number from 1"},
      {{"--png", "p", "--png-every", "two"}, "--png-every needs a whole number"},
      {{"--png", "p", "--png-every", "9223372036854775808"}, "--png-every needs a whole number"},
      {{"--gif-from", "3"}, "--gif-from needs --gif FILE"},
      {{"--gif-scale", "2"}, "--gif-scale needs --gif FILE"},
      {{"--gif", "c.gif", "--gif-scale", "0"}, "--gif-scale needs 1, 2 or 3, not '0'"},
      {{"--gif", "c.gif", "--gif-scale", "4"}, "--gif-scale needs 1, 2 or 3, not '4'"},
      {{"--gif", "c.gif", "--gif-scale", "2x"}, "--gif-scale needs 1, 2 or 3"},
      {{"--gif", "c.gif", "--gif-from", "-1"}, "--gif-from needs a whole number from 0"},
      {{"--gif", "c.gif", "--gif-from", "9223372036854775808"}, "--gif-from needs a whole"},
      {{"--gif", "c.gif", "--gif-from", "1000"},
       "--gif-from 1000 is past the run's last iteration, 999 (--iterations 1000)"},
      {{"--iterations", "10", "--gif", "c.gif", "--gif-from", "10"}, "--gif-from 10 is past"},
      {{"--gif", "-"}, "--gif needs a file"},
      {{"--gif", "a.gif", "--gif", "b.gif"}, "--gif is given twice"},
      {{"--link", ""}, "--link needs the page's address"},
      {{"--link", "https://example.org/ page"}, "--link needs the page's address"},
      {{"--link", "https://example.org/\x1b[2J"}, "--link needs the page's address"},
      {{"--link", "https://example.org/", "--trace", "-"},
       "--link and --trace cannot both write to standard output"},
      {{"--cues", "-", "--link", "https://example.org/"},
       "--link and --cues cannot both write to standard output"},
      {{"--iterations",
        "\x9b"
        "6n"},
       "--iterations needs a whole number from 1 to 9223372036854775807, not '\\x9b6n'"},
      {{std::string("-").append(3000, 'x')},
       std::string("unknown option '-").append(79, 'x').append("'... (")},
  };
  for (const auto& c : cases) {
    const ParseResult r = ParseOptions(c.args);
    EXPECT_EQ(r.error.rfind(c.error_start, 0), 0u) << c.args.front() << " gave: " << r.error;
  }
}

// Both sides of the upper limit: 2 to the 63 minus 1 is accepted and one more is refused, with the
// whole range in the message.
TEST(OptionsTest, CountsGoUpTo2To63Minus1) {
  const ParseResult most = ParseOptions({"--iterations", "9223372036854775807"});
  EXPECT_EQ(most.error, "");
  EXPECT_EQ(most.options.iterations, 9223372036854775807u);
  const ParseResult beyond = ParseOptions({"--iterations", "9223372036854775808"});
  EXPECT_EQ(beyond.error,
            "--iterations needs a whole number from 1 to 9223372036854775807, not "
            "'9223372036854775808'");
}

// The cues are passed as ending, stage, boss-hit and come out as stage, boss-hit, ending: the
// order in the line is the cues' own, not the order they were given in.
TEST(SoundTrackTest, CuesLinesNameTheCuesInTheirOrder) {
  EXPECT_EQ(CuesLine(7, {Cue::Ending, Cue::Stage, Cue::BossHit}),
            "{\"i\": 7, \"cues\": [\"stage\", \"boss-hit\", \"ending\"]}\n");
}

TEST(SoundTrackTest, CountsTimeFromTheFirstShowWithoutWrapping) {
  // The clock starts 296 ms short of its wrap and goes through it.
  SoundTrack track(4294967000u);
  // 4294967200 - 4294967000 is 200 ms since the start. The track runs 2000 ms past the last frame
  // shown, at 48 samples a millisecond, so it has 2200 * 48 = 105600 samples.
  track.Presented(4294967200u);
  EXPECT_EQ(track.samples(), (200u + 2000u) * 48u);
  // The clock has wrapped, but the difference in unsigned 32 bits is still right: 296 ms up to the
  // wrap and 200 after it make 496. A signed or wider subtraction would give a negative time.
  track.Presented(200u);
  EXPECT_EQ(track.samples(), (496u + 2000u) * 48u);
}

TEST(SoundTrackTest, AWavFileHoldsAtMost4GiB) {
  // 2147483629 samples fit: the last frame at 44737242 ms ends the track at sample
  // 2147483616, and one millisecond more passes the limit.
  SoundTrack track(0);
  // (44737242 + 2000) * 48 is 2147483616, 13 samples under the limit. The next millisecond adds 48
  // and reaches 2147483664, 35 over, so TooLong has to change between these two frames.
  track.Presented(44737242u);
  EXPECT_FALSE(track.TooLong());
  track.Presented(44737243u);
  EXPECT_TRUE(track.TooLong());
}

}  // namespace
}  // namespace vorlimba::sim

// Terminal byte sequences to key texts, as a table.
#include "console/posix/key_decoder.h"

#include <gtest/gtest.h>

#include <map>

namespace tapefront {
namespace {

using Kind = DecodedInput::Kind;

// The name appears only in failure messages. The bytes are a std::string because one case contains
// a zero byte, which would end a C string.
struct Case {
  const char* name;
  std::string bytes;
  std::vector<std::string> keys;  // what the whole input yields, once the Escape wait is over
};

// Decodes everything, as the terminal console does when the Escape wait has passed.
std::vector<std::string> DecodeAll(const KeyDecoder& decoder, std::string pending) {
  std::vector<std::string> keys;
  while (!pending.empty()) {
    // The first attempt allows for more bytes to come. Only if the decoder asks for them is it
    // called again with the wait over, and then it has to settle. For example, an unfinished "ESC
    // [ 1 2" first needs more and is then dropped, so it yields no key.
    DecodedInput input = decoder.Decode(pending, true);
    if (input.kind == Kind::kNeedMore) input = decoder.Decode(pending, false);
    EXPECT_GT(input.length, 0u);
    // Input of length zero would never shrink the pending bytes; leaving the loop turns an endless
    // loop into a failed test.
    if (input.length == 0) break;
    // Dropped input adds no key, but its bytes are still removed below, so decoding goes on with
    // whatever follows it.
    if (input.kind == Kind::kKey) keys.push_back(input.key);
    pending.erase(0, input.length);
  }
  return keys;
}

std::string Ext(int scan_code) {
  return ExtendedKey(scan_code);
}

TEST(KeyDecoderTest, SequencesToKeys) {
  // Some strings are split in two because a hex escape takes in every hex digit after it: written
  // in one piece, the Escape byte followed by the letter a would be read as a single, too large
  // number. In the broken UTF-8 case the lead byte and 0xFF vanish, while the letter between them
  // survives.
  const Case cases[] = {
      {"letters", "aB", {"a", "B"}},
      {"tab enter", "\t\r", {"\t", "\r"}},
      {"backspace as DEL and BS", "\x7f\x08", {"\b", "\b"}},
      {"ctrl letters", "\x01\x1a\x03", {"\x01", "\x1a", "\x03"}},
      {"ctrl-@", std::string(1, '\0'), {Ext(3)}},
      {"lone escape", "\x1b", {"\x1b"}},
      {"escape escape", "\x1b\x1b", {"\x1b", "\x1b"}},
      {"escape then tab", "\x1b\t", {"\x1b", "\t"}},
      {"arrows CSI", "\x1b[A\x1b[B\x1b[C\x1b[D", {Ext(72), Ext(80), Ext(77), Ext(75)}},
      {"arrows SS3", "\x1bOA\x1bOB", {Ext(72), Ext(80)}},
      {"shift-tab", "\x1b[Z", {Ext(15)}},
      {"home end",
       "\x1b[H\x1b[F\x1b[1~\x1b[4~\x1bOH",
       {Ext(71), Ext(79), Ext(71), Ext(79), Ext(71)}},
      {"ins del pgup pgdn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {Ext(82), Ext(83), Ext(73), Ext(81)}},
      {"F1-F4 SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {Ext(59), Ext(60), Ext(61), Ext(62)}},
      {"F5-F12",
       "\x1b[15~\x1b[17~\x1b[21~\x1b[23~\x1b[24~",
       {Ext(63), Ext(64), Ext(68), Ext(133), Ext(134)}},
      {"linux console F1", "\x1b[[A\x1b[[E", {Ext(59), Ext(63)}},
      {"alt letters and digits",
       "\x1b"
       "a\x1bZ\x1b"
       "1\x1b"
       "0",
       {Ext(30), Ext(44), Ext(120), Ext(129)}},
      {"a modified key without a PC code is dropped whole",
       "\x1b[1;6Dy\x1b[3;7~z\x1b[1;4Hx",
       {"y", "z", "x"}},
      {"unknown CSI is dropped whole", "\x1b[99~\x1b[?1;2cq", {"q"}},
      {"unknown SS3 is dropped", "\x1bOzq", {"q"}},
      {"unfinished CSI is dropped", "\x1b[12", {}},
      {"utf-8 with a code page byte", "\xc3\xa9\xc3\x9f", {"\x82", "\xe1"}},
      {"utf-8 outside the code page is a refused key",
       "\xe2\x82\xac\xe4\xb8\xad\xf0\x9f\x98\x80\xcc\x81"
       "a",
       {kRefusedCharacterKey, kRefusedCharacterKey, kRefusedCharacterKey, kRefusedCharacterKey,
        "a"}},
      // ♪ ○ ◘ ☺ ⌂ are the glyphs of 13, 9, 8, 1 and 127: typed, they are no control bytes.
      {"utf-8 of a control byte's glyph is refused",
       "\xe2\x99\xaa\xe2\x97\x8b\xe2\x97\x98\xe2\x98\xba\xe2\x8c\x82",
       std::vector<std::string>(5, kRefusedCharacterKey)},
      {"broken utf-8",
       "\xc3"
       "a\xff",
       {"a"}},
      {"keypad enter", "\x1bOM", {"\r"}},
  };
  // The flag selects UTF-8 input; false means one byte for each character.
  KeyDecoder decoder(true);
  // DecodeAll takes the decoder as const and holds the pending bytes itself, so one decoder can
  // serve all cases without one affecting the next.
  for (const auto& c : cases) EXPECT_EQ(DecodeAll(decoder, c.bytes), c.keys) << c.name;
}

// The PC keyboard's extended keys for Ctrl, Alt and Shift with the cursor, editing and function
// keys, from the xterm form "CSI number ; modifier final" and its SS3 variant. Shift with a grey
// cursor or editing key gives the key's own code.
TEST(KeyDecoderTest, ModifiedKeysToPcScanCodes) {
  // The number after the semicolon is the modifier: 2 is Shift, 3 is Alt and 5 is Ctrl. Cursor
  // left ends in D, so "1;5D" gives 115 and "1;3D" gives 155, while "1;2D" falls back to 75, the
  // code of the plain key. The forms with a small letter, such as "ESC [ a", are shifted cursor
  // keys too and get the plain codes.
  const std::pair<std::string, int> cases[] = {
      {"\x1b[1;5D", 115},  {"\x1b[1;5C", 116},  {"\x1b[1;5F", 117},  {"\x1b[6;5~", 118},
      {"\x1b[1;5H", 119},  {"\x1b[5;5~", 132},  {"\x1b[1;5A", 141},  {"\x1b[1;5B", 145},
      {"\x1b[2;5~", 146},  {"\x1b[3;5~", 147},  {"\x1b[1;3H", 151},  {"\x1b[1;3A", 152},
      {"\x1b[5;3~", 153},  {"\x1b[1;3D", 155},  {"\x1b[1;3C", 157},  {"\x1b[1;3F", 159},
      {"\x1b[1;3B", 160},  {"\x1b[6;3~", 161},  {"\x1b[2;3~", 162},  {"\x1b[3;3~", 163},
      {"\x1b[1;2P", 84},   {"\x1b[1;2S", 87},   {"\x1b[15;2~", 88},  {"\x1b[21;2~", 93},
      {"\x1b[1;5P", 94},   {"\x1b[13;5~", 96},  {"\x1b[17;5~", 99},  {"\x1b[21;5~", 103},
      {"\x1b[1;3P", 104},  {"\x1b[1;3Q", 105},  {"\x1b[19;3~", 111}, {"\x1b[21;3~", 113},
      {"\x1b[23;2~", 135}, {"\x1b[24;2~", 136}, {"\x1b[23;5~", 137}, {"\x1b[24;5~", 138},
      {"\x1b[23;3~", 139}, {"\x1b[24;3~", 140}, {"\x1b[1;5~", 119},  {"\x1bO5D", 115},
      {"\x1bO2P", 84},     {"\x1bO3S", 107},    {"\x1b[1;2A", 72},   {"\x1b[1;2B", 80},
      {"\x1b[1;2D", 75},   {"\x1b[1;2C", 77},   {"\x1b[1;2H", 71},   {"\x1b[1;2F", 79},
      {"\x1b[5;2~", 73},   {"\x1b[6;2~", 81},   {"\x1b[2;2~", 82},   {"\x1b[3;2~", 83},
      {"\x1bO2A", 72},     {"\x1b[a", 72},      {"\x1b[b", 80},      {"\x1b[c", 77},
      {"\x1b[d", 75},
  };
  KeyDecoder decoder(true);
  for (const auto& [bytes, scan_code] : cases) {
    // The x added at the end shows that exactly the sequence is consumed: a byte left over would
    // appear as an extra key, and a byte too many would swallow the x. The failure message leaves
    // out the Escape byte so that the terminal does not act on it.
    EXPECT_EQ(DecodeAll(decoder, bytes + "x"), (std::vector<std::string>{Ext(scan_code), "x"}))
        << bytes.substr(1);
  }
}

TEST(KeyDecoderTest, EscapeWaitsForMoreOnlyWhileMoreMayFollow) {
  KeyDecoder decoder(true);
  // Each prefix is the start of something longer: an Escape sequence or, for 0xC3, a UTF-8
  // character of two bytes. With the wait over, each must be settled one way or another, or the
  // caller would be stuck.
  for (const char* prefix : {"\x1b", "\x1b[", "\x1b[1", "\x1bO", "\xc3"}) {
    EXPECT_EQ(decoder.Decode(prefix, true).kind, Kind::kNeedMore) << prefix;
    EXPECT_NE(decoder.Decode(prefix, false).kind, Kind::kNeedMore) << prefix;
  }
  // A lone Escape is a key in its own right, and only the end of the wait tells it from the start
  // of a sequence.
  const DecodedInput escape = decoder.Decode("\x1b", false);
  EXPECT_EQ(escape.kind, Kind::kKey);
  EXPECT_EQ(escape.key, "\x1b");
}

TEST(KeyDecoderTest, TerminalKeyStringsOfAnyShape) {
  KeyDecoder decoder(true);
  // Neither string follows the usual pattern: the first ends in a caret, and the second starts
  // like Alt with a letter.
  decoder.AddSequence("\x1b[11^", 59);
  decoder.AddSequence("\x1bXq", 133);
  EXPECT_EQ(DecodeAll(decoder, "\x1b[11^\x1bXq"), (std::vector<std::string>{Ext(59), Ext(133)}));
  // Without the added sequence, Escape and X would be complete as an Alt key. Now they may be the
  // start of "ESC X q", so the decoder has to wait.
  EXPECT_EQ(decoder.Decode("\x1bX", true).kind, Kind::kNeedMore);
}

// Made-up strings, so that none is also one the decoder knows by itself.
TEST(KeyDecoderTest, TerminfoKeysByNameAndModifier) {
  // The map plays the terminal's own key table. All strings share the start "ESC X" and differ
  // only in the last byte, so each key must be matched in full.
  const std::map<std::string, std::string> entry = {
      {"kf12", "\x1bX1"},  {"kri", "\x1bX2"},  {"kLFT", "\x1bX3"},
      {"kLFT5", "\x1bX4"}, {"kDC3", "\x1bX5"}, {"kcbt", "\x1bX6"},
  };
  KeyDecoder decoder(true);
  // The decoder asks for keys by name, and names that are not in the map come back empty. The six
  // that are present must still decode correctly.
  decoder.AddTerminfoKeys([&](const char* name) {
    const auto found = entry.find(name);
    return found != entry.end() ? found->second : std::string();
  });
  // The digit at the end of a name is the xterm modifier: kLFT5 is Ctrl with cursor left and gives
  // 115, kDC3 is Alt with Delete and gives 163. kLFT without a digit is the shifted key, which
  // gets the plain code 75.
  EXPECT_EQ(DecodeAll(decoder, "\x1bX1\x1bX2\x1bX3\x1bX4\x1bX5\x1bX6"),
            (std::vector<std::string>{Ext(134), Ext(72), Ext(75), Ext(115), Ext(163), Ext(15)}));
}

TEST(KeyDecoderTest, TheTerminalsAnswersOnlyWhenExpected) {
  KeyDecoder decoder(true);
  EXPECT_EQ(decoder.Decode("\x1b[12;40R", true).kind, Kind::kDropped);
  EXPECT_EQ(decoder.Decode("\x1b[?1049;2$y", true).kind, Kind::kDropped);
  // Until this call both kinds of answer are dropped, so a late or unrequested one cannot turn
  // into typed keys. The one switch covers the cursor report and the mode report.
  decoder.ExpectCursorReport(true);
  const DecodedInput report = decoder.Decode("\x1b[12;40R", true);
  EXPECT_EQ(report.kind, Kind::kCursorReport);
  EXPECT_EQ(report.row, 12);
  EXPECT_EQ(report.column, 40);
  const DecodedInput mode = decoder.Decode("\x1b[?1049;2$y", true);
  EXPECT_EQ(mode.kind, Kind::kModeReport);
  EXPECT_EQ(mode.length, 11u);
  // A mode report uses the same two fields as a cursor report: row holds the mode number and
  // column its state.
  EXPECT_EQ(mode.row, 1049);
  EXPECT_EQ(mode.column, 2);
  EXPECT_EQ(decoder.Decode("\x1b[?1049$y", true).kind, Kind::kDropped);  // no state
}

TEST(KeyDecoderTest, APasteStartsAndItsCharactersAreTakenAsTyped) {
  KeyDecoder decoder(true);
  const DecodedInput start = decoder.Decode("\x1b[200~ab", true);
  EXPECT_EQ(start.kind, Kind::kPasteStart);
  // Only the six bytes of the start mark are consumed. The text after it is left for the caller to
  // pass to PastedCharacters.
  EXPECT_EQ(start.length, 6u);
  EXPECT_EQ(decoder.Decode("\x1b[201~", true).kind, Kind::kDropped);  // an end without a start
  const char refused = kRefusedInPaste;
  // Each character that cannot be taken leaves exactly one mark, however many bytes it had: the
  // euro sign has three bytes and gives one. Tab, DEL, backspace and Escape are keys when typed
  // but are refused here, and the rest of a cursor sequence stays as the plain text "[A".
  const std::pair<std::string, std::string> cases[] = {
      {"ONE\rTWO\n", std::string("ONE") + refused + "TWO" + refused},
      {"\t\x7f\b\x1b[A", std::string(4, refused) + "[A"},  // no Escape sequence is a key here
      {"\xc3\xa9\xe2\x82\xac\xe2\x99\xaa", std::string("\x82") + refused + refused},
      {"\xc3", std::string(1, refused)},
      {"", ""},
  };
  for (const auto& [pasted, characters] : cases)
    EXPECT_EQ(decoder.PastedCharacters(pasted), characters) << pasted;
  // With one byte for each character, 0xE9 is é and becomes byte 130. The control 0x85 leaves a
  // mark here, although it gives no key at all when typed.
  EXPECT_EQ(KeyDecoder(false).PastedCharacters("\xe9\x85"), std::string("\x82") + refused);
}

TEST(KeyDecoderTest, SingleByteLocaleTakesLatin1) {
  KeyDecoder decoder(false);
  // 0x85 is a control character in Latin-1 and yields nothing, not even a refused key. The literal
  // is split before the a because that letter is also a hex digit.
  EXPECT_EQ(DecodeAll(decoder,
                      "\xe9\x85"
                      "a"),
            (std::vector<std::string>{"\x82", "a"}));
  // ¤ has no byte in the code page; § is only the glyph of 21.
  EXPECT_EQ(DecodeAll(decoder, "\xa4\xa7"), (std::vector<std::string>(2, kRefusedCharacterKey)));
}

}  // namespace
}  // namespace tapefront

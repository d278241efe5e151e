// The SCPI message exchange against a small instrument: lines in, replies and errors out.
#include "scpi/interpreter.h"

#include <gtest/gtest.h>

#include "scpi/line_reader.h"

namespace {

using scpi::Interpreter;
using scpi::Unit;

// An instrument with a number, a choice and a query that fails; `pending` plays INIT.
struct Instrument {
  // The tests that query the rate without setting it expect this 1000.
  double rate = 1000;
  std::string source = "CHAN1";
  bool pending = false;
  // Each entry has a header pattern, a handler for the command and one for the query. An empty
  // handler means that form does not exist: *IDN without a question mark and TRIG:SOUR? with one
  // both give error -113. The handlers capture this, so they work on this very object, and the
  // members they use are declared before the interpreter.
  Interpreter interpreter{
      {
          {"*IDN",
           {},
           [](const Unit& u, std::string& r) {
             // The two numbers are the least and the most parameters allowed. Too many give -108
             // and too few give -109.
             scpi::ExpectParameters(u, 0, 0);
             r = "Maker,Model,0,1.0";
           }},
          {"[SENSe:]ACQuire:SRATe",
           [this](const Unit& u, std::string&) {
             scpi::ExpectParameters(u, 1, 1);
             // The suffix sets the factor: 2.5 kHz becomes 2500, while a suffix that is not
             // listed, such as V, gives -131.
             rate = scpi::NumberOf(u.parameters[0], {{"HZ", 1}, {"KHZ", 1e3}, {"MHZ", 1e6}});
             // The limit itself is allowed: 1MHZ passes, 2e6 gives -222.
             if (rate > 1e6) scpi::Fail(-222, "1 MHz at most");
           },
           [this](const Unit& u, std::string& r) {
             scpi::ExpectParameters(u, 0, 0);
             r = scpi::NumberText(rate);
           }},
          {"ACQuire:POINts", {}, [](const Unit&, std::string& r) { r = "1024"; }},
          {"TRIGger:SOURce",
           [this](const Unit& u, std::string&) {
             scpi::ExpectParameters(u, 1, 1);
             // ChoiceOf returns a position in the list it is given, which then picks from the
             // vector, so both lists must keep the same order. ShortForm keeps the short spelling,
             // CHAN1 for CHANnel1, the same form source starts with.
             source = scpi::ShortForm(std::vector<std::string>{
                 "IMMediate",
                 "CHANnel1"}[scpi::ChoiceOf(u.parameters[0], {"IMMediate", "CHANnel1"})]);
           },
           {}},
          {"WAVeform:DATA",
           {},
           [](const Unit&, std::string&) { scpi::Fail(-230, "no record yet"); }},
      },
      [this] { return pending; }};

  // Returns only the replies. Whether the line was finished or is waiting is dropped here, so the
  // test for *OPC? calls the interpreter directly.
  std::string Run(const std::string& line) {
    std::string out;
    interpreter.Run(line, out);
    return out;
  }
  // Reading takes the oldest error out of the queue, so repeated calls walk through it.
  std::string NextError() { return Run("SYST:ERR?"); }
};

struct LineCase {
  const char* line;
  const char* reply;  // what the line answers
  const char* error;  // SYST:ERR? after it
};

class LineTest : public testing::TestWithParam<LineCase> {};

// Each case gets a new instrument, so neither settings nor queued errors carry over from another
// line.
TEST_P(LineTest, RepliesAndQueuesAsSpecified) {
  Instrument instrument;
  EXPECT_EQ(instrument.Run(GetParam().line), GetParam().reply) << GetParam().line;
  // The error is read after the reply, which also shows that a good line has queued nothing.
  EXPECT_EQ(instrument.NextError(), std::string(GetParam().error) + "\n") << GetParam().line;
}

constexpr char kNoError[] = "0,\"No error\"";

// After a semicolon a header goes on from the node of the unit before, so SRAT? after ACQ:SRAT
// means ACQ:SRAT?, and a leading colon returns to the root. An error has its number and standard
// text, followed by a detail in some cases. A unit that fails ends the line, but replies already
// given are still sent.
INSTANTIATE_TEST_SUITE_P(
    Table, LineTest,
    testing::Values(
        LineCase{"*IDN?", "Maker,Model,0,1.0\n", kNoError},
        LineCase{"*idn?", "Maker,Model,0,1.0\n", kNoError}, LineCase{"", "", kNoError},
        LineCase{"  ;;  ", "", kNoError},
        // Short and long forms, any case, optional nodes, suffixes.
        LineCase{"ACQ:SRAT 5e5;SRAT?", "500000\n", kNoError},
        LineCase{"acquire:srate 2.5 kHz;:SENS:ACQ:SRAT?", "2500\n", kNoError},
        LineCase{":ACQuire:SRATe +1E+3;:sense:acquire:srate?", "1000\n", kNoError},
        LineCase{"ACQ:SRAT 1MHZ;SRAT?", "1000000\n", kNoError},
        // Replies of several queries joined in one line.
        LineCase{"*IDN?;ACQ:SRAT?;POIN?", "Maker,Model,0,1.0;1000;1024\n", kNoError},
        LineCase{"TRIG:SOUR imm;*IDN?", "Maker,Model,0,1.0\n", kNoError},
        // Errors: the rest of the line skipped, a failing query answering nothing.
        LineCase{"FOO", "", "-113,\"Undefined header; FOO\""},
        LineCase{"ACQ:SRATE:X 1", "", "-113,\"Undefined header; ACQ:SRATE:X\""},
        LineCase{"ACQUI:SRAT 1", "", "-113,\"Undefined header; ACQUI:SRAT\""},
        LineCase{"*IDN", "", "-113,\"Undefined header; *IDN is only a query\""},
        LineCase{"TRIG:SOUR?", "", "-113,\"Undefined header; TRIG:SOUR? is no query\""},
        LineCase{"*IDN?;FOO;*IDN?", "Maker,Model,0,1.0\n", "-113,\"Undefined header; FOO\""},
        LineCase{"WAV:DATA?;*IDN?", "", "-230,\"Data corrupt or stale; no record yet\""},
        LineCase{"*IDN? 1", "", "-108,\"Parameter not allowed\""},
        LineCase{"ACQ:SRAT", "", "-109,\"Missing parameter\""},
        LineCase{"ACQ:SRAT 1,2", "", "-108,\"Parameter not allowed\""},
        LineCase{"ACQ:SRAT FAST", "", "-104,\"Data type error; a number is expected\""},
        LineCase{"ACQ:SRAT \"1\"", "", "-104,\"Data type error; a number is expected\""},
        LineCase{"ACQ:SRAT 1 V", "", "-131,\"Invalid suffix; V\""},
        LineCase{"ACQ:SRAT 2e6", "", "-222,\"Data out of range; 1 MHz at most\""},
        LineCase{"TRIG:SOUR EXT", "", "-224,\"Illegal parameter value; give IMM or CHAN1\""},
        LineCase{"TRIG:SOUR 1", "", "-104,\"Data type error; give IMM or CHAN1\""},
        LineCase{"ACQ:SRAT 1.2.3", "", "-102,\"Syntax error; after a number\""},
        LineCase{"ACQ:SRAT \"open", "", "-102,\"Syntax error; a string is not closed\""},
        LineCase{"ACQ::SRAT 1", "",
                 "-102,\"Syntax error; an empty or malformed node in the header\""},
        LineCase{"ACQ:SR?AT", "", "-102,\"Syntax error; '?' inside the header\""},
        LineCase{"ACQ:SRAT #14abcd", "", "-104,\"Data type error; no command here takes a block\""},
        LineCase{"AC\x01Q?", "", "-101,\"Invalid character; in the header\""},
        LineCase{"ACQ:SRAT \xff", "",
                 "-101,\"Invalid character; not a number, keyword or string\""},
        // Units before a fault run; the fault is queued after them.
        LineCase{"*IDN?;ACQ:SRAT \"x", "", "-102,\"Syntax error; a string is not closed\""},
        LineCase{"ACQ:SRAT 2000;ACQ:SRAT 1.2.3;:ACQ:SRAT?", "",
                 "-102,\"Syntax error; after a number\""}));

// The fault in the third unit must not undo the first two: the rate stays at 2000 and the
// identification is still answered.
TEST(Interpreter, AfterAFaultTheUnitsBeforeItHaveRun) {
  Instrument instrument;
  EXPECT_EQ(instrument.Run("ACQ:SRAT 2000;*IDN?;ACQ:SRAT 1.2.3"), "Maker,Model,0,1.0\n");
  EXPECT_EQ(instrument.rate, 2000);
  EXPECT_EQ(instrument.NextError(), "-102,\"Syntax error; after a number\"\n");
}

TEST(Interpreter, TheQueueHoldsSixteenTheLastReplacedByOverflow) {
  Instrument instrument;
  // Twenty different headers give twenty errors, BAD0 to BAD19, four more than the queue can hold.
  for (int i = 0; i < 20; ++i) instrument.Run("BAD" + std::to_string(i));
  // Asking for the count takes nothing out of the queue.
  EXPECT_EQ(instrument.Run("SYST:ERR:COUN?"), "16\n");
  // The first fifteen errors keep their places and order; the sixteenth place then holds the
  // overflow entry instead of BAD15, and the later ones are lost.
  for (int i = 0; i < 15; ++i) {
    EXPECT_EQ(instrument.NextError(), "-113,\"Undefined header; BAD" + std::to_string(i) + "\"\n");
  }
  EXPECT_EQ(instrument.NextError(), "-350,\"Queue overflow\"\n");
  EXPECT_EQ(instrument.NextError(), std::string(kNoError) + "\n");
}

TEST(Interpreter, ErrorsSetTheirEventBitsAndTheStatusByte) {
  struct Case {
    const char* line;
    // Expected event status bits: 32 for an error in the -100s, 16 for one in the -200s.
    int esr;
  };
  for (const Case c : {Case{"FOO", 32}, Case{"ACQ:SRAT 2e6", 16}, Case{"WAV:DATA?", 16}}) {
    Instrument instrument;
    // Enabling all event bits lets any error raise the event summary, and the mask of 32 makes
    // that summary request service.
    instrument.Run("*ESE 255;*SRE 32");
    instrument.Run(c.line);
    // Error available (4), the event summary (32) and, as *SRE asks, the request (64).
    EXPECT_EQ(instrument.Run("*STB?"), "100\n") << c.line;
    EXPECT_EQ(instrument.Run("*ESR?"), std::to_string(c.esr) + "\n") << c.line;
    // Reading the event register clears it, so the second query gives 0.
    EXPECT_EQ(instrument.Run("*ESR?"), "0\n") << c.line;
    // The error is still queued and keeps its own status bit set; *CLS empties the queue, and the
    // status byte drops to 0.
    instrument.Run("*CLS");
    EXPECT_EQ(instrument.Run("*STB?"), "0\n") << c.line;
  }
}

TEST(Interpreter, OpcQueryWaitsForThePendingOperationAndKeepsTheLine) {
  Instrument instrument;
  instrument.pending = true;
  std::string out;
  // Run returns false when it stops at *OPC?. The reply to *IDN? is already known but held back,
  // because the line's replies go out together.
  EXPECT_FALSE(instrument.interpreter.Run("*IDN?;*OPC?;ACQ:SRAT?", out));
  EXPECT_TRUE(instrument.interpreter.Waiting());
  EXPECT_EQ(out, "");
  EXPECT_FALSE(instrument.interpreter.Resume(out));  // still pending
  instrument.pending = false;
  // Resume carries on behind the *OPC? with the rest of the kept line, so its 1 stands between the
  // two other replies.
  EXPECT_TRUE(instrument.interpreter.Resume(out));
  EXPECT_EQ(out, "Maker,Model,0,1.0;1;1000\n");
}

// Unlike the query, *OPC does not hold up the line; it only asks for bit 1 in the event register
// once the operation is over.
TEST(Interpreter, OpcSetsOperationCompleteOnceTheOperationEnds) {
  Instrument instrument;
  instrument.pending = true;
  instrument.Run("*OPC");
  EXPECT_EQ(instrument.Run("*ESR?"), "0\n");
  instrument.pending = false;
  // The instrument has to report the end itself. pending is cleared first, so that both say the
  // same.
  instrument.interpreter.OperationEnded();
  // This query also clears the bit, so the 1 read after the second *OPC is a new one.
  EXPECT_EQ(instrument.Run("*ESR?"), "1\n");
  instrument.Run("*OPC");  // nothing pending: at once
  EXPECT_EQ(instrument.Run("*ESR?"), "1\n");
}

TEST(Interpreter, OperationRegisterLatchesRisingEdgesAndSummarises) {
  Instrument instrument;
  instrument.Run("STAT:OPER:ENAB 16");
  instrument.interpreter.operation.SetCondition(16);
  // The condition is gone before anyone asks, yet its rise stays latched in the event register.
  // That is why COND? gives 0 while the status byte shows 128, the summary of the enabled event.
  instrument.interpreter.operation.SetCondition(0);
  EXPECT_EQ(instrument.Run("STAT:OPER:COND?"), "0\n");
  EXPECT_EQ(instrument.Run("*STB?"), "128\n");
  EXPECT_EQ(instrument.Run("STAT:OPER?"), "16\n");
  // The query before read and cleared the same register; EVEN is an optional node.
  EXPECT_EQ(instrument.Run("STAT:OPER:EVEN?"), "0\n");
  instrument.Run("STAT:PRES");
  // STAT:PRES sets the enable mask, 16 until now, back to 0.
  EXPECT_EQ(instrument.Run("STAT:OPER:ENAB?"), "0\n");
}

// Errors left by one client must not be reported to the next.
TEST(Interpreter, NewConnectionEmptiesTheQueue) {
  Instrument instrument;
  instrument.Run("FOO;");
  instrument.interpreter.NewConnection();
  EXPECT_EQ(instrument.NextError(), std::string(kNoError) + "\n");
}

// After the # comes the number of length digits, then the length, then the data. Three bytes give
// #13 and the data, and 131072 has six digits, so the first eight characters are #6131072. An
// empty block still states its length, 0.
TEST(Blocks, DefiniteLengthHasItsDigitCountAndLength) {
  EXPECT_EQ(scpi::DefiniteBlock(""), "#10");
  EXPECT_EQ(scpi::DefiniteBlock("abc"), "#13abc");
  EXPECT_EQ(scpi::DefiniteBlock(std::string(131072, 'x')).substr(0, 8), "#6131072");
}

// Whole values are written as plain integers. Others get nine decimals and an exponent of two
// digits, so 1e-6 becomes 1.000000000E-06.
TEST(Numbers, WholeAsNr1OtherAsNr3) {
  EXPECT_EQ(scpi::NumberText(50e6), "50000000");
  EXPECT_EQ(scpi::NumberText(-3), "-3");
  EXPECT_EQ(scpi::NumberText(1e-6), "1.000000000E-06");
  EXPECT_EQ(scpi::NumberText(-5.12e-4), "-5.120000000E-04");
}

TEST(LineReader, SplitsAtLfDropsCrAndDiscardsOverlongLines) {
  scpi::LineReader reader;
  std::string line;
  // The second line arrives in two pieces: AB is held without being reported until its LF comes.
  reader.Add("*IDN?\r\nAB");
  EXPECT_EQ(reader.Next(line), scpi::LineReader::Got::Line);
  EXPECT_EQ(line, "*IDN?");
  EXPECT_EQ(reader.Next(line), scpi::LineReader::Got::Nothing);
  reader.Add("C\n");
  EXPECT_EQ(reader.Next(line), scpi::LineReader::Got::Line);
  EXPECT_EQ(line, "ABC");
  // 4096 bytes are a line; one more is an overrun, said once, up to its LF.
  reader.Add(std::string(4096, 'x') + "\n");
  EXPECT_EQ(reader.Next(line), scpi::LineReader::Got::Line);
  EXPECT_EQ(line.size(), 4096u);
  // Over a megabyte without an LF is reported as one overrun, not as one for each piece added.
  for (int i = 0; i < 300; ++i) reader.Add(std::string(4096, 'y'));
  EXPECT_EQ(reader.Next(line), scpi::LineReader::Got::Overrun);
  EXPECT_EQ(reader.Next(line), scpi::LineReader::Got::Nothing);
  // The bytes up to the LF still belong to the overlong line and are dropped; the next line is
  // whole again.
  reader.Add("yyy\n*CLS\n");
  EXPECT_EQ(reader.Next(line), scpi::LineReader::Got::Line);
  EXPECT_EQ(line, "*CLS");
  // Here the overlong line and its LF arrive in one piece, and the good line behind it must
  // survive.
  reader.Add(std::string(5000, 'z') + "\nOK\n");
  EXPECT_EQ(reader.Next(line), scpi::LineReader::Got::Overrun);
  EXPECT_EQ(reader.Next(line), scpi::LineReader::Got::Line);
  EXPECT_EQ(line, "OK");
  // Nothing of the discarded or delivered lines stays in the buffer.
  EXPECT_EQ(reader.Held(), 0u);
}

}  // namespace

#include "card/hardware/hardware_ports.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>

#include "card/hardware/pci_sysfs.h"
#include "errors/runtime_error.h"
#include "tests/support/sysfs_tree.h"
#include "tests/support/temp_dir.h"

namespace {

using card::HardwarePorts;
using testing_support::FakeBar;
using testing_support::kIoFlags;
using testing_support::kMemoryFlags;
using testing_support::SysfsTree;
using testing_support::TempDir;

// Stands in for ioperm and the port instructions: either refuses with an error number or grants
// access to a small port space of its own. Never touches a real port.
class FakeRawAccess : public card::RawPortAccess {
 public:
  struct Log {
    std::vector<std::pair<card::Port, unsigned>> requests;
    int drops = 0;
    std::map<card::Port, std::uint32_t> ports;
  };
  FakeRawAccess(Log& log, int answer) : log_(log), answer_(answer) {}

  int RequestPorts(card::Port from, unsigned count) override {
    log_.requests.emplace_back(from, count);
    return answer_;
  }
  void DropPrivilege() override { ++log_.drops; }
  void Out32(card::Port port, std::uint32_t value) override { log_.ports[port] = value; }
  std::uint8_t In8(card::Port port) override { return static_cast<std::uint8_t>(log_.ports[port]); }
  std::uint16_t In16(card::Port port) override {
    return static_cast<std::uint16_t>(log_.ports[port]);
  }
  std::uint32_t In32(card::Port port) override { return log_.ports[port]; }

 private:
  Log& log_;
  int answer_;
};

class HardwarePortsTest : public testing::Test {
 protected:
  HardwarePorts Make(int iopermAnswer = ENOSYS, std::vector<card::CardId> ids = {}) {
    return HardwarePorts(tree.root(), std::move(ids),
                         std::make_unique<FakeRawAccess>(raw, iopermAnswer));
  }
  std::string ErrorOf(const std::function<void()>& access) {
    try {
      access();
    } catch (const errors::RuntimeError& error) {
      return error.what();
    }
    return "no error";
  }

  TempDir dir;
  SysfsTree tree{dir};
  FakeRawAccess::Log raw;
};

TEST_F(HardwarePortsTest, ResourceFileCarriesTheCardPortsAtTheirOffsets) {
  const auto fn =
      tree.AddFunction("0000:03:00.0", "0x1234", "0x5678",
                       {{0xFE000000, 0xFE000FFF, kMemoryFlags}, {0x300, 0x31F, kIoFlags}});
  const auto resource = fn / "resource1";
  const char content[] = "\x93\x01\x00\x00....abcdWXYZ";
  dir.Write(resource.string(), std::string(content, sizeof content - 1) + std::string(16, '\0'));

  auto ports = Make();
  ports.AttachCard(0x300);
  EXPECT_EQ(ports.route(), HardwarePorts::Route::ResourceFile);
  EXPECT_EQ(ports.PortIn8(0x300), 0x93);
  EXPECT_EQ(ports.PortIn16(0x300), 0x0193);
  EXPECT_EQ(ports.PortIn32(0x308), 0x64636261u);  // "abcd" little-endian
  EXPECT_EQ(ports.PortIn32(0x30C), 0x5A595857u);
  ports.PortOut32(0x300, 0x007F8074);
  EXPECT_EQ(testing_support::ReadAll(resource).substr(0, 4), std::string("\x74\x80\x7F\x00", 4));
  EXPECT_TRUE(raw.requests.empty());  // ioperm not needed
  EXPECT_EQ(raw.drops, 1);
}

TEST_F(HardwarePortsTest, PortsOutsideTheCardWindowAreAnEmptyBus) {
  const auto fn = tree.AddFunction("0000:03:00.0", "0x1234", "0x5678", {{0x300, 0x33F, kIoFlags}});
  auto ports = Make();
  ports.AttachCard(0x300);
  // 0x310 lies in the same BAR but beyond the card's 16 ports: never touched.
  ports.PortOut32(0x310, 0xDEADBEEF);
  EXPECT_EQ(ports.PortIn32(0x310), 0xFFFFFFFFu);
  EXPECT_EQ(ports.PortIn8(0x2FF), 0xFF);
  EXPECT_EQ(testing_support::ReadAll(fn / "resource0"), std::string(64, '\0'));
}

TEST_F(HardwarePortsTest, CardWindowEndsWithItsBar) {
  const auto fn = tree.AddFunction("0000:03:00.0", "0x1234", "0x5678", {{0x300, 0x307, kIoFlags}});
  auto ports = Make();
  ports.AttachCard(0x300);
  EXPECT_EQ(ports.PortIn32(0x308), 0xFFFFFFFFu);
  EXPECT_EQ(ports.PortIn32(0x304), 0u);
}

TEST_F(HardwarePortsTest, AddressInNoBarIsAnEmptyBusAndWritesNothing) {
  const auto fn =
      tree.AddFunction("0000:03:00.0", "0x1234", "0x5678", {{0xE000, 0xE01F, kIoFlags}});
  auto ports = Make(0);  // even an ioperm that would succeed is not asked
  ports.AttachCard(0x300);
  EXPECT_EQ(ports.route(), HardwarePorts::Route::EmptyBus);
  EXPECT_EQ(ports.PortIn8(0x300), 0xFF);
  EXPECT_EQ(ports.PortIn16(0x300), 0xFFFF);
  EXPECT_EQ(ports.PortIn32(0x308), 0xFFFFFFFFu);
  ports.PortOut32(0x300, 0x007F8074);
  EXPECT_TRUE(raw.requests.empty());
  EXPECT_TRUE(raw.ports.empty());
  EXPECT_EQ(testing_support::ReadAll(fn / "resource0"), std::string(32, '\0'));
}

TEST_F(HardwarePortsTest, BeforeAttachEveryPortIsAnEmptyBus) {
  tree.AddFunction("0000:00:1f.0", "0x8086", "0x1234", {{0x0000, 0x001F, kIoFlags}});
  auto ports = Make(0);
  EXPECT_EQ(ports.PortIn16(0x0000), 0xFFFF);
  ports.PortOut32(0x0000, 1);
  EXPECT_TRUE(raw.ports.empty());
}

TEST_F(HardwarePortsTest, UnopenableResourceFallsBackToIoperm) {
  const auto fn =
      tree.AddFunction("0000:03:00.0", "0x1234", "0x5678", {{0xE000, 0xE01F, kIoFlags}});
  std::filesystem::remove(fn / "resource0");
  std::filesystem::create_directory(fn / "resource0");  // cannot be opened for writing
  raw.ports[0xE000] = 0x91;
  auto ports = Make(0, {{0x1234, 0x5678}});
  ports.AttachCard(0xE000);
  EXPECT_EQ(ports.route(), HardwarePorts::Route::IoPermission);
  EXPECT_EQ(raw.requests, (std::vector<std::pair<card::Port, unsigned>>{{0xE000, 16}}));
  EXPECT_EQ(ports.PortIn8(0xE000), 0x91);
  ports.PortOut32(0xE000, 0x007F8074);
  EXPECT_EQ(raw.ports[0xE000], 0x007F8074u);
  EXPECT_EQ(raw.drops, 1);
}

// Without configured IDs any driverless function's BAR could be named in bar.txt: ioperm, which
// reaches whatever port it is given, is not taken, and the start-up finds the ports refused.
TEST_F(HardwarePortsTest, IopermIsNotTakenWithoutConfiguredIds) {
  const auto fn =
      tree.AddFunction("0000:03:00.0", "0x1234", "0x5678", {{0xE000, 0xE01F, kIoFlags}});
  std::filesystem::remove(fn / "resource0");
  raw.ports[0xE000] = 0x52;
  auto ports = Make(0);
  ports.AttachCard(0xE000);
  EXPECT_EQ(ports.route(), HardwarePorts::Route::Refused);
  EXPECT_TRUE(raw.requests.empty());
  EXPECT_EQ(ErrorOf([&] { ports.PortOut32(0xE000, 0x007F8074); }), "Privileged instruction");
  EXPECT_EQ(raw.ports[0xE000], 0x52u);
  EXPECT_EQ(raw.drops, 1);
}

TEST_F(HardwarePortsTest, BothRoutesRefusedRaisePrivilegedInstructionOnCardPorts) {
  const auto fn = tree.AddFunction("0000:03:00.0", "0x1234", "0x5678", {{0x300, 0x31F, kIoFlags}});
  std::filesystem::remove(fn / "resource0");  // no resource file at all
  auto ports = Make(ENOSYS);
  ports.AttachCard(0x300);
  EXPECT_EQ(ports.route(), HardwarePorts::Route::Refused);
  EXPECT_EQ(ErrorOf([&] { ports.PortIn8(0x300); }), "Privileged instruction");
  EXPECT_EQ(ErrorOf([&] { ports.PortIn16(0x300); }), "Privileged instruction");
  EXPECT_EQ(ErrorOf([&] { ports.PortIn32(0x308); }), "Privileged instruction");
  EXPECT_EQ(ErrorOf([&] { ports.PortOut32(0x300, 1); }), "Privileged instruction");
  EXPECT_EQ(ports.PortIn8(0x320), 0xFF);  // outside the card: still the empty bus
  EXPECT_TRUE(raw.ports.empty());
}

TEST_F(HardwarePortsTest, OddSysfsFilesGiveNoBar) {
  dir.Write((tree.root() / "bus/pci/devices/0000:01:00.0/vendor").string(), "garbage\n");
  dir.Write((tree.root() / "bus/pci/devices/0000:01:00.0/device").string(), "0x5678\n");
  dir.Write((tree.root() / "bus/pci/devices/0000:01:00.0/resource").string(),
            "0x300 0x31f 0x101\n");
  dir.Write((tree.root() / "bus/pci/devices/0000:02:00.0/vendor").string(), "0x1234\n");
  dir.Write((tree.root() / "bus/pci/devices/0000:02:00.0/device").string(), "0x5678\n");
  dir.Write((tree.root() / "bus/pci/devices/0000:02:00.0/resource").string(),
            "not numbers\n0x300\n0x0000000000000320 0x0000000000000310 0x101\n");
  std::filesystem::create_directories(tree.root() / "bus/pci/devices/0000:04:00.0");
  auto ports = Make(0);
  ports.AttachCard(0x300);
  EXPECT_EQ(ports.route(), HardwarePorts::Route::EmptyBus);
  EXPECT_EQ(ports.PortIn8(0x300), 0xFF);
}

TEST_F(HardwarePortsTest, MissingSysfsIsAnEmptyBus) {
  HardwarePorts ports(dir / "no-such-sys", {}, std::make_unique<FakeRawAccess>(raw, 0));
  ports.AttachCard(0x300);
  EXPECT_EQ(ports.PortIn8(0x300), 0xFF);
  EXPECT_TRUE(raw.requests.empty());
}

TEST_F(HardwarePortsTest, ThisMachineHasNoCardAndNothingIsWritten) {
  // The real /sys with the real ioperm: on a machine without an I/O BAR at 0x300 this is the
  // empty bus; where a BAR does lie there, the access must go through its route, not crash.
  if (card::FindIoBar("/sys", 0x300)) GTEST_SKIP() << "a PCI I/O BAR covers port 0x300 here";
  HardwarePorts ports;
  ports.AttachCard(0x300);
  EXPECT_EQ(ports.route(), HardwarePorts::Route::EmptyBus);
  EXPECT_EQ(ports.PortIn8(0x300), 0xFF);
  ports.PortOut32(0x300, 0x007F8074);
}

// Which function is the card: a function with another driver bound never is; with IDs
// configured, only one with such an ID is. Everything else is the empty bus, with nothing asked
// of ioperm and nothing written.
struct CardRuleCase {
  const char* name;
  const char* driver;  // bound to the function; "" for none
  std::vector<card::CardId> ids;
  bool isCard;
};

class CardRuleTest : public HardwarePortsTest, public testing::WithParamInterface<CardRuleCase> {};

TEST_P(CardRuleTest, OnlyTheCardsFunctionIsReached) {
  const CardRuleCase& c = GetParam();
  const auto fn =
      tree.AddFunction("0000:00:1f.3", "0x8086", "0x2930", {{0xF000, 0xF01F, kIoFlags}});
  if (*c.driver) tree.BindDriver(fn, c.driver);
  dir.Write((fn / "resource0").string(), std::string("\x93") + std::string(31, '\0'));
  auto ports = Make(0, c.ids);
  ports.AttachCard(0xF000);
  ports.PortOut32(0xF000, 0x007F8074);
  const std::string content = testing_support::ReadAll(fn / "resource0");
  if (c.isCard) {
    EXPECT_EQ(ports.route(), HardwarePorts::Route::ResourceFile);
    EXPECT_EQ(content.substr(0, 4), std::string("\x74\x80\x7F\x00", 4));
  } else {
    EXPECT_EQ(ports.route(), HardwarePorts::Route::EmptyBus);
    EXPECT_EQ(ports.PortIn8(0xF000), 0xFF);
    EXPECT_EQ(content.substr(0, 4), std::string("\x93\0\0\0", 4));
    EXPECT_TRUE(raw.requests.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Functions, CardRuleTest,
    testing::Values(CardRuleCase{"NoIdsNoDriver", "", {}, true},
                    CardRuleCase{"NoIdsDriverBound", "i801_smbus", {}, false},
                    CardRuleCase{"IdListed", "", {{0x8086, 0x2930}}, true},
                    CardRuleCase{
                        "IdListedAmongOthers", "", {{0x10EC, 0x8139}, {0x8086, 0x2930}}, true},
                    CardRuleCase{"IdNotListed", "", {{0x10EC, 0x8139}}, false},
                    CardRuleCase{"IdListedDriverBound", "i801_smbus", {{0x8086, 0x2930}}, false},
                    CardRuleCase{"OwnDriverBound", "oscyloskop", {{0x8086, 0x2930}}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// An access reaches the card only when all of its bytes lie in the card's window, which ends
// with the BAR; any other is the empty bus, whatever the route.
struct WidthCase {
  card::Port base;
  std::uint64_t barEnd;  // the BAR starts at 0xC000
  card::Port port;
  unsigned width;
  bool reaches;
};

class AccessWidthTest : public HardwarePortsTest, public testing::WithParamInterface<WidthCase> {};

TEST_P(AccessWidthTest, AnAccessBelongsToTheCardOnlyWhole) {
  const WidthCase& c = GetParam();
  tree.AddFunction("0000:03:00.0", "0x1234", "0x5678", {{0xC000, c.barEnd, kIoFlags}});
  for (const int iopermAnswer : {ENOSYS, 0}) {  // through the resource file, then ioperm
    raw.ports.clear();
    raw.ports[c.port] = 0x5A5A5A5A;
    auto ports = Make(iopermAnswer, {{0x1234, 0x5678}});
    if (iopermAnswer == 0) {
      std::filesystem::remove(tree.root() / "bus/pci/devices/0000:03:00.0/resource0");
    }
    ports.AttachCard(c.base);
    std::uint32_t read = 0;
    switch (c.width) {
      case 1:
        read = ports.PortIn8(c.port);
        break;
      case 2:
        read = ports.PortIn16(c.port);
        break;
      default:
        read = ports.PortIn32(c.port);
        ports.PortOut32(c.port, 0x01020304);
        break;
    }
    const std::uint32_t allOnes = c.width == 4 ? 0xFFFFFFFFu : (1u << (8 * c.width)) - 1;
    if (c.reaches) {
      EXPECT_NE(read, allOnes) << "ioperm answer " << iopermAnswer;
    } else {
      EXPECT_EQ(read, allOnes) << "ioperm answer " << iopermAnswer;
      EXPECT_EQ(raw.ports[c.port], 0x5A5A5A5Au);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Accesses, AccessWidthTest,
    testing::Values(WidthCase{0xC0FF, 0xC0FF, 0xC0FF, 1, true},   // the BAR's last port
                    WidthCase{0xC0FF, 0xC0FF, 0xC0FF, 2, false},  // one byte past its end
                    WidthCase{0xC0FF, 0xC0FF, 0xC0FF, 4, false},
                    WidthCase{0xC0FC, 0xC0FF, 0xC0FC, 4, true},  // ends on the last port
                    WidthCase{0xC0FC, 0xC0FF, 0xC0FD, 4, false},
                    WidthCase{0xC0FC, 0xC0FF, 0xC0FE, 2, true},
                    WidthCase{0xC0FC, 0xC0FF, 0xC0FF, 2, false},
                    WidthCase{0xC000, 0xC0FF, 0xC00C, 4, true},   // the live port
                    WidthCase{0xC000, 0xC0FF, 0xC00D, 4, false},  // past the card's 16 ports
                    WidthCase{0xC000, 0xC0FF, 0xC00F, 1, true},
                    WidthCase{0xC000, 0xC0FF, 0xBFFF, 4, false}));  // starts before the base

// With the card's own driver bound, its node is the first route: single accesses at the port's
// offset, and the memory port's N reads in one call. A regular file stands in for the node here:
// its bytes from offset 8 on show that one read of 4 x N bytes was made.
class DriverNodeTest : public HardwarePortsTest {
 protected:
  void SetUp() override {
    fn = tree.AddFunction("0000:03:00.0", "0x10ec", "0x8139", {{0xC000, 0xC0FF, kIoFlags}});
    tree.BindDriver(fn, "oscyloskop");
    std::filesystem::create_directories(fn / "oscyloskop" / "oscyloskop0");
    std::string node("\x91\0\0\0....", 8);
    for (std::uint32_t word = 1; word <= 8; ++word) node.append(reinterpret_cast<char*>(&word), 4);
    dir.Write("dev/oscyloskop0", node);
  }
  HardwarePorts MakeWithNode() {
    return HardwarePorts(tree.root(), {}, std::make_unique<FakeRawAccess>(raw, ENOSYS),
                         dir / "dev");
  }
  std::filesystem::path fn;
};

TEST_F(DriverNodeTest, NodeComesFirstAndReadsTheMemoryPortInOneCall) {
  auto ports = MakeWithNode();
  ports.AttachCard(0xC000);
  EXPECT_EQ(ports.route(), HardwarePorts::Route::DriverNode);
  EXPECT_EQ(ports.PortIn8(0xC000), 0x91);  // from the node, not the resource file's zeros
  std::vector<std::uint32_t> words(5);
  ports.PortIn32Repeated(0xC008, words);
  EXPECT_EQ(words, (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
  ports.PortOut32(0xC000, 0x007F8074);
  EXPECT_EQ(testing_support::ReadAll(dir / "dev/oscyloskop0").substr(0, 4),
            std::string("\x74\x80\x7F\x00", 4));
  EXPECT_EQ(testing_support::ReadAll(fn / "resource0"), std::string(256, '\0'));
}

TEST_F(DriverNodeTest, OtherPortsAndRoutesReadWordByWord) {
  auto ports = MakeWithNode();
  ports.AttachCard(0xC000);
  std::vector<std::uint32_t> live(3);
  ports.PortIn32Repeated(0xC00C, live);  // the live port: three reads of one port
  EXPECT_EQ(live, std::vector<std::uint32_t>(3, 2u));
  std::vector<std::uint32_t> outside(2, 7);
  ports.PortIn32Repeated(0xC010, outside);
  EXPECT_EQ(outside, std::vector<std::uint32_t>(2, 0xFFFFFFFFu));
}

TEST_F(DriverNodeTest, WithoutTheNodeTheResourceFileServes) {
  std::filesystem::remove(dir / "dev/oscyloskop0");
  auto ports = MakeWithNode();
  ports.AttachCard(0xC000);
  EXPECT_EQ(ports.route(), HardwarePorts::Route::ResourceFile);
  std::vector<std::uint32_t> words(4, 7);
  ports.PortIn32Repeated(0xC008, words);
  EXPECT_EQ(words, std::vector<std::uint32_t>(4, 0u));
}

TEST_F(DriverNodeTest, ABaseInsideTheBarIsNotTheNodes) {
  auto ports = MakeWithNode();
  ports.AttachCard(0xC010);  // the node's offsets count from the BAR's start
  EXPECT_EQ(ports.route(), HardwarePorts::Route::ResourceFile);
}

}  // namespace

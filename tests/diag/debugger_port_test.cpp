// The debugger port target: the port test, the arming sequence for each
// start-up state, the shared buffer lookup, the buffered and direct output
// with the exact port signal, and the filter query.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/driver_entry.h"
#include "diag/debug_output_targets.h"
#include "diag/debugger_port_target.h"
#include "heap_buffer_registry_protocol.h"
#include "handoff/heap_buffer_registry.h"
#include "sim/platform.h"

namespace {

using sim::Access;
using sim::Machine;
using sim::Op;

// Builds the log entry expected for one signal: EAX carries the low half of the text's address and
// EBX its length. EDX is fixed, and its low 16 bits, 0x99CC, are the port number.
Access Signal(uint32_t eax, uint32_t ebx) {
  Access a{Op::DebuggerSignal, 0x99CC, 4, eax};
  a.edx = 0xC0BF99CC;
  a.ebx = ebx;
  return a;
}

// Accesses to debug and control registers are logged with address 0 and a width of 8 bytes, so the
// operation and the value tell them apart.
Access Reg(Op op, uint64_t value) { return {op, 0, 8, value}; }

// A signal has room for just 32 bits of address, while pointers in a 64-bit test process are
// wider. Expected values must be cut down in the same way.
uint32_t Low32(const void *p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// A registry holding heap buffers in blocks of exactly their node size, so
// that the sanitizer build catches any access beyond a buffer.
class DebuggerPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::ResetPlatform();
    CaptureServiceTables(sim::Firmware::Get().ImageHandle(), sim::Firmware::Get().SystemTable());
    registry.Version = HeapRegistryVersion;
    // The registry is a circular list, so an empty one has its head pointing at itself both ways.
    // Register relies on this for the first insertion.
    registry.Head.Next = registry.Head.Prev = &registry.Head;
    HeapRegistryHead = &registry.Head;
    // The default state is a debugger that is present (DR2) and a buffer lookup that is allowed
    // (DR3 not 0). Tests for the other states overwrite these values after SetUp.
    machine.dr2 = 0x99CC;
    machine.dr3 = 0x1;
  }

  // Registers a buffer of Size payload bytes under the handle; returns the payload.
  uint8_t *Register(uint32_t handle, uint32_t size) {
    // The block is owned by the fixture through a unique_ptr. The vector may move the pointers
    // when it grows, but the payload addresses handed out stay valid until the test ends.
    blocks.push_back(std::make_unique<uint8_t[]>(sizeof(HeapBufferNode) + size));
    auto *node = reinterpret_cast<HeapBufferNode *>(blocks.back().get());
    node->Header = {HeapBufferSignature, handle, size, 0, 1, {0, 0}};
    std::memset(blocks.back().get() + sizeof(HeapBufferNode), 0, size);
    // The node is linked in at the tail, so walking Next from the head meets buffers in the order
    // of registration. The old tail, Head.Prev, is needed by the next two lines and must be
    // replaced last. In an empty list the old tail is the head itself, so Head.Next gets set too.
    node->Link.Next = &registry.Head;
    node->Link.Prev = registry.Head.Prev;
    registry.Head.Prev->Next = &node->Link;
    registry.Head.Prev = &node->Link;
    return blocks.back().get() + sizeof(HeapBufferNode);
  }

  // A debugger buffer whose text area exactly fills the heap buffer.
  DebuggerBufferHeader *DebuggerBuffer(uint16_t areaSize, uint8_t outputEnabled = 1, uint8_t collectMode = 1,
                                       uint32_t extraBytes = 0) {
    // The text area starts 0x201 bytes into the payload, so an area of 0x40 needs 0x241 bytes.
    // With extraBytes at 0 the area ends exactly where the heap block does, and one byte too many
    // is an overrun the sanitizer can see.
    uint8_t *payload = Register(DebuggerBufferHandle, 0x201 + areaSize + extraBytes);
    auto *header = reinterpret_cast<DebuggerBufferHeader *>(payload);
    header->Signature = DebuggerBufferSignature;
    header->AreaSize = areaSize;
    header->FillCount = 0;
    header->OutputEnabled = outputEnabled;
    header->CollectMode = collectMode;
    // A mask with eight different bytes would show a partial or misplaced read in the filter test.
    header->FilterMask = 0x1122334455667788ULL;
    return header;
  }

  static uint8_t *Area(DebuggerBufferHeader *header) { return reinterpret_cast<uint8_t *>(header) + 0x201; }

  // Text in a block of exactly its length.
  const uint8_t *Text(const std::string &text) {
    // An empty text still gets a one-byte block, so its pointer is a real address. A null text is
    // a separate case, which DebuggerBufferedWrite ignores.
    blocks.push_back(std::make_unique<uint8_t[]>(text.size() == 0 ? 1 : text.size()));
    std::memcpy(blocks.back().get(), text.data(), text.size());
    return blocks.back().get();
  }

  Machine &machine = Machine::Get();
  HeapRegistryInterface registry{};
  std::vector<std::unique_ptr<uint8_t[]>> blocks;
};

// --- the port test and the arming sequence -----------------------------------

struct SupportCase {
  BOOLEAN outputOn;
  BOOLEAN forceOn;
  uint64_t dr2;
  BOOLEAN supported;
  // Says whether the answer may depend on the hardware: DR2 must be left unread when the switches
  // alone decide.
  bool readsDr2;
};

class DebuggerSupportTest : public DebuggerPortTest, public ::testing::WithParamInterface<SupportCase> {};

TEST_P(DebuggerSupportTest, AnswersFromTheSwitchesAndDr2) {
  const SupportCase &c = GetParam();
  machine.dr2 = c.dr2;
  EXPECT_EQ(DebuggerPortSupportedWith(c.outputOn, c.forceOn), c.supported);
  EXPECT_EQ(machine.Log(), c.readsDr2 ? std::vector<Access>{Reg(Op::Dr2Read, c.dr2)} : std::vector<Access>{});
}

// Output switched off wins over the force switch, and force wins over DR2. The value 0x199CC has
// the right low 16 bits and is still refused, so the comparison must not be cut to 16 bits.
INSTANTIATE_TEST_SUITE_P(Switches, DebuggerSupportTest,
                         ::testing::Values(SupportCase{TRUE, FALSE, 0x99CC, TRUE, true},
                                           SupportCase{TRUE, FALSE, 0, FALSE, true},
                                           SupportCase{TRUE, FALSE, 0x199CC, FALSE, true},
                                           SupportCase{TRUE, FALSE, 0x99CD, FALSE, true},
                                           SupportCase{TRUE, TRUE, 0, TRUE, false},
                                           SupportCase{FALSE, TRUE, 0x99CC, FALSE, false},
                                           SupportCase{FALSE, FALSE, 0x99CC, FALSE, false}));

struct ArmingCase {
  const char *name;
  uint64_t dr2;
  uint64_t msr;
  uint64_t dr7;
  uint64_t cr4;
  std::vector<Access> expected;  // the whole log of InitDebugOutputTargets
};

class ArmingTest : public DebuggerPortTest, public ::testing::WithParamInterface<ArmingCase> {};

TEST_P(ArmingTest, InitialisationMakesExactlyTheseAccesses) {
  const ArmingCase &c = GetParam();
  // Overrides the value from SetUp, since the NoDebugger case needs a DR2 of 0.
  machine.dr2 = c.dr2;
  machine.dr7 = c.dr7;
  machine.cr4 = c.cr4;
  machine.SetMsr(0xC001100A, c.msr);
  // The result is success in every case listed, also when no debugger is there and nothing gets
  // armed.
  EXPECT_EQ(InitDebugOutputTargets(), EFI_SUCCESS);
  EXPECT_EQ(machine.Log(), c.expected);
}

const Access Dr2Is99CC = Reg(Op::Dr2Read, 0x99CC);

// With a debugger present a third DR2 read follows the two of the scan and the loop, then the
// armed check runs in the order MSR, DR7, CR4 and stops at the first miss. On a miss the whole
// sequence is written, whichever part was missing. MSR and CR4 are read again and keep their other
// bits: 0x10 becomes 0x11, and 0x620 becomes 0x628. DR2 and DR7 are written as fixed values.
INSTANTIATE_TEST_SUITE_P(
    StartUpStates, ArmingTest,
    ::testing::Values(
        // No debugger: the port test runs in the support scan and in the
        // initialisation loop; the UART, always supported, is initialised
        // without an access; nothing is written.
        ArmingCase{"NoDebugger", 0, 0, 0x400, 0, {Reg(Op::Dr2Read, 0), Reg(Op::Dr2Read, 0)}},
        ArmingCase{"AlreadyArmed",
                   0x99CC,
                   0x1,
                   0x2000420,
                   0x8,
                   {Dr2Is99CC, Dr2Is99CC, Dr2Is99CC, {Op::MsrRead, 0xC001100A, 8, 0x1},
                    Reg(Op::Dr7Read, 0x2000420), Reg(Op::Cr4Read, 0x8)}},
        ArmingCase{"ArmedAmongOtherBits",
                   0x99CC,
                   0xF1,
                   0x2000420 | 0x403 | 0x30000000,
                   0x6F8,
                   {Dr2Is99CC, Dr2Is99CC, Dr2Is99CC, {Op::MsrRead, 0xC001100A, 8, 0xF1},
                    Reg(Op::Dr7Read, 0x32000423), Reg(Op::Cr4Read, 0x6F8)}},
        ArmingCase{"MsrBitClear",
                   0x99CC,
                   0x10,
                   0x2000420,
                   0x8,
                   {Dr2Is99CC, Dr2Is99CC, Dr2Is99CC, {Op::MsrRead, 0xC001100A, 8, 0x10},
                    {Op::MsrRead, 0xC001100A, 8, 0x10}, {Op::MsrWrite, 0xC001100A, 8, 0x11},
                    Reg(Op::Dr2Write, 0x99CC), Reg(Op::Dr7Write, 0x2000420), Reg(Op::Cr4Read, 0x8),
                    Reg(Op::Cr4Write, 0x8)}},
        ArmingCase{"FreshDebuggerClaim",
                   0x99CC,
                   0,
                   0x400,
                   0x620,
                   {Dr2Is99CC, Dr2Is99CC, Dr2Is99CC, {Op::MsrRead, 0xC001100A, 8, 0},
                    {Op::MsrRead, 0xC001100A, 8, 0}, {Op::MsrWrite, 0xC001100A, 8, 1}, Reg(Op::Dr2Write, 0x99CC),
                    Reg(Op::Dr7Write, 0x2000420), Reg(Op::Cr4Read, 0x620), Reg(Op::Cr4Write, 0x628)}},
        // DR7 with breakpoint 0 enabled and bit 25 missing: replaced, not merged.
        ArmingCase{"Dr7Incomplete",
                   0x99CC,
                   0x11,
                   0x403 | 0x20,
                   0x8,
                   {Dr2Is99CC, Dr2Is99CC, Dr2Is99CC, {Op::MsrRead, 0xC001100A, 8, 0x11}, Reg(Op::Dr7Read, 0x423),
                    {Op::MsrRead, 0xC001100A, 8, 0x11}, {Op::MsrWrite, 0xC001100A, 8, 0x11},
                    Reg(Op::Dr2Write, 0x99CC), Reg(Op::Dr7Write, 0x2000420), Reg(Op::Cr4Read, 0x8),
                    Reg(Op::Cr4Write, 0x8)}},
        ArmingCase{"Cr4DeClear",
                   0x99CC,
                   0x1,
                   0x2000420,
                   0x20,
                   {Dr2Is99CC, Dr2Is99CC, Dr2Is99CC, {Op::MsrRead, 0xC001100A, 8, 0x1}, Reg(Op::Dr7Read, 0x2000420),
                    Reg(Op::Cr4Read, 0x20), {Op::MsrRead, 0xC001100A, 8, 0x1}, {Op::MsrWrite, 0xC001100A, 8, 0x1},
                    Reg(Op::Dr2Write, 0x99CC), Reg(Op::Dr7Write, 0x2000420), Reg(Op::Cr4Read, 0x20),
                    Reg(Op::Cr4Write, 0x28)}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DebuggerPortTest, ArmedNeedsAllThreeInOrder) {
  // Bit 0 of the MSR is clear, so the check ends after one read and looks at neither DR7 nor CR4.
  machine.SetMsr(0xC001100A, 0);
  EXPECT_FALSE(DebuggerPortArmed());
  EXPECT_EQ(machine.Log(), (std::vector<Access>{{Op::MsrRead, 0xC001100A, 8, 0}}));
  machine.ClearLog();
  machine.SetMsr(0xC001100A, 1);
  // 0x2000400 has bit 25 but lacks bit 5 (0x20). The Dr7Incomplete case above has bit 5 but lacks
  // bit 25, so together they show that both are required.
  machine.dr7 = 0x2000400;
  EXPECT_FALSE(DebuggerPortArmed());
  EXPECT_EQ(machine.Log(), (std::vector<Access>{{Op::MsrRead, 0xC001100A, 8, 1}, Reg(Op::Dr7Read, 0x2000400)}));
  machine.ClearLog();
  machine.dr7 = 0x2000420;
  machine.cr4 = 0x8;
  EXPECT_TRUE(DebuggerPortArmed());
  // Three reads and no write: asking whether the port is armed does not change the machine.
  EXPECT_EQ(machine.Log().size(), 3u);
}

TEST_F(DebuggerPortTest, DebugTargetsAreInitialisedLastAtStartUp) {
  sim::Firmware &firmware = sim::Firmware::Get();
  // The driver must start without the fixture's registry, as this test watches it publish its own.
  HeapRegistryHead = nullptr;
  size_t callsAtFirstDr2Read = 0;
  // The hook links two separate logs: at the first DR2 read it notes how many firmware calls had
  // been made. Zero doubles as the mark for "not seen yet", which works because calls come before
  // that read; the check that the list is not empty would catch the opposite.
  machine.SetAccessHook([&](const Access &a) {
    if (a.op == Op::Dr2Read && callsAtFirstDr2Read == 0) callsAtFirstDr2Read = firmware.Calls().size();
  });
  // DR7 starts without bits 25 and 5, so the final value of 0x2000420 can come only from the
  // arming during start-up.
  machine.dr7 = 0x400;
  ASSERT_EQ(sim::LoadDriver(), EFI_SUCCESS);
  // After the registry was published, before the driver's own protocol.
  std::vector<sim::Service> before;
  for (size_t i = 0; i < callsAtFirstDr2Read; ++i) before.push_back(firmware.Calls()[i].service);
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(before.back(), sim::Service::InstallProtocolInterface);
  // The last call before the read sits at index count - 1, which is valid because the list was
  // just found not empty. Its GUID tells the registry's protocol from another installation. The
  // operator is named in full, as no using-declaration here brings it in.
  EXPECT_TRUE(sim::operator==(firmware.Calls()[callsAtFirstDr2Read - 1].guid, HeapBufferRegistryProtocolGuid));
  EXPECT_EQ(machine.dr7, 0x2000420u);
  EXPECT_EQ(machine.Msr(0xC001100A), 1u);
}

// --- the shared buffer -------------------------------------------------------

TEST_F(DebuggerPortTest, BufferIsFoundWhenSignedAndItsAreaFits) {
  DebuggerBufferHeader *header = DebuggerBuffer(0x40);
  DebuggerBufferHeader *found = nullptr;
  EXPECT_TRUE(FindDebuggerBuffer(&found));
  EXPECT_EQ(found, header);
  // The lookup reads DR3 once and does not repeat the DR2 test, which is left to the caller.
  EXPECT_EQ(machine.Log(), (std::vector<Access>{Reg(Op::Dr3Read, 1)}));
}

TEST_F(DebuggerPortTest, FirstRegisteredBufferOfTheHandleIsUsed) {
  DebuggerBufferHeader *first = DebuggerBuffer(0x10);
  // Both buffers are valid and differ in size, so just their order of registration can decide.
  DebuggerBuffer(0x20);
  DebuggerBufferHeader *found = nullptr;
  EXPECT_TRUE(FindDebuggerBuffer(&found));
  EXPECT_EQ(found, first);
}

struct NoBufferCase {
  const char *name;
  uint32_t dr3;
  uint32_t handle;
  uint32_t signature;
  uint16_t areaSize;
  // A value of -1 with an area of 8 gives 0x208 bytes where 0x209 are needed. A value of -0xFFFF
  // with an area of 0xFFFF leaves 0x201 bytes, a header with no area at all.
  int32_t sizeAdjust;  // heap buffer size relative to 0x201 + AreaSize
};

class NoDebuggerBufferTest : public DebuggerPortTest, public ::testing::WithParamInterface<NoBufferCase> {};

// Each is treated as no buffer: the lookup answers FALSE and the text of
// WriteText is signalled directly, the header left as it was.
TEST_P(NoDebuggerBufferTest, IsNotUsed) {
  const NoBufferCase &c = GetParam();
  machine.dr3 = c.dr3;
  uint8_t *payload = Register(c.handle, static_cast<uint32_t>(0x201 + c.areaSize + c.sizeAdjust));
  auto *header = reinterpret_cast<DebuggerBufferHeader *>(payload);
  header->Signature = c.signature;
  header->AreaSize = c.areaSize;
  // Output and collecting are both switched on, so a header wrongly accepted would take the text
  // into its area and the checks below would notice.
  header->OutputEnabled = 1;
  header->CollectMode = 1;
  DebuggerBufferHeader *found = nullptr;
  EXPECT_FALSE(FindDebuggerBuffer(&found));
  // On failure the caller's pointer is left at null, so it cannot be mistaken for a found buffer.
  EXPECT_EQ(found, nullptr);

  machine.ClearLog();
  const uint8_t *text = Text("xyz");
  DebuggerPortWriteText(text, 3);
  // The buffered path begins with a word to port 0xFFED, so an empty I/O log shows that the path
  // was not taken.
  EXPECT_TRUE(machine.IoLog().empty());
  EXPECT_EQ(machine.LogOf(Op::DebuggerSignal), std::vector<Access>{Signal(Low32(text), 3)});
  EXPECT_EQ(header->FillCount, 0u);
}

// Each case breaks one condition and keeps the others valid. AreaSizeZero, for instance, has 8
// spare bytes behind the header, so it is refused for the zero and not for lack of space.
INSTANTIATE_TEST_SUITE_P(
    Headers, NoDebuggerBufferTest,
    ::testing::Values(NoBufferCase{"Dr3Zero", 0, DebuggerBufferHandle, DebuggerBufferSignature, 8, 0},
                      NoBufferCase{"OtherHandle", 1, 0xA015, DebuggerBufferSignature, 8, 0},
                      NoBufferCase{"OtherSignature", 1, DebuggerBufferHandle, 0xDB1099CD, 8, 0},
                      NoBufferCase{"AreaSizeZero", 1, DebuggerBufferHandle, DebuggerBufferSignature, 0, 8},
                      NoBufferCase{"AreaOneBytePastTheBuffer", 1, DebuggerBufferHandle, DebuggerBufferSignature, 8, -1},
                      NoBufferCase{"AreaFarPastTheBuffer", 1, DebuggerBufferHandle, DebuggerBufferSignature, 0xFFFF,
                                   -0xFFFF}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DebuggerPortTest, BufferTooSmallForAHeaderIsNotRead) {
  // Four payload bytes: not even the signature may be read past them.
  uint8_t *payload = Register(DebuggerBufferHandle, 4);
  const uint32_t signature = DebuggerBufferSignature;
  // The signature is correct, so it must be the size check that refuses this buffer, and that
  // check has to come before the first field is read.
  std::memcpy(payload, &signature, 4);
  DebuggerBufferHeader *found = nullptr;
  EXPECT_FALSE(FindDebuggerBuffer(&found));
}

// --- output ------------------------------------------------------------------

TEST_F(DebuggerPortTest, WithoutADebuggerNothingIsOutput) {
  machine.dr2 = 0;
  DebuggerBuffer(8);
  DebuggerPortWriteText(Text("abc"), 3);
  // A valid buffer is registered, but the log ends after DR2: the debugger test comes first, and
  // DR3 is not even read.
  EXPECT_EQ(machine.Log(), (std::vector<Access>{Reg(Op::Dr2Read, 0)}));
}

TEST_F(DebuggerPortTest, WithoutABufferTheTextItselfIsSignalled) {
  machine.dr3 = 0;
  const uint8_t *text = Text("hello");
  DebuggerPortWriteText(text, 5);
  // The full order for direct output is debugger test, buffer lookup, signal. The signal points at
  // the caller's own text, with its length of 5 in EBX.
  EXPECT_EQ(machine.Log(), (std::vector<Access>{Dr2Is99CC, Reg(Op::Dr3Read, 0), Signal(Low32(text), 5)}));
}

TEST_F(DebuggerPortTest, DisabledOutputMakesNoPortAccessAtAll) {
  DebuggerBufferHeader *header = DebuggerBuffer(8, /*outputEnabled=*/0);
  DebuggerPortWriteText(Text("abc"), 3);
  EXPECT_TRUE(machine.IoLog().empty());
  EXPECT_EQ(machine.CountOf(Op::DebuggerSignal), 0u);
  EXPECT_EQ(header->FillCount, 0u);
  // A value of 2 also counts as off, so the code must compare with 1 and not just test for a
  // non-zero value.
  header->OutputEnabled = 2;
  DebuggerPortWriteText(Text("abc"), 3);
  EXPECT_TRUE(machine.IoLog().empty());
  EXPECT_EQ(machine.CountOf(Op::DebuggerSignal), 0u);
}

// Without collecting, the header acts only as an on switch: the text bypasses the area, FillCount
// stays put, and no word goes to port 0xFFED.
TEST_F(DebuggerPortTest, BufferWithoutCollectModeSignalsEachTextDirectly) {
  DebuggerBufferHeader *header = DebuggerBuffer(8, 1, /*collectMode=*/0);
  const uint8_t *text = Text("abcd");
  DebuggerPortWriteText(text, 4);
  EXPECT_TRUE(machine.IoLog().empty());
  EXPECT_EQ(machine.LogOf(Op::DebuggerSignal), std::vector<Access>{Signal(Low32(text), 4)});
  EXPECT_EQ(header->FillCount, 0u);
}

TEST_F(DebuggerPortTest, CollectedTextSignalsTheAreaWhenFullAndAnotherByteArrives) {
  DebuggerBufferHeader *header = DebuggerBuffer(4);
  // One byte is free. 'a' goes to index 3 and makes FillCount 4, 'b' finds the area full, signals
  // it and goes to index 0, and 'c' goes to index 1.
  header->FillCount = 3;
  std::memcpy(Area(header), "wxy?", 4);
  DebuggerPortWriteText(Text("abc"), 3);
  // 'a' fills the area; 'b' first signals it whole, then starts again at 0.
  EXPECT_EQ(machine.IoLog(), (std::vector<Access>{{Op::PortWrite, 0xFFED, 2, 0x6261}}));
  EXPECT_EQ(machine.LogOf(Op::DebuggerSignal), std::vector<Access>{Signal(Low32(Area(header)), 4)});
  // Signalling does not clear the area, so the old 'y' and the new 'a' remain behind "bc".
  // FillCount alone says which bytes are current.
  EXPECT_EQ(std::string(reinterpret_cast<char *>(Area(header)), 4), "bcya");
  EXPECT_EQ(header->FillCount, 2u);
}

TEST_F(DebuggerPortTest, FillCountAboveTheAreaSignalsBeforeTheFirstByte) {
  DebuggerBufferHeader *header = DebuggerBuffer(4);
  // The full test must accept values above AreaSize. A test for equality would miss 9 and write at
  // index 9 of a 4-byte area.
  header->FillCount = 9;
  // Called directly, the function makes none of the checks on DR2, DR3 or the header's switches
  // that come before it in DebuggerPortWriteText.
  DebuggerBufferedWrite(Text("pq"), 2, header);
  EXPECT_EQ(machine.LogOf(Op::DebuggerSignal), std::vector<Access>{Signal(Low32(Area(header)), 4)});
  EXPECT_EQ(Area(header)[0], 'p');
  EXPECT_EQ(Area(header)[1], 'q');
  EXPECT_EQ(header->FillCount, 2u);
}

// Against a model of the area: after every text FillCount is at most
// AreaSize, the area holds the bytes since the last signal, and each signal
// carries the full area.
TEST_F(DebuggerPortTest, FillCountNeverExceedsTheAreaOverManyTexts) {
  constexpr uint16_t areaSize = 7;
  DebuggerBufferHeader *header = DebuggerBuffer(areaSize);
  std::vector<uint8_t> model;
  size_t signals = 0;
  uint8_t next = 0;
  // The lengths cover an empty text and those just below, at and above one and two areas. They add
  // up to 90 bytes, which gives 12 signals of 7 bytes and leaves 6 in the area.
  for (size_t length : {0u, 1u, 2u, 6u, 7u, 8u, 13u, 14u, 15u, 3u, 1u, 20u}) {
    std::string text;
    for (size_t i = 0; i < length; ++i) text.push_back(static_cast<char>('A' + next++ % 26));
    DebuggerPortWriteText(Text(text), length);
    for (char ch : text) {
      // The model empties itself when a further byte arrives, not when the area becomes full. A
      // text that exactly fills the area therefore leaves FillCount at 7 with no signal yet.
      if (model.size() == areaSize) {
        model.clear();
        ++signals;
      }
      model.push_back(static_cast<uint8_t>(ch));
    }
    ASSERT_LE(header->FillCount, areaSize);
    ASSERT_EQ(header->FillCount, model.size());
    EXPECT_EQ(std::vector<uint8_t>(Area(header), Area(header) + model.size()), model);
  }
  const auto signalled = machine.LogOf(Op::DebuggerSignal);
  EXPECT_EQ(signalled.size(), signals);
  // A signal in the log carries the address and length but not the bytes, so the content is
  // checked through the area after each text instead.
  for (const Access &a : signalled) EXPECT_EQ(a, Signal(Low32(Area(header)), areaSize));
}

struct LeadingWordCase {
  std::string text;
  uint64_t word;
};

class LeadingWordTest : public DebuggerPortTest, public ::testing::WithParamInterface<LeadingWordCase> {};

// The 16-bit output to port 0xFFED never reads beyond the text.
TEST_P(LeadingWordTest, PortFFEDGetsTheFirstTwoBytesAtMost) {
  const LeadingWordCase &c = GetParam();
  DebuggerBufferHeader *header = DebuggerBuffer(16);
  // The text block is exactly as long as the text, so reading a second byte of "Z" would be an
  // overrun.
  DebuggerBufferedWrite(Text(c.text), c.text.size(), header);
  EXPECT_EQ(machine.IoLog(), (std::vector<Access>{{Op::PortWrite, 0xFFED, 2, c.word}}));
  EXPECT_EQ(header->FillCount, c.text.size());
}

// A missing byte counts as 0: "Z" gives 0x005A, and an empty text still writes the word 0. From
// two bytes on the word stays the same, so "ZYX" gives 0x595A just like "ZY".
INSTANTIATE_TEST_SUITE_P(Lengths, LeadingWordTest,
                         ::testing::Values(LeadingWordCase{"", 0}, LeadingWordCase{"Z", 0x5A},
                                           LeadingWordCase{"ZY", 0x595A}, LeadingWordCase{"ZYX", 0x595A}));

TEST_F(DebuggerPortTest, BufferedWriteWithoutRoomSignalsTheTextDirectly) {
  DebuggerBufferHeader *header = DebuggerBuffer(8);
  // FindDebuggerBuffer refuses an area of 0, so this state is set after registration and passed in
  // directly. With no room, a byte stored at index 0 would already lie outside the area, so the
  // text is signalled instead.
  header->AreaSize = 0;
  const uint8_t *text = Text("abc");
  DebuggerBufferedWrite(text, 3, header);
  EXPECT_TRUE(machine.IoLog().empty());
  EXPECT_EQ(machine.LogOf(Op::DebuggerSignal), std::vector<Access>{Signal(Low32(text), 3)});
  EXPECT_EQ(header->FillCount, 0u);
  EXPECT_EQ(Area(header)[0], 0u);
}

TEST_F(DebuggerPortTest, BufferedWriteWithoutHeaderOrTextDoesNothing) {
  DebuggerBufferHeader *header = DebuggerBuffer(8);
  // Both pointers are tested before anything else happens, so not even the word for port 0xFFED
  // goes out.
  DebuggerBufferedWrite(nullptr, 3, header);
  DebuggerBufferedWrite(Text("abc"), 3, nullptr);
  EXPECT_TRUE(machine.Log().empty());
  EXPECT_EQ(header->FillCount, 0u);
}

TEST(SignalDebuggerPortTest, LoadsEdxEaxAndEbx) {
  // This test has no fixture, so it must reset the platform itself to start with an empty log.
  sim::ResetPlatform();
  SignalDebuggerPort(0xC0BF99CC, 0x12345678, 0x9ABC);
  // The port in the log is the low half of EDX: 0xC0BF99CC gives 0x99CC. The other two arguments
  // must arrive in EAX and EBX unswapped.
  Access expected{Op::DebuggerSignal, 0x99CC, 4, 0x12345678};
  expected.edx = 0xC0BF99CC;
  expected.ebx = 0x9ABC;
  EXPECT_EQ(Machine::Get().Log(), std::vector<Access>{expected});
}

// --- the filter ----------------------------------------------------------------

TEST_F(DebuggerPortTest, FilterIsTheBuffersMaskWhenThereIsABuffer) {
  DebuggerBuffer(8);
  // The start value differs from the mask, so the check proves that the filter was overwritten.
  UINT64 filter = 5;
  EXPECT_TRUE(DebuggerPortQueryFilter(&filter));
  EXPECT_EQ(filter, 0x1122334455667788ULL);
}

TEST_F(DebuggerPortTest, FilterIsLeftAloneWithoutABuffer) {
  UINT64 filter = 5;
  // TRUE says that this target has a filter, not that a value was stored. The caller's own value
  // must therefore be valid before the call, since it stays in force when no buffer is found.
  EXPECT_TRUE(DebuggerPortTarget.QueryFilter(&filter));
  EXPECT_EQ(filter, 5u);
  // Now a buffer is registered but DR3 is 0, which blocks the lookup. The result is the same as
  // with no buffer at all.
  machine.dr3 = 0;
  DebuggerBuffer(8);
  EXPECT_TRUE(DebuggerPortTarget.QueryFilter(&filter));
  EXPECT_EQ(filter, 5u);
}

}  // namespace

// The heap-buffer registry: creating, importing and publishing it, joining
// another driver's, the import rules for heap-buffer HOBs, the fatal stops
// on failed allocation and installation, and lookup by handle.
#include <gtest/gtest.h>

#include <vector>

#include "debug/debug_print.h"
#include "platform/error_stop.h"
#include "handoff/heap_buffer_list.h"
#include "handoff/heap_buffer_lookup.h"
#include "handoff/hob_list.h"
#include "sim/debug_print_peer.h"
#include "tests/handoff/heap_registry_fixture.h"

namespace {

using heaptest::HeapHob;
using heaptest::HeapHobData;
using heaptest::HeapRegistryTest;
using heaptest::Pattern;
using sim::Access;
using sim::Op;
using sim::Service;

// Reduces the recorded calls to their order, so that comparing with a full list also catches a
// call too many.
std::vector<Service> ServicesOf(const std::vector<sim::ServiceCall> &calls) {
  std::vector<Service> services;
  for (const auto &call : calls) services.push_back(call.service);
  return services;
}

// The two port writes a fatal stop leaves in the I/O log: the 16-bit marker first, then the 32-bit
// code that tells the stops apart.
std::vector<Access> ErrorStopWrites(UINT32 code) {
  return {{Op::PortWrite, 0xE0, 2, 0xDEAD}, {Op::PortWrite, 0x80, 4, code}};
}

// --- create, import and publish --------------------------------------------

TEST_F(HeapRegistryTest, CreatesImportsAndPublishesWithExactlyTheseCalls) {
  // The payload lengths and pool kinds differ, so a node filled from the wrong HOB shows up in the
  // comparisons below.
  HeapHob first{.handle = 0x1234, .poolKind = 0, .payload = Pattern(13, 1)};
  HeapHob second{.handle = 0xA014, .poolKind = 8, .payload = Pattern(40, 9)};
  Add(first).Add(second).Publish();

  EXPECT_EQ(InitHeapBufferRegistry(nullptr, nullptr), EFI_SUCCESS);

  const auto &calls = firmware.Calls();
  // One allocation per imported HOB, and the installation last: the list is complete before
  // another driver can find it.
  ASSERT_EQ(ServicesOf(calls), (std::vector<Service>{Service::LocateProtocol, Service::AllocatePool,
                                                     Service::AllocatePool, Service::InstallProtocolInterface}));
  EXPECT_TRUE(sim::operator==(calls[0].guid, HeapBufferRegistryProtocolGuid));
  // This status is what sends the driver down the path of creating a registry of its own.
  EXPECT_EQ(calls[0].status, EFI_NOT_FOUND);
  EXPECT_TRUE(sim::operator==(calls[3].guid, HeapBufferRegistryProtocolGuid));
  EXPECT_EQ(calls[3].status, EFI_SUCCESS);

  // Installed on a new handle with this driver's record.
  const auto handles = firmware.HandlesWith(HeapBufferRegistryProtocolGuid);
  ASSERT_EQ(handles.size(), 1u);
  EXPECT_NE(handles[0], firmware.ImageHandle());
  auto *published = static_cast<HeapRegistryInterface *>(firmware.InterfaceOf(handles[0], HeapBufferRegistryProtocolGuid));
  // The installed interface is the global record itself and no copy, so the list other drivers
  // walk is the one this driver's lookups use through HeapRegistryHead.
  ASSERT_EQ(published, &HeapRegistry);
  EXPECT_EQ(published->Version, 1u);
  EXPECT_EQ(HeapRegistryHead, &published->Head);

  // The nodes in HOB order: header bytes as handed over, then the payload.
  const auto nodes = Nodes();
  ASSERT_EQ(nodes.size(), 2u);
  const HeapHob *hobs[] = {&first, &second};
  for (size_t i = 0; i < 2; ++i) {
    const std::vector<uint8_t> data = HeapHobData(*hobs[i]);
    // The 16 header bytes are compared raw, so the reserved bytes must come through unchanged as
    // well.
    EXPECT_EQ(std::memcmp(&nodes[i]->Header, data.data(), sizeof(HeapBufferHeader)), 0) << i;
    EXPECT_EQ(Payload(nodes[i]), hobs[i]->payload) << i;
  }
  // Nothing else touched the hardware.
  EXPECT_TRUE(machine.IoLog().empty());
}

TEST_F(HeapRegistryTest, NoHeapHobsPublishesAnEmptyList) {
  builder.AddGuidHob(HobListGuid, "abc", 3);  // a GUID HOB of another name
  Publish();
  EXPECT_EQ(InitHeapBufferRegistry(nullptr, nullptr), EFI_SUCCESS);
  // The list head lives in the global record, so an empty registry needs no pool memory.
  EXPECT_EQ(firmware.CallCount(Service::AllocatePool), 0u);
  // An empty list is a ring of the head alone. A driver that joins it can walk it without a
  // special case for NULL.
  EXPECT_EQ(HeapRegistry.Head.Next, &HeapRegistry.Head);
  EXPECT_EQ(HeapRegistry.Head.Prev, &HeapRegistry.Head);
  EXPECT_EQ(firmware.HandlesWith(HeapBufferRegistryProtocolGuid).size(), 1u);
}

struct PoolKindCase {
  uint8_t poolKind;
  UINT32 memoryType;
};

// Kind 8 selects runtime services data and every other value tried here selects boot services
// data, so an unknown kind is not refused.
class HeapPoolKindTest : public HeapRegistryTest, public ::testing::WithParamInterface<PoolKindCase> {};

TEST_P(HeapPoolKindTest, NodeComesFromThePoolTheKindSelects) {
  const PoolKindCase &c = GetParam();
  Add({.handle = 3, .poolKind = c.poolKind, .payload = Pattern(21, 3)}).Publish();
  ASSERT_EQ(InitHeapBufferRegistry(nullptr, nullptr), EFI_SUCCESS);
  const auto nodes = Nodes();
  ASSERT_EQ(nodes.size(), 1u);
  const auto block = BlockOf(nodes[0]);
  ASSERT_TRUE(block.has_value());
  EXPECT_EQ(block->memoryType, c.memoryType);
  // A node is one block: 0x10 bytes of links, 0x10 bytes of header, then the payload. For 21 bytes
  // that makes 0x35.
  EXPECT_EQ(block->size, 21u + 0x20);
}

// The neighbour 9 and the extreme 0xFF show that the kind is tested for being equal to 8, not for
// a range or a bit.
INSTANTIATE_TEST_SUITE_P(Kinds, HeapPoolKindTest,
                         ::testing::Values(PoolKindCase{8, EfiRuntimeServicesData},
                                           PoolKindCase{0, EfiBootServicesData},
                                           PoolKindCase{6, EfiBootServicesData},
                                           PoolKindCase{9, EfiBootServicesData},
                                           PoolKindCase{0xFF, EfiBootServicesData}));

// Signature and flag must both fit. Each refused case spoils just one of them, so neither check
// can hide a failure of the other.
struct EligibilityCase {
  const char *name;
  uint32_t signature;
  uint8_t importFlag;
  bool imported;
};

class HeapEligibilityTest : public HeapRegistryTest, public ::testing::WithParamInterface<EligibilityCase> {};

TEST_P(HeapEligibilityTest, OnlySignedBuffersFlaggedForImportAreImported) {
  const EligibilityCase &c = GetParam();
  Add({.signature = c.signature, .handle = 0x77, .importFlag = c.importFlag, .payload = Pattern(8, 5)});
  Add({.handle = 0x78, .payload = Pattern(4, 6)});  // always eligible: the walk goes on
  Publish();
  ASSERT_EQ(InitHeapBufferRegistry(nullptr, nullptr), EFI_SUCCESS);
  const auto nodes = Nodes();
  // Handle 0x78 is there in every case. When 0x77 is refused, 0x78 is both the first and the last
  // node, which the next two checks use.
  ASSERT_EQ(nodes.size(), c.imported ? 2u : 1u);
  EXPECT_EQ(nodes.front()->Header.Handle, c.imported ? 0x77u : 0x78u);
  EXPECT_EQ(nodes.back()->Header.Handle, 0x78u);
  // As many allocations as nodes: a refused header is turned away before any memory is asked for.
  EXPECT_EQ(firmware.CallCount(Service::AllocatePool), nodes.size());
}

// The flag has to be exactly 1; 2 and 0xFF are refused although they are nonzero.
INSTANTIATE_TEST_SUITE_P(Headers, HeapEligibilityTest,
                         ::testing::Values(EligibilityCase{"Flag1", HeapBufferSignature, 1, true},
                                           EligibilityCase{"Flag0", HeapBufferSignature, 0, false},
                                           EligibilityCase{"Flag2", HeapBufferSignature, 2, false},
                                           EligibilityCase{"FlagFF", HeapBufferSignature, 0xFF, false},
                                           EligibilityCase{"OtherSignature", 0x51414548, 1, false},
                                           EligibilityCase{"NoSignature", 0, 1, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(HeapRegistryTest, HeaderUnderAnotherGuidIsNotImported) {
  // The same data would be imported under the heap-buffer GUID, so the GUID alone makes the
  // difference here.
  const std::vector<uint8_t> data = HeapHobData({.handle = 0x10, .payload = Pattern(8, 1)});
  builder.AddGuidHob(HeapBufferRegistryProtocolGuid, data.data(), data.size());
  Publish();
  ASSERT_EQ(InitHeapBufferRegistry(nullptr, nullptr), EFI_SUCCESS);
  EXPECT_TRUE(Nodes().empty());
}

struct ExtentCase {
  const char *name;
  size_t payloadBytes;  // bytes present in the HOB after the header
  // Kept apart from payloadBytes so that the header can claim more than the HOB holds. The 64-bit
  // type takes 0xFFFFFFFF as a positive number.
  int64_t sizeField;    // the header's Size
  bool imported;
};

class HeapExtentTest : public HeapRegistryTest, public ::testing::WithParamInterface<ExtentCase> {};

// A payload that would reach past the end of its own HOB is not copied.
TEST_P(HeapExtentTest, PayloadMustLieWithinItsHob) {
  const ExtentCase &c = GetParam();
  // The payload starts 0x28 bytes into the HOB: 0x18 of GUID HOB header and 0x10 of buffer header.
  // With 8 bytes it ends at 0x30, the end of the HOB, so a Size of 9 is one too many.
  Add({.handle = 0x51, .payload = Pattern(c.payloadBytes, 2), .sizeField = c.sizeField});
  Add({.handle = 0x52, .payload = Pattern(3, 4)});
  Publish();
  ASSERT_EQ(InitHeapBufferRegistry(nullptr, nullptr), EFI_SUCCESS);
  const auto nodes = Nodes();
  ASSERT_EQ(nodes.size(), c.imported ? 2u : 1u);
  if (c.imported) {
    EXPECT_EQ(nodes[0]->Header.Size, static_cast<UINT32>(c.sizeField));
    // The expected bytes come from the HOB itself and not from Pattern, because in the padding
    // case 5 payload bytes are followed by 3 bytes that Pattern did not make.
    const uint8_t *hobPayload = list.get() + builder.OffsetOf(1) + 0x28;
    EXPECT_EQ(Payload(nodes[0]), std::vector<uint8_t>(hobPayload, hobPayload + c.sizeField));
  }
  // The good HOB behind is imported either way: a bad size skips its own HOB and does not end the
  // walk.
  EXPECT_EQ(nodes.back()->Header.Handle, 0x52u);
  // A skipped HOB asks for no memory at all.
  EXPECT_EQ(firmware.CallCount(Service::AllocatePool), nodes.size());
  EXPECT_TRUE(machine.IoLog().empty());
}

// All ones is the overflow case: 0x28 + 0xFFFFFFFF wraps to 0x27 in 32 bits, which would seem to
// lie inside the 0x30-byte HOB. The check must not be fooled by such a sum.
INSTANTIATE_TEST_SUITE_P(
    Sizes, HeapExtentTest,
    ::testing::Values(ExtentCase{"ExactFit", 8, 8, true},              // HOB of 0x30 bytes, payload to its end
                      ExtentCase{"IntoThePadding", 5, 8, true},        // the HOB is rounded up to 0x30
                      ExtentCase{"OneBytePastTheHob", 8, 9, false},
                      ExtentCase{"SizeFieldAllOnes", 8, 0xFFFFFFFF, false},
                      ExtentCase{"ZeroSize", 0, 0, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(HeapRegistryTest, HobTooShortForAHeaderIsSkipped) {
  // 8 data bytes: a signature and a handle, but no Size or flags inside the HOB.
  const std::vector<uint8_t> data = HeapHobData({.handle = 0x61});
  // Only the first 8 data bytes go in, so the HOB is 0x20 bytes long and ends before the 0x28 that
  // a full header needs. Reading Size here would take bytes of the next HOB.
  builder.AddGuidHob(HeapBufferHobGuid, data.data(), 8);
  Add({.handle = 0x62, .payload = Pattern(2, 1)});
  Publish();
  ASSERT_EQ(InitHeapBufferRegistry(nullptr, nullptr), EFI_SUCCESS);
  const auto nodes = Nodes();
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(nodes[0]->Header.Handle, 0x62u);
}

TEST_F(HeapRegistryTest, ZeroLengthHobEndsTheImportWithoutHanging) {
  Add({.handle = 0x71, .payload = Pattern(8, 1)});
  // Type 4 with length 0. Adding that length leads back to the same HOB, so a walk without a check
  // for it would never end.
  const uint8_t zeroLength[8] = {0x04, 0x00, 0x00, 0x00};
  builder.AddRaw(zeroLength, sizeof zeroLength);
  Add({.handle = 0x72, .payload = Pattern(8, 1)});
  Publish();
  ASSERT_EQ(InitHeapBufferRegistry(nullptr, nullptr), EFI_SUCCESS);
  const auto nodes = Nodes();
  // Handle 0x72 is lost, since without a length there is no way to find what lies behind the
  // broken HOB. The call still succeeds with what it had imported before.
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(nodes[0]->Header.Handle, 0x71u);
}

TEST_F(HeapRegistryTest, WithoutAHobListNothingIsImportedAndTheRegistryIsPublished) {
  // Publish was not called, so there is no HOB list to find. That is no failure of the call: the
  // registry is created empty.
  EXPECT_EQ(InitHeapBufferRegistry(nullptr, nullptr), EFI_SUCCESS);
  EXPECT_TRUE(Nodes().empty());
  EXPECT_EQ(firmware.HandlesWith(HeapBufferRegistryProtocolGuid).size(), 1u);
}

// --- joining another driver's registry ---------------------------------------

// Another driver's registry with nodes built in test memory.
struct ForeignRegistry {
  // The payload follows the node directly, as in a node made by the import, so a lookup that steps
  // over the node finds it.
  struct Node {
    HeapBufferNode node;
    uint8_t payload[16];
  };
  HeapRegistryInterface interface{HeapRegistryVersion, {nullptr, nullptr}};
  // Each node has its own allocation, so its address, which its neighbours link to, stays valid
  // while the vector grows.
  std::vector<std::unique_ptr<Node>> nodes;

  // The ring holds the address of this object's own head, so the object has to stay where it was
  // built.
  ForeignRegistry() { interface.Head.Next = interface.Head.Prev = &interface.Head; }
  Node &Append(uint32_t signature, uint32_t handle, uint8_t fill) {
    nodes.push_back(std::make_unique<Node>());
    Node &n = *nodes.back();
    n.node.Header = {signature, handle, sizeof n.payload, 0, 1, {0, 0}};
    std::memset(n.payload, fill, sizeof n.payload);
    // The old tail is reached through head->Prev, so that field is changed last. In an empty ring
    // the tail is the head itself, and the same four steps then set the head's Next as well.
    ListLink *head = &interface.Head;
    n.node.Link.Next = head;
    n.node.Link.Prev = head->Prev;
    head->Prev->Next = &n.node.Link;
    head->Prev = &n.node.Link;
    return n;
  }
};

TEST_F(HeapRegistryTest, JoinsAnInstalledRegistryWithoutImportingOrInstalling) {
  ForeignRegistry foreign;
  ForeignRegistry::Node &theirs = foreign.Append(HeapBufferSignature, 0xA014, 0xEE);
  const EFI_HANDLE theirHandle = firmware.Install(HeapBufferRegistryProtocolGuid, &foreign.interface);
  // Handle 0xA014 is both in the foreign list and in a HOB, 0x99 only in a HOB. The lookups at the
  // end can therefore tell which source was used.
  Add({.handle = 0xA014, .payload = Pattern(16, 1)}).Add({.handle = 0x99, .payload = Pattern(4, 1)}).Publish();

  EXPECT_EQ(InitHeapBufferRegistry(nullptr, nullptr), EFI_SUCCESS);

  const auto &calls = firmware.Calls();
  // The whole call list is compared: joining takes the one lookup of the protocol, with no
  // allocation and no installation.
  ASSERT_EQ(ServicesOf(calls), std::vector<Service>{Service::LocateProtocol});
  EXPECT_EQ(calls[0].status, EFI_SUCCESS);
  // Joining only points the head at the other driver's list; the nodes stay where that driver has
  // them.
  EXPECT_EQ(HeapRegistryHead, &foreign.interface.Head);
  EXPECT_EQ(firmware.HandlesWith(HeapBufferRegistryProtocolGuid), std::vector<EFI_HANDLE>{theirHandle});
  EXPECT_EQ(firmware.OutstandingCount(), 0u);
  ASSERT_EQ(foreign.nodes.size(), 1u);  // nothing was appended to their list
  EXPECT_EQ(foreign.interface.Head.Prev, &theirs.node.Link);

  // Lookups see their list, not the HOBs.
  HeapBufferQuery query{0xA014, 0, nullptr};
  EXPECT_EQ(LocateHeapBuffer(&query), HeapBufferFound);
  // Their payload and not the HOB's, although both carry the handle 0xA014.
  EXPECT_EQ(query.Buffer, theirs.payload);
  EXPECT_EQ(query.Size, 16u);
  query = {0x99, 0, nullptr};
  EXPECT_EQ(LocateHeapBuffer(&query), HeapBufferMissing);
}

// Without a HOB list every look for it is reported: the join path reports
// nothing because it never looks.
TEST_F(HeapRegistryTest, JoiningLooksForNoHobList) {
  sim::DebugPrintPeer peer;
  peer.Install();
  ForeignRegistry foreign;
  firmware.Install(HeapBufferRegistryProtocolGuid, &foreign.interface);
  EXPECT_EQ(InitHeapBufferRegistry(nullptr, nullptr), EFI_SUCCESS);
  EXPECT_TRUE(peer.messages.empty());
  EXPECT_EQ(HobListCache, nullptr);

  // With the foreign registry gone the same call creates its own and looks for the HOB list. The
  // one message it then gives proves that the peer was listening during the silent join above.
  firmware.Uninstall(firmware.HandlesWith(HeapBufferRegistryProtocolGuid)[0], HeapBufferRegistryProtocolGuid);
  EXPECT_EQ(InitHeapBufferRegistry(nullptr, nullptr), EFI_SUCCESS);
  ASSERT_EQ(peer.messages.size(), 1u);
  EXPECT_EQ(peer.messages[0].arguments, (std::vector<uint64_t>{EFI_NOT_FOUND}));
}

TEST_F(HeapRegistryTest, RegistryInstalledWithoutAnInterfaceIsNotJoined) {
  // The protocol is found here, but its interface is NULL. Joining would leave no list to walk, so
  // the driver must create a registry and install it as if nothing had been found.
  firmware.Install(HeapBufferRegistryProtocolGuid, nullptr);
  Add({.handle = 0x31, .payload = Pattern(4, 1)}).Publish();
  EXPECT_EQ(InitHeapBufferRegistry(nullptr, nullptr), EFI_SUCCESS);
  EXPECT_EQ(HeapRegistryHead, &HeapRegistry.Head);
  EXPECT_EQ(Nodes().size(), 1u);
  EXPECT_EQ(firmware.CallCount(Service::InstallProtocolInterface), 1u);
}

TEST_F(HeapRegistryTest, LookupSkipsANodeWithTheHandleButNotTheSignature) {
  ForeignRegistry foreign;
  // This node comes first and carries the wanted handle. The lookup has to go on past it, as a
  // handle counts only together with the signature.
  foreign.Append(0x50414549, 0x40, 0x11);
  ForeignRegistry::Node &signedNode = foreign.Append(HeapBufferSignature, 0x40, 0x22);
  firmware.Install(HeapBufferRegistryProtocolGuid, &foreign.interface);
  ASSERT_EQ(InitHeapBufferRegistry(nullptr, nullptr), EFI_SUCCESS);
  EXPECT_EQ(FindHeapBufferNode(0x40), &signedNode.node);
}

// A joined list broken behind its nodes 0x10, 0x20, 0x30: the lookup finds
// a node it reaches before the break, and gives up on any other handle with
// the assertion print and "not found", leaving the list as it was.
struct BrokenListCase {
  const char *name;
  long lastNext;  // where node 0x30 links: the index of a node, or -1 for NULL
};

class HeapBrokenListTest : public HeapRegistryTest, public ::testing::WithParamInterface<BrokenListCase> {};

TEST_P(HeapBrokenListTest, LookupGivesUpWithTheAssertionPrint) {
  sim::DebugPrintPeer peer;
  peer.Install();
  ForeignRegistry foreign;
  for (uint32_t handle : {0x10u, 0x20u, 0x30u}) foreign.Append(HeapBufferSignature, handle, 0x5A);
  ListLink &last = foreign.nodes.back()->node.Link;
  // The break is made after the appends, which need an intact ring. Only the last node's Next
  // changes; its Prev and the head's links stay whole.
  last.Next = GetParam().lastNext < 0 ? nullptr : &foreign.nodes[static_cast<size_t>(GetParam().lastNext)]->node.Link;
  firmware.Install(HeapBufferRegistryProtocolGuid, &foreign.interface);
  ASSERT_EQ(InitHeapBufferRegistry(nullptr, nullptr), EFI_SUCCESS);
  std::vector<ListLink> linksBefore;
  for (const auto &node : foreign.nodes) linksBefore.push_back(node->node.Link);

  // All three handles come before the break, so each is found, and no message is printed for them
  // even though the list is broken.
  for (size_t i = 0; i < foreign.nodes.size(); ++i) {
    EXPECT_EQ(FindHeapBufferNode(0x10 * static_cast<UINT32>(i + 1)), &foreign.nodes[i]->node) << i;
  }
  EXPECT_TRUE(peer.messages.empty());

  int something = 0;
  // Size and Buffer start out with other values, so the zero and the null pointer below must have
  // been written by the lookup.
  HeapBufferQuery query{0xA014, 0x1234, &something};
  EXPECT_EQ(LocateHeapBuffer(&query), HeapBufferMissing);
  EXPECT_EQ(query.Buffer, nullptr);
  EXPECT_EQ(query.Size, 0u);
  // One message for the whole failed lookup, not one for each step or node.
  ASSERT_EQ(peer.messages.size(), 1u);
  EXPECT_EQ(peer.messages[0].level, DebugLevelError);
  EXPECT_EQ(peer.messages[0].format, "\nASSERT_EFI_ERROR (Status = %r)\n");
  EXPECT_EQ(peer.messages[0].arguments, (std::vector<uint64_t>{EFI_VOLUME_CORRUPTED}));

  // The lookup reports the break and repairs nothing: the nodes belong to another driver.
  for (size_t i = 0; i < foreign.nodes.size(); ++i) {
    EXPECT_EQ(foreign.nodes[i]->node.Link.Next, linksBefore[i].Next) << i;
    EXPECT_EQ(foreign.nodes[i]->node.Link.Prev, linksBefore[i].Prev) << i;
  }
}

// Index 0 leads from 0x30 back to 0x10, 1 to 0x20 and 2 to itself. None of these rings meets the
// head again, so waiting for the head would loop forever.
INSTANTIATE_TEST_SUITE_P(Shapes, HeapBrokenListTest,
                         ::testing::Values(BrokenListCase{"EndsInANullLink", -1},
                                           BrokenListCase{"RingThatMissesTheHead", 0},
                                           BrokenListCase{"RingBehindTheFirstNode", 1},
                                           BrokenListCase{"LastNodeLinksToItself", 2}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(HeapRegistryTest, LookupGivesUpOnAJoinedHeadWithANullLink) {
  sim::DebugPrintPeer peer;
  peer.Install();
  // The interface exists, so it is joined without a look at its links. The NULL is first met by
  // the lookup, which must treat it as a broken list and not as a node.
  HeapRegistryInterface broken{HeapRegistryVersion, {nullptr, nullptr}};
  firmware.Install(HeapBufferRegistryProtocolGuid, &broken);
  ASSERT_EQ(InitHeapBufferRegistry(nullptr, nullptr), EFI_SUCCESS);
  EXPECT_EQ(FindHeapBufferNode(0xA014), nullptr);
  ASSERT_EQ(peer.messages.size(), 1u);
  EXPECT_EQ(peer.messages[0].arguments, (std::vector<uint64_t>{EFI_VOLUME_CORRUPTED}));
}

// --- failures --------------------------------------------------------------

struct AllocationFailureCase {
  uint8_t poolKind;
  // The stop code tells which pool ran out, so it has to follow the same choice by kind as the
  // allocation.
  UINT32 stopCode;
};

class HeapAllocationFailureTest : public HeapRegistryTest,
                                  public ::testing::WithParamInterface<AllocationFailureCase> {};

TEST_P(HeapAllocationFailureTest, StopsWithTheCodeOfThePoolAndSkipsTheHobWhenTheStopReturns) {
  const AllocationFailureCase &c = GetParam();
  Add({.handle = 0x81, .poolKind = c.poolKind, .payload = Pattern(8, 1)});
  Add({.handle = 0x82, .payload = Pattern(8, 2)});
  Publish();
  // Only the first allocation fails, so the second HOB shows whether the import goes on after the
  // stop.
  firmware.FailNth(Service::AllocatePool, 1, EFI_OUT_OF_RESOURCES);

  // A lost HOB does not change the result: the call reports success and publishes the registry
  // with the nodes it could make.
  EXPECT_EQ(InitHeapBufferRegistry(nullptr, nullptr), EFI_SUCCESS);

  EXPECT_EQ(machine.IoLog(), ErrorStopWrites(c.stopCode));
  EXPECT_EQ(machine.CountOf(Op::ExitProbe), 1u);
  const auto nodes = Nodes();
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(nodes[0]->Header.Handle, 0x82u);
  EXPECT_EQ(Payload(nodes[0]), Pattern(8, 2));
  EXPECT_EQ(firmware.CallCount(Service::InstallProtocolInterface), 1u);
}

// Kind 7, next to 8, must give the boot pool's code; only 8 gives the runtime one.
INSTANTIATE_TEST_SUITE_P(Pools, HeapAllocationFailureTest,
                         ::testing::Values(AllocationFailureCase{8, ErrorStopRuntimePoolExhausted},
                                           AllocationFailureCase{0, ErrorStopBootPoolExhausted},
                                           AllocationFailureCase{7, ErrorStopBootPoolExhausted}));

TEST_F(HeapRegistryTest, ImportHeapBufferReportsAFailedAllocationAndLeavesTheOutValue) {
  // The import is called directly here, without InitHeapBufferRegistry, so the test must first
  // make the ring and set the head that a node would be appended to.
  ListInit(&HeapRegistry.Head);
  HeapRegistryHead = &HeapRegistry.Head;
  firmware.FailEvery(Service::AllocatePool, EFI_OUT_OF_RESOURCES);
  // Size 4 and pool kind 8, signed and flagged for import: the header is eligible, so only the
  // failing allocation can stop it.
  const HeapBufferHeader header{HeapBufferSignature, 1, 4, 8, 1, {0, 0}};
  HeapBufferNode sentinel{};
  HeapBufferNode *node = &sentinel;
  // The status is EFI_UNSUPPORTED and not the allocator's own. The caller has to test it before
  // using the node pointer, which keeps its old value.
  EXPECT_EQ(ImportHeapBuffer(&header, &node), EFI_UNSUPPORTED);
  EXPECT_EQ(node, &sentinel);
  EXPECT_EQ(HeapRegistry.Head.Next, &HeapRegistry.Head);
  EXPECT_EQ(machine.IoLog(), ErrorStopWrites(ErrorStopRuntimePoolExhausted));
}

TEST_F(HeapRegistryTest, FailedInstallationStopsAndReturnsItsStatusWithTheListUsable) {
  Add({.handle = 0xA014, .payload = Pattern(8, 3)}).Publish();
  firmware.FailEvery(Service::InstallProtocolInterface, EFI_OUT_OF_RESOURCES);
  // After the stop returns, the installation's own status is passed on, unlike a failed
  // allocation, which does not show in the result.
  EXPECT_EQ(InitHeapBufferRegistry(nullptr, nullptr), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(machine.IoLog(), ErrorStopWrites(ErrorStopRegistryInstallFailed));
  EXPECT_TRUE(firmware.HandlesWith(HeapBufferRegistryProtocolGuid).empty());
  HeapBufferQuery query{0xA014, 0, nullptr};
  // The list and its head are set up before the installation, so this driver's lookups work
  // although no other driver can find the registry.
  EXPECT_EQ(LocateHeapBuffer(&query), HeapBufferFound);
  EXPECT_EQ(query.Size, 8u);
}

TEST_F(HeapRegistryTest, HeapHobAtAnOddOffsetIsImported) {
  // A HOB of 10 bytes leaves the next one 2-byte aligned: the walk, the name
  // comparison and the copies must not depend on alignment.
  const uint8_t odd[10] = {0x06, 0x00, 0x0A, 0x00};
  builder.AddRaw(odd, sizeof odd);
  const std::vector<uint8_t> data = HeapHobData({.handle = 0x93, .poolKind = 8, .payload = Pattern(11, 4)});
  // The HOB is laid out by hand: type at 0, length at 2, GUID at 8 and data at 0x18. Its length is
  // 0x18 + 0x10 + 11 = 0x33, with no rounding.
  std::vector<uint8_t> hob(0x18 + data.size(), 0);
  const uint16_t type = 4;
  const uint16_t length = static_cast<uint16_t>(hob.size());
  std::memcpy(hob.data(), &type, 2);
  std::memcpy(hob.data() + 2, &length, 2);
  std::memcpy(hob.data() + 8, &HeapBufferHobGuid, 16);
  std::memcpy(hob.data() + 0x18, data.data(), data.size());
  builder.AddRaw(hob.data(), hob.size());
  Publish();
  // Checks the set-up itself: the heap HOB must really sit 2 bytes off a 4-byte boundary, or the
  // test would pass without trying anything.
  ASSERT_EQ(reinterpret_cast<uintptr_t>(list.get() + builder.OffsetOf(2)) % 4, 2u);
  ASSERT_EQ(InitHeapBufferRegistry(nullptr, nullptr), EFI_SUCCESS);
  const auto nodes = Nodes();
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(std::memcmp(&nodes[0]->Header, data.data(), 16), 0);
  EXPECT_EQ(Payload(nodes[0]), Pattern(11, 4));
  EXPECT_EQ(BlockOf(nodes[0])->memoryType, EfiRuntimeServicesData);
}

// --- at start-up -------------------------------------------------------------

TEST_F(HeapRegistryTest, StartUpPublishesTheRegistryBeforeTheDriverIsInitialised) {
  Add({.handle = 0x5, .payload = Pattern(8, 3)}).Publish();
  ASSERT_EQ(sim::LoadDriver(), EFI_SUCCESS);
  const auto &calls = firmware.Calls();
  // Both positions start at calls.size(), which means "not seen". The two ASSERT_LT checks then
  // catch a missing installation before the order is compared.
  size_t registryInstall = calls.size();
  size_t errorLogInstall = calls.size();
  for (size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].service != Service::InstallProtocolInterface) continue;
    if (sim::operator==(calls[i].guid, HeapBufferRegistryProtocolGuid)) registryInstall = i;
    if (sim::operator==(calls[i].guid, ErrorLogProtocolGuid)) errorLogInstall = i;
  }
  ASSERT_LT(registryInstall, calls.size());
  ASSERT_LT(errorLogInstall, calls.size());
  EXPECT_LT(registryInstall, errorLogInstall);
  ASSERT_EQ(Nodes().size(), 1u);
  // The registry made at start-up can be used at once, with no further call.
  EXPECT_EQ(FindHeapBufferNode(0x5), Nodes()[0]);
}

TEST_F(HeapRegistryTest, StartUpAssertsAFailedInstallationAndGoesOn) {
  sim::DebugPrintPeer peer;
  peer.Install();
  // A HOB list without heap buffers is published, so that no message about a missing list mixes
  // with the one expected below.
  Publish();
  // The registry is installed before the error log, so the first installation is the registry's.
  // The error log's own, checked at the end, is allowed to succeed.
  firmware.FailNth(Service::InstallProtocolInterface, 1, EFI_OUT_OF_RESOURCES);
  ASSERT_EQ(sim::LoadDriver(), EFI_SUCCESS);
  ASSERT_EQ(peer.messages.size(), 1u);
  EXPECT_EQ(peer.messages[0].format, "\nASSERT_EFI_ERROR (Status = %r)\n");
  EXPECT_EQ(peer.messages[0].arguments, (std::vector<uint64_t>{EFI_OUT_OF_RESOURCES}));
  EXPECT_EQ(firmware.HandlesWith(ErrorLogProtocolGuid).size(), 1u);
}

TEST_F(HeapRegistryTest, StartUpWithoutAHobListAssertsEachLookupAndPublishesAnEmptyRegistry) {
  sim::DebugPrintPeer peer;
  peer.Install();
  ASSERT_EQ(sim::LoadDriver(), EFI_SUCCESS);
  // The capture step and the import each look for the list once.
  ASSERT_EQ(peer.messages.size(), 2u);
  for (const auto &m : peer.messages) {
    EXPECT_EQ(m.format, "\nASSERT_EFI_ERROR (Status = %r)\n");
    EXPECT_EQ(m.arguments, (std::vector<uint64_t>{EFI_NOT_FOUND}));
  }
  // The missing list is only reported: start-up still succeeds, and the registry is there for
  // other drivers to join.
  EXPECT_TRUE(Nodes().empty());
  EXPECT_EQ(firmware.HandlesWith(HeapBufferRegistryProtocolGuid).size(), 1u);
}

// --- lookup ------------------------------------------------------------------

TEST_F(HeapRegistryTest, LookupFindsTheFirstOfDuplicateHandlesInHobOrder) {
  // The two buffers with handle 5 differ in length and content, so the size 6 alone shows that the
  // first was taken and not the one of 9 bytes.
  Add({.handle = 5, .payload = Pattern(6, 1)});
  Add({.handle = 7, .payload = Pattern(6, 2)});
  Add({.handle = 5, .payload = Pattern(9, 3)});
  Publish();
  ASSERT_EQ(InitHeapBufferRegistry(nullptr, nullptr), EFI_SUCCESS);
  const auto nodes = Nodes();
  // The import does not look for duplicates: both nodes stay in the list, and the later one is
  // hidden from lookups by handle.
  ASSERT_EQ(nodes.size(), 3u);
  HeapBufferQuery query{5, 0, nullptr};
  EXPECT_EQ(LocateHeapBuffer(&query), HeapBufferFound);
  // The result points into the node, 0x20 bytes from its start, and is no copy. It is therefore
  // valid only as long as the node is.
  EXPECT_EQ(query.Buffer, reinterpret_cast<uint8_t *>(nodes[0]) + 0x20);
  EXPECT_EQ(query.Size, 6u);
  EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t *>(query.Buffer), static_cast<uint8_t *>(query.Buffer) + 6),
            Pattern(6, 1));
  EXPECT_EQ(FindHeapBufferNode(7), nodes[1]);
}

TEST_F(HeapRegistryTest, ZeroSizeBufferHasANodeOfTheHeaderAndAPayloadPointer) {
  Add({.handle = 0x44}).Publish();
  ASSERT_EQ(InitHeapBufferRegistry(nullptr, nullptr), EFI_SUCCESS);
  const auto nodes = Nodes();
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(BlockOf(nodes[0])->size, 0x20u);
  // The size starts at 0xFFFF so that the 0 below must come from the lookup.
  HeapBufferQuery query{0x44, 0xFFFF, nullptr};
  EXPECT_EQ(LocateHeapBuffer(&query), HeapBufferFound);
  EXPECT_EQ(query.Size, 0u);
  // The block is 0x20 bytes long, so this pointer is its end: not null, but with no byte to read.
  // Only the result tells an empty buffer from a missing one.
  EXPECT_EQ(query.Buffer, reinterpret_cast<uint8_t *>(nodes[0]) + 0x20);
}

TEST_F(HeapRegistryTest, MissingHandleGivesTwoWithNoBuffer) {
  Add({.handle = 1, .payload = Pattern(4, 1)}).Publish();
  ASSERT_EQ(InitHeapBufferRegistry(nullptr, nullptr), EFI_SUCCESS);
  int something = 0;
  HeapBufferQuery query{2, 0x1234, &something};
  EXPECT_EQ(LocateHeapBuffer(&query), HeapBufferMissing);
  EXPECT_EQ(query.Buffer, nullptr);
  EXPECT_EQ(query.Size, 0u);
  // The handle is input only and stays as it was, while both outputs are cleared when nothing is
  // found.
  EXPECT_EQ(query.Handle, 2u);
}

TEST_F(HeapRegistryTest, LookupBeforeAnyRegistryFindsNothing) {
  int something = 0;
  HeapBufferQuery query{0xA014, 7, &something};
  // No registry has been created or joined, so there is no list to walk. The answer is the same as
  // for an unknown handle, outputs cleared included, and callers need no check of their own.
  EXPECT_EQ(LocateHeapBuffer(&query), HeapBufferMissing);
  EXPECT_EQ(query.Buffer, nullptr);
  EXPECT_EQ(query.Size, 0u);
}

}  // namespace

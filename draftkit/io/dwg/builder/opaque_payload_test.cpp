/*
 * Checks read_opaque_payload on object records built with a fixed 19-bit body in several releases.
 * The unread main bits come back packed into bytes along with their exact bit count. The handle
 * references after the body are kept until a zero handle, an exhausted handle stream or a held
 * error ends them.
 */
#include "draftkit/io/dwg/builder/opaque_payload.h"

#include <gtest/gtest.h>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/object_test_support.h"

namespace draftkit::dwg {
namespace {

constexpr std::uint16_t kOpaqueType = 600;

// A body of 19 main bits (1, 0, 1, 0xAB, 0x5C) and the references given.
test::BuiltRecord opaque_record(test::Release rel,
                                const std::vector<std::pair<std::uint8_t, std::uint64_t>>& refs) {
  return test::object_record(rel.family, rel.release, kOpaqueType, 0x2A, {}, [&](test::Body& b) {
    b.b(true).b(false).b(true).rc(0xAB).rc(0x5C);
    for (const auto& [code, value] : refs) b.h(value, code);
  });
}

TEST(OpaquePayload, KeepsTheUnreadMainBitsAndTheReferencesUpToAZeroHandle) {
  for (const test::Release rel : {test::kAc1015, test::kAc1018, test::kAc1024, test::kAc1032}) {
    SCOPED_TRACE(rel.release.name());
    const test::BuiltRecord rec =
        opaque_record(rel, {{2, 0x40}, {3, 0x41}, {4, 0x42}, {5, 0x43}, {6, 0}, {5, 0}, {5, 0x45}});
    test::OpenedObject o = test::open_object(rec, rel);
    DwgMergedReader& r = o.record.reader;
    const std::int64_t unread = rec.main_end - r.main().position_in_bits();
    ASSERT_EQ(unread, 19);
    const OpaquePayload got = read_opaque_payload(r, Handle(0x2A));
    EXPECT_EQ(test::first_message(r), "(sound)");
    EXPECT_EQ(got.payload.total_bits, 19u);
    EXPECT_TRUE(got.payload.bit_stream);
    // The bits 1, 0, 1, 10101011, 01011100 packed from the top bit give 10110101, 01101011 and the
    // last three bits 100 padded to 10000000.
    EXPECT_EQ(got.payload.data(), (std::vector<std::uint8_t>{0xB5, 0x6B, 0x80}));
    const std::vector<ProxyObjectReference> want = {
        {Handle(0x40), ProxyObjectReference::kSoftOwner},
        {Handle(0x41), ProxyObjectReference::kHardOwner},
        {Handle(0x42), ProxyObjectReference::kSoftPointer},
        {Handle(0x43), ProxyObjectReference::kHardPointer},
        {Handle(0x2B), ProxyObjectReference::kOther}};
    EXPECT_EQ(got.references, want);
  }
}

TEST(OpaquePayload, AnExhaustedHandleStreamOrAHeldErrorLeavesNothing) {
  const test::Release rel = test::kAc1024;
  {
    test::OpenedObject o = test::open_object(opaque_record(rel, {}), rel);
    const OpaquePayload got = read_opaque_payload(o.record.reader, Handle(0x2A));
    EXPECT_EQ(got.payload.total_bits, 19u);
    EXPECT_TRUE(got.references.empty());
  }
  {
    test::OpenedObject o = test::open_object(opaque_record(rel, {{5, 0x40}}), rel);
    // An error recorded before the call zeroes the payload and keeps the reference loop from
    // starting, even though one reference was written after the body.
    o.record.reader.main().record_error("earlier fault");
    const OpaquePayload got = read_opaque_payload(o.record.reader, Handle(0x2A));
    EXPECT_EQ(got.payload.total_bits, 0u);
    EXPECT_TRUE(got.payload.data().empty());
    EXPECT_TRUE(got.references.empty());
  }
}

}  // namespace
}  // namespace draftkit::dwg

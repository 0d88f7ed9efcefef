/*
 * Checks the look-up order of extension_dictionary_handle on a new document, and that xrecord
 * matches a name without regard to case but only returns an XRecord.
 */
#include <gtest/gtest.h>

#include "draftkit/document/cad_document.h"
#include "draftkit/document/document_test_support.h"

namespace draftkit {
namespace {

using test::dictionary;

TEST(ExtensionDictionary, LookUpOrder) {
  CadDocument doc = CadDocument::create();
  Line zero;
  zero.common.handle = Handle{0x100};
  // Set but null: the first step treats any stored value as final, so it answers none.
  zero.common.extras_mut().xdictionary_handle = Handle{};
  (void)doc.add_entity(zero);
  // Another dictionary names the entity as owner, but the stored 0 ends the look-up.
  doc.objects.insert_or_assign(Handle{0x200}, dictionary(0x200, 0x100, {}));
  EXPECT_EQ(doc.extension_dictionary_handle(Handle{0x100}), std::nullopt);

  // 0x10 is layer "0" in a new document, not an entity, so the answer comes from the
  // extension_dictionaries side map.
  doc.extension_dictionaries.insert_or_assign(Handle{0x10}, Handle{0x201});
  EXPECT_EQ(doc.extension_dictionary_handle(Handle{0x10}), Handle{0x201});

  // A dictionary without an extension dictionary of its own answers none, owned or not.
  doc.objects.insert_or_assign(Handle{0x202}, dictionary(0x202, 0x21, {}));
  doc.objects.insert_or_assign(Handle{0x203}, dictionary(0x203, 0x202, {}));
  // 0x203 names 0x202 as owner, yet the look-up stops at 0x202 because 0x202 is itself a
  // Dictionary.
  EXPECT_EQ(doc.extension_dictionary_handle(Handle{0x202}), std::nullopt);

  // Anything else: the first dictionary that names it as owner.
  doc.objects.insert_or_assign(Handle{0x204}, dictionary(0x204, 0x2D, {}));
  // 0x2D is the default table style (0x21 plus 12), a kind with no extension dictionary of its
  // own, so the owner scan finds 0x204.
  EXPECT_EQ(doc.extension_dictionary_handle(Handle{0x2D}), Handle{0x204});
}

TEST(ExtensionDictionary, XRecordByName) {
  CadDocument doc = CadDocument::create();
  Line owner;
  owner.common.handle = Handle{0x100};
  owner.common.extras_mut().xdictionary_handle = Handle{0x200};
  (void)doc.add_entity(owner);
  doc.objects.insert_or_assign(
      Handle{0x200}, dictionary(0x200, 0x100,
                                {{"MY_KEY", Handle{0x201}}, {"my_key", Handle{0x202}},
                                 {"SUB", Handle{0x203}}}));
  XRecord first;
  first.handle = Handle{0x201};
  first.entries.push_back({std::string("first"), 1});
  doc.objects.insert_or_assign(Handle{0x201}, first);
  doc.objects.insert_or_assign(Handle{0x202}, XRecord{});
  doc.objects.insert_or_assign(Handle{0x203}, dictionary(0x203, 0x200, {}));

  // "MY_KEY" comes first and already matches, so 0x201 wins over the exact-case 0x202.
  const XRecord* found = doc.xrecord(Handle{0x100}, "my_key");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->handle, Handle{0x201});
  // "SUB" leads to a Dictionary, not an XRecord, so the result is null.
  EXPECT_EQ(doc.xrecord(Handle{0x100}, "sub"), nullptr);
  EXPECT_EQ(doc.xrecord(Handle{0x100}, "missing"), nullptr);
}

}  // namespace
}  // namespace draftkit

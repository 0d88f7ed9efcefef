/*
 * Defines the out-of-line members of Insert and the Block and Insert constructors. Both
 * constructors move the name string into place.
 */
#include "draftkit/entities/block_entities.h"

#include <utility>

namespace draftkit {

DRAFTKIT_DEFINE_OUT_OF_LINE_MEMBERS(Insert);

Block::Block(std::string block_name) : name(std::move(block_name)) {}

Insert::Insert(std::string block, Vector3 insertion)
    : block_name(std::move(block)), insertion_point(insertion) {}

}  // namespace draftkit

/*
 * Supplies a new drawing's header, built only from the member initialisers.
 */
#include "draftkit/document/header_variables.h"

namespace draftkit {

HeaderVariables HeaderVariables::defaults() {
  return HeaderVariables{};
}

}  // namespace draftkit
